"""What the tests' callers do alike, whatever their line: they wait for a text from the door on the
descriptors themselves, reading the door's other outputs meanwhile so that it never blocks on one,
they answer the door's prompts in turn on the way to a download, and they receive it with the real
rz.

A line or an output to read beside it has fileno() and take(): take() reads what is there and is
false once that end has closed for good. A line keeps what came in `received`."""

import os
import select
import subprocess
import time
import tty

import pexpect

from termscreen import render

# The door's prompts on the way to a download, and its question after one.
MENU_PROMPT = b"PLEASE SELECT AN OPTION >> "
FILE_PROMPT = b"Enter The Filename or  Q to Quit"
PROTOCOL_PROMPT = b"SELECT  PROTOCOL OR Q TO QUIT"
PRESS_ANY_KEY = b"<<<Press any Key>>>"
RECEIVE_NOW = b"activate your recieve Key Now!"
ANOTHER_FILE = b"Do you wish to D/L another file? "
# The door's good-bye on the demo board; up to "and" it is the same whatever board it returns to.
LEAVING = b"Leaving Tape D/L Door and Returning to Kestrel Archive BBS"
LEAVING_ANY_BOARD = LEAVING.partition(b" and ")[0]


class ConsoleOutput:
    """The sysop's console of a door run by pexpect, read beside the caller's line as it comes (into
    the console's log), so that the door never blocks on a full pseudo-terminal."""

    def __init__(self, console):
        self.console = console

    def fileno(self):
        return self.console.child_fd

    def take(self):
        try:
            self.console.read_nonblocking(65536, timeout=0)
        except pexpect.TIMEOUT:
            pass
        except pexpect.EOF:
            return False
        return True


class CallerLine:
    """The caller's side of the line: the master of a pseudo-terminal whose slave the door opens
    by its name."""

    def __init__(self, who="caller"):
        self.master, slave = os.openpty()
        self.device = os.ttyname(slave)
        os.close(slave)
        self.received = b""
        self.who = who

    def fileno(self):
        return self.master

    def take(self):
        try:
            self.received += os.read(self.master, 65536)
        except OSError:
            # Once the door has spoken, no one holding the slave means the door has let it go.
            if self.received:
                return False
            # Before, no one holds it yet. The master shows that as a hang-up until someone opens
            # it, and nothing wakes a wait when someone does: the pause keeps the wait from spinning.
            time.sleep(0.02)
        return True

    def read_until(self, text, timeout=10, start=0, beside=()):
        """Reads until `text` has come, at `start` or after; returns all that came."""
        wait_for_text(text, self, beside, start, timeout, self.who)
        return self.received

    def read_some(self, timeout=0.2):
        if select.select([self.master], [], [], timeout)[0]:
            self.take()

    def read_to_end(self, timeout=10):
        """Reads what is left on the line once the door has let it go, up to the end of file the
        pseudo-terminal shows when no one holds the slave."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            assert left > 0, f"the line never ended; last bytes: {self.received[-400:]!r}"
            if select.select([self.master], [], [], left)[0]:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                if not data:
                    return
                self.received += data

    def send(self, data):
        os.write(self.master, data)

    def hang_up(self):
        if self.master >= 0:
            os.close(self.master)
            self.master = -1

    def screen(self):
        return render(self.received)


def live_processes():
    """The processes that still run (a zombie holds nothing), each as its number and the fields of
    its /proc stat after the name: state, parent, process group and on."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z":
            yield int(entry), fields


def wait_for_text(text, line, beside=(), start=0, timeout=20, who="caller"):
    """Waits until line.received holds `text` at `start` or after, and returns where it ends. The
    line and the outputs beside it are read as they become ready; a line that closes ends the
    wait at once."""
    deadline = time.monotonic() + timeout
    outputs = [line] + [output for output in beside if output.fileno() >= 0]
    closed = False
    while True:
        at = line.received.find(text, start)
        if at >= 0:
            return at + len(text)
        left = deadline - time.monotonic()
        assert left > 0 and not closed, (f"{who} never saw {text!r}{' before the line closed' if closed else ''}; "
                                         f"last bytes: {line.received[-300:]!r}")
        for output in select.select(outputs, [], [], left)[0]:
            if not output.take():
                closed = closed or output is line
                outputs.remove(output)


def exit_status_of(console, timeout):
    """The exit status of the door spawned on `console` (a pexpect spawn), once it has ended."""
    console.expect(pexpect.EOF, timeout=timeout)
    console.close()
    return console.exitstatus


class InTurn:
    """A caller who waits for the door's texts in the order they are expected and answers them. The
    class using it gives `line` (the line read, which the answers go down), `seen` (where the last
    text waited for ended) and, if it likes, `beside` (outputs always read meanwhile)."""

    beside = ()

    def wait(self, text, timeout=20, beside=()):
        """Waits for `text` after the last text waited for, reading the outputs beside meanwhile."""
        self.seen = wait_for_text(text, self.line, [*self.beside, *beside], self.seen, timeout)

    def answer(self, cue, data, beside=()):
        self.wait(cue, beside=beside)
        self.line.send(data)


# The end of the protocol menu: the answer's field, the cursor in it.
PROTOCOL_FIELD = b"\x1b[21H\x1b[38C{ }\x1b[1;31;40m\x1b[21H\x1b[39C"


def to_protocol_menu(caller, name, at_file_prompt=False):
    """From the title screen (or the file prompt just seen) to the protocol menu for `name`, for a
    caller who waits in turn (InTurn); returns the caller's screen with the menu drawn."""
    if not at_file_prompt:
        caller.answer(PRESS_ANY_KEY, b" ")
        caller.answer(MENU_PROMPT, b"d\r")
        caller.wait(FILE_PROMPT)
    caller.line.send(name + b"\r")
    caller.wait(PROTOCOL_PROMPT)
    caller.wait(PROTOCOL_FIELD)
    return render(caller.line.received[:caller.seen])


def request(caller, name, protocol=b"z", at_file_prompt=False, at_protocol_menu=False):
    """From the title screen (or the file prompt, or the protocol menu just seen) to the moment
    the batch file starts, for a caller who waits in turn (InTurn); returns the caller's screen as
    it stood with the estimate shown."""
    if not at_protocol_menu:
        to_protocol_menu(caller, name, at_file_prompt)
    caller.line.send(protocol + b"\r")
    caller.wait(b"\x1b[21H\x1b[1C" + b" " * 75)  # the prompt's rows are blanked: the estimate stands
    estimate_screen = render(caller.line.received[:caller.seen])
    caller.wait(b"READY TO SEND")
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.wait(RECEIVE_NOW)
    return estimate_screen


class Caller(InTurn):
    """The caller on the line of a door run by conftest's Door: waits on the line for texts in the
    order they are expected, keeping the sysop's console read meanwhile."""

    def __init__(self, door):
        self.door = door
        self.line = door.line
        self.beside = [door.output]
        self.seen = 0

    def since(self, mark):
        return self.line.received[mark:]


def leave(caller):
    """Answers X to the last question, once."""
    caller.line.send(b"x\r")
    caller.wait(LEAVING_ANY_BOARD, timeout=5)


def receive_by_zmodem(line, folder, timeout=60, beside=()):
    """The caller's terminal program receives with the real rz (lines.run_rz) over the caller's
    pseudo-terminal as it is. Returns rz's exit status and error output."""

    def read():
        try:
            return os.read(line.master, 65536)
        except OSError:  # the door has let go of the line
            return None

    return run_rz(folder, line, read, line.send, beside=beside, timeout=timeout)


def download(caller, inbox, name, at_file_prompt=False):
    """From the title screen (or the file prompt) through a Zmodem receive to the last
    question; returns the screen with the estimate and what the caller received after the
    transfer."""
    estimate_screen = request(caller, name, b"z", at_file_prompt)
    inbox.mkdir(exist_ok=True)
    mark = len(caller.line.received)
    status, errors = receive_by_zmodem(caller.line, inbox, beside=[caller.door.output])
    assert status == 0, errors
    caller.seen = mark
    caller.wait(ANOTHER_FILE)
    return estimate_screen, caller.since(mark)


# The start of the sender's ZFIN header, which it answers with "OO" (Over and Out) and ends.
SENDERS_ZFIN = b"**\x18B08"


def end_of_transfer(fed, data):
    """Where in data the Over and Out after the sender's ZFIN ends, or None."""
    stream = fed + data
    zfin = stream.find(SENDERS_ZFIN)
    if zfin < 0:
        return None
    over_and_out = stream.find(b"OO", zfin)
    return None if over_and_out < 0 else max(0, over_and_out + 2 - len(fed))


def run_rz(folder, line, read, write, pending=b"", beside=(), timeout=60, hang_up_after=None):
    """The caller's terminal receives with the real rz, as terminals with a Zmodem receiver of
    their own do: what comes down the line goes to rz up to the sender's closing ZFIN and its
    "OO", and what follows is the screen again (line.received); what rz sends goes up the line.
    rz runs on a raw pseudo-terminal of its own, so that its flush on exit cannot take bytes meant
    for the screen.

    The line's framing is the caller's: read() takes what has come down once the line is ready
    (None when it has closed), write(data) sends rz's bytes up, and `pending` is what the caller
    had already taken off the line that belongs to the transfer. The outputs beside the line are
    read meanwhile. Returns rz's exit status and error output, or None when the caller hung up
    after `hang_up_after` bytes had come down."""
    master, slave = os.openpty()
    tty.setraw(slave)
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=slave, stdout=slave, stderr=subprocess.PIPE, cwd=folder)
    os.close(slave)
    os.set_blocking(master, False)
    beside = [output for output in beside if output.fileno() >= 0]
    to_rz, fed, feeding, arrived = b"", b"", True, 0

    def came_down(data):
        nonlocal to_rz, fed, feeding, arrived
        arrived += len(data)
        if feeding:
            cut = end_of_transfer(fed, data)
            take = data if cut is None else data[:cut]
            to_rz += take
            fed += take
            if cut is None:
                return
            feeding = False
            data = data[cut:]
        line.received += data

    deadline = time.monotonic() + timeout
    try:
        came_down(pending)
        while True:
            if hang_up_after is not None and arrived >= hang_up_after:
                return None
            left = deadline - time.monotonic()
            assert left > 0, f"rz never ended; last bytes: {fed[-200:]!r}"
            # While rz has bytes still to take, the line waits: the sender is held back, not rz.
            readers = [master] + ([] if to_rz else [line]) + beside
            ready, writable, _ = select.select(readers, [master] if to_rz else [], [], left)
            if writable:
                try:
                    to_rz = to_rz[os.write(master, to_rz):]
                except BlockingIOError:
                    pass
                except OSError:
                    to_rz = b""  # rz has gone
            if line in ready:
                data = read()
                if data is None:
                    break
                came_down(data)
            if master in ready:
                try:
                    up = os.read(master, 65536)
                except BlockingIOError:
                    up = b""
                except OSError:  # no one holds rz's side any more: it has ended
                    break
                if up:
                    write(up)
            for output in ready:
                if output in beside and not output.take():
                    beside.remove(output)
        status = rz.wait(timeout=15)
    finally:
        os.close(master)
        if rz.poll() is None:
            rz.kill()
            rz.wait()
        errors = rz.stderr.read()
        rz.stderr.close()
    return status, errors
