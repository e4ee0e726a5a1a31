#!/bin/sh
# Installs the Debian packages the door, its tests and its demo board need, when they are missing
# (libarchive for the archive's programs; zip, xorriso, xz, 7z, jlha, gcab and bsdtar to make volumes of every kind;
# libmicrohttpd and nettle for tardex-web, curl and chromium to fetch its links as callers do,
# libqrencode for the QR code the door draws of a link, zbar-tools to read it back off the screen).
# With the argument "fuzz", also what the fuzz targets need (clang and its libFuzzer runtime);
# with "bench", what the benchmarks stand the door beside and measure it with (ripgrep, GNU time,
# strace, and nginx to serve a link's file beside tardex-web).
set -eu
packages="g++ cmake ninja-build make googletest libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libhwy-dev \
python3 python3-pyte python3-pexpect python3-pytest python3-pytest-xdist lrzsz socat telnet tar locales \
groff-base man-db dpkg-dev libarchive-dev pkg-config zip xorriso genisoimage xz-utils bzip2 zstd p7zip-full \
libmicrohttpd-dev nettle-dev libqrencode-dev zbar-tools curl chromium jlha-utils gcab libarchive-tools"
[ "${1:-}" = fuzz ] && packages="$packages clang libclang-rt-14-dev"
[ "${1:-}" = bench ] && packages="$packages ripgrep time strace libarchive-tools nginx"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

# Another apt or dpkg (the machine's own upgrades, a second shell) may hold the package system's
# locks: then apt is waited for, up to TARDEX_APT_LOCK_WAIT seconds (10 minutes unless told),
# rather than failed at once. TARDEX_APT_LOCKS names the lock files.
lock_wait=${TARDEX_APT_LOCK_WAIT:-600}
apt_locks=${TARDEX_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
/var/cache/apt/archives/lock}

# "COMMAND (process PID) holds LOCK" for the first of the locks someone holds; nothing when free.
lock_holder() {
  $sudo lslocks -n -r -o PID,COMMAND,PATH 2>/dev/null |
    awk -v locks="$apt_locks" 'BEGIN { n = split(locks, l, " "); for (i = 1; i <= n; i++) wanted[l[i]] = 1 }
                               wanted[$3] { print $2 " (process " $1 ") holds " $3; exit }'
}

# Returns once no lock is held; ends the script when the deadline passes first.
wait_for_locks() {
  said=""
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "install-deps.sh: gave up waiting ${lock_wait} s for the package system: $holder" >&2
      exit 1
    fi
    if [ "$holder" != "$said" ]; then
      echo "install-deps.sh: waiting (at most ${lock_wait} s in all) for the package system: $holder" >&2
      said=$holder
    fi
    sleep 2
  done
}

# apt-get with these arguments once the locks are free. Should another apt take a lock between the
# look and apt's own start, apt waits for what the deadline leaves (install), or the call is made
# again after the wait (update, whose lock apt does not wait for).
apt_get() {
  while :; do
    wait_for_locks
    left=$((deadline - $(date +%s)))
    [ "$left" -gt 0 ] || left=1
    if $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$left" "$@"; then return 0; fi
    [ -n "$(lock_holder)" ] && [ "$(date +%s)" -lt "$deadline" ] || return 1
  done
}

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  deadline=$(($(date +%s) + lock_wait))
  apt_get update -qq
  apt_get install -y -qq $missing
fi
# A locale whose letter case is not the board's (Turkish folds I to a dotless i), for the test
# that file names are matched the board's way whatever the sysop's LANG.
if ! locale -a 2>/dev/null | grep -qi '^tr_TR\.utf-\?8$'; then
  echo "Generating the locale tr_TR.UTF-8"
  $sudo localedef -i tr_TR -f UTF-8 tr_TR.UTF-8 || echo "tr_TR.UTF-8 could not be generated; its test is skipped"
fi
