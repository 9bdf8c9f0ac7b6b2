#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quorvane and runs its main job. With a display the
# wizard starts; without one, the command-line tool lists and dumps the sample database
# (or, before the sample exists, a database given as the first argument).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$here/build"

cli="$here/build/src/cli/quorvane-cli"
app="$here/build/src/app/quorvane"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$app" ]; then
  exec "$app"
fi
db="${1:-$here/build/src/app/Samples/sample.mdb}"
[ -f "$db" ] || db="$here/../shared/fixtures/V2000/test.mdb"
echo "== tables of $db"
"$cli" tables "$db"
echo "== contents of $db"
"$cli" dump "$db"
