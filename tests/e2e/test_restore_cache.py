"""The restore folders keep to restore.cfg's cap: restored files stay for the next caller, and the
one sent longest ago makes room for a new one."""

from conftest import expected_contents
from lines import FILE_PROMPT, Caller, download, leave
from test_restored_files import error_log, ledger_rows


def test_a_cap_that_fits_one_file_keeps_the_one_sent_last(board, door_factory, tmp_path):
    # 50 KB: MAZERUN.ZIP (48,213 bytes) fits, and so does LANDER.ZIP (8,431), but not both.
    (board / "restore.cfg").write_text("# the restore folders' size\ncap 50K\n")
    restored = board / "restored" / "games"
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    download(caller, inbox, b"mazerun.zip")
    assert (restored / "MAZERUN.ZIP").read_bytes() == expected_contents("MAZERUN.ZIP", 48213)
    caller.line.send(b"y\r")
    caller.wait(FILE_PROMPT, timeout=5)
    download(caller, inbox, b"lander.zip", at_file_prompt=True)
    assert (inbox / "MAZERUN.ZIP").read_bytes() == expected_contents("MAZERUN.ZIP", 48213)
    assert (inbox / "LANDER.ZIP").read_bytes() == expected_contents("LANDER.ZIP", 8431)
    assert not (restored / "MAZERUN.ZIP").exists()
    assert (restored / "LANDER.ZIP").read_bytes() == expected_contents("LANDER.ZIP", 8431)
    assert ledger_rows(board) == [("MAZERUN.ZIP", 48213, 1, "sent"), ("LANDER.ZIP", 8431, 1, "sent")]
    assert error_log(board) == ""
    leave(caller)
    assert door.exit_status() == 0


def test_without_a_cap_every_restored_file_stays(board, door_factory, tmp_path):
    restored = board / "restored" / "games"
    door = door_factory(board)
    caller = Caller(door)
    inbox = tmp_path / "inbox"
    download(caller, inbox, b"mazerun.zip")
    caller.line.send(b"y\r")
    caller.wait(FILE_PROMPT, timeout=5)
    download(caller, inbox, b"lander.zip", at_file_prompt=True)
    assert sorted(p.name for p in restored.iterdir()) == ["LANDER.ZIP", "MAZERUN.ZIP"]
    leave(caller)
    assert door.exit_status() == 0
