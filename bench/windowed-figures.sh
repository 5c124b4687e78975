#!/bin/sh
# The game in a real window on a virtual display: time from exec to the
# dungeon being ready, peak memory and the processor time it takes while the
# player stands still in a level; and, without a window, how much faster
# than real time it runs 6000 frames (100 s of game time).
#
#   bench/windowed-figures.sh [BUILD_DIR] [-- extra game options, e.g. --software]
#
# Figures are medians of RUNS runs (default 3). Needs Xvfb and GNU time.
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
game="$build/bin/dungeon-pups"
runs=${RUNS:-3}
idle_frames=${IDLE_FRAMES:-300}
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
display=":$((200 + $$ % 500))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT INT TERM
sleep 1

printf 'wait ready\n0 quit\n' >"$work/ready.input"
printf 'wait ready\n%s quit\n' "$idle_frames" >"$work/idle.input"

# One run: wall seconds, processor seconds, peak resident kilobytes.
run() {
    input=$1
    shift
    rm -rf "$work/profile"
    DISPLAY="$display" PUPS_AUDIO=${PUPS_AUDIO:-} /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
        "$game" --seed 42 --profile-dir "$work/profile" --input "$work/$input.input" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/ready" && : >"$work/idle" && : >"$work/headless"
i=0
while [ $i -lt "$runs" ]; do
    run ready "$@" >>"$work/ready"
    run idle "$@" >>"$work/idle"
    rm -rf "$work/headless-profile"
    /usr/bin/time -f '%e' -a -o "$work/headless" "$game" --headless --frames 6000 --seed 42 \
        --profile-dir "$work/headless-profile" >/dev/null 2>&1 || true
    i=$((i + 1))
done

ready_wall=$(cut -d' ' -f1 "$work/ready" | median)
ready_cpu=$(cut -d' ' -f2 "$work/ready" | median)
idle_wall=$(cut -d' ' -f1 "$work/idle" | median)
idle_cpu=$(cut -d' ' -f2 "$work/idle" | median)
peak_kb=$(cut -d' ' -f3 "$work/idle" | median)
headless=$(median <"$work/headless")
renderer=$(grep -ho 'Drawing with [^)]*)' "$work/profile/game.log" 2>/dev/null | head -1 || true)

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $runs runs, medians"
echo "renderer: ${renderer:-not logged}"
echo "exec to dungeon ready: ${ready_wall} s"
echo "peak memory: $((peak_kb / 1024)) MB"
awk -v t="$headless" 'BEGIN { printf "headless 6000 frames: %.2f s (%.0fx real time)\n", t, (t > 0 ? 100 / t : 0) }'
awk -v w1="$ready_wall" -v c1="$ready_cpu" -v w2="$idle_wall" -v c2="$idle_cpu" -v f="$idle_frames" 'BEGIN {
    if (w2 > w1) printf "idle in a level (%d frames): %.2f cores\n", f, (c2 - c1) / (w2 - w1);
    else print "idle in a level: not measurable (the idle run was not longer)";
}'
