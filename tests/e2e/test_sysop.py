"""The sysop's hot keys on a real terminal: the keys as an xterm sends them to the door's console,
the caller on a pty line."""

from termscreen import cell, text_rows

MENU_PROMPT = b"PLEASE SELECT AN OPTION >> "
F2, F7, F10, UP, ALT_D, ESC = b"\x1bOQ", b"\x1b[18~", b"\x1b[21~", b"\x1b[A", b"\x1bd", b"\x1b"
CHAT_OPEN = b"Sysop CHAT active...\r\n\x1b[8H\x1b[1C\r\n\r\n"


def at_the_menu(door):
    door.line.read_until(b"<<<Press any Key>>>")
    door.line.send(b" ")
    door.line.read_until(MENU_PROMPT)
    door.wait_local(MENU_PROMPT)


def test_f10_sends_the_caller_back_to_the_board(board, door_factory):
    door = door_factory(board)
    at_the_menu(door)
    door.press(F10)
    farewell = (b"\r\n\r\n\x1b[1;31;40mSysop has requested that you return to \r\n"
                b"\x1b[1;33;40mKestrel Archive BBS\r\n\r\n\r\n"
                b"\x1b[1;37;40m\xae Closing the WILDCAT! Door and Returning to BBS -- Please Wait \xaf\r\n")
    door.line.read_until(farewell)
    assert door.exit_status() == 0
    door.line.read_to_end()  # nothing comes after the farewell
    assert door.line.received.endswith(MENU_PROMPT + farewell)
    assert b"Leaving Tape D/L Door" not in door.line.received


def test_a_chat_reads_the_same_on_both_screens(board, door_factory):
    door = door_factory(board)
    at_the_menu(door)
    door.press(F7)
    door.line.read_until(CHAT_OPEN)
    door.wait_local(b"Sysop, press ESC to exit.")
    door.line.send(b"hello sysop\r")
    door.wait_local(b"p\r\n")
    door.press(b"hi caller\r")
    door.line.read_until(b"\x1b[1;33;40mr\x1b[1;33;40m\r\n")
    # A caller's escape sequence never gets past the line; other control bytes go back to the
    # caller's own screen but never drive the sysop's.
    door.line.send(b"\x1b]2;pwned\x07\x0e]2;pwned\x07\r")
    door.wait_local(b"pwned")
    door.wait_local(b"\r\n")  # the sysop's screen has the caller's whole line, to its end
    door.line.read_until(b"d\x1b[1;37;40m\x07\x1b[1;37;40m\r\n")

    caller = door.line.screen()
    rows = text_rows(caller)
    assert rows[0][:21] == " Sysop CHAT active..."
    assert rows[9].startswith("hello sysop ")
    assert rows[10].startswith("hi caller ")
    assert "press ESC" not in "".join(rows)
    assert cell(caller, 10, 1).bold and cell(caller, 10, 1).fg == "white"
    assert cell(caller, 11, 1).bold and cell(caller, 11, 1).fg == "brown"

    local_bytes = door.local_output()
    assert b"\x1b]2;pwned" not in local_bytes
    local = door.local_screen()
    rows = text_rows(local)
    assert rows[0][:21] == " Sysop CHAT active..."
    assert rows[1].startswith("Sysop, press ESC to exit.")
    assert rows[9].startswith("hello sysop ")
    assert rows[10].startswith("hi caller ")
    assert rows[11].startswith("\u266b]2;pwned ")
    assert cell(local, 10, 1).bold and cell(local, 10, 1).fg == "white"
    assert cell(local, 11, 1).bold and cell(local, 11, 1).fg == "brown"

    door.press(ESC)
    door.line.read_until(b"Sysop CHAT Deactivated.  Press <ENTER> to continue...")
    closed = len(door.line.received)
    door.line.send(b"\r")
    # The door has taken the ENTER as the answer to the chat's prompt: it clears the screen.
    door.line.read_until(b"\x1b[2J", start=closed)
    door.line.send(b"x\r")
    door.line.read_until(b"Leaving Tape D/L Door and Returning to Kestrel Archive BBS")
    assert door.exit_status() == 0


def test_f2_shows_the_callers_record_to_the_sysop_alone(board, door_factory):
    door = door_factory(board)
    at_the_menu(door)
    door.press(F2)
    door.line.read_until(b"\n\nPlease wait while Pat views your user record.\r\n")
    door.wait_local(b"[Press any Key]")
    rows = text_rows(door.local_screen())
    assert rows[1].startswith("Displaying user status for JANE CALLER")
    assert rows[3].startswith("   Security Level      : 5 ")
    assert rows[6].startswith("   Users Password      : ***** ")
    assert b"JANE1" not in door.local_output()
    door.press(b"q")
    door.line.read_until(b"\x07Sysop is finished.  The TAPE D/L  will now resume.\r")
    door.wait_local(b"TAPE D/L  has sucessfully resumed.\r\n")
    # The key that closed the view is no answer to the menu.
    door.line.send(b"x\r")
    door.line.read_until(b"Leaving Tape D/L Door")
    assert b"q" not in door.line.received.split(b"will now resume.\r")[1]
    assert door.exit_status() == 0


def test_alt_d_drops_to_a_shell_and_comes_back(board, door_factory):
    door = door_factory(board, env={"SHELL": "/bin/sh"})
    at_the_menu(door)
    door.line.send(b"zq")
    door.line.read_until(b"zq")
    door.press(ALT_D)
    door.line.read_until(b"\r\n\r\n\r\n\r\n\x1b[1;33;40mSysop has dropped to DOS.  Please wait...\r\n")
    # The door has given the keyboard up, cooked, before it says how to come back: what is typed
    # from here waits in the terminal for the shell.
    door.wait_local(b" EXIT ")
    door.press(b"echo hello-from-shell; exit\r")
    door.wait_local(b"\nhello-from-shell\r\n")
    back = (b"\x1b[1;33;40m" + b" " * 79 + b"\r\n\r\n\r\n"
            b"\x1b[1;33;40mSysop has returned from DOS, You may now resume...\r\n \r\n")
    door.line.read_until(back)
    assert door.line.received.endswith(b"Please wait...\r\n" + back)
    # The keyboard is the door's again, in raw mode: a cursor key reaches it at once.
    door.wait_local(b"You may now resume...\r\n \r\n")
    door.press(UP)
    door.wait_local(b"\x1b[24;76H\x1b[0;34;47m     \x1b[24;76H 4")
    rows = text_rows(door.local_screen())
    assert rows[23][1:12] == "JANE CALLER"
    assert rows[24].startswith(" [ALT-D]=Drop to DOS")
    # What the caller had half typed is gone: "x" alone leaves.
    door.line.send(b"x\r")
    door.line.read_until(b"Leaving Tape D/L Door and Returning to Kestrel Archive BBS")
    assert door.exit_status() == 0


def test_a_shell_that_will_not_start_is_explained(board, door_factory):
    door = door_factory(board, env={"SHELL": "/no/such/shell"})
    at_the_menu(door)
    door.press(ALT_D)
    # The console's log holds only what has been read from it: the reason is waited for.
    door.wait_local(b"The shell could not be started: ")
    door.wait_local(b"No such file or directory")
    door.line.read_until(b"Sysop has returned from DOS, You may now resume...\r\n \r\n")
    door.line.send(b"x\r")
    door.line.read_until(b"Leaving Tape D/L Door")
    assert door.exit_status() == 0
