#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test twice: as built, and under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
export MDB_READER_DIR="$here/tools/oracle"

bash "$here/scripts/build.sh" "$here/build" -DQUORVANE_WERROR=ON
ctest --test-dir "$here/build" --output-on-failure -j2 --timeout 600

bash "$here/scripts/build.sh" "$here/build-asan" -DQUORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure -j2 --timeout 900
