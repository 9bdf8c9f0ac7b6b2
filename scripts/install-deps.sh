#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the independent readers need,
# and the npm package mdb-reader into tools/oracle/node_modules. Safe to run again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libssl-dev zlib1g-dev libcli11-dev
  # flat hash maps: the page cache's (header-only) and the seen keys' (with prefetch)
  libboost1.81-dev libabsl-dev
  qt6-base-dev libgl-dev xvfb xauth openbox fonts-liberation fonts-liberation2
  mdbtools
  # the manual pages (made from --help at build time) and the Debian package
  help2man dpkg-dev man-db
  # scripts/package-check.sh: the package's checks
  lintian appstream desktop-file-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian (with npm inside it); take Debian's only when
# there is none.
command -v node > /dev/null || missing+=(nodejs)
command -v npm > /dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# mdb-reader, the second independent reader of the test oracle.
if [ ! -d "$here/tools/oracle/node_modules/mdb-reader" ]; then
  (cd "$here/tools/oracle" && npm install --no-audit --no-fund --loglevel=error)
fi
