"""tardex-index reading each volume in a worker of its own: a volume past its memory limit or
its time without progress is stopped and skipped while the others are catalogued, volumes read
side by side give the bytes of one at a time, a run killed at any step of its switch never
leaves the lists of one run beside the map of another, and a run removes the scratch files that
killed runs of its own kind left."""

import fcntl
import lzma
import os
import re
import struct
import subprocess
import zlib

import pytest

from conftest import program
from test_archive import TOOLS, Board, stock, volume

OUTPUTS = [f"TLIST{n}.TXT" for n in range(1, 5)] + [f"AREA{n}.LST" for n in range(1, 5)] + ["tape/tardex.map", "tardex.new"]


@pytest.fixture
def archive_board(tmp_path):
    return Board(tmp_path / "board")


def hungry_xz(path, data):
    """An xz stream of `data` whose header asks for a dictionary of 2 GiB: liblzma allocates it
    whole before it decodes a byte, so reading it needs more than 2 GiB of address space."""
    raw = bytearray(lzma.compress(data, format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC64))
    size = (raw[12] + 1) * 4  # the block header, after the 12 bytes of the stream header
    header = raw[12:12 + size]
    lzma2 = header.index(0x21, 2)  # the filter's id, then its one byte of properties
    header[lzma2 + 2] = 38  # 2 << 30 bytes
    header[-4:] = struct.pack("<I", zlib.crc32(bytes(header[:-4])))
    raw[12:12 + size] = header
    path.write_bytes(bytes(raw))
    return path


def neighbours(board, tmp_path):
    """Volumes 1 and 3, in areas 1 and 2, either side of the one a case puts as volume 2."""
    for n in (1, 3):
        stock(tmp_path / f"src{n}", {f"NEXT{n}.TXT": b"beside\n"})
        board.add(n, 1 if n == 1 else 2, volume("tar", tmp_path / f"src{n}", tmp_path / f"vol{n}"))


@pytest.mark.parametrize("case", ["memory", "stall"])
def test_a_volume_past_its_limit_is_stopped_and_skipped_and_its_neighbours_are_catalogued(
        archive_board, tmp_path, case):
    stock(tmp_path / "src2", {"INSIDE.TXT": b"never listed\n"})
    subprocess.run(["tar", "-C", tmp_path / "src2", "-cf", tmp_path / "inner.tar", "INSIDE.TXT"], check=True)
    holder = None
    if case == "memory" and os.environ.get("TARDEX_SANITIZER_REPORTS"):
        # Under AddressSanitizer the cap takes the sanitizer's own allocations with the volume's,
        # and the sanitizer ends the worker itself: the cap is seen in the build made for use.
        pytest.skip("the memory cap is seen in the build made for use, not under AddressSanitizer")
    if case == "memory":
        where = hungry_xz(tmp_path / "hungry.tar.xz", (tmp_path / "inner.tar").read_bytes())
        limits, says = ["--memory", "256M"], "needs more than its memory limit of 256 MiB"
    else:
        # A volume that never delivers a byte: a FIFO someone holds open and never writes.
        where = tmp_path / "silent"
        os.mkfifo(where)
        holder = os.open(where, os.O_RDWR)
        limits, says = ["--stall", "2"], "no new file and no data read for 2 s: stopped"
    neighbours(archive_board, tmp_path)
    archive_board.lines.insert(1, f"2\t1\t{where}")
    (archive_board.folder / "tardex.vol").write_text("".join(line + "\n" for line in archive_board.lines))
    try:
        indexed = archive_board.index("--quiet", *limits)
    finally:
        if holder is not None:
            os.close(holder)
    report = indexed.stderr.decode()
    assert indexed.returncode == 1, report
    assert f"volume 2: " in report and says in report
    assert "NEXT1.TXT" in archive_board.read("AREA1.LST") and "NEXT3.TXT" in archive_board.read("AREA2.LST")
    assert "INSIDE" not in archive_board.read("AREA1.LST")
    assert b"area 1: 1 file, 7 bytes from 2 volumes" in indexed.stdout
    if case == "memory":
        # The same volume within a limit that holds it is read whole: it was the limit that stopped it.
        roomy = archive_board.index("--quiet", "--memory", "8G")
        assert roomy.returncode == 0, roomy.stderr
        assert "INSIDE.TXT" in archive_board.read("AREA1.LST")


def test_volumes_read_side_by_side_give_the_bytes_of_one_at_a_time(archive_board, tmp_path):
    # Names that clash across volumes (aliases given in the table's order), folders with lists,
    # a volume that cannot be read and one too big for the limit, in several areas.
    kinds = ["tar", "zip", "tar.gz", "iso", "folder", "tar.xz", "7z", "tar"]
    for n, kind in enumerate(kinds, 1):
        files = {f"docs/a rather long name {k}.txt": b"x" * (n * 10 + k) for k in range(3)}
        files["README.TXT"] = b"readme %d\n" % n
        files["FILES.BBS"] = b"README.TXT  The notes of volume %d\r\n" % n
        files[f"many/F{n:02d}{'0' * 40}.DAT"] = b"y" * n
        stock(tmp_path / f"src{n}", files)
        archive_board.add(n, 1 + n % 4, volume(kind, tmp_path / f"src{n}", tmp_path / f"vol{n}"))
    (tmp_path / "notes.zip").write_bytes(b"not a volume at all\n")
    archive_board.add(9, 1, tmp_path / "notes.zip")
    # Under AddressSanitizer the sanitizer ends a worker past its cap with a report of its own: the
    # volume too big for the limit goes only into the build made for use.
    sanitized = bool(os.environ.get("TARDEX_SANITIZER_REPORTS"))
    if not sanitized:
        archive_board.add(10, 2, hungry_xz(tmp_path / "hungry.tar.xz", b"\0" * 10240))
    runs = {}
    for jobs in ("1", "4"):
        indexed = archive_board.index("--quiet", "--jobs", jobs, "--memory", "512M")
        runs[jobs] = (indexed.returncode, indexed.stdout, indexed.stderr,
                      [(archive_board.folder / name).read_bytes() for name in OUTPUTS])
    assert runs["1"][0] == 1 and b"volume 9: " in runs["1"][2] and (sanitized or b"volume 10: " in runs["1"][2])
    assert b"~2" in runs["1"][3][4]  # aliases were given across volumes
    assert runs["4"] == runs["1"]


def generation(board):
    """The one run of tardex-index the lists, the catalogues and the map come from."""
    seen = set()
    for name in OUTPUTS:
        seen.update(re.findall(rb"(GEN\d+)A\d", (board.folder / name).read_bytes()))
    return seen


@pytest.mark.parametrize("step", range(1, 13))
def test_a_run_killed_at_any_step_of_its_switch_never_leaves_two_runs(archive_board, tmp_path, step):
    # Volumes in every area, so that all ten files change from one run to the next.
    def fill(gen):
        for area in range(1, 5):
            folder = tmp_path / f"area{area}"
            for old in folder.glob("*"):
                old.unlink()
            stock(folder, {f"GEN{gen}A{area}.TXT": b"generation %d\n" % gen})
    for area in range(1, 5):
        fill(1)
        archive_board.add(area, area, tmp_path / f"area{area}")
    assert archive_board.index("--quiet").returncode == 0
    assert generation(archive_board) == {b"GEN1"}
    fill(2)
    killed = subprocess.run([program("tardex-index"), "--quiet"], cwd=archive_board.folder, capture_output=True,
                            env=dict(TOOLS, TARDEX_SWITCH_KILL_AT=str(step)))
    assert killed.returncode == -9
    # The tape utility finishes the switch before it reads the map; what it then finds is of one run:
    # the old one when the run was killed before the journal was in the tape folder (one in the
    # door's folder alone is finished by the door or the next run), else the new one.
    archive_board.restore(tmp_path / "restored" / "GEN2A1.TXT", 1)
    assert generation(archive_board) == ({b"GEN1"} if step <= 2 else {b"GEN2"})
    assert not (archive_board.folder / "tape" / ".tardex-journal").exists()
    # So does the next run: it finishes the switch, removes what the killed run left, builds anew.
    fill(3)
    assert archive_board.index("--quiet").returncode == 0
    assert generation(archive_board) == {b"GEN3"}
    assert not [p for p in archive_board.folder.rglob(".tardex-*")]


def test_a_killed_run_is_finished_by_the_next_run_before_it_reads(archive_board, tmp_path):
    for area in (1, 2):
        stock(tmp_path / f"area{area}", {f"GEN1A{area}.TXT": b"one\n"})
        archive_board.add(area, area, tmp_path / f"area{area}")
    killed = subprocess.run([program("tardex-index"), "--quiet"], cwd=archive_board.folder, capture_output=True,
                            env=dict(TOOLS, TARDEX_SWITCH_KILL_AT="5"))
    assert killed.returncode == -9 and (archive_board.folder / ".tardex-journal").exists()
    assert archive_board.index("--quiet").returncode == 0
    assert "GEN1A1" in archive_board.read("AREA1.LST") and "GEN1A2" in archive_board.read("tape/tardex.map")
    assert not list(archive_board.folder.rglob(".tardex-*"))


def test_a_run_removes_only_the_scratch_files_of_its_kind_that_no_live_run_holds(archive_board, tmp_path):
    stock(tmp_path / "src", {"A.TXT": b"a\n"})
    archive_board.add(1, 1, volume("tar", tmp_path / "src", tmp_path / "vol1"))
    folder = archive_board.folder
    names = {"left": ".tardex-index-Ab3dE9", "held": ".tardex-index-Hx7Qz2", "tape": ".tardex-tape-Ab3dE9",
             "converter": ".tardex-Ab3dE9", "map folder": "tape/.tardex-index-Zz9Yy8"}
    for name in names.values():
        (folder / name).write_bytes(b"half a file")
    held = open(folder / names["held"], "rb")
    fcntl.flock(held, fcntl.LOCK_EX)  # as a live run holds its own
    try:
        assert archive_board.index("--quiet").returncode == 0
    finally:
        held.close()
    left = {key for key, name in names.items() if (folder / name).exists()}
    assert left == {"held", "tape", "converter"}
    # tardex-tape does the same in the folder it restores to, for its own kind.
    restored = folder / "restored"
    restored.mkdir()
    for name in (".tardex-tape-Qq1Ww2", ".tardex-index-Qq1Ww2"):
        (restored / name).write_bytes(b"half")
    assert archive_board.restore(restored / "A.TXT", 1).returncode == 0
    assert sorted(p.name for p in restored.iterdir()) == [".tardex-index-Qq1Ww2", "A.TXT"]


@pytest.mark.parametrize("switch, value, says", [
    ("--memory", "12X", "not a size"), ("--memory", "0", "not a size"),
    ("--stall", "-1", "not a number of seconds"), ("--stall", "soon", "not a number of seconds"),
    ("--jobs", "0", "not a number of volumes"), ("--jobs", "2.5", "not a number of volumes")])
def test_a_limit_that_is_no_limit_is_refused_and_nothing_is_written(archive_board, tmp_path, switch, value, says):
    stock(tmp_path / "src", {"A.TXT": b"a\n"})
    archive_board.add(1, 1, volume("tar", tmp_path / "src", tmp_path / "vol1"))
    refused = archive_board.index(switch, value)
    assert refused.returncode == 2
    assert f"{switch} {value}: {says}" in refused.stderr.decode()
    assert not (archive_board.folder / "AREA1.LST").exists()
