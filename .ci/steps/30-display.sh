#!/usr/bin/env bash
# Tests that need a display (the game window, the hardware renderer) under a
# virtual X server; without one they skip in the normal suites.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
for dir in "$root/build" "$root/build-asan"; do
  exe="$dir/tests/test_platform_picture"
  [[ -x "$exe" ]] || { echo "missing $exe"; exit 1; }
  echo "-- display tests in $(basename "$dir")"
  # The X11 video driver leaves small blocks in libdbus and in GL modules it
  # unloads, which leak checking cannot tell from ours; our drawing code runs
  # with leak checking in the offscreen tests of the sanitizer suite.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$exe" --gtest_filter='WindowDisplay.*'
done
