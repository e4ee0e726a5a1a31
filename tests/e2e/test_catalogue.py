"""A caller on the demo board browses an area's list, reads the help, finds one file and misses
another, all on a real pseudo-terminal rendered by pyte."""

import time

from conftest import set_lines
from lines import wait_for_text
from termscreen import cell, text_rows

MENU_PROMPT = b"PLEASE SELECT AN OPTION >> "
PAGE_PROMPT = b" Press any Key to Continue or Q to Quit "
END_PROMPT = b"PRESS ANY KEY TO CONTINUE"
FILE_PROMPT = b"Enter The Filename or  Q to Quit"
ANY_KEY = b"<<<Press any Key>>>"
SEPARATOR = " " + "*" * 79


def wait_for(door, text, count, timeout=15):
    """Until `text` has reached the caller `count` times in all."""
    deadline = time.monotonic() + timeout
    at = 0
    for _ in range(count):
        at = wait_for_text(text, door.line, [door.output], at, deadline - time.monotonic())
    return door.line.screen()


def answer(door, text, reply, count):
    """Waits for the count-th `text`, then types the reply; returns the screen the caller saw."""
    screen = wait_for(door, text, count)
    door.line.send(reply)
    return screen


def entry_rows(rows):
    """The rows (1-based) that begin an area list entry: a name in column 3."""
    return [r + 1 for r, row in enumerate(rows) if row[2] != " " and row[1] == " " and row[0] == " "]


def test_a_caller_browses_reads_the_help_and_asks_for_files(board, door_factory):
    door = door_factory(board)
    answer(door, ANY_KEY, b" ", 1)
    answer(door, MENU_PROMPT, b"1\r", 1)

    # First page: the title, six three-line entries from row 4, the prompt on row 23.
    screen = answer(door, PAGE_PROMPT, b"\r", 1)
    rows = text_rows(screen)
    title = " ****** Games, Old & New ****** "
    assert rows[0] == (" " * (40 - len(title) // 2) + title).ljust(80)
    # The lists tardex-index made from the demo's volumes: sorted by name, the description cut at
    # blanks into the two lines' columns.
    assert rows[3].rstrip() == "  BJACK.ZIP          12288 12-24-91  Blackjack with the house rules of your"
    assert rows[4].rstrip() == " " * 35 + "| choice and a betting coach."
    assert rows[5] == SEPARATOR
    assert "Volume 1" not in "".join(rows)
    assert entry_rows(rows[:22]) == [4, 7, 10, 13, 16, 19]
    assert rows[20] == SEPARATOR and rows[21].strip() == ""
    assert rows[22][23:63] == PAGE_PROMPT.decode()
    for col, colour in ((3, "green"), (21, "magenta"), (29, "white"), (37, "magenta"), (38, "brown")):
        assert cell(screen, 4, col).fg == colour and cell(screen, 4, col).bold, col
    assert cell(screen, 6, 2).fg == "red" and cell(screen, 6, 2).data == "*"

    # Second page: no title, seven entries from row 2, the last separator on row 22.
    rows = text_rows(answer(door, PAGE_PROMPT, b"\r", 2))
    assert entry_rows(rows[:22]) == [2, 5, 8, 11, 14, 17, 20]
    assert rows[0].strip() == "" and rows[21] == SEPARATOR
    assert rows[1].startswith("  MYGAME.ZIP ")

    # The fourteenth entry alone on the last page, then the end prompt below it.
    rows = text_rows(answer(door, END_PROMPT, b"\r", 1))
    assert entry_rows(rows[:22]) == [2]
    assert rows[1].startswith("  WORDHUNT.ZIP ")
    assert rows[21][27:52] == END_PROMPT.decode()

    # Help, and back to a freshly drawn menu.
    answer(door, MENU_PROMPT, b"h\r", 2)
    rows = text_rows(answer(door, ANY_KEY, b"k", 2))
    assert "<<< HOW TO USE THIS DOOR >>>" in rows[5]
    rows = text_rows(answer(door, MENU_PROMPT, b"D\r", 3))
    assert "HOW TO USE" not in "".join(rows)
    assert rows[1][28:52] == " OFFLINE AREA SELECTION "

    # A name the first catalogue holds, typed in lower case: its size stands in the box.
    screen = answer(door, FILE_PROMPT, b"starfall.zip\r", 1)
    assert cell(screen, 7, 37).bg == "white"
    wait_for(door, b"154210\x1b[1;31;40m\x1b[17H\x1b[1C" + b" " * 80, 1)
    rows = text_rows(door.line.screen())
    assert rows[6][19:48] == "\u2551 Filename  :    starfall.zip"
    assert rows[7][19:42] == "\u2551 Size      :    154210"
    assert cell(door.line.screen(), 8, 37).fg == "black" and cell(door.line.screen(), 8, 37).bg == "white"
    assert "SEARCHING" not in rows[16]
    # Whatever the door asks next about this file, Q leads back to the menu.
    door.line.send(b"Q\r")

    # A name that is nowhere: the message centred on row 12, then a fresh request.
    answer(door, MENU_PROMPT, b"d\r", 4)
    answer(door, FILE_PROMPT, b"nosuch.zip\r", 2)
    rows = text_rows(answer(door, ANY_KEY, b" ", 3))
    message = "Sorry nosuch.zip was not found"
    assert rows[11] == (" " * (40 - len(message) // 2) + message).ljust(80)
    rows = text_rows(answer(door, FILE_PROMPT, b"q\r", 3))
    assert rows[16][24:56] == FILE_PROMPT.decode()
    answer(door, MENU_PROMPT, b"x\r", 5)
    wait_for(door, b"Leaving Tape D/L Door and Returning to Kestrel Archive BBS", 1)
    assert door.exit_status() == 0


def test_nine_one_line_entries_fill_exactly_one_page(board, door_factory):
    set_lines(board / "tardex.cfg", {12: "rbbs"})
    names = [f"PART{i}.ZIP" for i in range(1, 10)]
    (board / "AREA2.LST").write_bytes(
        b"".join(f"{n:<14}XXXX{1000 * i:>10}01-0{i}-94  Part {i} of nine{'#' * 60}\r\n".encode()
                 for i, n in enumerate(names, 1)))
    door = door_factory(board)
    answer(door, ANY_KEY, b" ", 1)
    answer(door, MENU_PROMPT, b"2\r", 1)
    rows = text_rows(answer(door, PAGE_PROMPT, b"\r", 1))
    assert rows[0].strip() == "****** Utilities ******"
    assert entry_rows(rows[:22]) == [4, 6, 8, 10, 12, 14, 16, 18, 20]
    assert [rows[r - 1][2:12] for r in range(4, 21, 2)] == [n.ljust(10) for n in names]
    assert all(rows[r - 1] == SEPARATOR for r in range(5, 22, 2))
    # Columns 15-18 and everything past column 78 stay off the screen.
    assert rows[3].rstrip() == "  " + names[0].ljust(14) + "1000".rjust(10) + " 01-01-94  Part 1 of nine" + "#" * 26
    assert "XXXX" not in "".join(rows)
    # The end prompt alone on a cleared screen.
    rows = text_rows(answer(door, END_PROMPT, b"\r", 1))
    assert [row for row in rows if row.strip()] == [(" " * 27 + END_PROMPT.decode()).ljust(80)]
    answer(door, MENU_PROMPT, b"x\r", 2)
    assert door.exit_status() == 0
