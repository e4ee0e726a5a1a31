"""tardex-web on a loopback port in a scratch door folder, with links made as the door makes them
(tests/tools/web_links): curl takes a file byte for byte once and no more, a cut download resumes
with Range, only a link's own paths are served, links that stopped serving answer 404, the caps
and the timeout hold, a flood of wrong tokens leaves the log short, and a real browser opens the
page and downloads the file; and the demo runs it beside the board."""

import hashlib
import json
import os
import pathlib
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import pexpect
import pytest

from conftest import BUILD, ENVIRONMENT_WITHOUT_COM1, SOURCE, program

DEADLINE = 30  # seconds any awaited condition gets; none should take more than a fraction of it


def wait_for(condition, what, deadline=DEADLINE):
    """Polls `condition` until it gives a true value, and returns that; fails naming `what`."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            pytest.fail(f"no {what} within {deadline} s")
        time.sleep(0.05)


class Server:
    """tardex-web in `folder`, on a free loopback port it chose itself."""

    def __init__(self, folder, *switches):
        self.folder = pathlib.Path(folder)
        self.stderr_path = self.folder / "web.log"
        self.stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([program("tardex-web"), "--listen", "127.0.0.1:0", *switches],
                                        cwd=self.folder, stdout=subprocess.PIPE, stderr=self.stderr)
        line = self.process.stdout.readline().decode()
        assert line.startswith("tardex-web: serving links on http://127.0.0.1:"), line
        self.port = int(line.rstrip().rstrip("/").rsplit(":", 1)[1])
        self.base = f"http://127.0.0.1:{self.port}"

    def log(self):
        return self.stderr_path.read_text(errors="replace")

    def stop(self, how=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(how)
        status = self.process.wait(timeout=DEADLINE)
        self.stderr.close()
        return status


@pytest.fixture
def folder(tmp_path):
    door = tmp_path / "door"
    door.mkdir()
    return door


@pytest.fixture
def server(folder):
    started = Server(folder)
    yield started
    assert started.stop() == 0, started.log()


def make_file(folder, name, size):
    path = folder / "restored" / name
    path.parent.mkdir(exist_ok=True)
    path.write_bytes(os.urandom(size))
    return path


def make_link(folder, path, name, *options):
    """A link as the door makes it, owned by this test's process unless --pid says otherwise."""
    made = subprocess.run([program("web_links"), str(folder / "tardex.db"), "create", str(path), name, *options],
                          capture_output=True, text=True, check=True)
    link_id, token = made.stdout.split()
    return int(link_id), token


def progress(folder, link_id):
    """The link's state, bytes sent and whether it expired, as the door reads them."""
    shown = subprocess.run([program("web_links"), str(folder / "tardex.db"), "progress", str(link_id)],
                           capture_output=True, text=True, check=True).stdout.split()
    return shown[0], int(shown[1]), shown[2] == "1"


def close_link(folder, link_id):
    subprocess.run([program("web_links"), str(folder / "tardex.db"), "close", str(link_id)], check=True)


def curl(url, *options, output=None):
    """curl's status code, headers and body (or the body's file)."""
    with tempfile.NamedTemporaryFile() as headers:
        command = ["curl", "-s", "--path-as-is", "-D", headers.name, "-w", "%{http_code}", *options, url]
        command += ["-o", str(output) if output else "-"]
        done = subprocess.run(command, capture_output=True, timeout=DEADLINE)
        head = pathlib.Path(headers.name).read_text(errors="replace")
    body = done.stdout[:-3] if not output else b""
    return int(done.stdout[-3:]), head, body


def raw_request(port, path, method="GET", extra=""):
    """A connection with one request sent on it, for the tests that hold or cut it."""
    connection = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
    connection.sendall(f"{method} {path} HTTP/1.1\r\nHost: x\r\n{extra}\r\n".encode())
    return connection


def read_some(connection, count):
    """At least `count` bytes of what the server sends (headers included)."""
    got = b""
    while len(got) < count:
        chunk = connection.recv(65536)
        assert chunk, "the server closed the connection early"
        got += chunk
    return got


def closed_by_server(connection):
    """Whether the server has ended the connection: end of file or a reset, read without waiting."""
    ready, _, _ = select.select([connection], [], [], 0)
    if not ready:
        return False
    try:
        while connection.recv(1 << 20):
            ready, _, _ = select.select([connection], [], [], 0)
            if not ready:
                return False
        return True
    except (ConnectionResetError, BrokenPipeError):
        return True


def test_a_link_serves_its_file_byte_for_byte_once(server, folder):
    path = make_file(folder, "GAME.ZIP", 3 * 1024 * 1024 + 17)
    link_id, token = make_link(folder, path, "GAME.ZIP", "--node", "2")
    url = f"{server.base}/{token}/GAME.ZIP"

    status, head, _ = curl(url, output=folder / "got")
    assert status == 200
    assert (folder / "got").read_bytes() == path.read_bytes()
    headers = head.lower()
    assert "content-type: application/octet-stream" in headers
    assert f"content-length: {path.stat().st_size}" in headers
    assert 'content-disposition: attachment; filename="game.zip"' in headers
    assert "accept-ranges: bytes" in headers

    assert wait_for(lambda: progress(folder, link_id)[0] == "complete", "complete mark")
    assert progress(folder, link_id)[1] == path.stat().st_size
    # Once taken whole, the link is spent: the file, its page, and a resume all get 404.
    for again in (url, f"{server.base}/{token}", f"{server.base}/{token}/"):
        assert curl(again)[0] == 404, again
    assert curl(url, "-r", "100-")[0] == 404
    assert "downloaded whole" in server.log()


def test_only_the_links_own_paths_are_served(server, folder):
    path = make_file(folder, "MY GAME.ZIP", 4096)
    link_id, token = make_link(folder, path, "MY GAME.ZIP", "--description", 'Tanks & <b>"bombs"</b>')
    made_up = ("A" if token[0] != "A" else "B") + token[1:]
    not_found = [
        f"/{made_up}/MY%20GAME.ZIP",
        f"/{made_up}",
        f"/{token}/my%20game.zip",
        f"/{token}/MY%20GAME.ZI",
        f"/{token}/MY%20GAME.ZIP/",
        f"/{token}/../restored/MY%20GAME.ZIP",
        f"/{token}/..%2Frestored%2FMY%20GAME.ZIP",
        f"/{token}x/MY%20GAME.ZIP",
        f"/x/{token}/MY%20GAME.ZIP",
        "/restored/MY%20GAME.ZIP",
        "/tardex.db",
        "/",
        "/favicon.ico",
    ]
    for path_asked in not_found:
        status, head, body = curl(server.base + path_asked)
        assert status == 404, path_asked
        # Nothing about the board, nor the server's make.
        assert body == b"Not found.\n", path_asked
        assert "server:" not in head.lower() and "tardex" not in head.lower(), head
    for method in ("POST", "PUT", "DELETE", "OPTIONS"):
        assert curl(f"{server.base}/{token}/MY%20GAME.ZIP", "-X", method, "-d", "x=1")[0] == 404, method

    status, head, page = curl(f"{server.base}/{token}")
    assert status == 200
    assert "text/html; charset=utf-8" in head
    text = page.decode()
    assert "<h1>MY GAME.ZIP</h1>" in text and "4,096 bytes (4.0 KiB)" in text
    assert "Tanks &amp; &lt;b&gt;&quot;bombs&quot;&lt;/b&gt;" in text and "<b>" not in text
    assert f'href="{token}/MY%20GAME.ZIP" download' in text
    assert f'href="MY%20GAME.ZIP" download' in curl(f"{server.base}/{token}/")[2].decode()
    # HEAD tells the size and takes nothing; a query is not part of the path.
    status, head, _ = curl(f"{server.base}/{token}/MY%20GAME.ZIP", "-I")
    assert status == 200 and "content-length: 4096" in head.lower()
    assert progress(folder, link_id)[0] == "open"
    assert curl(f"{server.base}/{token}/MY%20GAME.ZIP?x=1", output=folder / "got")[0] == 200
    assert (folder / "got").read_bytes() == path.read_bytes()
    assert wait_for(lambda: progress(folder, link_id)[0] == "complete", "complete mark")


def test_a_download_cut_in_the_middle_resumes_with_range(server, folder):
    size = 48 * 1024 * 1024  # far more than the sockets' buffers hold
    path = make_file(folder, "BIG.ARC", size)
    link_id, token = make_link(folder, path, "BIG.ARC")
    connection = raw_request(server.port, f"/{token}/BIG.ARC")
    head, _, start = read_some(connection, 1 << 20).partition(b"\r\n\r\n")
    assert head.startswith(b"HTTP/1.1 200")
    # The caller's browser has stopped reading: what its side has taken shows as the bytes sent.
    sent = wait_for(lambda: progress(folder, link_id)[1], "bytes sent while the download stalls")
    assert 0 < sent < size
    assert progress(folder, link_id)[0] == "open"
    connection.close()
    (folder / "part").write_bytes(start)

    status, head, _ = curl(f"{server.base}/{token}/BIG.ARC", "-C", "-", output=folder / "part")
    assert status == 206, head
    assert f"content-range: bytes {len(start)}-{size - 1}/{size}" in head.lower()
    assert (folder / "part").read_bytes() == path.read_bytes()
    assert wait_for(lambda: progress(folder, link_id)[0] == "complete", "complete mark")

    # A range past the end of a live link is refused as such.
    other_id, other = make_link(folder, path, "BIG.ARC")
    status, head, _ = curl(f"{server.base}/{other}/BIG.ARC", "-r", f"{size}-")
    assert status == 416 and f"content-range: bytes */{size}" in head.lower()
    # A range that stops short of the end does not complete the link; the rest of it does.
    assert curl(f"{server.base}/{other}/BIG.ARC", "-r", "0-99")[2] == path.read_bytes()[:100]
    status, _, tail = curl(f"{server.base}/{other}/BIG.ARC", "-r", f"{size - 10}-")
    assert status == 206 and tail == path.read_bytes()[-10:]
    assert wait_for(lambda: progress(folder, other_id)[0] == "complete", "complete mark")


def test_links_that_stopped_serving_answer_404(server, folder):
    path = make_file(folder, "FILE.TXT", 1000)
    expired_id, expired = make_link(folder, path, "FILE.TXT", "--seconds", "0")
    door = subprocess.Popen(["sleep", "600"])
    gone_id, gone = make_link(folder, path, "FILE.TXT", "--pid", str(door.pid))
    closed_id, closed = make_link(folder, path, "FILE.TXT")
    changed_id, changed = make_link(folder, path, "FILE.TXT")
    for token in (gone, closed, changed):
        assert curl(f"{server.base}/{token}")[0] == 200
    door.kill()
    door.wait()
    close_link(folder, closed_id)
    path.write_bytes(b"another file now")
    for token in (expired, gone, closed, changed):
        assert curl(f"{server.base}/{token}/FILE.TXT")[0] == 404, token
    for token in (expired, gone, closed):
        assert curl(f"{server.base}/{token}")[0] == 404, token
        assert curl(f"{server.base}/{token}/")[0] == 404, token
    assert progress(folder, expired_id)[2]
    assert progress(folder, gone_id)[0] == "open"  # the door's own row says nothing of its end
    assert progress(folder, changed_id)[0] == "open"


def test_a_download_is_cut_when_its_door_closes_the_link(server, folder):
    size = 48 * 1024 * 1024
    path = make_file(folder, "BIG.ARC", size)
    link_id, token = make_link(folder, path, "BIG.ARC")
    connection = raw_request(server.port, f"/{token}/BIG.ARC")
    read_some(connection, 1 << 16)
    close_link(folder, link_id)  # the caller gave up at the door
    received = [0]

    def cut():
        ready, _, _ = select.select([connection], [], [], 0)
        try:
            chunk = connection.recv(1 << 20) if ready else b"x"
        except ConnectionResetError:
            return True
        received[0] += len(chunk)
        return not chunk

    wait_for(cut, "end of the connection")
    assert received[0] < size
    assert progress(folder, link_id)[0] == "closed"
    assert "download cut" in server.log()


def test_caps_hold_and_the_address_is_served_again_once_its_connections_end(folder):
    server = Server(folder, "--per-address", "3", "--connections", "8", "--threads", "2")
    try:
        path = make_file(folder, "FILE.TXT", 100000)
        _, token = make_link(folder, path, "FILE.TXT")
        # Three idle connections, one with half a request: the per-address cap is reached.
        held = [socket.create_connection(("127.0.0.1", server.port)) for _ in range(3)]
        held[0].sendall(b"GET / HTTP/1.1\r\nHost:")
        wait_for(lambda: curl(f"{server.base}/{token}")[0] == 0, "refusal past the per-address cap")
        for c in held:
            c.close()
        wait_for(lambda: curl(f"{server.base}/{token}/FILE.TXT", output=folder / "got")[0] == 200,
                 "the address served again")
        assert (folder / "got").read_bytes() == path.read_bytes()
        # A request header past the memory limit is refused, and the server goes on.
        status, _, _ = curl(f"{server.base}/{token}", "-H", "X-Filler: " + "y" * 40000)
        assert status in (413, 431), status
        assert curl(f"{server.base}/{token}")[0] == 404  # downloaded whole above
    finally:
        assert server.stop() == 0, server.log()


def test_slow_clients_are_timed_out_while_others_are_served(folder):
    server = Server(folder, "--timeout", "1")
    try:
        path = make_file(folder, "FILE.TXT", 100000)
        _, token = make_link(folder, path, "FILE.TXT")
        idle = socket.create_connection(("127.0.0.1", server.port))
        trickling = socket.create_connection(("127.0.0.1", server.port))
        trickling.sendall(b"GET /" + token.encode())
        assert curl(f"{server.base}/{token}/FILE.TXT", output=folder / "got")[0] == 200
        assert (folder / "got").read_bytes() == path.read_bytes()
        wait_for(lambda: closed_by_server(idle) and closed_by_server(trickling), "timeout of the slow connections")
        idle.close()
        trickling.close()
    finally:
        assert server.stop() == 0, server.log()


def test_a_flood_of_wrong_tokens_is_answered_and_the_log_stays_short(server, folder):
    path = make_file(folder, "FILE.TXT", 2 * 1024 * 1024)
    link_id, token = make_link(folder, path, "FILE.TXT")
    # Wrong tokens of the right shape on keep-alive connections, through one curl a batch.
    for batch in range(4):
        urls = []
        for i in range(500):
            made_up = hashlib.sha256(f"{batch}-{i}".encode()).hexdigest()[:22]
            urls += [f"{server.base}/{made_up}/FILE.TXT", "-o", "/dev/null"]
        done = subprocess.run(["curl", "-s", "-w", "%{http_code}\n", *urls], capture_output=True, text=True,
                              timeout=DEADLINE * 4)
        assert done.stdout.split() == ["404"] * 500
    status, _, _ = curl(f"{server.base}/{token}/FILE.TXT", output=folder / "got")
    assert status == 200 and (folder / "got").read_bytes() == path.read_bytes()
    assert wait_for(lambda: progress(folder, link_id)[0] == "complete", "complete mark")
    # The flood is told of in a count once the log's bucket refills.
    wait_for(lambda: "more such lines not shown" in server.log(), "count of the lines held back")
    log = server.log().splitlines()
    assert len([line for line in log if "not found" in line]) <= 2 * 20, len(log)
    assert any("downloaded whole" in line for line in log)


@pytest.mark.parametrize("how", [signal.SIGTERM, signal.SIGINT])
def test_the_server_ends_cleanly_on_sigterm_and_sigint(folder, how):
    server = Server(folder)
    path = make_file(folder, "FILE.TXT", 10)
    _, token = make_link(folder, path, "FILE.TXT")
    assert curl(f"{server.base}/{token}")[0] == 200
    assert server.stop(how) == 0
    assert "stopping" in server.log()
    with pytest.raises(ConnectionRefusedError):
        socket.create_connection(("127.0.0.1", server.port), timeout=DEADLINE)


def test_the_command_line(folder):
    web = program("tardex-web")
    assert subprocess.run([web, "--version"], capture_output=True, text=True).stdout.startswith("tardex-web (tardex) ")
    shown = subprocess.run([web, "--help"], capture_output=True, text=True)
    assert shown.returncode == 0 and "--listen" in shown.stdout
    for bad in (["--bogus"], ["--listen", "70000"], ["--threads", "x"]):
        done = subprocess.run([web, *bad], capture_output=True, text=True, cwd=folder)
        assert done.returncode == 2, bad
        assert done.stderr.count("\n") == 1 and done.stderr.startswith("tardex-web: "), done.stderr
    # A port taken is said in one line, and the status is 1.
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        done = subprocess.run([web, "--listen", str(taken.getsockname()[1])], capture_output=True, text=True,
                              cwd=folder, timeout=DEADLINE)
    assert done.returncode == 1 and "cannot listen" in done.stderr


class DevTools:
    """Chromium's DevTools protocol over the pipe of --remote-debugging-pipe: JSON messages, each
    ended by a NUL, on descriptors 3 (to the browser) and 4 (from it)."""

    def __init__(self, profile, downloads):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        switches = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                    "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            switches.append("--no-sandbox")

        def descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([shutil.which("chromium"), *switches, "about:blank"], preexec_fn=descriptors,
                                        pass_fds=(3, 4), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.pending = b""
        self.events = []
        self.next_id = 0
        self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=str(downloads), eventsEnabled=True)

    def message(self):
        end = time.monotonic() + DEADLINE
        while b"\0" not in self.pending:
            ready, _, _ = select.select([self.from_browser], [], [], max(0, end - time.monotonic()))
            if not ready:
                pytest.fail(f"the browser said nothing in time; before that: {self.events}")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                pytest.fail("the browser ended")
            self.pending += chunk
        text, _, self.pending = self.pending.partition(b"\0")
        return json.loads(text)

    def call(self, method, session=None, **params):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params}
        if session:
            request["sessionId"] = session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        while True:
            answer = self.message()
            if answer.get("id") == self.next_id:
                assert "error" not in answer, answer
                return answer.get("result", {})
            self.events.append(answer)

    def event(self, condition):
        while True:
            for event in self.events:
                if condition(event):
                    self.events.remove(event)
                    return event
            self.events.append(self.message())

    def close(self):
        try:
            os.write(self.to_browser, json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
            self.process.wait(timeout=DEADLINE)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)


@pytest.mark.skipif(shutil.which("chromium") is None,
                    reason="Debian's chromium is not installed (scripts/install-deps.sh installs it)")
def test_a_browser_opens_the_page_and_downloads_the_file_whole(server, folder, tmp_path):
    path = make_file(folder, "GAME.ZIP", 5 * 1024 * 1024 + 3)
    link_id, token = make_link(folder, path, "GAME.ZIP", "--description", "A game of tanks")
    page = f"{server.base}/{token}"

    dom = subprocess.run([shutil.which("chromium"), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                          "--disable-background-networking", "--disable-component-update", "--disable-sync",
                          f"--user-data-dir={tmp_path / 'profile-dom'}", *(["--no-sandbox"] if os.geteuid() == 0 else []),
                          "--dump-dom", page], capture_output=True, text=True, timeout=DEADLINE * 2).stdout
    assert "<h1>GAME.ZIP</h1>" in dom and "A game of tanks" in dom and 'id="download"' in dom

    downloads = tmp_path / "downloads"
    downloads.mkdir()
    browser = DevTools(tmp_path / "profile", downloads)
    try:
        target = browser.call("Target.createTarget", url=page)["targetId"]
        session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        browser.call("Runtime.enable", session)
        # The new tab holds about:blank until the page's navigation commits: wait for the page itself.
        loaded = "document.readyState === 'complete' && document.getElementById('download') !== null"
        wait_for(lambda: browser.call("Runtime.evaluate", session, expression=loaded)["result"].get("value"),
                 "the page loaded")
        clicked = browser.call("Runtime.evaluate", session, expression="document.getElementById('download').click()")
        assert "exceptionDetails" not in clicked, clicked
        try:
            done = browser.event(lambda e: e.get("method") == "Browser.downloadProgress"
                                 and e["params"]["state"] in ("completed", "canceled"))
        except BaseException:
            print("server's log:", server.log())
            raise
        assert done["params"]["state"] == "completed"
    finally:
        browser.close()
    assert (downloads / "GAME.ZIP").read_bytes() == path.read_bytes()
    assert wait_for(lambda: progress(folder, link_id)[0] == "complete", "complete mark")


def test_the_demo_runs_the_server_beside_the_board_and_stops_it_with_the_door(tmp_path):
    # A port the kernel picked, held bound (not listening) until the server binds it beside.
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", 0))
    port = holder.getsockname()[1]
    board = tmp_path / "board"
    env = dict(ENVIRONMENT_WITHOUT_COM1, TARDEX_DEMO_DIR=str(board), TARDEX_BUILD=str(BUILD), WEB=str(port))
    sysop = pexpect.spawn("sh", [str(SOURCE / "scripts" / "demo.sh")], cwd=str(tmp_path), env=env,
                          dimensions=(25, 80), encoding=None, timeout=DEADLINE)
    try:
        sysop.expect_exact(f"Download links served on http://127.0.0.1:{port}".encode())
        holder.close()
        assert (board / "web.cfg").read_text() == f"http://127.0.0.1:{port}\n"
        path = make_file(board, "FILE.TXT", 1000)
        _, token = make_link(board, path, "FILE.TXT")
        assert curl(f"http://127.0.0.1:{port}/{token}/FILE.TXT", output=tmp_path / "got")[0] == 200
        assert (tmp_path / "got").read_bytes() == path.read_bytes()
        sysop.expect_exact(b"<<<Press any Key>>>")
        sysop.send(b" ")
        sysop.expect_exact(b"PLEASE SELECT AN OPTION >> ")
        sysop.send(b"X\r")
        sysop.expect(pexpect.EOF)
        wait_for(lambda: subprocess.run(["curl", "-s", f"http://127.0.0.1:{port}/"]).returncode == 7,
                 "the server's end with the demo")
    finally:
        holder.close()
        sysop.close(force=True)
