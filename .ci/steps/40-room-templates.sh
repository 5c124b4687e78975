#!/usr/bin/env bash
# The room template PNGs must be what their text sources convert to.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/build/bin/room-converter" --check "$root/assets/rooms" "$root/assets/rooms"
