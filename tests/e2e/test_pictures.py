"""The door's fixed pictures as the caller's ANSI terminal draws them.

Each picture is dumped by the screendump tool exactly as SendLine sends it (CR LF after each line)
and rendered in pyte. The colour variant and its plain twin must draw the same characters in the
same cells; the plain twins start at the cursor, which after ClearScreen stands at the start of row 2
on the caller's screen and at row 1 on the local console.
"""

import subprocess

import pytest

from conftest import BUILD
from termscreen import cell, cursor, render, text_rows

CALLER_HOME = (2, 1)
LOCAL_HOME = (1, 1)
YELLOW = "brown"  # pyte's name for colour 33; bright yellow is this with bold


def screendump():
    # Test tools are built in the tests/ folder of the build tree.
    for tool in (BUILD / "tests" / "screendump", BUILD / "screendump"):
        if tool.exists():
            return tool
    pytest.fail(f"screendump is not built in {BUILD} (set TARDEX_BUILD to the build folder)")


def dump(name, variant="colour"):
    tool = screendump()
    return subprocess.run([str(tool), name, variant], check=True, capture_output=True, timeout=10).stdout


def draw(name, variant="colour", start=CALLER_HOME):
    return render(dump(name, variant), start=start)


def drawn(screen):
    """Every cell that shows a character, as {(row, col): char}."""
    return {
        (r + 1, c + 1): ch
        for r, line in enumerate(text_rows(screen))
        for c, ch in enumerate(line)
        if ch != " "
    }


def shifted(cells, rows, cols):
    return {(r + rows, c + cols): ch for (r, c), ch in cells.items()}


def extent(cells):
    rows = [r for r, _ in cells]
    cols = [c for _, c in cells]
    return min(rows), max(rows), min(cols), max(cols)


def row_text(screen, row, col, length):
    return text_rows(screen)[row - 1][col - 1 : col - 1 + length]


def span(first, last):
    return range(first, last + 1)


def cells(screen, rows, cols):
    return [cell(screen, r, c) for r in rows for c in cols]


def shades(screen):
    """The cells of the frames and shadows: dark and light shade."""
    return [cell(screen, r, c) for (r, c), ch in drawn(screen).items() if ch in "▓░"]


def is_bright(ch, colour):
    return ch.fg == colour and ch.bold


# An attribute reset on the caller's ANSI terminal means white on black.
def is_white_fg(ch):
    return ch.fg in ("white", "default")


def is_black_bg(ch):
    return ch.bg in ("black", "default")


# Area of the colour variant on the caller's screen, and where the plain twin draws the same picture
# relative to it on the caller's screen (rows, columns).
LAYOUT = {
    "title": ((2, 19, 6, 73), (0, 0)),
    "help": ((3, 20, 14, 70), (1, 0)),
    # The plain notice has a left margin of 13 blanks where the colour one starts at column 19.
    "ratio": ((5, 16, 19, 68), (1, -5)),
    "fileinfo": ((3, 14, 16, 64), (1, 0)),
    "restoring": ((6, 18, 13, 68), (0, 0)),
    "ready": ((5, 13, 19, 62), (1, 0)),
}
BOX_LINES = "╔╗╚╝═║"


@pytest.mark.parametrize("name", sorted(LAYOUT))
def test_colour_variant_fills_its_area(name):
    area, _ = LAYOUT[name]
    assert extent(drawn(draw(name))) == area


@pytest.mark.parametrize("name", sorted(LAYOUT))
def test_plain_twin_draws_the_same_characters(name):
    _, (rows, cols) = LAYOUT[name]
    colour = drawn(draw(name, "colour"))
    plain = drawn(draw(name, "plain"))
    differ = sorted(set(shifted(colour, rows, cols).items()) ^ set(plain.items()))
    assert not differ, f"cells that differ: {differ[:10]}"


def test_title_frame_and_text_sit_where_described():
    screen = draw("title")
    corners = {(2, 6): "▓", (2, 73): "▓", (19, 6): "▓", (19, 73): "▓"}
    corners.update({(4, 11): "█", (4, 68): "█", (17, 11): "█", (17, 68): "█"})
    corners.update({(5, 21): "╔", (5, 59): "╗", (7, 21): "╚", (7, 59): "╝"})
    assert {pos: cell(screen, *pos).data for pos in corners} == corners
    assert row_text(screen, 4, 12, 56) == "▀" * 56
    assert row_text(screen, 17, 12, 56) == "▄" * 56
    assert row_text(screen, 6, 21, 39) == "║ K E S T R A V O   T A P E   D O O R ║"
    # The credits stand between the blocks with a blank at least on either side.
    for row in (9, 11, 12, 13, 15):
        interior = row_text(screen, row, 12, 56)
        assert interior.strip() and interior[0] == " " and interior[-1] == " "
        assert cell(screen, row, 11).data == "█" and cell(screen, row, 68).data == "█"
    # Row 20 from ESC[20H, then the line end.
    assert cursor(screen) == (21, 1)


def test_title_colours():
    screen = draw("title")
    assert all(is_bright(ch, "red") for ch in shades(screen))
    frame = cells(screen, [4, 17], span(11, 68)) + cells(screen, span(4, 17), [11, 68])
    assert all(ch.fg == "blue" and not ch.bold for ch in frame)
    box = cells(screen, [5, 7], span(21, 59)) + cells(screen, [6], [21, 59])
    assert all(ch.data in BOX_LINES and is_bright(ch, "white") for ch in box)
    assert all(is_bright(ch, YELLOW) for ch in cells(screen, [6], span(23, 57)))
    for row, colour in ((9, "magenta"), (11, YELLOW), (12, YELLOW), (13, YELLOW), (15, "magenta")):
        text = [ch for ch in cells(screen, [row], span(12, 67)) if ch.data != " "]
        assert text and all(is_bright(ch, colour) for ch in text), row


def test_plain_title_on_the_local_console_starts_at_the_top():
    assert extent(drawn(draw("title", "plain", start=LOCAL_HOME))) == (1, 18, 6, 73)
    assert cursor(draw("title", "plain")) == (20, 1)


def test_help_panel_is_black_on_white_inside_a_magenta_frame():
    screen = draw("help")
    assert row_text(screen, 6, 28, 28) == "<<< HOW TO USE THIS DOOR >>>"
    # Words split between two colour pieces come out whole.
    assert "it will" in row_text(screen, 12, 19, 47)
    assert "download." in row_text(screen, 15, 19, 47)
    panel = cells(screen, span(5, 18), span(19, 65))
    assert all(ch.bg == "white" for ch in panel)
    assert all(ch.fg == "black" for ch in panel if ch.data != " ")
    assert all(is_bright(ch, "magenta") and is_black_bg(ch) for ch in shades(screen))


def test_ratio_notice_colours():
    screen = draw("ratio")
    assert row_text(screen, 9, 24, 40) == "║   you have exceeded you UP/DN load   ║"
    assert all(is_bright(ch, "red") and ch.bg == "red" for ch in shades(screen))
    box_lines = cells(screen, [7, 14], span(24, 63)) + cells(screen, span(8, 13), [24, 63])
    assert all(ch.data in BOX_LINES and is_bright(ch, "cyan") and is_black_bg(ch) for ch in box_lines)
    text = [ch for ch in cells(screen, span(8, 13), span(25, 62)) if ch.data != " "]
    assert text and all(ch.bold and is_white_fg(ch) and is_black_bg(ch) for ch in text)


def test_file_info_box_leaves_a_white_field_for_the_values():
    screen = draw("fileinfo")
    labels = {7: "Filename  :", 8: "Size      :", 9: "Protocol  :", 10: "Est. Time :"}
    for row, label in labels.items():
        assert row_text(screen, row, 22, 11) == label
        assert all(ch.fg == "black" for ch in cells(screen, [row], span(22, 32)))
    # Every cell inside the box lines stays white, so a value written at column 37 stands in white.
    assert all(ch.bg == "white" for ch in cells(screen, span(6, 11), span(21, 59)))
    box_lines = cells(screen, [5, 12], span(20, 60)) + cells(screen, span(6, 11), [20, 60])
    assert all(ch.data in BOX_LINES and is_bright(ch, "red") and ch.bg == "white" for ch in box_lines)
    frame = [ch for ch in shades(screen) if ch.data == "▓"]
    assert frame and all(is_bright(ch, "cyan") and ch.bg == "white" for ch in frame)
    shadow = [ch for ch in shades(screen) if ch.data == "░"]
    assert shadow and all(is_bright(ch, "cyan") and is_black_bg(ch) for ch in shadow)

    typed = render(dump("fileinfo") + b"\x1b[7H\x1b[36C\x1b[0;30;47mTAPES.ZIP", start=CALLER_HOME)
    assert row_text(typed, 7, 37, 9) == "TAPES.ZIP"
    assert all(ch.fg == "black" and ch.bg == "white" for ch in cells(typed, [7], span(37, 59)))


def test_restoring_notice_lands_lower_on_the_local_console_in_colour_only():
    assert extent(drawn(draw("restoring", "colour", start=LOCAL_HOME))) == (5, 17, 13, 68)
    # The plain notice homes the cursor itself, so it sits on rows 6-18 of both screens.
    assert extent(drawn(draw("restoring", "plain", start=LOCAL_HOME))) == (6, 18, 13, 68)


def test_restoring_notice_colours():
    screen = draw("restoring")
    assert row_text(screen, 10, 22, 38) == "The Tape Drive is Restoring your file."
    assert row_text(screen, 15, 24, 35) == "<<<<< WORKING.... PLEASE WAIT >>>>>"
    panel = cells(screen, span(8, 16), span(18, 63))
    assert all(ch.bg == "blue" for ch in panel)
    assert all(ch.bold for ch in panel if ch.data != " ")
    assert all(ch.fg == "default" and not ch.bold and is_black_bg(ch) for ch in shades(screen))


def test_ready_to_send_box_colours():
    screen = draw("ready")
    assert row_text(screen, 8, 34, 13) == "READY TO SEND"
    assert all(is_bright(ch, "white") and ch.bg == "blue" for ch in cells(screen, [8], span(34, 46)))
    # The two rows the file name and protocol are written into afterwards.
    assert all(ch.data == " " and ch.bg == "blue" for ch in cells(screen, [9, 10], span(24, 57)))
    box_lines = cells(screen, [7, 11], span(23, 58)) + cells(screen, span(8, 10), [23, 58])
    assert all(ch.data in BOX_LINES and is_bright(ch, "red") and ch.bg == "blue" for ch in box_lines)
    assert all(ch.fg == "default" and not ch.bold and is_black_bg(ch) for ch in shades(screen))


def test_result_screens_share_one_frame():
    success = draw("success")
    failure = draw("failure")
    assert extent(drawn(success)) == (6, 13, 22, 62)
    assert extent(drawn(failure)) == (5, 12, 22, 62)
    assert extent(drawn(draw("success", start=LOCAL_HOME))) == (5, 12, 22, 62)

    def frame(screen, top):
        """The drawing relative to its top row, without the inside of the two text rows."""
        return {(r - top, c): ch for (r, c), ch in drawn(screen).items()
                if not (r in (top + 3, top + 4) and 27 <= c <= 57)}

    assert frame(success, 6) == frame(failure, 5)
    assert row_text(success, 9, 34, 18) == "YOUR FILE TRANSFER"
    assert row_text(success, 10, 36, 15) == "WAS  SUCCESSFUL"
    assert row_text(failure, 8, 30, 25) == "SORRY, YOUR FILE TRANSFER"
    assert row_text(failure, 9, 34, 18) == "WAS NOT SUCCESSFUL"
    good = cells(success, [9], span(34, 51)) + cells(success, [10], span(36, 50))
    bad = cells(failure, [8], span(30, 54)) + cells(failure, [9], span(34, 51))
    assert all(is_bright(ch, "green") for ch in good)
    assert all(is_bright(ch, "red") for ch in bad)
    for screen in (success, failure):
        assert all(is_bright(ch, "cyan") for ch in shades(screen))


def test_result_screens_leave_cursor_and_colours_as_described():
    success = draw("success")
    assert cursor(success) == (14, 1)
    assert success.cursor.attrs.fg == "cyan" and success.cursor.attrs.bold
    failure = draw("failure")
    assert cursor(failure) == (15, 1)
    assert failure.cursor.attrs.fg == "default" and not failure.cursor.attrs.bold
