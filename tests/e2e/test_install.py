"""The install a sysop gets: `cmake --install` into a staging DESTDIR puts exactly the programs,
the manual pages, the guide and the demo board in place, the programs run from there, the pages
render cleanly, and the uninstall takes it all away again. The Debian package holds the same."""

import contextlib
import fcntl
import os
import re
import shutil
import subprocess

import pytest

from conftest import BUILD, SOURCE, VERSION

PROGRAMS = ["tardex", "dropcvt", "tardex-index", "tardex-tape", "tardex-web"]
PREFIX = "/opt/tardex-install-test"  # never a real prefix: a stale manifest can point at nothing
MAN_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS",
                "EXAMPLES", "SEE ALSO"]


def tracked(folder):
    """The files of a source folder as the repository holds them."""
    listed = subprocess.run(["git", "-C", str(SOURCE), "ls-files", "-z", "--", folder], capture_output=True,
                            check=True).stdout
    return sorted(name[len(folder) + 1:] for name in listed.decode().split("\0") if name)


def expected_tree():
    """Every file the install must put under the prefix, and whether it must be executable."""
    tree = {"share/doc/tardex/README.md": False}
    for name in PROGRAMS:
        tree[f"bin/{name}"] = True
        tree[f"share/man/man1/{name}.1"] = False
    for name in tracked("docs"):
        tree[f"share/doc/tardex/docs/{name}"] = False
    for name in tracked("demo"):
        # The script that remakes the demo's user file is a text to read or run with python3.
        runnable = os.access(SOURCE / "demo" / name, os.X_OK) and name != "rbbs/make-userfile.py"
        tree[f"share/tardex/demo/{name}"] = runnable
    tree["share/tardex/demo/setup-board.sh"] = True
    return tree


def installed_tree(root):
    return {str(p.relative_to(root)): os.access(p, os.X_OK) for p in sorted(root.rglob("*")) if not p.is_dir()}


# What an install leaves in the build folder for `make uninstall`: its files and the folders it made.
INSTALL_LISTS = ["install_manifest.txt", "install_folders.txt"]


@contextlib.contextmanager
def build_folder_manifest():
    """cmake --install and cpack both write the build folder's install manifest and list of folders,
    the ones `make uninstall` reads. One test at a time has them (a lock on the build folder,
    whatever the worker), each starts without them, and the sysop's own are put back afterwards."""
    folder = os.open(BUILD, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(folder, fcntl.LOCK_EX)
        kept = {name: (BUILD / name).read_bytes() for name in INSTALL_LISTS if (BUILD / name).exists()}
        for name in INSTALL_LISTS:
            (BUILD / name).unlink(missing_ok=True)
        try:
            yield BUILD / "install_manifest.txt"
        finally:
            for name in INSTALL_LISTS:
                if name in kept:
                    (BUILD / name).write_bytes(kept[name])
                else:
                    (BUILD / name).unlink(missing_ok=True)
    finally:
        os.close(folder)  # and the lock with it


def install_into(tmp_path, installs=1):
    """`installs` installs into tmp_path/stage; their manifest and list of folders copied beside it."""
    stage = tmp_path / "stage"
    with build_folder_manifest() as manifest:
        for _ in range(installs):
            subprocess.run(["cmake", "--install", str(BUILD), "--prefix", PREFIX], check=True,
                           env=dict(os.environ, DESTDIR=str(stage)), stdout=subprocess.DEVNULL)
        shutil.copy(manifest, tmp_path / "manifest.txt")
        shutil.copy(BUILD / "install_folders.txt", tmp_path / "folders.txt")
    return stage, tmp_path / "manifest.txt"


def uninstall_from(stage, manifest):
    subprocess.run(["cmake", f"-DMANIFEST={manifest}", f"-DFOLDERS={manifest.parent / 'folders.txt'}", "-P",
                    str(SOURCE / "cmake" / "Uninstall.cmake")],
                   check=True, env=dict(os.environ, DESTDIR=str(stage)), stdout=subprocess.DEVNULL)


def folders(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_dir())


@pytest.fixture
def staged(tmp_path):
    """An install into tmp_path/stage, with its manifest beside it."""
    yield install_into(tmp_path)


def test_the_install_is_exactly_the_programs_pages_guide_and_demo(staged, tmp_path):
    stage, manifest = staged
    root = stage / PREFIX.lstrip("/")
    assert installed_tree(root) == expected_tree()
    assert installed_tree(stage) == {f"{PREFIX.lstrip('/')}/{k}": v for k, v in expected_tree().items()}

    for name, line in (("tardex", f"tardex {VERSION}\n"), ("dropcvt", f"dropcvt (tardex) {VERSION}\n"),
                       ("tardex-index", f"tardex-index (tardex) {VERSION}\n"),
                       ("tardex-tape", f"tardex-tape (tardex) {VERSION}\n"),
                       ("tardex-web", f"tardex-web (tardex) {VERSION}\n")):
        done = subprocess.run([str(root / "bin" / name), "--version"], capture_output=True, text=True,
                              cwd=tmp_path, timeout=10)
        assert (done.returncode, done.stdout, done.stderr) == (0, line, "")

    for page in (f"{name}.1" for name in PROGRAMS):
        path = root / "share" / "man" / "man1" / page
        checked = subprocess.run(["groff", "-ww", "-z", "-man", str(path)], capture_output=True, text=True)
        assert (checked.returncode, checked.stdout, checked.stderr) == (0, "", "")
        shown = subprocess.run(["man", "--warnings", "-l", str(path)], capture_output=True, text=True,
                               env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8"))
        assert (shown.returncode, shown.stderr) == (0, "")
        headings = [line for line in shown.stdout.splitlines() if re.fullmatch(r"[A-Z][A-Z ]+", line)]
        assert headings == MAN_SECTIONS

    # The installed demo board copies itself into a folder of one's own, volumes made.
    board = tmp_path / "my-board"
    subprocess.run([str(root / "share/tardex/demo/setup-board.sh"), str(board)], check=True,
                   stdout=subprocess.DEVNULL)
    assert (board / "tardex.cfg").read_text().splitlines()[1] == str(board)
    assert sorted(p.name for p in (board / "tape" / "volumes").iterdir()) == ["1.tar", "2.zip", "3.iso", "4.tar.xz"]
    assert (board / "TLIST1.TXT").read_bytes().startswith(b"BJACK    ZIP      12288  12-24-91  vol 1\r\n")


def test_the_uninstall_takes_away_what_was_installed_and_no_more(staged, tmp_path):
    stage, manifest = staged
    root = stage / PREFIX.lstrip("/")
    mine = root / "bin" / "keep-me"  # someone else's file in a folder the install made
    mine.write_text("not the door's")
    uninstall_from(stage, manifest)
    assert installed_tree(stage) == {f"{PREFIX.lstrip('/')}/bin/keep-me": False}
    # What holds someone's file stays, and the folders on the way to it; the empty ones go.
    assert folders(stage) == ["opt", PREFIX.lstrip("/"), f"{PREFIX.lstrip('/')}/bin"]


# The folders a machine had before the install stay, empty or not; those the install made go once
# empty, however many installs went over them.
@pytest.mark.parametrize("before, installs, left", [
    ([], 1, []),
    ([], 2, []),
    (["share/man"], 1, ["share", "share/man"]),
    (["share/man/man1", "share/doc", "bin"], 1,
     ["bin", "share", "share/doc", "share/man", "share/man/man1"]),
    (["share/tardex/demo"], 2, ["share", "share/tardex", "share/tardex/demo"]),
], ids=["nothing before", "installed twice", "share/man before", "shared folders before",
        "the demo folder before"])
def test_the_uninstall_takes_away_the_folders_the_install_made(tmp_path, before, installs, left):
    stage = tmp_path / "stage"
    root = stage / PREFIX.lstrip("/")
    for name in before:
        (root / name).mkdir(parents=True)
    stage, manifest = install_into(tmp_path, installs)
    uninstall_from(stage, manifest)
    assert installed_tree(stage) == {}
    prefix_folders = [PREFIX.lstrip("/")[:i] for i, c in enumerate(PREFIX.lstrip("/") + "/") if c == "/"]
    expected = (prefix_folders + [f"{PREFIX.lstrip('/')}/{name}" for name in left]) if before else []
    assert folders(stage) == sorted(expected)
    assert not (tmp_path / "folders.txt").exists()  # the next install starts its own list


def test_make_uninstall_takes_away_the_last_install_whatever_the_package_staged(tmp_path):
    """make install, then the package made from the same build folder, then make uninstall: what the
    install put there goes, and the package's staging list plays no part."""
    if not shutil.which("dpkg-shlibdeps"):
        pytest.skip("dpkg-dev is not installed")
    stage = tmp_path / "stage"
    make = ["make", "-s", "-C", str(SOURCE), f"BUILD={BUILD}", f"PREFIX={PREFIX}", f"DESTDIR={stage}"]
    with build_folder_manifest():
        # The build is up to date: the install's own recipe runs, not the build's (-o).
        subprocess.run(make + ["-o", "build", "install"], check=True, stdout=subprocess.DEVNULL)
        assert installed_tree(stage / PREFIX.lstrip("/")) == expected_tree()
        subprocess.run(["cpack", "-G", "DEB", "-B", str(tmp_path / "deb")], cwd=BUILD, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(make + ["uninstall"], check=True, stdout=subprocess.DEVNULL)
    assert installed_tree(stage) == {}
    assert folders(stage) == []  # every folder was the install's own


def test_the_debian_package_holds_the_install_and_its_dependencies(tmp_path):
    if not shutil.which("dpkg-shlibdeps"):
        pytest.skip("dpkg-dev is not installed")
    with build_folder_manifest():
        subprocess.run(["cpack", "-G", "DEB", "-B", str(tmp_path)], cwd=BUILD, check=True, stdout=subprocess.DEVNULL)
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    deb = tmp_path / f"tardex_{VERSION}_{arch}.deb"
    assert deb.exists(), sorted(p.name for p in tmp_path.iterdir())

    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, text=True, check=True).stdout
    files = {}
    for line in listing.splitlines():
        mode, *_, path = line.split(None, 5)
        if not mode.startswith("d"):
            files[path.removeprefix("./usr/")] = "x" in mode
    expected = expected_tree()
    for page in (f"{name}.1" for name in PROGRAMS):  # Debian keeps its manual pages compressed
        expected[f"share/man/man1/{page}.gz"] = expected.pop(f"share/man/man1/{page}")
    expected["share/doc/tardex/copyright"] = False
    expected["share/doc/tardex/changelog.gz"] = False
    assert files == expected

    field = lambda name: subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, text=True,
                                        check=True).stdout.strip()
    depends = [d.split()[0] for d in field("Depends").split(", ")]
    assert "lrzsz" in depends and "libc6" in depends and "libstdc++6" in depends  # computed, not typed
    assert any(d.startswith("libarchive") for d in depends)
    assert any(d.startswith("libmicrohttpd") for d in depends)  # tardex-web's server library
    assert (field("Package"), field("Version"), field("Architecture")) == ("tardex", VERSION, arch)
    assert field("Maintainer") and field("Description")
    if shutil.which("lintian"):  # Debian's own checker, where it is installed
        checked = subprocess.run(["lintian", "--no-tag-display-limit", str(deb)], capture_output=True,
                                 text=True)
        errors = [line for line in checked.stdout.splitlines() if line.startswith("E:")]
        assert errors == [], checked.stdout
