"""Several nodes of one board at once: each door has its own caller, drop file and node number,
and they share the board's tapes, protocol folder, user file and ledger."""

import os
import shutil
import sqlite3
import subprocess
import threading

import pytest

from conftest import ENVIRONMENT, HandedOverDoor, expected_contents, program, user_counters
from lines import ANOTHER_FILE, LEAVING_ANY_BOARD, PRESS_ANY_KEY, Caller, download, leave, request

DAILY_FILE_NOTICE = b"SORRY, YOU HAVE ALREADY D/L'ed YOUR DAILEY LIMIT !"
# Eight files of the demo's tape volume 1 (area 1), one for each node, with their sizes.
NODE_FILES = {1: ("STARFALL.ZIP", 154210), 2: ("MAZERUN.ZIP", 48213), 3: ("CHESS40.ZIP", 96402),
              4: ("TANKWAR.ZIP", 73119), 5: ("SOLITR.ZIP", 22580), 6: ("MYGAME.ZIP", 31877),
              7: ("TREKDOS.ZIP", 142650), 8: ("LANDER.ZIP", 8431)}


def serve_one_node(door, node, inbox, failures):
    try:
        caller = Caller(door)
        name, _ = NODE_FILES[node]
        download(caller, inbox, name.lower().encode())
        leave(caller)
    except BaseException as failure:  # noqa: BLE001 - reported by the test's own thread
        failures[node] = failure


def test_eight_doors_at_once_lose_no_row_and_mix_up_no_file(board, door_factory, tmp_path):
    before = user_counters(board)
    doors = {}
    for node in NODE_FILES:
        folder = board / f"node{node}"
        folder.mkdir()
        shutil.copy(board / "CALLINFO.BBS", folder / "callinfo.bbs")
        doors[node] = door_factory(board, args=["-D", f"node{node}", "-N", str(node)])
    failures = {}
    threads = []
    for node, door in doors.items():
        inbox = tmp_path / f"inbox{node}"
        thread = threading.Thread(target=serve_one_node, args=(door, node, inbox, failures))
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join(timeout=300)
    assert not failures, failures
    assert [door.exit_status(timeout=30) for door in doors.values()] == [0] * len(doors)

    for node, (name, size) in NODE_FILES.items():
        # Each caller has the file asked for, whole, and nothing else; each node restored its own.
        assert [p.name for p in (tmp_path / f"inbox{node}").iterdir()] == [name]
        assert (tmp_path / f"inbox{node}" / name).read_bytes() == expected_contents(name, size)
        restored = board / "restored" / "games" / f"node{node}"
        assert [p.name for p in restored.iterdir()] == [name]
    assert not list((board / "protocols").glob("transfer*.bad"))

    with sqlite3.connect(board / "tardex.db") as db:
        rows = db.execute("SELECT node, file, bytes, succeeded, caller, user_number FROM downloads"
                          " ORDER BY node").fetchall()
    assert rows == [(node, name, size, 1, "JANE CALLER", 2) for node, (name, size) in NODE_FILES.items()]

    # Every node's download reached the one record, each with its size alone: the 20000 bytes the
    # caller file names as fetched today are the board's already.
    files, bytes_a, bytes_b, word = user_counters(board)
    total = sum(size for _, size in NODE_FILES.values())
    assert files == before[0] + 8 and word == before[3] + 8
    assert bytes_a == before[1] + total and bytes_b == before[2] + total

    report = subprocess.run([program("tardex"), "--report", "1"], cwd=board, capture_output=True, timeout=30)
    assert report.returncode == 0, report.stderr
    text = report.stdout.decode()
    assert f"Total{8:>14}{0:>8}{sum(s for _, s in NODE_FILES.values()):>14}" in text, text
    assert "JANE CALLER" in text and "STARFALL.ZIP" in text


def door32(node, handle, user=2, level=5):
    """DOOR32.SYS of a telnet caller (comm type 2) on the socket `handle`, written with LF."""
    lines = ["2", str(handle), "38400", "Kestrel BBS", str(user), "Jane Caller", "jane", str(level), "45", "1",
             str(node)]
    return "".join(line + "\n" for line in lines).encode()


def door32_call_on(board, node):
    """A board of today hands the door a telnet caller: the connected socket, and DOOR32.SYS in the
    node's folder naming it. Nothing else names the line."""

    def arguments(fd):
        folder = board / f"node{node}"
        folder.mkdir(exist_ok=True)
        (folder / "DOOR32.SYS").write_bytes(door32(node, fd))
        return ["-D", f"node{node}"]

    return HandedOverDoor(board, arguments)


@pytest.fixture
def door32_call(board):
    calls = []

    def call(node):
        calls.append(door32_call_on(board, node))
        return calls[-1]

    yield call
    for each in calls:
        each.close()


def test_a_door32_caller_on_a_socket_has_one_daily_allowance_on_two_nodes(board, door32_call, tmp_path):
    # One file a day for level 5, from the door's own table: DOOR32.SYS brings no counts.
    (board / "allowances.cfg").write_text("# level, KB a day, files a day\n5,1000,1\n")
    first = door32_call(1)
    request(first, b"lander.zip")
    inbox = tmp_path / "inbox"
    inbox.mkdir()
    assert first.caller.receive_with_rz(inbox, beside=[first.output]) == 0
    assert (inbox / "LANDER.ZIP").read_bytes() == expected_contents("LANDER.ZIP", 8431)
    first.wait(ANOTHER_FILE)
    first.caller.send(b"x\r")
    first.wait(LEAVING_ANY_BOARD)
    assert first.exit_status() == 0

    # The same caller, later, on node 2: the day's one file is gone.
    second = door32_call(2)
    second.wait(DAILY_FILE_NOTICE)
    second.answer(PRESS_ANY_KEY, b" ")
    second.wait(LEAVING_ANY_BOARD)
    assert second.exit_status() == 0

    with sqlite3.connect(board / "tardex.db") as db:
        assert db.execute("SELECT node, file, succeeded, user_number FROM downloads").fetchall() == [
            (1, "LANDER.ZIP", 1, 2)]
    assert not list((board / "protocols").glob("transfer*.bad"))


def test_every_log_line_of_a_node_names_it(tmp_path):
    # A door on standard I/O, started in a folder with no settings: it says on standard error (the
    # board's log) that it has no local screen, and the start-up failure goes to tardex.err.
    master, slave = os.openpty()
    try:
        door = subprocess.run([program("tardex"), "--stdio", "-N", "4"], cwd=tmp_path, env=ENVIRONMENT,
                              stdin=slave, stdout=slave, stderr=subprocess.PIPE, timeout=30)
    finally:
        os.close(slave)
        os.close(master)
    assert door.returncode == 0
    assert door.stderr.startswith(b"tardex: node 4: no local screen"), door.stderr
    log = (tmp_path / "tardex.err").read_bytes()
    assert log.startswith(b"TAPE D/L  ERROR 53 at line 6 on ") and log.endswith(b", node 4\r\n"), log
