#!/bin/sh
# Installs the Debian packages the door, its tests and its demo board need, when they are missing
# (libarchive for the archive's programs; zip, xorriso, xz and 7z to make volumes of every kind).
# With the argument "fuzz", also what the fuzz targets need (clang and its libFuzzer runtime);
# with "bench", what the benchmarks stand the door beside and measure it with (ripgrep, GNU time,
# strace).
set -eu
packages="g++ cmake ninja-build make googletest libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libhwy-dev \
python3 python3-pyte python3-pexpect python3-pytest python3-pytest-xdist lrzsz socat telnet tar locales \
groff-base man-db dpkg-dev libarchive-dev pkg-config zip xorriso genisoimage xz-utils bzip2 zstd p7zip-full"
[ "${1:-}" = fuzz ] && packages="$packages clang libclang-rt-14-dev"
[ "${1:-}" = bench ] && packages="$packages ripgrep time strace libarchive-tools"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
fi
# A locale whose letter case is not the board's (Turkish folds I to a dotless i), for the test
# that file names are matched the board's way whatever the sysop's LANG.
if ! locale -a 2>/dev/null | grep -qi '^tr_TR\.utf-\?8$'; then
  echo "Generating the locale tr_TR.UTF-8"
  $sudo localedef -i tr_TR -f UTF-8 tr_TR.UTF-8 || echo "tr_TR.UTF-8 could not be generated; its test is skipped"
fi
