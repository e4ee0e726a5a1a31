"""The download link from the caller's side: the demo board with web.cfg and tardex-web on a
loopback port in its folder. The caller picks W, reads the link off his screen (and off the QR
code drawn there, read back by zbarimg), and curl takes the file; the result, the ledger and the
user record count it as a transfer. A link the caller gives up, or leaves behind by hanging up,
dies at once; without web.cfg the menu is as it was."""

import sqlite3
import subprocess

import pytest

from conftest import expected_contents, set_lines, user_counters
from lines import ANOTHER_FILE, Caller, leave, to_protocol_menu
from termscreen import render, text_rows
from test_web import Server, curl, wait_for

WAITING = b"Waiting for your browser..."
STARFALL = ("STARFALL.ZIP", 154210)  # the demo's games volume holds it
ALL_FOUR = "(X) Xmodem  (Y) Ymodem  (Z) Zmodem  (M) Zmax"
WHY_ONLY_ZMODEM = "No Xmodem or Ymodem here: the board turns every LF into CR LF"


@pytest.fixture
def web_board(board):
    """The demo board with tardex-web serving its folder and web.cfg naming it."""
    server = Server(board)
    (board / "web.cfg").write_text(server.base + "\n")
    yield board, server
    assert server.stop() == 0, server.log()


def ledger_rows(board):
    with sqlite3.connect(board / "tardex.db") as db:
        return db.execute("SELECT file, bytes, protocol, succeeded, outcome FROM downloads").fetchall()


def menu_rows(caller, name=b"starfall.zip"):
    rows = text_rows(to_protocol_menu(caller, name))
    return rows[18].strip(), rows[19].strip()


def pick_link(caller, utf8=False):
    """From the title screen to the link's waiting screen; returns the screen's rows."""
    menu, _ = menu_rows(caller)
    assert menu == ALL_FOUR + "  (W) Web link"
    caller.line.send(b"w\r")
    caller.wait(WAITING, timeout=30)
    received = caller.line.received
    return text_rows(render(received.decode("utf-8")) if utf8 else caller.line.screen())


def shown_link(rows, base):
    """The address on the link screen's second row."""
    address = rows[1].strip()
    assert address.startswith(base + "/"), rows[:3]
    return address


def qr_on_screen(rows):
    """The half-block drawing at the right of the link screen, back as the rows of a PBM image:
    a lit half is a light module, a blank one a dark module, as a phone sees the screen."""
    upper = {"\u2588": True, "\u2580": True, "\u2584": False, " ": False}
    lower = {"\u2588": True, "\u2580": False, "\u2584": True, " ": False}
    drawn = [row for row in rows[2:23] if "\u2588" in row]
    first = min(row.index("\u2588") for row in drawn)
    modules = []
    for row in drawn:
        cells = row[first:].rstrip()
        modules.append([upper[c] for c in cells])
        modules.append([lower[c] for c in cells])
    width = max(len(m) for m in modules)
    # Scaled up, with a dark margin: the screen around the drawing is black.
    scale, margin = 4, 8
    pixels = []
    for m in [[]] * margin + modules + [[]] * margin:
        line = [False] * margin + m + [False] * (width - len(m) + margin)
        pixels += ["".join("0" if light else "1" for light in line for _ in range(scale))] * scale
    return f"P1\n{len(pixels[0])} {len(pixels)}\n" + "\n".join(pixels) + "\n"


# In code page 437, and as UTF-8 for a caller whose terminal speaks it.
@pytest.mark.parametrize("utf8", [False, True], ids=["cp437", "utf8"])
def test_a_link_is_taken_by_curl_and_counted_as_a_transfer(web_board, door_factory, tmp_path, utf8):
    board, server = web_board
    before = user_counters(board)
    door = door_factory(board, ["--utf8"] if utf8 else [])
    caller = Caller(door)
    rows = pick_link(caller, utf8)
    link = shown_link(rows, server.base)
    assert link.endswith("/STARFALL.ZIP")
    # The code beside it reads back as the same address (zbar-tools reads it).
    image = tmp_path / "screen.pbm"
    image.write_text(qr_on_screen(rows))
    read = subprocess.run(["zbarimg", "-q", "--raw", str(image)], capture_output=True, text=True)
    assert read.stdout.strip() == link, read.stderr

    status, _, body = curl(link)
    assert status == 200 and body == expected_contents(*STARFALL)
    caller.wait(ANOTHER_FILE, timeout=30)
    rows = text_rows(render(caller.line.received.decode("utf-8")) if utf8 else caller.line.screen())
    assert any("YOUR FILE TRANSFER" in row for row in rows) and any("WAS  SUCCESSFUL" in row for row in rows)
    # The caller file says 20000 bytes were fetched today before the door, as for a Zmodem download.
    assert b"TODAYS D/L STATS ARE :  1 DOWNLOADS       174210 TOTAL BYTES " in caller.line.received
    assert ledger_rows(board) == [("STARFALL.ZIP", STARFALL[1], "web", 1, "sent")]
    files, bytes_a, bytes_b, word = user_counters(board)
    assert files == before[0] + 1 and word == before[3] + 1
    assert bytes_a == before[1] + STARFALL[1] and bytes_b == before[2] + STARFALL[1]
    # The file was taken once: the same link, and a token nobody was given, find nothing.
    assert curl(link)[0] == 404
    token = link.split("/")[-2]
    assert curl(link.replace(token, "A" * len(token)))[0] == 404
    leave(caller)
    assert door.exit_status() == 0


def test_a_link_the_caller_gives_up_dies_and_counts_nothing(web_board, door_factory):
    board, server = web_board
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    link = shown_link(pick_link(caller), server.base)
    caller.line.send(b"q")
    caller.wait(ANOTHER_FILE, timeout=30)
    assert any("SORRY, YOUR FILE TRANSFER" in row for row in text_rows(caller.line.screen()))
    assert curl(link)[0] == 404
    assert ledger_rows(board) == [("STARFALL.ZIP", STARFALL[1], "web", 0, "failed")]
    assert user_counters(board) == before
    leave(caller)
    assert door.exit_status() == 0


def test_a_caller_who_hangs_up_while_waiting_leaves_a_dead_link(web_board, door_factory):
    board, server = web_board
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    link = shown_link(pick_link(caller), server.base)
    assert curl(link.rsplit("/", 1)[0])[0] == 200  # its page is there while he waits
    caller.line.hang_up()
    assert door.exit_status(timeout=30) == 0
    assert curl(link)[0] == 404
    assert ledger_rows(board) == [("STARFALL.ZIP", STARFALL[1], "web", 0, "interrupted")]
    assert user_counters(board) == before
    with sqlite3.connect(board / "tardex.db") as db:
        assert db.execute("SELECT state FROM web_links").fetchall() == [("closed",)]


def test_a_plain_text_caller_gets_the_link_without_the_code(web_board, door_factory):
    board, server = web_board
    set_lines(board / "CALLINFO.BBS", {6: "MONO"})  # the board says his terminal shows plain text
    door = door_factory(board)
    caller = Caller(door)
    rows = pick_link(caller)
    shown_link(rows, server.base)
    assert not any(block in row for row in rows for block in "\u2588\u2580\u2584")
    caller.line.send(b"q")
    caller.wait(ANOTHER_FILE, timeout=30)


def test_without_web_cfg_the_menu_is_as_before(board, door_factory):
    door = door_factory(board)
    caller = Caller(door)
    menu, reason = menu_rows(caller)
    assert (menu, reason) == (ALL_FOUR, "")
    caller.line.send(b"w\r")  # a wrong key like any other: the menu comes again
    caller.wait(b"SELECT  PROTOCOL OR Q TO QUIT")


@pytest.mark.parametrize("env, menu, reason", [
    ({"TARDEX_LINE_ENDS": "rewritten"}, "(W) Web link  (Z) Zmodem  (M) Zmax", WHY_ONLY_ZMODEM),
    ({"TARDEX_LINE_BYTES": "recoded"}, "(W) Web link",
     "Only the web link: the board re-encodes every byte, which no transfer survives"),
], ids=["line ends rewritten", "every byte re-encoded"])
def test_a_line_that_breaks_transfers_offers_the_link_first(web_board, door_factory, env, menu, reason):
    board, _ = web_board
    door = door_factory(board, env=env)
    caller = Caller(door)
    assert menu_rows(caller) == (menu, reason)
    caller.line.send(b"w\r")
    caller.wait(WAITING, timeout=30)
    wait_for(lambda: ledger_rows(board), "ledger row")
