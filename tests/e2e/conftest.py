"""The real door on real terminals: a scratch demo board, the sysop's console as one
pseudo-terminal (pexpect) and the caller's line as another, whose slave is the door's COM1."""

import io
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys

import pexpect
import ptyprocess
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from lines import CallerLine, ConsoleOutput, InTurn, exit_status_of  # noqa: E402
from telnet_caller import TelnetCaller  # noqa: E402
from termscreen import render  # noqa: E402

SOURCE = pathlib.Path(os.environ.get("TARDEX_SOURCE", pathlib.Path(__file__).resolve().parents[2]))
BUILD = pathlib.Path(os.environ.get("TARDEX_BUILD", SOURCE / "build"))

def reports_of_this_worker():
    """Set for the sanitized build: the folder where each sanitizer report of a program lands. Each
    pytest-xdist worker has one of its own, so that a report is laid at the door of the test that
    made it and not of one running beside it; the programs' log paths are pointed there."""
    reports = os.environ.get("TARDEX_SANITIZER_REPORTS")
    if not reports:
        return None
    worker = os.environ.get("PYTEST_XDIST_WORKER")
    if worker:
        reports = os.path.join(reports, worker)
    shutil.rmtree(reports, ignore_errors=True)
    os.makedirs(reports)
    for variable, prefix in (("ASAN_OPTIONS", "asan"), ("UBSAN_OPTIONS", "ubsan")):
        options = [option for option in os.environ.get(variable, "").split(":")
                   if option and not option.startswith("log_path=")]
        os.environ[variable] = ":".join([f"log_path={reports}/{prefix}", *options])
    return reports


REPORTS = reports_of_this_worker()
# The sysop's terminal: UTF-8, as on most Linux consoles today.
ENVIRONMENT = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")
# The same with no caller's line named for COM1, whatever the shell the tests run from names there.
ENVIRONMENT_WITHOUT_COM1 = {name: value for name, value in ENVIRONMENT.items() if name != "TARDEX_COM1"}
VERSION = re.search(r"project\(tardex VERSION (\S+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)


def program(name):
    for candidate in (BUILD / name, BUILD / "tests" / name):
        if candidate.exists():
            return str(candidate)
    pytest.fail(f"{name} is not built in {BUILD} (set TARDEX_BUILD to the build folder)")


def make_board(folder):
    """A scratch copy of the demo board in folder, ready to run."""
    subprocess.run(["sh", str(SOURCE / "scripts" / "setup-board.sh"), str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    return pathlib.Path(folder)


USER_RECORD = 2  # Jane Caller's number in the demo caller file


def user_counters(board, number=USER_RECORD):
    """A caller's download counters in the board's caller file: files, the two byte counts, and
    the day's files."""
    data = (board / "rbbs" / "USERS").read_bytes()
    record = data[(number - 1) * 128: number * 128]
    files, bytes_a, bytes_b = struct.unpack_from("<fff", record, 89)
    (word,) = struct.unpack_from("<h", record, 122)
    return files, bytes_a, bytes_b, word


def expected_contents(name, size):
    """What make-tapes.sh puts on tape for a file: its name on a line, then every byte value."""
    data = name.encode() + b"\n"
    data += bytes(range(256)) * (size // 256 + 1)
    return data[:size]


def set_lines(path, changes):
    """Rewrites some lines (numbered from 1) of a CR LF text file."""
    lines = path.read_bytes().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for number, value in changes.items():
        while len(lines) < number:
            lines.append(b"")
        lines[number - 1] = value.encode("cp437") if isinstance(value, str) else value
    path.write_bytes(b"".join(line + b"\r\n" for line in lines))


class Door:
    """build/tardex with the sysop's console on a pty; a caller's line when remote."""

    def __init__(self, board, args=(), remote=True, env=None):
        self.board = pathlib.Path(board)
        self.line = CallerLine() if remote else None
        environment = dict(ENVIRONMENT_WITHOUT_COM1)
        if self.line:
            environment["TARDEX_COM1"] = self.line.device
        environment.update(env or {})
        self.log = io.BytesIO()
        self.console = pexpect.spawn(program("tardex"), list(args), cwd=str(self.board), env=environment,
                                     dimensions=(25, 80), encoding=None, timeout=15)
        self.console.logfile_read = self.log
        self.output = ConsoleOutput(self.console)

    def local_output(self):
        return self.log.getvalue()

    def local_screen(self):
        return render(self.local_output().decode("utf-8", errors="replace"))

    def wait_local(self, text, timeout=15):
        self.console.expect_exact(text, timeout=timeout)

    def press(self, data):
        self.console.send(data)

    def exit_status(self, timeout=10):
        return exit_status_of(self.console, timeout)

    def close(self):
        if self.console.isalive():
            self.console.close(force=True)
        if self.line:
            self.line.hang_up()


class SpawnWithSocket(pexpect.spawn):
    """pexpect's spawn, with the board's socket left open for the door."""

    def __init__(self, *args, keep_fds=(), **kwargs):
        self._keep_fds = keep_fds
        super().__init__(*args, **kwargs)

    def _spawnpty(self, args, **kwargs):
        return ptyprocess.PtyProcess.spawn(args, pass_fds=self._keep_fds, **kwargs)


class HandedOverDoor(InTurn):
    """The door handed a telnet caller's connected socket, as a board hands it over; the sysop's
    console on a pty, read while the caller waits. `arguments(fd)` is the door's command line once the
    socket has its number."""

    def __init__(self, board, arguments):
        self.caller = TelnetCaller()
        fd = self.caller.door_descriptor()
        self.console = SpawnWithSocket(program("tardex"), arguments(fd), cwd=str(board), env=ENVIRONMENT,
                                       dimensions=(25, 80), encoding=None, timeout=15, keep_fds=(fd,))
        self.log = io.BytesIO()
        self.console.logfile_read = self.log
        self.output = ConsoleOutput(self.console)
        self.line = self.caller
        self.beside = [self.output]
        self.caller.handed_over()

    @property
    def seen(self):
        return self.caller.seen

    @seen.setter
    def seen(self, at):
        self.caller.seen = at

    def exit_status(self, timeout=15):
        return exit_status_of(self.console, timeout)

    def close(self):
        if self.console.isalive():
            self.console.close(force=True)
        self.caller.close()


@pytest.fixture(autouse=True)
def no_sanitizer_reports():
    """Under the sanitized build, a report from any program a test ran fails that test."""
    if not REPORTS:
        yield
        return
    before = set(os.listdir(REPORTS))
    yield
    new = sorted(set(os.listdir(REPORTS)) - before)
    if new:
        text = "\n".join(pathlib.Path(REPORTS, name).read_text(errors="replace") for name in new)
        pytest.fail(f"sanitizer reports {', '.join(new)}:\n{text}")


@pytest.fixture
def board(tmp_path):
    return make_board(tmp_path / "board")


@pytest.fixture
def door_factory():
    doors = []

    def start(board, *args, **kwargs):
        door = Door(board, *args, **kwargs)
        doors.append(door)
        return door

    yield start
    for door in doors:
        door.close()
