#!/usr/bin/python3
"""A 200 MiB link downloaded by curl from tardex-web, beside Debian's nginx serving the same file
from the same folder on the same machine (a loopback port each, nginx run as a plain process with
a configuration of its own, sendfile on as in Debian's). Rounds alternate the two; each round
gives tardex-web a fresh link, as a link serves one whole download. The figures are the median
rates and the median of the round-by-round ratios.

    web_vs_nginx.py BUILD_FOLDER [--rounds N] [--mib N] [--table FILE]
"""

import argparse
import os
import pathlib
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def curl_rate(url):
    """Bytes a second of one download to /dev/null, as curl measures it."""
    done = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code} %{size_download} %{speed_download}",
                           url], capture_output=True, text=True, check=True)
    status, size, speed = done.stdout.split()
    if status != "200":
        sys.exit(f"{url}: status {status}")
    return int(size), float(speed)


def start_nginx(work, root):
    config = work / "nginx.conf"
    config.write_text(f"""
daemon off;
master_process off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log;
events {{ worker_connections 64; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path {work}/nginx-body;
    proxy_temp_path {work}/nginx-proxy;
    fastcgi_temp_path {work}/nginx-fastcgi;
    uwsgi_temp_path {work}/nginx-uwsgi;
    scgi_temp_path {work}/nginx-scgi;
    server {{
        listen 127.0.0.1:0;
        root {root};
    }}
}}
""")
    # nginx cannot be told to take any free port and say which: one is picked here and held
    # until nginx starts.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    config.write_text(config.read_text().replace("listen 127.0.0.1:0;", f"listen 127.0.0.1:{port};"))
    nginx = subprocess.Popen([shutil.which("nginx") or "/usr/sbin/nginx", "-c", str(config), "-e",
                              str(work / "nginx-error.log")], stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while subprocess.run(["curl", "-s", "-o", "/dev/null", f"http://127.0.0.1:{port}/"]).returncode == 7:
        if time.monotonic() > deadline or nginx.poll() is not None:
            sys.exit("nginx did not start: " + (work / "nginx-error.log").read_text())
        time.sleep(0.05)
    return nginx, port


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--mib", type=int, default=200)
    parser.add_argument("--table")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    web, links = os.path.join(build, "tardex-web"), os.path.join(build, "tests", "web_links")
    for program in (web, links):
        if not os.access(program, os.X_OK):
            sys.exit(f"no {program}: build first")
    if not (shutil.which("nginx") or os.path.exists("/usr/sbin/nginx")):
        sys.exit("no nginx: sh scripts/install-deps.sh bench installs it")

    with tempfile.TemporaryDirectory() as scratch:
        work = pathlib.Path(scratch)
        root = work / "files"
        root.mkdir()
        path = root / "BIG.ARC"
        with open(path, "wb") as out:
            for _ in range(args.mib):
                out.write(os.urandom(1 << 20))
        size = path.stat().st_size
        server = subprocess.Popen([web, "--listen", "127.0.0.1:0"], cwd=work, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        port = int(server.stdout.readline().decode().rstrip().rstrip("/").rsplit(":", 1)[1])
        nginx, nginx_port = start_nginx(work, root)

        def ours():
            made = subprocess.run([links, str(work / "tardex.db"), "create", str(path), "BIG.ARC"],
                                  capture_output=True, text=True, check=True).stdout.split()
            got, rate = curl_rate(f"http://127.0.0.1:{port}/{made[1]}/BIG.ARC")
            assert got == size, got
            return rate

        def beside():
            got, rate = curl_rate(f"http://127.0.0.1:{nginx_port}/BIG.ARC")
            assert got == size, got
            return rate

        try:
            ours(), beside()  # the file in the page cache, both servers warm
            our_rates, their_rates, ratios = [], [], []
            for _ in range(args.rounds):
                a, b = ours(), beside()
                our_rates.append(a)
                their_rates.append(b)
                ratios.append(a / b)
        finally:
            server.terminate()
            nginx.terminate()
            server.wait()
            nginx.wait()

    mb = lambda rate: f"{rate / 1e6:.0f} MB/s"
    workload = f"a {args.mib} MiB link downloaded by curl"
    ours_text, beside_text = mb(statistics.median(our_rates)), f"nginx: {mb(statistics.median(their_rates))}"
    ratio = statistics.median(ratios)
    print(f"{workload}: tardex-web {ours_text}, {beside_text}, ratio {ratio:.2f} "
          f"(rounds: {', '.join(f'{r:.2f}' for r in ratios)})")
    if args.table:
        with open(args.table, "a") as table:
            table.write(f"{workload}\t{ours_text}\t{beside_text}\t{ratio:.2f}\n")
    return 0 if ratio >= 0.9 else 1


if __name__ == "__main__":
    sys.exit(main())
