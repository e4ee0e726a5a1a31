#!/bin/sh
# Installs the Debian packages the door, its tests and its demo board need, when they are missing.
set -eu
packages="g++ cmake ninja-build make googletest libgtest-dev libgmock-dev libbenchmark-dev \
python3 python3-pyte python3-pexpect python3-pytest lrzsz socat tar"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
