"""scripts/install-deps.sh beside another apt: it waits for the package system's locks, saying on
standard error who holds them, up to its limit, and needs no lock when nothing is missing.

The locks are files of the test's own, held with the same kind of lock apt takes (fcntl), and
dpkg-query, apt-get and locale are stand-ins on PATH: the machine's own package system is never
touched. lslocks is the machine's own."""

import fcntl
import os
import subprocess
import time

import pytest

from conftest import SOURCE

SCRIPT = SOURCE / "scripts" / "install-deps.sh"

DPKG_QUERY = """#!/bin/sh
for name; do :; done
[ "$name" = "$MISSING" ] || printf 'install ok installed'
"""
APT_GET = """#!/bin/sh
echo "$*" >> "$APT_LOG"
"""
LOCALE = """#!/bin/sh
echo tr_TR.utf8
"""


@pytest.fixture
def machine(tmp_path):
    """Stand-ins for the package tools, two lock files and the environment that points at them."""
    tools = tmp_path / "tools"
    tools.mkdir()
    for name, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET), ("locale", LOCALE)):
        (tools / name).write_text(text)
        (tools / name).chmod(0o755)
    locks = [tmp_path / "lock-frontend", tmp_path / "lists-lock"]
    for lock in locks:
        lock.touch()
    env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}", APT_LOG=str(tmp_path / "apt.log"),
               TARDEX_APT_LOCKS=" ".join(map(str, locks)), MISSING="zstd")
    return env, locks, tmp_path / "apt.log"


def held(path):
    lock = open(path, "w")
    fcntl.lockf(lock, fcntl.LOCK_EX)
    return lock


def wait_until(condition, seconds=30):
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, "the condition never came"
        time.sleep(0.05)


def start(env, tmp_path):
    stderr = tmp_path / "stderr"
    script = subprocess.Popen(["sh", str(SCRIPT)], env=env, stdout=subprocess.DEVNULL,
                              stderr=open(stderr, "w"))
    return script, stderr


@pytest.mark.parametrize("which", [0, 1], ids=["the dpkg lock", "the lists lock"])
def test_a_held_lock_is_waited_for_and_named(machine, tmp_path, which):
    env, locks, apt_log = machine
    lock = held(locks[which])
    script, stderr = start(env, tmp_path)
    try:
        wait_until(lambda: "waiting" in stderr.read_text())
        said = stderr.read_text()
        assert f"(process {os.getpid()}) holds {locks[which]}" in said
        assert "at most 600 s" in said
        assert not apt_log.exists()  # nothing ran while the lock was held
    finally:
        lock.close()
    assert script.wait(timeout=30) == 0, stderr.read_text()
    calls = apt_log.read_text().splitlines()
    assert [c.split()[2:] for c in calls] == [["update", "-qq"], ["install", "-y", "-qq", "zstd"]]
    for call in calls:  # apt itself waits for what is left, should another apt come between
        option, timeout = call.split()[:2]
        assert option == "-o" and timeout.startswith("DPkg::Lock::Timeout=")
        assert 0 < int(timeout.split("=")[1]) <= 600


def test_a_lock_held_past_the_limit_ends_the_script(machine, tmp_path):
    env, locks, apt_log = machine
    lock = held(locks[0])
    try:
        script, stderr = start(dict(env, TARDEX_APT_LOCK_WAIT="3"), tmp_path)
        assert script.wait(timeout=30) == 1
    finally:
        lock.close()
    said = stderr.read_text()
    assert "waiting (at most 3 s in all)" in said
    assert "gave up waiting 3 s for the package system: " in said and str(locks[0]) in said
    # lslocks reads /proc as it goes and can miss a lock on a busy machine: an update may slip
    # through a look (a real apt then refuses it for the lock), but nothing is installed.
    calls = apt_log.read_text().splitlines() if apt_log.exists() else []
    assert not [c for c in calls if " install " in f" {c} "]


def test_nothing_missing_needs_no_lock(machine, tmp_path):
    env, locks, apt_log = machine
    lock = held(locks[0])
    try:
        script, stderr = start(dict(env, MISSING=""), tmp_path)
        assert script.wait(timeout=30) == 0
    finally:
        lock.close()
    assert stderr.read_text() == ""
    assert not apt_log.exists()
