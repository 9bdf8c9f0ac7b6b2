#!/usr/bin/env bash
# Builds the Debian package and tries it as a user would:
#   1. cpack -G DEB in the build folder; lintian on the package must report no error;
#   2. appstreamcli validate on its AppStream data, desktop-file-validate on its menu entry;
#   3. apt-get install ./quorvane_VERSION_ARCH.deb;
#   4. from /usr/bin, with a clean environment in an empty folder: both programs' --version
#      (the package's version), a dedupe run and check on a copy of the installed sample,
#      man -w for both manual pages, and the wizard started under Xvfb;
#   5. apt-get remove, and no file of the package left behind.
# It needs root (or sudo) and installs and removes a package on this machine, so it is not
# part of the test suite that CI runs. It refuses to run when quorvane is already installed.
#   package-check.sh [BUILD_DIR]   (default: build, configured and built first)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build}")
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q "install ok installed"; then
  echo "package-check: quorvane is already installed; remove it first (apt-get remove quorvane)" >&2
  exit 1
fi

bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$build"

echo "== building the package"
rm -f "$build"/quorvane_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls "$build"/quorvane_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "$deb"

echo "== lintian"
set +e
lintian --fail-on error "$deb" > "$build/lintian.log" 2>&1
status=$?
set -e
grep -v "^running with root" "$build/lintian.log" || true
[ "$status" -eq 0 ] || { echo "package-check: lintian reports an error" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/content"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$work"/content/usr/share/metainfo/*.metainfo.xml
echo "== desktop-file-validate"
desktop-file-validate "$work/content/usr/share/applications/quorvane.desktop"

echo "== apt-get install"
(cd "$build" && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "./$(basename "$deb")") > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
installed=$(dpkg -L quorvane)

# The installed programs, run as a user would: a clean environment, an empty folder, no
# access to the build tree through PATH or the current folder.
mkdir -p "$work/home" "$work/run"
as_user() { (cd "$work/run" && env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"); }
fail() {
  echo "package-check: $*" >&2
  $SUDO apt-get remove -y -qq quorvane > /dev/null 2>&1 || true
  exit 1
}

echo "== the installed programs"
[ "$(as_user sh -c 'command -v quorvane-cli')" = /usr/bin/quorvane-cli ] || fail "quorvane-cli is not in /usr/bin"
[ "$(as_user sh -c 'command -v quorvane')" = /usr/bin/quorvane ] || fail "quorvane is not in /usr/bin"
[ "$(as_user quorvane-cli --version)" = "quorvane-cli $version" ] || fail "quorvane-cli --version is not $version"
[ "$(as_user quorvane --version)" = "quorvane $version" ] || fail "quorvane --version is not $version"
as_user quorvane-cli --version
as_user quorvane --version

cp /usr/lib/quorvane/Samples/sample.mdb "$work/run/sample.mdb"
as_user quorvane-cli dedupe sample.mdb --table Customers --key Name,City 2> "$work/dedupe.err" | tee "$work/dedupe.out" ||
  { cat "$work/dedupe.err"; fail "quorvane-cli dedupe failed on a copy of the installed sample"; }
grep -q "duplicates removed [1-9]" "$work/dedupe.out" || fail "the dedupe run removed no duplicate from the sample"
as_user quorvane-cli check sample.mdb || fail "check finds problems after the run"

for page in quorvane-cli quorvane; do
  path=$(as_user man -w "$page") || fail "man -w $page finds no manual page"
  echo "man -w $page: $path"
done

# The wizard starts from /usr/bin and stays up until it is stopped (it finds its side files:
# a missing one would not stop it, but a missing library or plugin would).
set +e
as_user timeout 5 xvfb-run -a quorvane > "$work/wizard.log" 2>&1
status=$?
set -e
[ "$status" -eq 124 ] || { cat "$work/wizard.log"; fail "the wizard did not start (status $status)"; }
echo "the wizard started"

echo "== apt-get remove"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq quorvane > /dev/null
left=0
while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path" >&2
    left=1
  fi
done <<< "$installed"
[ "$left" -eq 0 ] || exit 1
echo "package-check: all checks passed for $(basename "$deb")"
