#!/usr/bin/env bash
# Runs a command on a virtual X screen (Xvfb) whose windows openbox manages, so that they get
# a frame from a window manager as on a desktop: under_window_manager.sh COMMAND [ARGS...].
# Exits 77 (ctest's "skipped") when Xvfb or openbox is missing.
set -euo pipefail
for tool in Xvfb openbox; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

HOME="$work" openbox --sm-disable --startup "touch $work/managed" 2> "$work/openbox.log" &
pids+=($!)
for _ in $(seq 200); do [ -e "$work/managed" ] && break; sleep 0.05; done
[ -e "$work/managed" ] || { cat "$work/openbox.log"; echo "openbox did not start"; exit 1; }

# On X, Qt reaches for the session bus through libdbus, which keeps one buffer to the end: not
# a leak of ours for a sanitizer build to stop at.
echo "leak:libdbus-1.so" > "$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
export QT_QPA_PLATFORM=xcb QUORVANE_WINDOW_MANAGER=openbox
"$@"
