#!/usr/bin/env bash
# Pictures of the splash and of every wizard page for the README: walks the wizard through
# (a copy of) the sample database under Xvfb and saves docs/screenshots/*.png.
#   screenshots.sh [BUILD_DIR]   (default: build, built first when the tool is missing)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
tool="$build/src/app/quorvane-screenshots"
[ -x "$tool" ] || bash "$here/scripts/build.sh" "$build"
mkdir -p "$here/docs/screenshots"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$tool" "$build/src/app" "$here/docs/screenshots"
