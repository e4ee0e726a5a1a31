"""An RBBS board's door batch from end to end: dropcvt, then the door on the file it wrote.

The demo RBBS board's caller sits at the board's console (COM0), so the door runs on the local
screen alone and needs no serial line.
"""

import os
import shutil
import struct
import subprocess

import pexpect
import pytest

from conftest import BUILD, SOURCE
from lines import ANOTHER_FILE, FILE_PROMPT, MENU_PROMPT, PRESS_ANY_KEY, PROTOCOL_PROMPT
from termscreen import render, text_rows


TARDEX_CFG = [
    "TARDEX DEMO BBS", ".", "", "", "", "Pat", "Operator", "NO", ".", ".", ".", "RBBS",
    "Games,1,GAMES,1", "Utilities,2,UTILS,1", "Pictures,5,PICS,2", "Sysop,10,SYSOP,2",
]
LIMITS = ["USERS", "1,0,0,2", "2,0,0,3", "5,0,0,5", "10,0,0,99"]


def program(name):
    binary = BUILD / name
    if not binary.exists():
        pytest.fail(f"{name} is not built in {BUILD} (set TARDEX_BUILD to the build folder)")
    return str(binary)


@pytest.fixture
def door_folder(tmp_path):
    folder = tmp_path / "door"
    shutil.copytree(SOURCE / "demo" / "rbbs", folder)
    (folder / "tardex.cfg").write_bytes("".join(line + "\r\n" for line in TARDEX_CFG).encode("cp437"))
    (folder / "test.txt").write_bytes("".join(line + "\r\n" for line in LIMITS).encode("cp437"))
    return folder


@pytest.mark.parametrize("first_name, caller", [("JANE", "JANE CALLER"), ("SYSOP", "Pat Operator")])
def test_the_converted_caller_reaches_the_main_menu(door_folder, first_name, caller):
    dorinfo = (door_folder / "DORINFO1.DEF").read_bytes().split(b"\r\n")
    dorinfo[6] = first_name.encode()
    (door_folder / "DORINFO1.DEF").write_bytes(b"\r\n".join(dorinfo))
    converted = subprocess.run([program("dropcvt")], cwd=door_folder, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=15)
    assert converted.returncode == 0, converted.stderr
    assert (door_folder / "CALLINFO.BBS").read_bytes().startswith(caller.encode() + b"\r\n")

    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", TERM="xterm")
    door = pexpect.spawn(program("tardex"), [], cwd=str(door_folder), env=env, dimensions=(25, 80),
                         encoding=None, timeout=15)
    try:
        door.expect(b"<<<Press any Key>>>")
        output = door.before + door.after
        door.send(b" ")
        door.expect(b"PLEASE SELECT AN OPTION >>")
        output += door.before + door.after
        rows = text_rows(render(output.decode("utf-8")))
        assert rows[1].strip() == "OFFLINE AREA SELECTION"
        assert rows[23][1:1 + len(caller)] == caller
        assert "(Local)" in rows[23]
        door.send(b"X\r")
        door.expect(pexpect.EOF)
    finally:
        door.close(force=True)


# The board's numbers have a blank in front; a DORINFO1.DEF written without it gives the caller the
# same minutes, never a number cut by its first digit ("45" as 5, "9" as none, the visit over at once).
@pytest.mark.parametrize("minutes_line, minutes", [(b" 45", 45), (b"45", 45), (b"9", 9), (b" 120 ", 120)])
def test_the_minutes_left_reach_the_door_whole(door_folder, minutes_line, minutes):
    dorinfo = (door_folder / "DORINFO1.DEF").read_bytes().split(b"\r\n")
    dorinfo[11] = minutes_line
    (door_folder / "DORINFO1.DEF").write_bytes(b"\r\n".join(dorinfo))
    converted = subprocess.run([program("dropcvt")], cwd=door_folder, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=15)
    assert converted.returncode == 0, converted.stderr
    assert (door_folder / "CALLINFO.BBS").read_bytes().split(b"\r\n")[4] == str(minutes).encode()

    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", TERM="xterm")
    door = pexpect.spawn(program("tardex"), [], cwd=str(door_folder), env=env, dimensions=(25, 80),
                         encoding=None, timeout=15)
    try:
        door.expect_exact(PRESS_ANY_KEY)
        door.send(b" ")
        door.expect_exact(MENU_PROMPT)
        output = door.before + door.after
        assert b"TIME LIMIT EXCEEDED" not in output
        # The status line's minutes: the caller's time less the minute the door keeps in hand,
        # and the seconds since it started.
        rows = text_rows(render(output.decode("utf-8")))
        assert int(rows[23][75:].strip()) in (minutes - 1, minutes - 2), rows[23]
        door.send(b"X\r")
        door.expect(pexpect.EOF)
    finally:
        door.close(force=True)


def catalogue_line(name, ext, size):
    return f"{name:<8}.{ext:<3}{size:>11}  12-01-92  10:00a\r\n".encode()


def jane(folder):
    """Jane's counters in the board's USERS: files (real), bytes today, total bytes, downloads."""
    record = (folder / "USERS").read_bytes()[128:256]
    files, today, total = struct.unpack_from("<fff", record, 89)
    (word,) = struct.unpack_from("<h", record, 122)
    return files, today, total, word


def fetch_at_the_console(folder, name):
    """The caller at the board's console fetches `name` by Zmodem and leaves."""
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", TERM="xterm")
    door = pexpect.spawn(program("tardex"), [], cwd=str(folder), env=env, dimensions=(25, 80), encoding=None,
                         timeout=15)
    try:
        for cue, keys in [(PRESS_ANY_KEY, b" "), (MENU_PROMPT, b"D\r"), (FILE_PROMPT, name + b"\r"),
                          (PROTOCOL_PROMPT, b"Z\r"), (PRESS_ANY_KEY, b" ")]:
            door.expect_exact(cue)
            door.send(keys)
        door.expect_exact(ANOTHER_FILE)
        shown = door.before
        door.send(b"X\r")
        door.expect(pexpect.EOF)
    finally:
        door.close(force=True)
    assert door.exitstatus == 0
    return shown


# Three calls of the board's door batch on one day: dropcvt reads the caller's bytes today from
# USERS into CALLINFO.BBS, the door counts them against the day's allowance and adds only what it
# sent, so the record's bytes grow by the sizes of the files and by nothing else. The caller sits
# at the board's console, so the batch file sends nowhere: the stand-ins for TAPE and ztapeup
# leave the file (at its catalogue size, as the door then counts it) and no marker.
def test_three_calls_of_the_door_batch_add_only_the_files_sizes(door_folder):
    files = [(b"ALPHA.ZIP", 30000), (b"BRAVO.ZIP", 40000), (b"CHARLIE.ZIP", 16777217)]
    (door_folder / "TLIST1.TXT").write_bytes(
        b"".join(catalogue_line(*n.decode().split("."), size) for n, size in files))
    (door_folder / "GAMES").mkdir()
    (door_folder / "NO.TXT").write_bytes(b"N\r\n")
    sizes = "".join(f"{n.decode()}) size={size} ;; " for n, size in files)
    tape = f'#!/bin/sh\ncase ${{2##*/}} in {sizes}esac\ntruncate -s "$size" "$2"\n'
    for name, text in [("TAPE", tape), ("ztapeup", "#!/bin/sh\nexit 0\n")]:
        (door_folder / name).write_text(text)
        (door_folder / name).chmod(0o755)
    # Jane's level may fetch 99999 KB a day and she has the day before her: the large file too.
    allowances = (door_folder / "dropcvt.cfg").read_bytes().replace(b"5,1000,10", b"5,99999,10")
    (door_folder / "dropcvt.cfg").write_bytes(allowances)
    dorinfo = (door_folder / "DORINFO1.DEF").read_bytes().split(b"\r\n")
    dorinfo[11] = b" 1440"
    (door_folder / "DORINFO1.DEF").write_bytes(b"\r\n".join(dorinfo))
    start = jane(door_folder)
    sent = 0
    for name, size in files:
        converted = subprocess.run([program("dropcvt")], cwd=door_folder, stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=15)
        assert converted.returncode == 0, converted.stderr
        before_door = (door_folder / "CALLINFO.BBS").read_bytes().split(b"\r\n")[14]
        assert float(before_door) == start[1] + sent
        shown = render(fetch_at_the_console(door_folder, name).decode("utf-8", "replace"))
        sent += size
        # The day's figure: what dropcvt brought plus this file, to the byte.
        assert f"1 DOWNLOADS       {int(float(before_door)) + size} TOTAL BYTES" in "".join(text_rows(shown))
        files_real, today, total, word = jane(door_folder)
        assert (files_real, word) == (start[0] + files.index((name, size)) + 1,
                                      start[3] + files.index((name, size)) + 1)
        # The record's reals take the sums as single precision holds them.
        assert today == struct.unpack("<f", struct.pack("<f", start[1] + sent))[0]
        assert total == struct.unpack("<f", struct.pack("<f", start[2] + sent))[0]
    assert sent == 30000 + 40000 + 16777217
