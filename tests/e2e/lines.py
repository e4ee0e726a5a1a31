"""What the tests' callers do alike, whatever their line: they wait for a text from the door on the
descriptors themselves, reading the door's other outputs meanwhile so that it never blocks on one.

A line or an output to read beside it has fileno() and take(): take() reads what is there and is
false once that end has closed for good. A line keeps what came in `received`."""

import select
import time

import pexpect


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
