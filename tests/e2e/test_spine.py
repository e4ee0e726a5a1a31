"""The door started for real: a local start, a remote caller on a pty, a hang-up, a start-up
failure."""

import re

from termscreen import cell, text_rows

MENU_PROMPT = b"PLEASE SELECT AN OPTION >> "


def test_a_local_start_shows_the_title_the_menu_and_leaves(board, door_factory):
    door = door_factory(board, args=["LOCAL"], remote=False)
    door.wait_local("<<<Press any Key>>>")
    title = text_rows(door.local_screen())
    # On row 6, as on the caller's screen: the prompt on the window's last row does not scroll it.
    assert "K E S T R A V O   T A P E   D O O R" in title[5]
    door.press(b"k")
    door.wait_local(MENU_PROMPT)
    rows = text_rows(door.local_screen())
    assert rows[1][28:52] == " OFFLINE AREA SELECTION "
    assert rows[7][14:17] == "[1]" and rows[7][19:35] == "Games, Old & New"
    assert rows[23][1:13] == "Pat Operator" and "(Local)" in rows[23] and rows[23][75:79] in (" 998", " 997")
    assert rows[24].startswith(" [ALT-D]=Drop to DOS")
    door.press(b"x\r")
    door.wait_local("Returning to Kestrel Archive BBS -- Please Wait")
    assert door.exit_status() == 0
    # The sysop's terminal is handed back as it was: no scroll region, attributes reset, cursor shown.
    assert door.local_output().endswith(b"\x1b[r\x1b[0m\x1b[?25h\x1b[25;1H\r\n")


def test_a_remote_caller_sees_the_menu_on_the_line(board, door_factory):
    door = door_factory(board)
    door.line.read_until(b"<<<Press any Key>>>")
    door.line.send(b" ")
    door.line.read_until(MENU_PROMPT)
    screen = door.line.screen()
    rows = text_rows(screen)
    assert rows[1][28:52] == " OFFLINE AREA SELECTION "
    assert rows[2][28:52] == " ********************** "
    assert rows[9][55:68] == "ACCESS TO LOW"  # Jane's level 5 does not reach area 4
    assert rows[11][19:27] == "DOWNLOAD" and rows[11][55:59] == "EXIT"
    assert rows[15][30:50] == "( ENTER H FOR HELP )"
    assert cell(screen, 8, 20).fg == "brown" and cell(screen, 8, 20).bold
    assert cell(screen, 2, 30).fg == "red"
    # The sysop's screen shows the caller's name and speed on the status line.
    door.wait_local(MENU_PROMPT)
    local = text_rows(door.local_screen())
    assert local[23][1:12] == "JANE CALLER" and local[23][59:65] == "(9600)"
    door.line.send(b"x\r")
    door.line.read_until(b"Leaving Tape D/L Door and Returning to Kestrel Archive BBS")
    assert door.exit_status() == 0


def test_carrier_loss_at_the_menu_ends_the_door(board, door_factory):
    door = door_factory(board)
    door.line.read_until(b"<<<Press any Key>>>")
    door.line.send(b" ")
    door.line.read_until(MENU_PROMPT)
    # The hang-up comes the moment the prompt is seen, whether or not the door is reading yet. The
    # bound is only a safety net, far short of the five minutes a silent caller is given.
    door.line.hang_up()
    assert door.exit_status(timeout=5) == 0
    assert b"Carrier Dropped - Returning to Kestrel Archive BBS" in door.local_output()


def test_a_start_up_failure_is_reported_and_logged(board, door_factory):
    (board / "tardex.cfg").unlink()
    door = door_factory(board, args=["LOCAL"], remote=False)
    assert door.exit_status() == 0
    out = door.local_output()
    assert b"File not found\r\n" in out
    assert b"Error  53 in line  6" in out
    log = (board / "tardex.err").read_bytes()
    assert re.fullmatch(rb"TAPE D/L  ERROR 53 at line 6 on \d\d-\d\d-\d{4} at \d\d:\d\d:\d\d\r\n", log)


def test_a_seven_bit_caller_on_a_pseudo_terminal_is_served(board, door_factory):
    # A pseudo-terminal keeps its own framing whatever is asked of it; the caller is served.
    from conftest import set_lines
    set_lines(board / "CALLINFO.BBS", {27: "7"})
    door = door_factory(board)
    door.line.read_until(b"<<<Press any Key>>>")
    door.line.send(b" ")
    door.line.read_until(MENU_PROMPT)
    door.line.send(b"x\r")
    door.line.read_until(b"Leaving Tape D/L Door")
    assert door.exit_status() == 0
