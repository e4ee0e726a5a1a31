"""A caller's (or sysop's) ANSI terminal, as the door's screens expect it, on top of pyte 0.8.

The door writes code page 437 bytes and the ANSI.SYS subset of escape sequences. pyte 0.8
needs two corrections for that: it must be fed text decoded from CP437 (its ByteStream would
decode UTF-8), and it ignores ESC[s / ESC[u, which the door's colour pictures use to step over
the line end of every SendLine. ANSI.SYS saves and restores only the cursor position there, not
the colours, so that is all TermScreen does.

Rows and columns are 1-based everywhere in this module, as in the door's own positions.

    from termscreen import render, text_rows, cell
    screen = render(data, start=(2, 1))      # caller's cursor after ClearScreen
    assert text_rows(screen)[1].startswith("     \u2593")
    assert cell(screen, 6, 22).bold
"""

import pyte

__all__ = ["TermScreen", "TermStream", "Terminal", "render", "text_rows", "cell", "cursor", "decode"]


class TermScreen(pyte.Screen):
    """pyte.Screen with ANSI.SYS-style save/restore of the cursor position only."""

    def __init__(self, columns, lines):
        self._saved_position = None
        super().__init__(columns, lines)

    def save_cursor_position(self, *args, **kwargs):
        self._saved_position = (self.cursor.x, self.cursor.y)

    def restore_cursor_position(self, *args, **kwargs):
        if self._saved_position is not None:
            self.cursor.x, self.cursor.y = self._saved_position

    def write_process_input(self, data):
        # Nothing answers a status report here; a test that needs ESC[6n answers overrides this.
        pass


class TermStream(pyte.Stream):
    """pyte.Stream that dispatches ESC[s and ESC[u to TermScreen."""

    csi = dict(pyte.Stream.csi, s="save_cursor_position", u="restore_cursor_position")


def decode(data):
    """Text of door output: bytes are code page 437, str is taken as already decoded."""
    return data.decode("cp437") if isinstance(data, (bytes, bytearray)) else data


class Terminal:
    """A screen and its stream, for feeding output piece by piece."""

    def __init__(self, rows=25, cols=80, start=(1, 1)):
        self.screen = TermScreen(cols, rows)
        self.stream = TermStream(self.screen)
        self.screen.cursor_position(*start)

    def feed(self, data):
        self.stream.feed(decode(data))
        return self.screen


def render(data, rows=25, cols=80, start=(1, 1)):
    """Screen after drawing data (bytes in CP437, or str) from a cursor at start=(row, col)."""
    return Terminal(rows, cols, start).feed(data)


def text_rows(screen):
    """The characters of every row, row 1 first, each exactly screen.columns wide."""
    return list(screen.display)


def cell(screen, row, col):
    """The pyte Char at (row, col): .data, .fg, .bg ("default", "black", "red", "green",
    "brown" for yellow, "blue", "magenta", "cyan", "white"), .bold (bright), .reverse, ..."""
    return screen.buffer[row - 1][col - 1]


def cursor(screen):
    """The cursor as (row, col). A column of screen.columns + 1 means a wrap is pending."""
    return screen.cursor.y + 1, screen.cursor.x + 1
