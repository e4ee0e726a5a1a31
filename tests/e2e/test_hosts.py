"""The door under stand-in hosts that behave as a current Linux board does (stand_in_hosts.py):
one that waits on a port of its own for the door to connect, and one that runs the door on a
pseudo-terminal; both rewrite every line end of its output."""

import sqlite3

import pytest

from conftest import ENVIRONMENT, expected_contents, program
from lines import ANOTHER_FILE, LEAVING_ANY_BOARD, MENU_PROMPT, PROTOCOL_FIELD, leave, request, to_protocol_menu
from stand_in_hosts import ConnectBackHost, LineEndRewritingHost
from termscreen import text_rows

STARFALL = ("STARFALL.ZIP", 154210)

# How the sysop says that the board rewrites line ends: the door's switch, or its environment.
SAID_NOT = {}
SAID_BY_SWITCH = {"door_args": ["--rewritten-line-ends"]}
SAID_IN_ENVIRONMENT = {"environment": dict(ENVIRONMENT, TARDEX_LINE_ENDS="rewritten")}

ALL_FOUR = "(X) Xmodem  (Y) Ymodem  (Z) Zmodem  (M) Zmax"
PASSING = "(Z) Zmodem  (M) Zmax"
WHY = "No Xmodem or Ymodem here: the board turns every LF into CR LF"


def downloads(board):
    with sqlite3.connect(board / "tardex.db") as db:
        return db.execute("SELECT node, file, bytes, succeeded FROM downloads").fetchall()


@pytest.fixture
def hosts():
    started = []

    def start(kind, *args, **kwargs):
        started.append(kind(*args, **kwargs))
        return started[-1]

    yield start
    for host in started:
        host.close()


@pytest.mark.parametrize("address", ["127.0.0.1", "::1"])
def test_a_door_that_connects_to_the_boards_port_downloads_and_returns_to_the_board(board, hosts, tmp_path,
                                                                                    address):
    host = hosts(ConnectBackHost, board, address, **SAID_BY_SWITCH).answer_call()
    request(host, b"starfall.zip")
    host.receive(tmp_path / "inbox")
    name, size = STARFALL
    assert (tmp_path / "inbox" / name).read_bytes() == expected_contents(name, size)
    host.wait(ANOTHER_FILE)
    leave(host)
    # The door lets the connection go: the board has its caller back.
    assert host.line.closed_by_other_end()
    assert host.exit_status() == 0
    assert downloads(board) == [(1, name, size, 1)]


def test_a_port_where_nothing_answers_stops_the_door_at_start_up(board, hosts):
    host = hosts(ConnectBackHost, board, listening=False)
    assert host.exit_status() == 0
    log = (board / "tardex.err").read_text()
    assert "ERROR 57" in log and "nothing answers at 127.0.0.1 port" in log and "Connection refused" in log, log


def test_a_host_that_rewrites_line_ends_on_standard_io_still_gets_the_file_whole(board, hosts, tmp_path):
    host = hosts(LineEndRewritingHost, board)
    request(host, b"starfall.zip")
    host.receive(tmp_path / "inbox")  # a plain rz, as the caller's terminal runs it
    name, size = STARFALL
    assert (tmp_path / "inbox" / name).read_bytes() == expected_contents(name, size)
    host.wait(ANOTHER_FILE)
    leave(host)
    assert host.exit_status() == 0
    assert downloads(board) == [(1, name, size, 1)]


def started(hosts, kind, board, said):
    host = hosts(kind, board, **said)
    return host.answer_call() if kind is ConnectBackHost else host


@pytest.mark.parametrize("kind, said, menu, why", [
    (ConnectBackHost, SAID_NOT, ALL_FOUR, ""),
    (LineEndRewritingHost, SAID_NOT, ALL_FOUR, ""),
    (ConnectBackHost, SAID_BY_SWITCH, PASSING, WHY),
    (ConnectBackHost, SAID_IN_ENVIRONMENT, PASSING, WHY),
    (LineEndRewritingHost, SAID_BY_SWITCH, PASSING, WHY),
], ids=["connect-back", "stdio", "connect-back, switch", "connect-back, environment", "stdio, switch"])
def test_the_protocol_menu_offers_what_the_line_lets_through(board, hosts, kind, said, menu, why):
    host = started(hosts, kind, board, said)
    rows = text_rows(to_protocol_menu(host, b"starfall.zip"))
    assert rows[18].strip() == menu
    assert rows[19].strip() == why
    host.line.send(b"q\r")
    host.answer(MENU_PROMPT, b"x\r")
    host.wait(LEAVING_ANY_BOARD)
    assert host.exit_status() == 0
    assert downloads(board) == []


@pytest.mark.parametrize("kind, said", [
    (ConnectBackHost, SAID_BY_SWITCH),
    (ConnectBackHost, SAID_IN_ENVIRONMENT),
    (LineEndRewritingHost, SAID_BY_SWITCH),
], ids=["connect-back, switch", "connect-back, environment", "stdio, switch"])
def test_a_line_said_to_rewrite_line_ends_gets_zmodem_whole_through_a_plain_rz(board, hosts, tmp_path, kind,
                                                                                said):
    host = started(hosts, kind, board, said)
    to_protocol_menu(host, b"starfall.zip")
    # Xmodem is not on the menu: its letter is a wrong key, and the menu is asked again.
    host.line.send(b"x\r")
    host.wait(PROTOCOL_FIELD)
    request(host, b"starfall.zip", b"z", at_protocol_menu=True)
    host.receive(tmp_path / "inbox")  # rz without -e: the batch file escaped what the board rewrites
    name, size = STARFALL
    assert (tmp_path / "inbox" / name).read_bytes() == expected_contents(name, size)
    host.wait(ANOTHER_FILE)
    leave(host)
    assert host.exit_status() == 0
    assert downloads(board) == [(1, name, size, 1)]
