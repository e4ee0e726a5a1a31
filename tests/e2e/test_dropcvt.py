"""dropcvt on a real terminal: the sysop's screen as the converter leaves it.

The converter runs in a scratch board folder on a pseudo-terminal of 25 rows by 80 columns; what
it writes is a UTF-8 terminal's bytes, rendered by pyte and read back by row and column.
"""

import os
import re
import struct
import subprocess

import pexpect
import pytest

from conftest import BUILD
from termscreen import cell, render, text_rows

RIGHT = 50  # the right column starts in column 50


def dropcvt():
    binary = BUILD / "dropcvt"
    if not binary.exists():
        pytest.fail(f"dropcvt is not built in {BUILD} (set TARDEX_BUILD to the build folder)")
    return str(binary)


def blank_filled(value, width):
    return value.ljust(width, b" ")


def user_record(name, password, level, calls=0, highest=0, protocol=b"X", lines=24, city=b"",
                downloads_today=0.0, bytes_today=0.0, total_bytes=0.0, last_called=b"",
                new_files=b"", total_downloads=0, total_uploads=0):
    """One 128-byte record of the board's user file, laid out independently of the C++ code."""
    data = (blank_filled(name, 31) + blank_filled(password, 15) + struct.pack("<h", level)
            + struct.pack("<hhc7xB1x", calls, highest, protocol, lines)
            + blank_filled(city, 24) + bytes(3)
            + struct.pack("<ffff", downloads_today, bytes_today, total_bytes, 0.0)
            + blank_filled(last_called, 14) + blank_filled(new_files, 3)
            + struct.pack("<hhh", total_downloads, total_uploads, 0))
    assert len(data) == 128
    return data


def dos_lines(*lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


@pytest.fixture
def board(tmp_path):
    (tmp_path / "DORINFO1.DEF").write_bytes(dos_lines(
        "DEMO BOARD", "PAT", "OPERATOR", "COM2", "14400 BAUD,E,7,1", " 0",
        "JANE", "CALLER", "SPRINGFIELD, IL", " 2", " 5", " 45"))
    (tmp_path / "dropcvt.cfg").write_bytes(dos_lines(
        "users", "timelim.dat", "Pat", "Operator", "1,100,3", "5,1000,10", "10,99999,999"))
    (tmp_path / "users").write_bytes(
        user_record(b"PAT OPERATOR", b"DEMOSYS", 10)
        + user_record(b"Jane Caller", b"hunter2", 5, calls=17, highest=230, protocol=b"b", lines=23,
                      city=b"K\x94LN \xa4", downloads_today=3, bytes_today=20000, total_bytes=512000,
                      last_called=b"nov 30 1994", new_files=b"YES", total_downloads=41,
                      total_uploads=7))
    (tmp_path / "timelim.dat").write_bytes(dos_lines(
        "DEMOSYS,10,0,999,0,0,0,0,0,0,0", "x,5,0,60,0,0,0,0,0,0,0"))
    return tmp_path


def run_on_terminal(folder, args, locale="C.UTF-8", answer=None):
    env = dict(os.environ, LC_ALL=locale, LANG=locale)
    child = pexpect.spawn(dropcvt(), args, cwd=str(folder), env=env, dimensions=(25, 80), encoding=None,
                          timeout=15)
    output = b""
    if answer is not None:
        child.expect(b"PRESS ANY KEY ")
        output += child.before + child.after
        child.send(answer)
    child.expect(pexpect.EOF)
    output += child.before
    child.close()
    return child.exitstatus, output


def test_display_screen_shows_both_columns_and_hides_the_password(board):
    status, output = run_on_terminal(board, ["/S"])
    assert status == 0
    assert output.endswith(b"\x1b[0m")  # the sysop's terminal gets its colours back
    screen = render(output.decode("utf-8"))
    rows = text_rows(screen)

    left = {
        1: "Name:             JANE CALLER",
        2: "Baud case:        0",
        3: "From:             K\u00f6LN \u00f1",
        4: "Sec. Lev:         5",
        5: "Time Left:        45",
        6: "Video Type:       COLOR",
        7: "Password:         *******",
        8: "User Number:      2",
        9: "Time Logged in:   45",
        11: "Last Called:      NOV 30 1994",
        12: "Conf. Joined:     0",
        13: "Todays D/L's:     3",
        14: "Allowed D/L's:    10",
        15: "Todays KB D/L'd:  20000",
        16: "Allowed KB's:     1000",
        17: "Intellegence:     Some",
        18: "Max Allowed Time: 60",
        19: "Total D/L Bytes:  512000",
    }
    for row, text in left.items():
        assert rows[row - 1][:RIGHT - 1].rstrip() == text, row
    assert re.fullmatch(r"Current Time:     \d\d:\d\d:\d\d", rows[9][:RIGHT - 1].rstrip())

    right = {
        1: "Help Level:          NOVICE",
        2: "Protocol used:       BAT YMODEM",
        3: "New Files Searched:  YES",
        4: "Total Calls:         17",
        5: "Lines Per Page:      23",
        6: "Highest Read Msg.:   230",
        7: "Total Uploads:       7",
        8: "Total Downloads:     41",
        9: "Databits Using:      7",
        10: "Type of Login:       REMOTE",
        11: "Port:                COM2",
        12: "Date of Birth:       0",
        13: "Connected at:        1440",
        14: "Connection is:       TRUE",
        15: "Type of Connection:  Normal",
        16: "Not Used             0",
        17: "Node Number:         1",
        18: "Door Number:         1",
    }
    for row, text in right.items():
        assert rows[row - 1][RIGHT - 1:].rstrip() == text, row
    assert rows[18][RIGHT - 1:].strip() == ""

    assert "hunter2" not in "".join(rows)
    assert b"hunter2" not in output
    # Bright cyan on black.
    assert cell(screen, 1, 1).fg == "cyan" and cell(screen, 1, 1).bold
    assert cell(screen, 1, RIGHT).fg == "cyan"
    assert (board / "CALLINFO.BBS").read_bytes().split(b"\r\n")[0] == b"JANE CALLER"


def test_a_terminal_that_is_not_utf8_gets_the_name_bytes_raw(board):
    status, output = run_on_terminal(board, ["/s"], locale="C")
    assert status == 0
    # Bytes 128 to 159 are controls to such a terminal (0x9B is CSI), so they do not go out.
    assert b"From:             K?LN \xa4\x1b[" in output


def test_converting_lines_are_centred_in_red_for_an_unknown_caller(board):
    dorinfo = (board / "DORINFO1.DEF").read_bytes().replace(b"JANE", b"JOAN")
    (board / "DORINFO1.DEF").write_bytes(dorinfo)
    status, output = run_on_terminal(board, [], answer=b"\r")
    assert status == 1
    screen = render(output.decode("utf-8"))
    rows = text_rows(screen)
    # 39 characters start in column 20 (40 - 19.5, the half to the even column), 38 in column 21.
    assert rows[9].index("CONVERTING") == 19
    assert rows[10].rstrip() == " " * 20 + "JOAN CALLER IS ENTERING DOOR AT 1440 !"
    assert rows[11].rstrip() == " " * 20 + "USING COLOR VIDEO MODE AT SEC. LEVEL 5"
    assert rows[12].rstrip() == "USER NOT FOUND"
    assert rows[13].startswith("PRESS ANY KEY")
    assert cell(screen, 13, 1).fg == "red" and cell(screen, 13, 1).bold
    assert not (board / "CALLINFO.BBS").exists()


def test_a_missing_user_file_is_named_with_the_reason(board):
    (board / "users").unlink()
    (board / "CALLINFO.BBS").write_bytes(b"OLD\r\n")
    result = subprocess.run([dropcvt()], cwd=board, capture_output=True, timeout=15, stdin=subprocess.DEVNULL)
    assert result.returncode == 1
    assert b"dropcvt: cannot read ./users: No such file or directory" in result.stderr
    assert (board / "CALLINFO.BBS").read_bytes() == b"OLD\r\n"
