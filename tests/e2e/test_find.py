"""Finding a file on the demo board without its exact name, then fetching it for real: a wildcard
name and a word search each list STARFALL.ZIP, the caller answers its number, and the real rz
receives what the demo TAPE restored."""

import re

from conftest import expected_contents
from lines import (ANOTHER_FILE, FILE_PROMPT, MENU_PROMPT, PRESS_ANY_KEY, PROTOCOL_PROMPT, RECEIVE_NOW, Caller,
                   leave, receive_by_zmodem)
from termscreen import render, text_rows

PAGE_PROMPT = b" Press any Key to Continue or Q to Quit "


def number_of(rows, name):
    """The number the list gives the file, read off the caller's screen."""
    for row in rows:
        found = re.match(r"\s*(\d+)\s+(\S+)", row)
        if found and found.group(2) == name:
            return found.group(1).encode()
    raise AssertionError(f"{name} is not listed:\n" + "\n".join(rows))


def take_from_list(caller, answer, name):
    """From the title screen to the list the answer gives; returns the rows of its first page after
    answering the number of `name`."""
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.answer(MENU_PROMPT, b"d\r")
    caller.answer(FILE_PROMPT, answer + b"\r")
    caller.wait(PAGE_PROMPT)
    rows = text_rows(render(caller.line.received[:caller.seen]))
    caller.line.send(number_of(rows, name) + b"\r")
    return rows


def fetch_by_zmodem(caller, inbox):
    """From the protocol prompt, just seen, to the question after the transfer."""
    caller.line.send(b"z\r")
    caller.wait(b"READY TO SEND")
    caller.answer(PRESS_ANY_KEY, b" ")
    caller.wait(RECEIVE_NOW)
    inbox.mkdir()
    mark = len(caller.line.received)
    status, errors = receive_by_zmodem(caller.line, inbox, beside=[caller.door.output])
    assert status == 0, errors
    caller.seen = mark
    caller.wait(ANOTHER_FILE)


def test_a_wildcard_lists_starfall_and_its_number_fetches_it(board, door_factory, tmp_path):
    door = door_factory(board)
    caller = Caller(door)
    rows = take_from_list(caller, b"starf*.z?p", "STARFALL.ZIP")
    listed = next(row for row in rows if "STARFALL.ZIP" in row)
    assert re.search(r"STARFALL\.ZIP\s+154210\s+Games, Old & New", listed), listed
    # Taken, the file goes on as a typed name does: its name and size in the request's box.
    caller.wait(PROTOCOL_PROMPT)
    box = text_rows(render(caller.line.received[:caller.seen]))
    assert box[6][36:48] == "STARFALL.ZIP" and box[7][36:42] == "154210"
    fetch_by_zmodem(caller, tmp_path / "inbox")
    assert (tmp_path / "inbox" / "STARFALL.ZIP").read_bytes() == expected_contents("STARFALL.ZIP", 154210)
    leave(caller)
    assert door.exit_status() == 0


def test_words_of_a_description_list_starfall_and_its_number_fetches_it(board, door_factory, tmp_path):
    door = door_factory(board)
    caller = Caller(door)
    # "meteor storm" stands on the second line of the entry's description.
    rows = take_from_list(caller, b"/Meteor STORM", "STARFALL.ZIP")
    assert any(re.search(r"STARFALL\.ZIP\s+154210\s+Games, Old & New", row) for row in rows)
    caller.wait(PROTOCOL_PROMPT)
    fetch_by_zmodem(caller, tmp_path / "inbox")
    assert (tmp_path / "inbox" / "STARFALL.ZIP").read_bytes() == expected_contents("STARFALL.ZIP", 154210)
    leave(caller)
    assert door.exit_status() == 0
