#!/usr/bin/env bash
# The game binary headless over several seeds, a scripted walk through a door
# (the room in the state dump changes), and under Xvfb the start-room picture
# test plus a windowed run that saves the start room's screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build"
game="$build/bin/dungeon-pups"
work="$build/game-step"
rm -rf "$work"
mkdir -p "$work"

for seed in 1 7 42 1234; do
  "$game" --headless --frames 3000 --seed "$seed" --profile-dir "$work/profile-$seed" > "$work/run-$seed.log"
done

room_of() { grep -A1 '"room"' "$1" | grep '"name"' | sed 's/.*: "\(.*\)".*/\1/'; }
printf 'wait ready\n10 quit\n' > "$work/stay.txt"
printf 'wait ready\n# the start room of seed 7 has a door in its left wall\n30 Left down\n400 Left up\n460 quit\n' > "$work/walk.txt"
"$game" --headless --frames 20000 --seed 7 --profile-dir "$work/p" --input "$work/stay.txt" --dump-state "$work/stay.json" > /dev/null
"$game" --headless --frames 20000 --seed 7 --profile-dir "$work/p" --input "$work/walk.txt" --dump-state "$work/walk.json" > /dev/null
start=$(room_of "$work/stay.json")
after=$(room_of "$work/walk.json")
echo "start room $start, after the walk $after"
[ -n "$start" ] && [ -n "$after" ] && [ "$start" != "$after" ]

# As in the other display step: the X11 driver leaves blocks in libdbus and GL
# modules that leak checking cannot tell from ours.
for dir in "$build" "$root/build-asan"; do
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} xvfb-run -a -s "-screen 0 1920x1080x24" "$dir/tests/test_level_display"
done
xvfb-run -a "$game" --frames 1500 --seed 7 --profile-dir "$work/window" --screenshot "$work/start-room.png" \
  --dump-state "$work/window.json" > /dev/null
test -s "$work/start-room.png"
# A windowed run's dump holds the placement the window stores, and its log is
# the profile folder's game.log as in a headless run.
grep -q '"Window.Width"' "$work/window.json"
grep -q 'Started scene GamePlayScene' "$work/window/game.log"
echo "start room picture: $work/start-room.png"
