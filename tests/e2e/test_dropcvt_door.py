"""An RBBS board's door batch from end to end: dropcvt, then the door on the file it wrote.

The demo RBBS board's caller sits at the board's console (COM0), so the door runs on the local
screen alone and needs no serial line.
"""

import os
import shutil
import subprocess

import pexpect
import pytest

from conftest import BUILD, SOURCE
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
