"""What is new and what is inside, on the demo board: a volume added between two calls is what
/new lists on the second, the word search finds a picture by the long name its volume gave it,
and ? shows what a zip of the zip volume holds without counting a download."""

import re
import sqlite3
import subprocess
import tarfile

from conftest import ENVIRONMENT, expected_contents, program, user_counters
from lines import ANOTHER_FILE, FILE_PROMPT, MENU_PROMPT, PRESS_ANY_KEY, PROTOCOL_PROMPT, Caller, leave
from termscreen import render, text_rows
from test_find import PAGE_PROMPT, fetch_by_zmodem, number_of

TOOLS = dict(ENVIRONMENT, TZ="UTC")


def to_file_prompt(caller):
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.answer(MENU_PROMPT, b"d\r")
    caller.wait(FILE_PROMPT)


def listed_names(rows):
    """The names of a list's rows, in the list's order."""
    return [found.group(1) for row in rows if (found := re.match(r"\s*\d+  (\S+)\s+\d+  ", row))]


def screen(caller):
    return text_rows(render(caller.line.received[:caller.seen]))


def test_new_lists_the_volume_added_since_the_last_call_and_a_pick_downloads(board, door_factory, tmp_path):
    assert (board / "tardex.new").exists(), "the demo's tardex-index run wrote no tardex.new"
    # The first call: the caller looks in and leaves.
    door = door_factory(board)
    caller = Caller(door)
    to_file_prompt(caller)
    caller.line.send(b"q\r")
    caller.answer(MENU_PROMPT, b"x\r")
    assert door.exit_status() == 0
    # The sysop adds a volume of two files to Games, and indexes.
    source = tmp_path / "source"
    source.mkdir()
    files = {"COMET.ZIP": 5000, "ROCKET.ZIP": 7300}
    for name, size in files.items():
        (source / name).write_bytes(expected_contents(name, size))
    with tarfile.open(tmp_path / "5.tar", "w") as tar:
        for name in files:
            tar.add(source / name, arcname=name)
    with open(board / "tardex.vol", "a") as table:
        table.write(f"5 1 {tmp_path / '5.tar'}\n")
    indexed = subprocess.run([program("tardex-index")], cwd=board, env=TOOLS, capture_output=True)
    assert indexed.returncode == 0, indexed.stderr
    # The second call: /new lists exactly the new volume's files, and the number of one fetches it.
    door = door_factory(board)
    caller = Caller(door)
    to_file_prompt(caller)
    caller.line.send(b"/new\r")
    caller.wait(PAGE_PROMPT)
    rows = screen(caller)
    assert sorted(listed_names(rows)) == sorted(files), "\n".join(rows)
    assert any("2 files found" in row for row in rows), "\n".join(rows)
    caller.line.send(number_of(rows, "ROCKET.ZIP") + b"\r")
    caller.wait(PROTOCOL_PROMPT)
    fetch_by_zmodem(caller, tmp_path / "inbox")
    assert (tmp_path / "inbox" / "ROCKET.ZIP").read_bytes() == expected_contents("ROCKET.ZIP", 7300)
    leave(caller)
    assert door.exit_status() == 0
    with sqlite3.connect(board / "tardex.db") as db:
        calls = db.execute("SELECT caller, started != '', ended != '' FROM calls ORDER BY id").fetchall()
    assert calls == [("JANE CALLER", 1, 1), ("JANE CALLER", 1, 1)]


def test_new_asks_a_count_of_days_and_says_what_it_takes(board, door_factory):
    door = door_factory(board)
    caller = Caller(door)
    to_file_prompt(caller)
    caller.line.send(b"/new 10000\r")
    caller.wait(b"/new takes a count of days from 1 to 9999, as /new 30")
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.wait(FILE_PROMPT)
    # "/ new" is a word search of NEW, which the news file's name holds.
    caller.line.send(b"/ new\r")
    caller.wait(PAGE_PROMPT)
    assert "NEWS.TXT" in listed_names(screen(caller))
    caller.line.send(b"q\r")
    caller.wait(FILE_PROMPT)
    caller.line.send(b"q\r")
    caller.answer(MENU_PROMPT, b"x\r")
    assert door.exit_status() == 0


def test_a_word_of_the_long_name_finds_the_picture(board, door_factory):
    # The pictures are for callers of level 10 on the demo board; Jane's is lower.
    settings = board / "tardex.cfg"
    settings.write_bytes(settings.read_bytes().replace(b"Pictures,10,", b"Pictures,2,"))
    door = door_factory(board)
    caller = Caller(door)
    to_file_prompt(caller)
    # "Orion" stands only in the picture's own name on the ISO volume, not in its description.
    caller.line.send(b"/orion\r")
    caller.wait(PAGE_PROMPT)
    rows = screen(caller)
    names = listed_names(rows)
    assert len(names) == 1 and re.fullmatch(r"NEBULA\S*\.GIF", names[0]), "\n".join(rows)
    caller.line.send(b"q\r")
    caller.wait(FILE_PROMPT)
    caller.line.send(b"q\r")
    caller.answer(MENU_PROMPT, b"x\r")
    assert door.exit_status() == 0


def test_a_look_inside_a_zip_shows_its_members_and_description_and_counts_nothing(board, door_factory):
    before = user_counters(board)
    door = door_factory(board)
    caller = Caller(door)
    to_file_prompt(caller)
    caller.line.send(b"?list92.zip\r")
    caller.wait(PAGE_PROMPT)
    rows = screen(caller)
    shown = "\n".join(rows)
    assert "Inside LIST92.ZIP" in shown and "2 files" in shown, shown
    members = {found.group(1): found.group(2) for row in rows
               if (found := re.match(r"(\S+)\s+(\d+)\s+\d{4}-\d\d-\d\d$", row.strip()))}
    assert set(members) == {"FILE_ID.DIZ", "LIST92.DAT"}, shown
    assert "File viewer for text of any size, with search, hex view and printing." in shown
    caller.line.send(b"\r")
    caller.wait(FILE_PROMPT)
    # The file stays restored, for the download that may follow.
    assert list((board / "restored").rglob("LIST92.ZIP"))
    # A file that is no archive says so.
    caller.line.send(b"?readme\r")
    caller.wait(b"README is not an archive the door can look inside")
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.wait(FILE_PROMPT)
    caller.line.send(b"q\r")
    caller.answer(MENU_PROMPT, b"x\r")
    assert door.exit_status() == 0
    assert user_counters(board) == before
    with sqlite3.connect(board / "tardex.db") as db:
        assert db.execute("SELECT COUNT(*) FROM downloads").fetchone() == (0,)
