#!/usr/bin/env bash
# Input tests that need a real window (mouse and finger positions through the
# window's letterbox onto the UI), under a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
for dir in "$root/build" "$root/build-asan"; do
  exe="$dir/tests/test_platform_input"
  [[ -x "$exe" ]] || { echo "missing $exe"; exit 1; }
  echo "-- input display tests in $(basename "$dir")"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$exe" --gtest_filter='InputDisplay.*'
done
