#!/usr/bin/env bash
# No binary of build/bin keeps a path of the source folder (the tests' own
# binaries under build/tests may: they read their data from the tree), and the
# game installed elsewhere finds its rooms and runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build"
if strings "$build"/bin/* | grep -F "$root"; then
  echo "binaries in $build/bin name the source folder $root (above)"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --component Unspecified > /dev/null
printf 'wait ready\n10 quit\n' > "$work/stay.txt"
(cd / && env -u PUPS_ASSETS_DIR "$work/prefix/bin/dungeon-pups" --headless --frames 20000 --seed 7 \
  --profile-dir "$work/profile" --input "$work/stay.txt" --dump-state "$work/state.json" > /dev/null)
grep -q '"name": "Room1"' "$work/state.json"
echo "installed game in $work/prefix found its rooms"
