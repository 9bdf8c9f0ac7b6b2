#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quorvane and runs its main job. With a display the
# wizard starts; without one, the command-line tool removes the duplicates of the sample
# database's Customers table (by Name and City) into Customers2, on a copy in build/run/,
# and prints the result. A database given as the first argument is listed and dumped.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$here/build"

cli="$here/build/src/cli/quorvane-cli"
app="$here/build/src/app/quorvane"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$app" ]; then
  exec "$app"
fi
if [ $# -eq 0 ]; then
  mkdir -p "$here/build/run"
  db="$here/build/run/sample.mdb"
  rm -f "$db" "$db-journal"
  cp "$here/build/src/app/Samples/sample.mdb" "$db"
  echo "== removing duplicate customers (Name, City) from a copy of the sample database: $db"
  "$cli" dedupe "$db" --table Customers --key Name,City --into Customers2
  echo "== Customers2"
  "$cli" dump "$db" --table Customers2
  exit 0
fi
db="$1"
echo "== tables of $db"
"$cli" tables "$db"
echo "== contents of $db"
"$cli" dump "$db"
