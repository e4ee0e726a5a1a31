"""The archive's own programs on volumes made by Debian's tools: tardex-index builds the
catalogues, area lists and map from a table of volumes, and tardex-tape restores from them, the
way the door runs it; end to end a real rz receives a file the door found by its alias."""

import calendar
import io
import os
import random
import shutil
import subprocess
import tarfile
import threading
import time

import pexpect
import pytest

from conftest import ENVIRONMENT, program
from lines import Caller, download, leave

# Every file the tests put on a volume has this date: the lists show it as 11-02-93.
WHEN = calendar.timegm((1993, 11, 2, 12, 0, 0))
# Zip keeps local times: tools and programs alike run in one zone.
TOOLS = dict(ENVIRONMENT, TZ="UTC")


def tool(*args, cwd=None):
    subprocess.run([str(a) for a in args], cwd=cwd, env=TOOLS, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def stock(folder, files):
    """The folder holds `files` (name: bytes), every one dated WHEN."""
    for name, data in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        os.utime(path, (WHEN, WHEN))
    for path in sorted(folder.rglob("*"), reverse=True):
        if path.is_dir():
            os.utime(path, (WHEN, WHEN))


def volume(kind, source, target):
    """Packs the folder `source` as a volume of `kind` at `target` (no extension); returns its path."""
    names = sorted(str(p.relative_to(source)) for p in source.rglob("*") if p.is_file())
    if kind == "folder":
        return source
    if kind.startswith("tar"):
        compress = {"tar": [], "tar.gz": ["--gzip"], "tar.xz": ["--xz"], "tar.bz2": ["--bzip2"],
                    "tar.zst": ["--zstd"]}[kind]
        path = target.with_name(target.name + "." + kind)
        tool("tar", "--sort=name", *compress, "-cf", path, *names, cwd=source)
    elif kind == "iso":  # Rock Ridge and Joliet names, as xorriso makes a CD
        path = target.with_name(target.name + ".iso")
        tool("xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", path, source)
    elif kind == "iso-joliet":  # Joliet names only
        path = target.with_name(target.name + ".iso")
        tool("genisoimage", "-quiet", "-J", "-o", path, source)
    elif kind == "zip":
        path = target.with_name(target.name + ".zip")
        tool("zip", "-q", "-X", path, *names, cwd=source)
    elif kind == "7z":
        path = target.with_name(target.name + ".7z")
        tool("7z", "a", "-bd", path, *names, cwd=source)
    elif kind == "lha":  # level 2 headers, as LHa makes them on Unix
        path = target.with_name(target.name + ".lzh")
        tool("lha", "a2q", path, *names, cwd=source)
    elif kind == "cab":
        path = target.with_name(target.name + ".cab")
        tool("gcab", "-c", "-z", path, *names, cwd=source)
    elif kind in ("cpio", "xar"):
        path = target.with_name(target.name + "." + kind)
        tool("bsdtar", f"--format={kind}", "-cf", path, *names, cwd=source)
    else:
        raise ValueError(kind)
    return path


SETTINGS = ["Test Board", ".", "", "", "", "Pat", "Operator", "NO", "tape", ".", ".", "WILDCAT",
            "Area One,0,restored/one,1", "Area Two,0,restored/two,2", "Area Three,0,restored/three,3",
            "Area Four,0,restored/four,4"]


class Board:
    """A door folder with tardex.cfg, a volumes table and a tape folder."""

    def __init__(self, folder, rbbs=False):
        self.folder = folder
        (folder / "tape").mkdir(parents=True)
        settings = list(SETTINGS)
        if rbbs:
            settings[11] = "rbbs"
        (folder / "tardex.cfg").write_bytes("".join(line + "\r\n" for line in settings).encode())
        self.lines = []

    def add(self, number, area, where, *options):
        quoted = f'"{where}"' if " " in str(where) else str(where)
        self.lines.append(f"{number}\t{area}\t{quoted}" + "".join(" " + o for o in options))
        (self.folder / "tardex.vol").write_text("".join(line + "\n" for line in self.lines))

    def index(self, *args):
        return subprocess.run([program("tardex-index"), *args], cwd=self.folder, env=TOOLS, capture_output=True)

    def read(self, name):
        return (self.folder / name).read_bytes().decode("cp437")

    def restore(self, path, volume, answers=b""):
        return self.restore_all([path], volume, answers)

    def restore_all(self, paths, volume, answers=b""):
        return subprocess.run([program("tardex-tape"), "RESTORE", *map(str, paths), f"/V={volume}"],
                              cwd=self.folder / "tape", input=answers, env=TOOLS, capture_output=True, timeout=60)


@pytest.fixture
def archive_board(tmp_path):
    return Board(tmp_path / "board")


def one_volume(board, tmp_path, kind, files, area=1):
    source = tmp_path / "source"
    stock(source, files)
    board.add(1, area, volume(kind, source, tmp_path / "vol1"))
    return board.index()


def zip_with(tmp_path, name, members):
    """A zip archive made by zip holding `members` (name: bytes)."""
    folder = tmp_path / ("inner-" + name)
    stock(folder, members)
    tool("zip", "-q", "-X", tmp_path / name, *sorted(members), cwd=folder)
    return (tmp_path / name).read_bytes()


def entry(name, size, first="", second=None, shown=None):
    """The three lines of an area list entry as the door's list layout has them."""
    line = f"{name:<18}{size:>10}11-02-93  {first}".rstrip() + "\r\n"
    line += (" " * 36 + "| " + second + "\r\n") if second else "\r\n"
    return line + f"    Volume 1: {shown or name}\r\n"


def test_a_files_bbs_describes_the_files_beside_it(archive_board, tmp_path):
    files_bbs = (b"README.TXT  Read this first, then the game's own\r\n"
                 b"            | notes on a long second line that goes past the list.\r\n"
                 b"GAME.EXE    The game \xb3 in code page 437\r\n")
    done = one_volume(archive_board, tmp_path, "tar.gz",
                      {"README.TXT": b"read me\n", "GAME.EXE": bytes(100), "FILES.BBS": files_bbs})
    assert done.returncode == 0, done.stderr
    assert archive_board.read("TLIST1.TXT") == ("GAME     EXE        100  11-02-93  vol 1\r\n"
                                                "README   TXT          8  11-02-93  vol 1\r\n")
    assert archive_board.read("AREA1.LST") == (
        entry("GAME.EXE", 100, "The game \u2502 in code page 437")
        + entry("README.TXT", 8, "Read this first, then the game's own", "notes on a long second line that goes"))
    assert done.stdout.decode().splitlines() == ["area 1: 2 files, 108 bytes from 1 volume",
                                                 "area 2: 0 files, 0 bytes from 0 volumes",
                                                 "area 3: 0 files, 0 bytes from 0 volumes",
                                                 "area 4: 0 files, 0 bytes from 0 volumes"]


def test_a_file_id_diz_inside_a_zip_on_a_cd_describes_it(archive_board, tmp_path):
    # An ANSI FILE_ID.DIZ: its colours go, its code page 437 stays, its lines run together.
    game = zip_with(tmp_path, "COOLGAME.ZIP", {"FILE_ID.DIZ": b"Cool Game 2.0\r\n\x1b[1;33mStars\x1b[0m, caf\x82!\r\n",
                                               "PLAY.EXE": bytes(range(256)) * 40})
    # A zip that is none: described by its kind and size.
    done = one_volume(archive_board, tmp_path, "iso", {"COOLGAME.ZIP": game, "FAKE.ZIP": b"not a zip at all"})
    assert done.returncode == 0, done.stderr
    listed = (entry("COOLGAME.ZIP", len(game), "Cool Game 2.0 Stars, caf\u00e9!")
              + entry("FAKE.ZIP", 16, "Zip archive, 16 bytes"))
    assert archive_board.read("AREA1.LST") == listed
    # Read whole, the zip whose description was read out of it is whole too.
    done = archive_board.index("--verify")
    assert done.returncode == 0, done.stderr
    assert archive_board.read("AREA1.LST") == listed


def test_long_names_get_dos_aliases_and_keep_their_own_names_beside_them(archive_board, tmp_path):
    files = {"A long name.txt": b"12345", "Long File Name Two.txt": b"2222", "Long File Name One.txt": b"111",
             "caf\u00e9 menu.doc".encode(): b"x", "readme.txt": b"lower"}
    files = {k.decode() if isinstance(k, bytes) else k: v for k, v in files.items()}
    done = one_volume(archive_board, tmp_path, "7z", files)
    assert done.returncode == 0, done.stderr
    # Two names that fold to the same alias are told apart by their number, in the order of their
    # own names; a DOS name in small letters is a DOS name.
    assert archive_board.read("TLIST1.TXT") == (
        "ALONGN~1 TXT          5  11-02-93  vol 1  A long name.txt\r\n"
        "CAF_ME~1 DOC          1  11-02-93  vol 1  caf\u00e9 menu.doc\r\n"
        "LONGFI~1 TXT          3  11-02-93  vol 1  Long File Name One.txt\r\n"
        "LONGFI~2 TXT          4  11-02-93  vol 1  Long File Name Two.txt\r\n"
        "README   TXT          5  11-02-93  vol 1  readme.txt\r\n")
    map_lines = (archive_board.folder / "tape" / "tardex.map").read_text().splitlines()
    # The map names the copy: the volume, the path and its place among the volume's files.
    assert "F\t1\tLONGFI~2.TXT\t1\tLong File Name Two.txt\t3" in map_lines


def test_an_unreadable_member_is_named_and_skipped(archive_board, tmp_path):
    source = tmp_path / "source"
    stock(source, {"A.TXT": b"a" * 100, "B.TXT": b"b" * 20000})
    path = volume("tar", source, tmp_path / "vol1")
    with open(path, "r+b") as tape:  # cut off in the middle of B.TXT's data
        tape.truncate(512 + 512 + 512 + 4096)
    archive_board.add(1, 1, path)
    done = archive_board.index()
    assert done.returncode == 1
    assert "volume 1: B.TXT: " in done.stderr.decode() and "(skipped)" in done.stderr.decode()
    assert archive_board.read("TLIST1.TXT") == "A        TXT        100  11-02-93  vol 1\r\n"


def test_a_folder_volume_with_a_descript_ion_in_a_subfolder(archive_board, tmp_path):
    done = one_volume(archive_board, tmp_path, "folder",
                      {"docs/Manual.txt": b"0123456789", "docs/DESCRIPT.ION": b'Manual.txt The manual\x04\xc2junk\r\n',
                       "NOTES": b"twelve bytes"})
    assert done.returncode == 0, done.stderr
    assert archive_board.read("TLIST1.TXT") == ("MANUAL   TXT         10  11-02-93  vol 1  docs/Manual.txt\r\n"
                                                "NOTES                12  11-02-93  vol 1\r\n")
    assert archive_board.read("AREA1.LST") == (entry("MANUAL.TXT", 10, "The manual", shown="docs/Manual.txt")
                                               + entry("NOTES", 12, "File, 12 bytes"))


def test_the_rbbs_layout_is_one_line_an_entry(tmp_path):
    board = Board(tmp_path / "board", rbbs=True)
    done = one_volume(board, tmp_path, "zip", {"ONE.TXT": b"1", "TWO.TXT": b"22"})
    assert done.returncode == 0, done.stderr
    assert board.read("AREA1.LST") == ("ONE.TXT                    111-02-93  Text, 1 byte\r\n"
                                       "TWO.TXT                    211-02-93  Text, 2 bytes\r\n")


KINDS = ["tar", "tar.gz", "tar.xz", "tar.bz2", "tar.zst", "iso", "iso-joliet", "zip", "7z", "lha", "cab", "cpio",
         "xar", "folder"]


@pytest.mark.parametrize("kind", KINDS)
def test_every_kind_of_volume_is_listed_and_restored_byte_for_byte(archive_board, tmp_path, kind):
    rng = random.Random(kind)
    files = {"DATA.BIN": rng.randbytes(70000), "Long data name.bin": rng.randbytes(3000),
             "sub/INNER.TXT": b"inside a folder\n"}
    done = one_volume(archive_board, tmp_path, kind, files, area=2)
    assert done.returncode == 0, done.stderr
    assert archive_board.index("--verify").returncode == 0  # every file read whole passes
    assert archive_board.read("TLIST2.TXT") == ("DATA     BIN      70000  11-02-93  vol 1\r\n"
                                                "INNER    TXT         16  11-02-93  vol 1  sub/INNER.TXT\r\n"
                                                "LONGDA~1 BIN       3000  11-02-93  vol 1  Long data name.bin\r\n")
    # The door names area 2's volume, 2; the map knows that volume 1 of the table holds the files.
    for name, original in (("DATA.BIN", "DATA.BIN"), ("INNER.TXT", "sub/INNER.TXT"),
                           ("LONGDA~1.BIN", "Long data name.bin")):
        target = tmp_path / "restored" / name
        done = archive_board.restore(target, 2)
        assert done.returncode == 0, done.stderr
        assert target.read_bytes() == files[original]
    assert sorted(p.name for p in (tmp_path / "restored").iterdir()) == ["DATA.BIN", "INNER.TXT", "LONGDA~1.BIN"]


def test_the_same_volumes_give_the_same_bytes_and_a_new_volume_changes_no_other_line(archive_board, tmp_path):
    first = tmp_path / "first"
    stock(first, {"Long name one.txt": b"1", "Long name two.txt": b"2", "SHORT.TXT": b"3"})
    archive_board.add(1, 1, volume("zip", first, tmp_path / "vol1"))
    assert archive_board.index().returncode == 0
    names = ([f"TLIST{k}.TXT" for k in range(1, 5)] + [f"AREA{k}.LST" for k in range(1, 5)] +
             ["tape/tardex.map", "tardex.new"])
    built = {name: (archive_board.folder / name).read_bytes() for name in names}
    assert archive_board.index().returncode == 0
    assert {name: (archive_board.folder / name).read_bytes() for name in names} == built

    second = tmp_path / "second"
    stock(second, {"Long name three.txt": b"3", "SHORT.TXT": b"4"})
    archive_board.add(2, 1, volume("tar", second, tmp_path / "vol2"))
    assert archive_board.index().returncode == 0
    catalogue = archive_board.read("TLIST1.TXT")
    assert catalogue.startswith(built["TLIST1.TXT"].decode())
    # The new volume's long name takes the next alias; its SHORT.TXT, a name the first volume
    # holds, takes one too, so that each name the caller sees leads to its own file.
    assert catalogue[len(built["TLIST1.TXT"]):] == ("LONGNA~3 TXT          1  11-02-93  vol 2  Long name three.txt\r\n"
                                                   "SHORT~1  TXT          1  11-02-93  vol 2  SHORT.TXT\r\n")
    assert not [p for p in archive_board.folder.rglob(".tardex-*")]
    for name, data in (("SHORT.TXT", b"3"), ("SHORT~1.TXT", b"4")):
        assert archive_board.restore(tmp_path / "restored" / name, 1).returncode == 0
        assert (tmp_path / "restored" / name).read_bytes() == data
    # A name another area holds is taken as well: the door searches the catalogues in turn.
    third = tmp_path / "third"
    stock(third, {"SHORT.TXT": b"5"})
    archive_board.add(3, 2, volume("tar", third, tmp_path / "vol3"))
    assert archive_board.index().returncode == 0
    assert archive_board.read("TLIST2.TXT") == "SHORT~2  TXT          1  11-02-93  vol 3  SHORT.TXT\r\n"


def test_a_rebuild_keeps_the_sysops_links_owners_and_modes(archive_board, tmp_path):
    one_volume(archive_board, tmp_path, "tar", {"OLD.TXT": b"old"})
    folder = archive_board.folder
    # TLIST1.TXT a link to a catalogue kept elsewhere; AREA1.LST readable by a group only.
    kept = tmp_path / "kept-TLIST1.TXT"
    (folder / "TLIST1.TXT").rename(kept)
    (folder / "TLIST1.TXT").symlink_to(kept)
    os.chown(folder / "AREA1.LST", 0, 1)
    os.chmod(folder / "AREA1.LST", 0o640)
    stock(tmp_path / "source", {"NEW.TXT": b"new"})
    archive_board.lines.clear()
    archive_board.add(1, 1, volume("tar", tmp_path / "source", tmp_path / "vol1"))
    assert archive_board.index().returncode == 0
    assert (folder / "TLIST1.TXT").is_symlink() and "NEW" in kept.read_text()
    shown = os.stat(folder / "AREA1.LST")
    assert (shown.st_mode & 0o7777, shown.st_gid) == (0o640, 1)
    assert "NEW.TXT" in archive_board.read("AREA1.LST")


def test_a_rebuild_replaces_each_file_whole(archive_board, tmp_path):
    one_volume(archive_board, tmp_path, "tar", {"OLD.TXT": b"old"})
    old = archive_board.read("TLIST1.TXT")
    with open(archive_board.folder / "TLIST1.TXT", "rb") as reading:  # a door reading the catalogue
        shutil.rmtree(tmp_path / "source")
        stock(tmp_path / "source", {"NEW.TXT": b"new"})
        volume("tar", tmp_path / "source", tmp_path / "vol1")
        assert archive_board.index().returncode == 0
        assert reading.read().decode() == old  # the old file, whole, not the new one written into it
    assert archive_board.read("TLIST1.TXT") == "NEW      TXT          3  11-02-93  vol 1\r\n"


def first_seen(board):
    """tardex.new's lines after its header, as {name: (area, volume, path, moment)} (a name is
    the board's once); each readable moment checked against its seconds."""
    lines = board.read("tardex.new").splitlines()
    assert lines[0].startswith("# tardex first seen 1: ")
    seen = {}
    for line in lines[1:]:
        area, name, moment, readable, vol, path, size, date = line.split("\t")
        assert readable == time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(moment)))
        assert name not in seen
        seen[name] = (area, vol, path, int(moment))
    return seen


def test_a_rebuild_keeps_when_each_file_came_and_a_new_volume_gets_the_run(archive_board, tmp_path):
    stock(tmp_path / "one", {"README.TXT": b"read me\n", "Long name.gif": b"GIF89a"})
    archive_board.add(1, 1, volume("tar.gz", tmp_path / "one", tmp_path / "vol1"))
    assert archive_board.index().returncode == 0
    # The first run knows no moment: each file is first seen on its own date.
    assert first_seen(archive_board) == {"README.TXT": ("1", "1", "README.TXT", WHEN),
                                         "LONGNA~1.GIF": ("1", "1", "Long name.gif", WHEN)}
    # The sysop's board has kept them since 2001: the rebuild must keep that, not make them new.
    kept = archive_board.read("tardex.new").replace(f"\t{WHEN}\t", "\t1000000000\t")
    (archive_board.folder / "tardex.new").write_bytes(kept.encode())

    stock(tmp_path / "two", {"NEW.ZIP": zip_with(tmp_path, "inner.zip", {"NOTE.TXT": b"note\n"})})
    archive_board.add(2, 3, volume("zip", tmp_path / "two", tmp_path / "vol2"))
    before = int(time.time())
    assert archive_board.index().returncode == 0
    after = int(time.time())
    seen = first_seen(archive_board)
    assert seen["README.TXT"] == ("1", "1", "README.TXT", 1000000000)
    assert seen["LONGNA~1.GIF"] == ("1", "1", "Long name.gif", 1000000000)
    area, vol, path, moment = seen["NEW.ZIP"]
    assert (area, vol, path) == ("3", "2", "NEW.ZIP") and before <= moment <= after
    assert len(seen) == 3
    # The catalogue's date stays the file's own.
    assert archive_board.read("TLIST3.TXT") == f"NEW      ZIP  {len((tmp_path / 'two' / 'NEW.ZIP').read_bytes()):>9}  11-02-93  vol 2\r\n"


def test_a_member_a_rebuilt_volume_holds_changed_is_new_and_its_older_copy_is_not(archive_board, tmp_path):
    folder = tmp_path / "src"
    stock(folder, {"A.TXT": OLD, "SHORT.TXT": b"short"})
    path = tmp_path / "vol1.tar"
    tool("tar", "-cf", path, "A.TXT", "SHORT.TXT", cwd=folder)
    archive_board.add(1, 1, path)
    assert archive_board.index().returncode == 0
    assert {name: line[3] for name, line in first_seen(archive_board).items()} == {"A.TXT": WHEN, "SHORT.TXT": WHEN}
    stock(folder, {"A.TXT": NEW})
    os.utime(folder / "A.TXT", (WHEN + 60, WHEN + 60))
    tool("tar", "-uf", path, "A.TXT", cwd=folder)
    before = int(time.time())
    assert archive_board.index().returncode == 0
    after = int(time.time())
    moments = {name: line[3] for name, line in first_seen(archive_board).items()}
    assert moments.keys() == {"A.TXT", "A~1.TXT", "SHORT.TXT"}
    assert before <= moments["A.TXT"] <= after  # the copy the volume holds now
    assert moments["A~1.TXT"] == WHEN and moments["SHORT.TXT"] == WHEN


@pytest.mark.parametrize("table, line, says", [
    ("1 1 a.tar\n\n# fine\n1 2 b.tar\n", 4, "volume 1 is in the table twice (first on line 1)"),
    ("1 5 a.tar\n", 1, 'area "5" is not 1 to 4'),
    ("1 1\n", 1, "a volume line needs a volume, an area and where the volume is"),
    ("a/b 1 a.tar\n", 1, 'volume "a/b" is not one word of up to 32 characters'),
    ("1 1 tape:/dev/nst0 block=0\n", 1, 'block size "0" is not a number of bytes from 1 to 1048576'),
    ("1 1 a.tar load=touch x\n", 1, "load= is for a tape device (tape:DEVICE)"),
    ("1 1 tape:/dev/nst0 rewind\n", 1, '"rewind" is not block=N or load=COMMAND'),
])
def test_bad_table_lines_are_named_by_number_and_nothing_is_written(archive_board, table, line, says):
    (archive_board.folder / "TLIST1.TXT").write_bytes(b"KEPT     TXT          1\r\n")
    (archive_board.folder / "tardex.vol").write_text(table)
    done = archive_board.index()
    assert done.returncode == 2
    assert f"tardex.vol line {line}: {says}" in done.stderr.decode()
    assert archive_board.read("TLIST1.TXT") == "KEPT     TXT          1\r\n"
    assert not (archive_board.folder / "AREA1.LST").exists()


def test_member_names_never_lead_a_restore_outside_its_path(archive_board, tmp_path):
    outside = tmp_path / "outside.txt"
    path = tmp_path / "vol1.tar"
    with tarfile.open(path, "w") as tape:
        for name, data in (("../../escape.txt", b"dot dot"), (str(outside), b"absolute"),
                           ("a/../../../up.txt", b"up")):
            info = tarfile.TarInfo(name)
            info.size, info.mtime = len(data), WHEN
            tape.addfile(info, io.BytesIO(data))
    archive_board.add(1, 1, path)
    assert archive_board.index().returncode == 0, archive_board.read("TLIST1.TXT")
    assert archive_board.read("TLIST1.TXT") == (
        "ESCAPE   TXT          7  11-02-93  vol 1  ../../escape.txt\r\n"
        f"OUTSIDE  TXT          8  11-02-93  vol 1  {str(outside).lstrip('/')}\r\n"
        "UP       TXT          2  11-02-93  vol 1  a/../../../up.txt\r\n")
    restored = tmp_path / "deep" / "restored"
    for name, data in (("ESCAPE.TXT", b"dot dot"), ("OUTSIDE.TXT", b"absolute"), ("UP.TXT", b"up")):
        done = archive_board.restore(restored / name, 1)
        assert done.returncode == 0, done.stderr
        assert (restored / name).read_bytes() == data
    assert not outside.exists()
    everything = sorted(str(p.relative_to(tmp_path)) for p in tmp_path.rglob("*") if p.is_file())
    assert [p for p in everything if not p.startswith(("board/", "vol1"))] == [
        "deep/restored/ESCAPE.TXT", "deep/restored/OUTSIDE.TXT", "deep/restored/UP.TXT"]


def test_a_restored_file_is_replaced_only_on_a_yes(archive_board, tmp_path):
    one_volume(archive_board, tmp_path, "zip", {"GAME.ZIP": b"from the tape"})
    target = tmp_path / "restored" / "GAME.ZIP"
    target.parent.mkdir()
    for answers, expected in ((b"N\r\nN\r\n", b"kept by the caller"), (b"", b"kept by the caller"),
                              (b"y\r\n", b"from the tape")):
        if expected == b"kept by the caller":
            target.write_bytes(expected)
        done = archive_board.restore(target, 1, answers)
        assert done.returncode == 0, done.stderr
        assert b"exists. Overwrite (Y/N)?" in done.stdout
        assert target.read_bytes() == expected
    assert sorted(p.name for p in target.parent.iterdir()) == ["GAME.ZIP"]


def test_a_file_that_is_not_there_is_reported_and_nothing_is_written(archive_board, tmp_path):
    one_volume(archive_board, tmp_path, "tar", {"HERE.TXT": b"here"})
    target = tmp_path / "restored" / "GONE.TXT"
    done = archive_board.restore(target, 1)
    assert done.returncode == 1
    assert b"GONE.TXT is not on volume 1" in done.stderr
    assert list(target.parent.iterdir()) == []
    # A catalogue line the sysop wrote by hand: found on the door's volume by the file's own name.
    assert archive_board.restore(tmp_path / "restored" / "here.txt", 1).returncode == 0
    assert (tmp_path / "restored" / "here.txt").read_bytes() == b"here"


def test_a_tape_is_loaded_by_its_command_as_words_and_read_in_its_blocks(archive_board, tmp_path):
    source = tmp_path / "source"
    stock(source, {"TAPED.TXT": b"from a tape\n" * 1000})
    packed = volume("tar", source, tmp_path / "vol1")
    # The "drive" is a file the load command fills; shell text in the words stays text.
    drive = tmp_path / "drive;$(touch pwned)"
    archive_board.add(7, 1, f"tape:{drive}", "block=10240", f"load=cp {packed} \"{drive}\"")
    done = archive_board.index()
    assert done.returncode == 0, done.stderr
    assert archive_board.read("TLIST1.TXT") == "TAPED    TXT      12000  11-02-93  vol 7\r\n"
    drive.unlink()
    target = tmp_path / "restored" / "TAPED.TXT"
    done = archive_board.restore(target, 1)
    assert done.returncode == 0, done.stderr
    assert target.read_bytes() == b"from a tape\n" * 1000
    assert not list(tmp_path.rglob("pwned"))


def test_a_tape_whose_load_command_fails_is_skipped(archive_board, tmp_path):
    archive_board.add(7, 1, f"tape:{tmp_path / 'nst0'}", "load=false")
    done = archive_board.index()
    assert done.returncode == 1
    assert "volume 7: load command false ended with status 1 (skipped)" in done.stderr.decode()
    assert archive_board.read("TLIST1.TXT") == ""


def test_the_door_finds_an_alias_and_rz_receives_the_long_named_file(board, door_factory, tmp_path):
    # The demo board gets a fifth volume in its Utilities area (area 2, volume 2 for the door): a
    # CD with Joliet names only.
    source = tmp_path / "cd"
    data = random.Random(5).randbytes(50000)
    stock(source, {"Disk Doctor Deluxe.zip": data})
    cd = volume("iso-joliet", source, tmp_path / "utilities-cd")
    with open(board / "tardex.vol", "a") as table:
        table.write(f"5 2 {cd}\n")
    indexed = subprocess.run([program("tardex-index")], cwd=board, env=TOOLS, capture_output=True)
    assert indexed.returncode == 0, indexed.stderr
    assert "DISKDO~1 ZIP      50000  11-02-93  vol 5  Disk Doctor Deluxe.zip\r\n" in (board / "TLIST2.TXT").read_bytes().decode()
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    download(caller, inbox, b"diskdo~1.zip")
    assert (inbox / "DISKDO~1.ZIP").read_bytes() == data
    assert (board / "restored" / "utils" / "DISKDO~1.ZIP").read_bytes() == data
    leave(caller)
    assert door.exit_status() == 0


def test_the_programs_answer_help_and_version_and_refuse_what_they_do_not_know():
    for name in ("tardex-index", "tardex-tape"):
        shown = subprocess.run([program(name), "--help"], capture_output=True, text=True)
        assert shown.returncode == 0 and shown.stdout.startswith(f"usage: {name} ")
        refused = subprocess.run([program(name), "--bogus"], capture_output=True, text=True)
        assert refused.returncode == 2 and refused.stderr


def test_names_from_outside_reach_the_sysop_escaped_on_one_line(archive_board, tmp_path):
    # A refused switch, and a file name that reached the tape utility, each with an escape
    # sequence and a line end of their own.
    refused = subprocess.run([program("tardex-index"), "--x\x1b[2J\nFAKE: done"], capture_output=True)
    assert refused.returncode == 2
    assert b"\x1b" not in refused.stderr and refused.stderr.count(b"\n") == 1
    assert b"--x\\e[2J\\nFAKE: done" in refused.stderr
    one_volume(archive_board, tmp_path, "tar", {"HERE.TXT": b"here"})
    done = archive_board.restore(tmp_path / "restored" / "G\x1b[31mONE\nTXT", 1)
    assert done.returncode == 1
    assert b"\x1b" not in done.stderr and done.stderr.count(b"\n") == 1
    assert b"G\\e[31mONE\\nTXT is not on volume 1" in done.stderr




def test_on_a_terminal_the_progress_shows_the_volume_its_files_and_bytes(archive_board, tmp_path):
    source = tmp_path / "source"
    stock(source, {f"F{n:03d}.DAT": bytes(1000) for n in range(120)})
    archive_board.add("9", 1, volume("tar", source, tmp_path / "vol9"))
    shown = pexpect.spawn(program("tardex-index"), cwd=str(archive_board.folder), env=TOOLS, timeout=15)
    shown.expect(pexpect.EOF)
    shown.close()
    text = shown.before.decode()
    assert shown.exitstatus == 0
    # The last figures of the volume stand on their own line before the summary.
    assert "\r\x1b[Kvolume 9: 120 files, 0.2 MB, " in text and "/s\r\n" in text
    assert text.index("volume 9: 120 files") < text.index("area 1: 120 files, 120,000 bytes from 1 volume")
    quiet = pexpect.spawn(program("tardex-index"), ["--quiet"], cwd=str(archive_board.folder), env=TOOLS,
                          timeout=15)
    quiet.expect(pexpect.EOF)
    assert "volume 9" not in quiet.before.decode() and "area 1: 120 files" in quiet.before.decode()


def test_a_rebuild_stopped_midway_leaves_no_scratch_file_and_the_old_lists(archive_board, tmp_path):
    one_volume(archive_board, tmp_path, "tar", {"OLD.TXT": b"old"})
    old = archive_board.read("TLIST1.TXT")
    # A second volume whose tape never comes: its load command says so and waits.
    ready = tmp_path / "loading"
    os.mkfifo(ready)
    archive_board.add(2, 2, f"tape:{tmp_path / 'nst0'}", f'load=sh -c "echo $$ > {ready}; exec sleep 600"')
    indexing = subprocess.Popen([program("tardex-index")], cwd=archive_board.folder, env=TOOLS,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(ready) as announced:
        loader = int(announced.read())
    try:
        indexing.terminate()
        assert indexing.wait(timeout=10) == -15
    finally:
        os.kill(loader, 15)
    assert not list(archive_board.folder.rglob(".tardex-*"))
    assert archive_board.read("TLIST1.TXT") == old


OLD, NEW = b"old old old\n", b"new copy of a, thirty bytes!!\n"


def stored_twice(kind, tmp_path, name):
    """A volume holding `name` twice, OLD first and NEW after it, with SHORT.TXT between them."""
    folder = tmp_path / "twice"
    stock(folder, {name: OLD, "SHORT.TXT": b"short"})
    if kind == "zip":  # zip replaces a name it is given again: the second copy is renamed to it
        stock(folder, {"second": NEW})
        path = tmp_path / "twice.zip"
        tool("zip", "-q", "-X", path, name, "SHORT.TXT", "second", cwd=folder)
        subprocess.run(["zipnote", "-w", path], input=f"@ second\n@={name}\n".encode(), check=True,
                       stdout=subprocess.DEVNULL)
        return path
    path = tmp_path / "twice.tar"
    tool("tar", "-cf", path, name, "SHORT.TXT", cwd=folder)
    stock(folder, {name: NEW})
    os.utime(folder / name, (WHEN + 60, WHEN + 60))  # newer, for -u
    tool("tar", {"tar -r": "-rf", "tar -u": "-uf"}[kind], path, name, cwd=folder)
    return path


@pytest.mark.parametrize("kind, name, current, older", [
    ("tar -r", "A.TXT", "A.TXT", "A~1.TXT"),
    ("tar -u", "A.TXT", "A.TXT", "A~1.TXT"),
    ("zip", "A.TXT", "A.TXT", "A~1.TXT"),
    # A long name: the copy the volume holds now takes the alias the name has alone.
    ("tar -r", "Long name.txt", "LONGNA~1.TXT", "LONGNA~2.TXT"),
])
def test_each_copy_of_a_path_stored_twice_restores_its_own_bytes(archive_board, tmp_path, kind, name, current,
                                                                 older):
    archive_board.add(1, 1, stored_twice(kind, tmp_path, name))
    done = archive_board.index()
    assert done.returncode == 0, done.stderr
    shown = "" if name == current else f"  {name}"
    lines = sorted([f"{current[:-4]:<8} TXT {len(NEW):>10}  11-02-93  vol 1{shown}\r\n",
                    f"{older[:-4]:<8} TXT {len(OLD):>10}  11-02-93  vol 1  {name}\r\n",
                    "SHORT    TXT          5  11-02-93  vol 1\r\n"])
    assert archive_board.read("TLIST1.TXT") == "".join(lines)
    for alias, data in ((current, NEW), (older, OLD), ("SHORT.TXT", b"short")):
        target = tmp_path / "restored" / alias
        done = archive_board.restore(target, 1)
        assert done.returncode == 0, done.stderr
        assert target.read_bytes() == data, alias

    # A map written before copies had places still restores the first copy of the path.
    map_path = archive_board.folder / "tape" / "tardex.map"
    lines = map_path.read_text().splitlines()
    map_path.write_text("".join((line.rsplit("\t", 1)[0] if line.startswith("F\t") else line) + "\n"
                                for line in lines))
    target = tmp_path / "from-an-older-map" / current
    done = archive_board.restore(target, 1)
    assert done.returncode == 0, done.stderr
    assert target.read_bytes() == OLD


def test_a_copy_the_volume_no_longer_holds_at_its_place_is_not_restored(archive_board, tmp_path):
    path = stored_twice("tar -r", tmp_path, "A.TXT")
    archive_board.add(1, 1, path)
    assert archive_board.index().returncode == 0
    # The tape is made again with only the new copy: the line's copy is gone.
    folder = tmp_path / "twice"
    tool("tar", "-cf", path, "SHORT.TXT", "A.TXT", cwd=folder)
    target = tmp_path / "restored" / "A~1.TXT"
    done = archive_board.restore(target, 1)
    assert done.returncode == 1
    assert b"A.TXT is not file 1 of volume 1 (the volume changed since tardex-index ran)" in done.stderr
    assert not target.exists()


def patched(path, *changes):
    """`path` with bytes changed, each change ((marker, n, offset), new bytes): `new bytes` put
    `offset` bytes after the n-th (from 0) occurrence of `marker`."""
    data = bytearray(path.read_bytes())
    for (marker, nth, offset), new in changes:
        at = -1
        for _ in range(nth + 1):
            at = data.index(marker, at + 1)
        data[at + offset:at + offset + len(new)] = new
    path.write_bytes(bytes(data))
    return path


LOCAL, CENTRAL = b"PK\x03\x04", b"PK\x01\x02"


def damaged(kind, tmp_path):
    """A volume of two members, FIRST.TXT (or a link called first) and SECOND.TXT, the first
    made unreadable as `kind` says; every one made by zip, 7z or tar first."""
    folder = tmp_path / "damaged"
    stock(folder, {"FIRST.TXT": b"the first member, long enough to be damaged\n" * 20,
                   "SECOND.TXT": b"second\n"})
    names = ["FIRST.TXT", "SECOND.TXT"]
    zipped = tmp_path / "damaged.zip"
    if kind == "zip -P":
        tool("zip", "-q", "-X", "-P", "secret", zipped, "FIRST.TXT", cwd=folder)
        tool("zip", "-q", "-X", zipped, "SECOND.TXT", cwd=folder)
        return zipped
    if kind == "7z -p":  # an encrypted block, and a plain one added after it
        tool("7z", "a", "-bd", "-psecret", tmp_path / "damaged.7z", "FIRST.TXT", cwd=folder)
        tool("7z", "a", "-bd", tmp_path / "damaged.7z", "SECOND.TXT", cwd=folder)
        return tmp_path / "damaged.7z"
    if kind == "failed symlink":  # its target stored in a way libarchive cannot unpack
        (folder / "FIRST.TXT").unlink()
        (folder / "FIRST.TXT").symlink_to("nowhere")
        tool("zip", "-q", "-X", "-y", "-0", zipped, *names, cwd=folder)
        return patched(zipped, ((LOCAL, 0, 8), b"\x01"), ((CENTRAL, 0, 10), b"\x01"))
    if kind == "lha broken symlink":  # a link whose target libarchive cannot find, and no data
        (folder / "FIRST.TXT").write_bytes(b"")
        lzh = tmp_path / "damaged.lzh"
        tool("lha", "a1q", lzh, *names, cwd=folder)
        # The first member's extended header (its CRC, 2 bytes) made a Unix mode: a symbolic link.
        return patched(lzh, ((b"FIRST.TXT", 0, len("FIRST.TXT") + 5), b"\x50" + (0o120777).to_bytes(2, "little")))
    if kind == "tar negative size":
        tar = tmp_path / "damaged.tar"
        tool("tar", "--format=gnu", "-cf", tar, "SECOND.TXT", "FIRST.TXT", cwd=folder)
        data = bytearray(tar.read_bytes())
        header = 1024  # SECOND.TXT's header and its one block of data come first
        data[header + 124:header + 136] = b"\xff" * 12  # the size, in base 256: -1
        data[header + 148:header + 156] = b" " * 8  # the checksum, summed as blanks
        data[header + 148:header + 156] = b"%06o\0 " % sum(data[header:header + 512])
        tar.write_bytes(bytes(data))
        return tar
    tool("zip", "-q", "-X", "-0", zipped, *names, cwd=folder)
    if kind == "local header differs":  # the sizes of the local header and the central directory
        return patched(zipped, ((LOCAL, 0, 22), b"\x01"))
    if kind == "bad CRC":
        return patched(zipped, ((b"the first member", 0, 5), b"F"))
    if kind == "unknown codec":  # a method libarchive lacks (shrinking)
        return patched(zipped, ((LOCAL, 0, 8), b"\x01"), ((CENTRAL, 0, 10), b"\x01"))
    raise ValueError(kind)


@pytest.mark.parametrize("kind, verify, says", [
    ("zip -P", False, "FIRST.TXT: encrypted (skipped)"),
    ("7z -p", False, "FIRST.TXT: encrypted (skipped)"),
    ("failed symlink", False, "FIRST.TXT: Unsupported ZIP compression method during decompression of link entry"),
    ("local header differs", False, "FIRST.TXT: Inconsistent uncompressed size"),
    ("bad CRC", True, "FIRST.TXT: ZIP bad CRC"),
    ("unknown codec", True, "FIRST.TXT: Unsupported ZIP compression method (1: shrinking) (skipped)"),
    ("tar negative size", False, "cannot be read past 1 files: Tar entry has negative size (skipped)"),
    ("lha broken symlink", False, "a file: Unknown symlink-name (skipped)"),
])
def test_a_member_that_cannot_be_restored_is_named_and_skipped_and_the_volume_goes_on(archive_board, tmp_path, kind,
                                                                                     verify, says):
    archive_board.add(1, 1, damaged(kind, tmp_path))
    done = archive_board.index(*(["--verify"] if verify else []))
    assert done.returncode == 1
    assert f"volume 1: {says}" in done.stderr.decode()
    catalogue = archive_board.read("TLIST1.TXT")
    assert "FIRST" not in catalogue
    assert catalogue.startswith("SECOND   TXT          7  11-02-93  vol 1")
    target = tmp_path / "restored" / "SECOND.TXT"
    assert archive_board.restore(target, 1).returncode == 0
    assert target.read_bytes() == b"second\n"


def test_what_verify_finds_the_default_run_leaves_to_the_restore(archive_board, tmp_path):
    archive_board.add(1, 1, damaged("bad CRC", tmp_path))
    done = archive_board.index()
    assert done.returncode == 0, done.stderr
    assert "FIRST    TXT" in archive_board.read("TLIST1.TXT")
    # The restore reads the file whole and will not hand over what fails its CRC.
    target = tmp_path / "restored" / "FIRST.TXT"
    done = archive_board.restore(target, 1)
    assert done.returncode == 1 and b"ZIP bad CRC" in done.stderr
    assert not target.exists()


def no_volume(kind, tmp_path):
    path = tmp_path / ("HELLO.zip" if kind == "text named .zip" else "x.tar")
    if kind in ("text named .zip", "gzip of text"):
        path.write_bytes(b"hello\n")
        if kind == "gzip of text":
            tool("gzip", "-n", path)
            path = tmp_path / "x.tar.gz"
    elif kind == "ar archive":
        (tmp_path / "member.o").write_bytes(b"object")
        tool("ar", "rc", path, "member.o", cwd=tmp_path)
    elif kind == "empty file":
        path.write_bytes(b"")
    elif kind == "tar of nothing":
        tool("tar", "-cf", path, "-T", "/dev/null")
    elif kind == "tar of a folder":
        (tmp_path / "only" / "folders").mkdir(parents=True)
        tool("tar", "-cf", path, "only", cwd=tmp_path)
    return path


@pytest.mark.parametrize("kind, says", [
    ("text named .zip", "HELLO.zip: read as mtree, which is no kind of volume (tar, ISO 9660, zip, 7z, lha, rar, cab, cpio or "
                        "xar) (skipped)"),
    ("gzip of text", "x.tar.gz: read as mtree, which is no kind of volume"),
    ("ar archive", "x.tar: read as ar (GNU/SVR4), which is no kind of volume"),
    ("empty file", "holds no files (skipped)"),
    ("tar of nothing", "holds no files (skipped)"),
    ("tar of a folder", "holds no files (skipped)"),
])
def test_a_file_that_is_no_volume_or_holds_no_files_is_named(archive_board, tmp_path, kind, says):
    archive_board.add(1, 1, no_volume(kind, tmp_path))
    stock(tmp_path / "good", {"GOOD.TXT": b"good"})
    archive_board.add(2, 1, volume("tar", tmp_path / "good", tmp_path / "vol2"))
    done = archive_board.index()
    assert done.returncode == 1
    assert "volume 1: " in done.stderr.decode() and says in done.stderr.decode()
    assert archive_board.read("TLIST1.TXT") == "GOOD     TXT          4  11-02-93  vol 2\r\n"


@pytest.mark.parametrize("kind", ["tar", "iso"])
def test_a_hard_link_is_catalogued_with_the_data_it_links_to(archive_board, tmp_path, kind):
    source = tmp_path / "source"
    stock(source, {"DATA.TXT": b"the linked data\n", "Zero.txt": b""})
    os.link(source / "DATA.TXT", source / "Second name.txt")
    if kind == "tar":
        path = tmp_path / "vol1.tar"
        tool("tar", "--sort=name", "-cf", path, "DATA.TXT", "Second name.txt", "Zero.txt", cwd=source)
    else:
        path = tmp_path / "vol1.iso"
        tool("xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "--hardlinks", "-o", path, source)
    archive_board.add(1, 1, path)
    done = archive_board.index()
    assert done.returncode == 0, done.stderr
    assert archive_board.read("TLIST1.TXT") == ("DATA     TXT         16  11-02-93  vol 1\r\n"
                                                "SECOND~1 TXT         16  11-02-93  vol 1  Second name.txt\r\n"
                                                "ZERO     TXT          0  11-02-93  vol 1  Zero.txt\r\n")
    for name, data in (("SECOND~1.TXT", b"the linked data\n"), ("DATA.TXT", b"the linked data\n"), ("ZERO.TXT", b"")):
        target = tmp_path / "restored" / name
        done = archive_board.restore(target, 1)
        assert done.returncode == 0, done.stderr
        assert target.read_bytes() == data


def test_a_hard_link_to_a_file_not_on_the_volume_is_named(archive_board, tmp_path):
    source = tmp_path / "source"
    stock(source, {"DATA.TXT": b"data", "OTHER.TXT": b"other"})
    os.link(source / "DATA.TXT", source / "LINK.TXT")
    path = tmp_path / "vol1.tar"
    tool("tar", "-cf", path, "DATA.TXT", "LINK.TXT", "OTHER.TXT", cwd=source)
    tool("tar", "--delete", "-f", path, "DATA.TXT")
    archive_board.add(1, 1, path)
    done = archive_board.index()
    assert done.returncode == 1
    assert "volume 1: LINK.TXT: a hard link to DATA.TXT, which is no file of the volume (skipped)" in done.stderr.decode()
    assert archive_board.read("TLIST1.TXT") == "OTHER    TXT          5  11-02-93  vol 1\r\n"


@pytest.mark.parametrize("size, listed", [(9_999_999_999, True), (10_000_000_000, False), (123_456_789_012, False)])
def test_a_file_too_big_for_the_size_column_is_named_and_skipped(archive_board, tmp_path, size, listed):
    source = tmp_path / "source"
    stock(source, {"SMALL.TXT": b"small"})
    with open(source / "BIG.DAT", "wb") as big:  # a hole: the tar stores it sparse
        big.truncate(size)
    os.utime(source / "BIG.DAT", (WHEN, WHEN))
    path = tmp_path / "vol1.tar"
    tool("tar", "--sparse", "-cf", path, "BIG.DAT", "SMALL.TXT", cwd=source)
    archive_board.add(1, 1, path)
    done = archive_board.index()
    small = "SMALL    TXT          5  11-02-93  vol 1\r\n"
    if listed:
        assert done.returncode == 0, done.stderr
        assert archive_board.read("TLIST1.TXT") == f"BIG      DAT{size:>11}  11-02-93  vol 1\r\n" + small
        assert archive_board.read("AREA1.LST").startswith(f"BIG.DAT           {size}11-02-93  ")
    else:
        assert done.returncode == 1
        assert f"volume 1: BIG.DAT: {size:,} bytes, more than a list's size column holds (skipped)" in done.stderr.decode()
        assert archive_board.read("TLIST1.TXT") == small


@pytest.mark.parametrize("answers", [b"N\r\n", b"Y\r\n", b""])
def test_a_folder_at_the_restore_path_is_a_failure_whatever_the_answer(archive_board, tmp_path, answers):
    one_volume(archive_board, tmp_path, "tar", {"GAME.ZIP": b"from the tape"})
    target = tmp_path / "restored" / "GAME.ZIP"
    (target / "inside").mkdir(parents=True)
    done = archive_board.restore(target, 1, answers)
    assert done.returncode == 1
    assert b"GAME.ZIP is a folder, not a file: nothing restored" in done.stderr
    assert [p.name for p in target.iterdir()] == ["inside"]


def test_a_name_without_an_extension_is_found_with_or_without_its_dot(archive_board, tmp_path):
    done = one_volume(archive_board, tmp_path, "tar", {"COWSAY": b"moo\n", "COWSAY.TXT": b"text\n"})
    assert done.returncode == 0, done.stderr
    assert "F\t1\tCOWSAY\t1\tCOWSAY\t" in (archive_board.folder / "tape" / "tardex.map").read_text()
    for asked in ("COWSAY", "COWSAY.", "cowsay."):
        target = tmp_path / asked / asked
        done = archive_board.restore(target, 1)
        assert done.returncode == 0, done.stderr
        assert target.read_bytes() == b"moo\n"


def test_a_file_whose_header_gives_no_size_is_listed_with_the_bytes_it_holds(archive_board, tmp_path):
    # A zip written to a pipe, of data read from one (its one file is called "-"), read back from
    # a tape drive that cannot seek: the header has no size, only the data tells.
    data = random.Random(7).randbytes(5000)
    streamed = tmp_path / "streamed.zip"
    with open(streamed, "wb") as out:
        subprocess.run(["zip", "-q", "-", "-"], input=data, stdout=out, check=True, env=TOOLS)
    drive = tmp_path / "drive"
    os.mkfifo(drive)
    archive_board.add(3, 1, f"tape:{drive}", f'load=sh -c "cat {streamed} > {drive} &"')
    done = archive_board.index()
    assert done.returncode == 0, done.stderr
    assert archive_board.read("TLIST1.TXT").startswith(f"{'-':<12}{5000:>11}  ")
    target = tmp_path / "restored" / "-"
    done = archive_board.restore(target, 1)
    assert done.returncode == 0, done.stderr
    assert target.read_bytes() == data


def test_several_paths_of_one_volume_are_restored_in_one_reading_of_it(archive_board, tmp_path):
    files = {f"F{n:02d}.TXT": random.Random(n).randbytes(3000 + n) for n in range(1, 9)}
    assert one_volume(archive_board, tmp_path, "tar.gz", files).returncode == 0
    # The volume becomes a pipe the test fills once: a second reading of it would wait for ever.
    packed = tmp_path / "vol1.tar.gz"
    data = packed.read_bytes()
    packed.unlink()
    os.mkfifo(packed)

    def fill():
        with open(packed, "wb") as pipe:
            try:
                pipe.write(data)
            except BrokenPipeError:  # all it wanted was found before the volume's end
                pass

    writer = threading.Thread(target=fill, daemon=True)
    writer.start()
    restored = tmp_path / "restored"
    restored.mkdir()
    (restored / "F02.TXT").write_bytes(b"the caller's own")
    (restored / "F05.TXT").write_bytes(b"stale")
    paths = [restored / name for name in ("F07.TXT", "F02.TXT", "F05.TXT", "F01.TXT")]
    try:
        done = archive_board.restore_all(paths, 1, b"N\r\nY\r\n")
    finally:
        if writer.is_alive():  # the reader never came: let the writer go
            os.close(os.open(packed, os.O_RDONLY | os.O_NONBLOCK))
    assert done.returncode == 0, done.stderr
    # The questions in the order of the paths, the files in the order of the volume.
    assert done.stdout.decode().splitlines() == [
        f"TAPE: {restored}/F02.TXT exists. Overwrite (Y/N)? kept",
        f"kept {restored}/F02.TXT: the file there stays",
        f"TAPE: {restored}/F05.TXT exists. Overwrite (Y/N)? replaced",
        f"restored {restored}/F01.TXT from volume 1",
        f"restored {restored}/F05.TXT from volume 1",
        f"restored {restored}/F07.TXT from volume 1"]
    assert {p.name: p.read_bytes() for p in restored.iterdir()} == {
        "F01.TXT": files["F01.TXT"], "F02.TXT": b"the caller's own", "F05.TXT": files["F05.TXT"],
        "F07.TXT": files["F07.TXT"]}


def test_paths_over_two_volumes_load_the_tape_once_and_each_path_ends_on_its_own(archive_board, tmp_path):
    stock(tmp_path / "one", {"A.TXT": b"a from the file\n", "B.TXT": b"b from the file\n", "E.TXT": b"e"})
    archive_board.add(1, 1, volume("tar.gz", tmp_path / "one", tmp_path / "vol1"))
    stock(tmp_path / "seven", {"C.TXT": b"c from the tape\n", "D.TXT": b"d from the tape\n" * 500})
    packed = volume("tar", tmp_path / "seven", tmp_path / "vol7")
    drive, loads = tmp_path / "nst0", tmp_path / "loads"
    archive_board.add(7, 1, f"tape:{drive}", f'load=sh -c "echo loaded >> {loads}; cp {packed} {drive}"')
    assert archive_board.index().returncode == 0
    drive.unlink()
    loads.unlink()
    restored, other = tmp_path / "restored", tmp_path / "other"
    (restored / "E.TXT" / "inside").mkdir(parents=True)
    paths = [restored / "D.TXT", restored / "A.TXT", restored / "MISSING.TXT", restored / "E.TXT",
             restored / "C.TXT", restored / "B.TXT", other / "A.TXT"]
    done = archive_board.restore_all(paths, 1)
    assert done.returncode == 1
    assert loads.read_text() == "loaded\n"
    assert done.stdout.decode().splitlines() == [
        f"not restored {restored}/E.TXT: {restored}/E.TXT is a folder, not a file: nothing restored",
        f"restored {restored}/A.TXT from volume 1",
        f"restored {other}/A.TXT from volume 1",
        f"restored {restored}/B.TXT from volume 1",
        f"not restored {restored}/MISSING.TXT: MISSING.TXT is not on volume 1",
        f"restored {restored}/C.TXT from volume 7",
        f"restored {restored}/D.TXT from volume 7"]
    assert done.stderr.decode().splitlines() == [
        f"TAPE: {restored}/E.TXT is a folder, not a file: nothing restored",
        "TAPE: MISSING.TXT is not on volume 1"]
    assert {str(p.relative_to(tmp_path)): p.read_bytes() for p in (restored, other) for p in p.rglob("*.TXT")
            if p.is_file()} == {"restored/A.TXT": b"a from the file\n", "restored/B.TXT": b"b from the file\n",
                                "restored/C.TXT": b"c from the tape\n",
                                "restored/D.TXT": b"d from the tape\n" * 500, "other/A.TXT": b"a from the file\n"}
    assert [p.name for p in (restored / "E.TXT").iterdir()] == ["inside"]


def test_a_member_cut_short_fails_its_path_and_those_before_it_stay_restored(archive_board, tmp_path):
    source = tmp_path / "source"
    stock(source, {"A.TXT": b"a" * 100, "B.TXT": b"b" * 20000, "C.TXT": b"c"})
    path = volume("tar", source, tmp_path / "vol1")
    archive_board.add(1, 1, path)
    assert archive_board.index().returncode == 0
    with open(path, "r+b") as tape:  # cut off in the middle of B.TXT's data
        tape.truncate(512 + 512 + 512 + 4096)
    restored = tmp_path / "restored"
    done = archive_board.restore_all([restored / "C.TXT", restored / "B.TXT", restored / "A.TXT"], 1)
    assert done.returncode == 1
    said = done.stdout.decode().splitlines()
    assert said[0] == f"restored {restored}/A.TXT from volume 1"
    assert said[1].startswith(f"not restored {restored}/B.TXT: B.TXT on volume 1: ")
    assert said[2].startswith(f"not restored {restored}/C.TXT: C.TXT is not on volume 1")
    assert len(said) == 3
    assert [p.name for p in restored.iterdir()] == ["A.TXT"]  # no scratch file left either


@pytest.mark.parametrize("words, says", [
    (["RESTORE", "/V=1"], b"usage: tardex-tape "),
    (["RESTORE", "here/A.TXT", "here/..", "/V=1"], b"TAPE: here/.. names no file"),
    (["RESTORE", "here/A.TXT", "here/B.TXT"], b"usage: tardex-tape "),
])
def test_a_bad_restore_command_restores_nothing(archive_board, tmp_path, words, says):
    one_volume(archive_board, tmp_path, "tar", {"A.TXT": b"a"})
    done = subprocess.run([program("tardex-tape"), *words], cwd=tmp_path, env=TOOLS, capture_output=True)
    assert done.returncode == 2 and says in done.stderr
    assert not (tmp_path / "here").exists()
