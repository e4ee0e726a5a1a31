"""Both programs' command lines as a sysop meets them: the usage, the version, a refused switch,
and today's forms, with the exit status and the stream each answer goes to."""

import io
import pathlib
import re
import subprocess

import pexpect
import pytest

from conftest import ENVIRONMENT_WITHOUT_COM1, SOURCE, VERSION, make_board, program


def folder_state(folder):
    """Every file under folder with its bytes and times, to show nothing was touched."""
    state = {}
    for path in sorted(pathlib.Path(folder).rglob("*")):
        info = path.lstat()
        state[str(path)] = (info.st_mtime_ns, info.st_size, path.read_bytes() if path.is_file() else None)
    return state


def run_with_pipes(name, args, folder, environment=ENVIRONMENT_WITHOUT_COM1):
    done = subprocess.run([program(name), *args], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=15)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def run_on_console(name, args, folder, keys):
    """The program on a terminal of its own (standard input and output), standard error apart.
    keys: (text to wait for on the terminal, bytes to type then) in order."""
    err = pathlib.Path(folder).parent / f"{name}-stderr.txt"
    child = pexpect.spawn("/bin/sh", ["-c", 'exec "$0" "$@" 2>"$ERRFILE"', program(name), *args],
                          cwd=str(folder), env=dict(ENVIRONMENT_WITHOUT_COM1, ERRFILE=str(err)), dimensions=(25, 80),
                          encoding=None, timeout=15)
    child.logfile_read = io.BytesIO()
    for wait_for, answer in keys:
        child.expect_exact(wait_for)
        child.send(answer)
    child.expect(pexpect.EOF)
    child.close()
    return child.exitstatus, child.logfile_read.getvalue().decode("utf-8", "replace"), err.read_text()


DOOR_SWITCHES = ["--socket", "--connect", "--stdio", "--console", "--telnet", "--raw", "--utf8", "--detect-utf8",
                 "--rewritten-line-ends", "--recoded-line", "-D", "-N", "--report", "--help", "-h", "-?", "--version"]

# program, arguments, exit status, where the answer goes, what it must say
CASES = [
    ("tardex", ["--help"], 0, "stdout", "usage: tardex"),
    ("tardex", ["-?"], 0, "stdout", "usage: tardex"),
    ("tardex", ["--version"], 0, "stdout", f"tardex {VERSION}\n"),
    ("tardex", ["--frobnicate"], 2, "stderr", "--frobnicate"),
    ("tardex", ["-x", "LOCAL"], 2, "stderr", "-x"),
    ("tardex", ["--socket"], 2, "stderr", "--socket"),
    ("tardex", ["--help", "--bogus"], 2, "stderr", "--bogus"),
    ("tardex", ["LOCAL"], 0, "console", "PLEASE SELECT AN OPTION"),
    ("tardex", ["nowhere.cfg"], 0, "console", "File not found"),
    ("dropcvt", ["--help"], 0, "stdout", "Usage: dropcvt"),
    ("dropcvt", ["-h"], 0, "stdout", "Usage: dropcvt"),
    ("dropcvt", ["--version"], 0, "stdout", f"dropcvt (tardex) {VERSION}\n"),
    ("dropcvt", ["-s"], 2, "stderr", "-s"),
    ("dropcvt", ["/S", "--bogus"], 2, "stderr", "--bogus"),
    ("dropcvt", [], 0, "console", "CONVERTING DORINFO1.DEF TO CALLINFO.BBS"),
]


@pytest.mark.parametrize("name,args,status,stream,text", CASES,
                         ids=[f"{c[0]} {' '.join(c[1]) or '(nothing)'}" for c in CASES])
def test_the_command_line_forms(tmp_path, name, args, status, stream, text):
    board = make_board(tmp_path / "board")
    folder = board / "rbbs" if name == "dropcvt" else board
    (board / "TLIST3.TXT").unlink()  # a door that starts up makes it again
    before = folder_state(board)

    if stream == "console":
        keys = [(b"<<<Press any Key>>>", b" "), (b"PLEASE SELECT AN OPTION", b"X\r")] \
            if args == ["LOCAL"] else []
        got_status, console, err = run_on_console(name, args, folder, keys)
        assert (got_status, err) == (status, "")
        assert text in console
        if args == ["nowhere.cfg"]:  # taken as the settings file's path, not as a switch
            assert " 53 " in (board / "tardex.err").read_text()
        if name == "dropcvt":
            assert (folder / "CALLINFO.BBS").exists()
        return

    got_status, out, err = run_with_pipes(name, args, folder)
    assert got_status == status
    answer, other = (out, err) if stream == "stdout" else (err, out)
    assert other == ""
    assert text in answer
    if stream == "stderr":
        assert answer.count("\n") == 1 and answer.endswith("\n")  # one line, for the board's log
        assert "--help" in answer
    if text.endswith("\n"):
        assert answer == text
    # Nothing was read into a session, written or created: no screen, no log, no catalogue.
    assert folder_state(board) == before


def test_a_line_ends_setting_the_door_does_not_know_is_refused_before_anything_is_touched(tmp_path):
    board = make_board(tmp_path / "board")
    before = folder_state(board)
    status, out, err = run_with_pipes("tardex", ["LOCAL"], board,
                                      dict(ENVIRONMENT_WITHOUT_COM1, TARDEX_LINE_ENDS="crlf"))
    assert (status, out) == (2, "")
    assert "TARDEX_LINE_ENDS is 'crlf'" in err and err.count("\n") == 1, err
    assert folder_state(board) == before


def help_switches(usage):
    """The switches --help lists: the first word of each indented line that starts with a dash."""
    found = set()
    for line in usage.splitlines():
        match = re.match(r"  (-[^\s,]+(?:, -[^\s,]+)*)", line)
        if match:
            found.update(word.rstrip(",") for word in match.group(1).split(", "))
    return found


def manual_switches(page):
    """The switches the manual page's OPTIONS section describes: the tag line after each .TP."""
    source = page.read_text()
    options = source.split("\n.SH OPTIONS\n", 1)[1].split("\n.SH ", 1)[0].split("\n")
    found = set()
    for tag in (options[i + 1] for i, line in enumerate(options[:-1]) if line == ".TP"):
        found.update(re.findall(r"(?<![\w-])--?[A-Za-z?][\w-]*", tag.replace("\\-", "-")))
    return found


def test_help_and_the_manual_page_list_the_same_switches(tmp_path):
    usage = run_with_pipes("tardex", ["--help"], tmp_path)[1]
    assert help_switches(usage) == set(DOOR_SWITCHES)
    assert manual_switches(SOURCE / "man" / "tardex.1") == set(DOOR_SWITCHES)
    usage = run_with_pipes("dropcvt", ["--help"], tmp_path)[1]
    assert help_switches(usage) == manual_switches(SOURCE / "man" / "dropcvt.1") == {
        "-h", "-?", "--help", "--version"}
