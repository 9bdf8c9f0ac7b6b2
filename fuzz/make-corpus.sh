#!/usr/bin/env bash
# Builds the seed corpus of fuzz_open_dump: copies of the fixture databases, taken at run
# time from ../shared/fixtures into a folder of the build (never into the repository).
#   make-corpus.sh OUT_DIR [MAX_BYTES]
# Files larger than MAX_BYTES (default 1 MiB) are left out: libFuzzer runs slowly on them
# and the smaller fixtures cover the same structures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make-corpus.sh OUT_DIR [MAX_BYTES]}
max=${2:-1048576}
fixtures="$here/../shared/fixtures"
[ -d "$fixtures" ] || { echo "no fixtures at $fixtures" >&2; exit 1; }
mkdir -p "$out"
count=0
while IFS= read -r -d '' f; do
  case "$f" in */office-*) continue ;; esac  # Office-encrypted: refused before any page is read
  [ "$(stat -c %s "$f")" -le "$max" ] || continue
  rel=${f#"$fixtures"/}
  cp "$f" "$out/${rel//\//_}"
  count=$((count + 1))
done < <(find "$fixtures" -type f \( -name '*.mdb' -o -name '*.accdb' \) -print0)
echo "$count seed files in $out"
