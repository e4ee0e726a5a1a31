"""The door served from a folder it cannot write: a tmpfs of the test's own, the demo board laid
on it and the mount then made read-only, with a catalogue missing and another owned by someone
else and readable only. The caller gets the menu, the lists and the search as on any board."""

import os
import shutil
import subprocess

import pytest

from conftest import expected_contents, make_board
from lines import Caller, download, leave
from termscreen import text_rows
from test_catalogue import ANY_KEY, END_PROMPT, FILE_PROMPT, MENU_PROMPT, PAGE_PROMPT, answer, wait_for

pytestmark = pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("mount"),
                                reason="mounting a file system needs root")


def mount(*args):
    subprocess.run(["mount", *map(str, args)], check=True, capture_output=True)


@pytest.fixture
def read_only_board(tmp_path):
    """The demo board on a tmpfs remounted read-only, TLIST2.TXT missing and TLIST1.TXT mode 0444
    owned by nobody; tardex.err is a file of a writable folder bound in its place, so what the door
    logs is seen, and so are the restore paths. Yields the board and that log."""
    yield from lay_read_only_board(tmp_path)


def lay_read_only_board(tmp_path, before=lambda board: None):
    top = tmp_path / "mnt"
    top.mkdir()
    mount("-t", "tmpfs", "-o", "size=64m", "tmpfs", top)
    mounts = [top]
    try:
        board = make_board(top / "board")
        (board / "TLIST2.TXT").unlink()
        os.chown(board / "TLIST1.TXT", 65534, 65534)
        os.chmod(board / "TLIST1.TXT", 0o444)
        log = tmp_path / "tardex.err"
        log.touch()
        (board / "tardex.err").touch()
        # The areas' restore paths are where the tape utility writes: a folder of their own.
        restored = tmp_path / "restored"
        for area in ("games", "utils", "pics", "sysop"):
            (restored / area).mkdir(parents=True)
        (board / "restored").mkdir(exist_ok=True)
        before(board)
        mount("-o", "remount,ro", top)
        mount("--bind", log, board / "tardex.err")
        mounts.append(board / "tardex.err")
        mount("--bind", restored, board / "restored")
        mounts.append(board / "restored")
        yield board, log
    finally:
        for point in reversed(mounts):
            subprocess.run(["umount", "-l", str(point)], check=False, capture_output=True)


def test_a_read_only_folder_serves_the_menu_the_lists_and_the_search(read_only_board, door_factory):
    board, log = read_only_board
    with pytest.raises(OSError):
        (board / "probe").touch()  # the folder really takes nothing
    door = door_factory(board)
    answer(door, ANY_KEY, b" ", 1)

    # The menu, and area 1's list to its end.
    rows = text_rows(answer(door, MENU_PROMPT, b"1\r", 1))
    assert rows[1][28:52] == " OFFLINE AREA SELECTION "
    rows = text_rows(answer(door, PAGE_PROMPT, b"\r", 1))
    assert rows[3].startswith("  BJACK.ZIP          12288")
    answer(door, PAGE_PROMPT, b"\r", 2)
    answer(door, END_PROMPT, b"\r", 1)

    # A name of the missing TLIST2.TXT is nowhere, the search going on past it to the end; a name
    # of the read-only TLIST1.TXT is found.
    answer(door, MENU_PROMPT, b"d\r", 2)
    answer(door, FILE_PROMPT, b"list92.zip\r", 1)
    rows = text_rows(answer(door, ANY_KEY, b" ", 2))
    assert "Sorry list92.zip was not found" in rows[11]
    # A wildcard passes over the missing catalogue as over an empty one.
    answer(door, FILE_PROMPT, b"list9*.zip\r", 2)
    rows = text_rows(answer(door, ANY_KEY, b" ", 3))
    assert "Sorry list9*.zip was not found" in rows[11]
    answer(door, FILE_PROMPT, b"starfall.zip\r", 3)
    wait_for(door, b"154210\x1b[1;31;40m\x1b[17H\x1b[1C" + b" " * 80, 1)
    door.line.send(b"Q\r")
    answer(door, MENU_PROMPT, b"x\r", 3)
    wait_for(door, b"Leaving Tape D/L Door and Returning to Kestrel Archive BBS", 1)
    assert door.exit_status() == 0

    # Nothing was made on the board; the sysop finds the missing catalogue named once.
    assert not (board / "TLIST2.TXT").exists() and not (board / "tardex.db").exists()
    lines = log.read_bytes().decode().splitlines()
    assert len(lines) == 1, lines
    assert lines[0].startswith("TAPE D/L  ERROR 70 at line 14 on ")
    assert lines[0].endswith("TLIST2.TXT could not be created (Read-only file system): searched as empty")


def test_a_read_only_folder_sends_a_file(read_only_board, door_factory, tmp_path):
    # The protocol folder takes no marker, and none is there: the transfer goes ahead.
    board, log = read_only_board
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    download(caller, inbox, b"starfall.zip")
    assert (inbox / "STARFALL.ZIP").read_bytes() == expected_contents("STARFALL.ZIP", 154210)
    leave(caller)
    assert door.exit_status() == 0
    assert "transfer.bad" not in log.read_text()


def test_a_read_only_folder_left_between_two_runs_of_the_index_is_never_searched(tmp_path, door_factory):
    # A killed tardex-index left its journal: the new AREA1.LST under its scratch name, not yet
    # renamed, and a door that may not rename it must not offer the old list beside the new map.
    def mid_switch(board):
        (board / ".tardex-index-Nw1Ab2").write_bytes(b"the new list\r\n")
        (board / ".tardex-journal").write_text(
            f"tardex switch journal\nL\t{board}\nJ\t{board}/.tardex-journal\n"
            f"R\t{board}/.tardex-index-Nw1Ab2\t{board}/AREA1.LST\nE\n")
    laid = lay_read_only_board(tmp_path, mid_switch)
    board, log = next(laid)
    try:
        door = door_factory(board)
        answer(door, ANY_KEY, b" ", 1)
        answer(door, MENU_PROMPT, b"d\r", 1)
        door.line.send(b"starfall.zip\r")
        door.exit_status()  # the visit ends through the trap, as for any file failure
        # The fixture's missing catalogue is named at start-up; then the switch, naming the journal.
        lines = log.read_bytes().decode().splitlines()
        assert len(lines) == 2, lines
        assert "a switch of the lists and map that tardex-index did not finish" in lines[1]
        assert f"{board}/.tardex-journal" in lines[1]
        assert lines[1].endswith(f"{board}/AREA1.LST: Read-only file system")
    finally:
        laid.close()
