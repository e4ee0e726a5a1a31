"""The door under stand-in hosts that behave as a current Linux board does (stand_in_hosts.py):
one that waits on a port of its own for the door to connect, and one that runs the door on a
pseudo-terminal and rewrites every line end of its output."""

import sqlite3

import pytest

from conftest import expected_contents, program
from lines import ANOTHER_FILE, leave, request
from stand_in_hosts import ConnectBackHost, LineEndRewritingHost

STARFALL = ("STARFALL.ZIP", 154210)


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
    host = hosts(ConnectBackHost, board, address).answer_call()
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
