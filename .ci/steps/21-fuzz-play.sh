#!/usr/bin/env bash
# Plays fuzzed dungeon files for a bounded time (PUPS_FUZZ_PLAY_SECONDS,
# default 60): each input is loaded by the gameplay scene and built in a
# headless runtime for a bounded number of frames, under ASan + UBSan, with
# the memory a real run may use (256 MB). A crash, sanitizer report, hang or
# memory limit fails the step; the input is kept in build-fuzz-play/ for
# replay: build-fuzz-play/bin/dungeon-play-fuzzer FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build-fuzz-play"
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DPUPS_FUZZ=ON -DPUPS_SANITIZE=ON -DPUPS_WERROR=ON \
  -DPUPS_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" --parallel "$(nproc)" --target dungeon-play-fuzzer
mkdir -p "$out/corpus" "$out/seeds"
cp "$root"/tests/dungeon/data/*.dungeon "$root"/tests/level/data/*.dungeon "$out/seeds/"
# New inputs go to build-fuzz-play/corpus; the seeds are only read.
# AddressSanitizer's quarantine of freed blocks (256 MB by default) would
# count against the limit on its own; a small one keeps the limit about the
# game's memory.
ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16} "$out/bin/dungeon-play-fuzzer" -max_total_time="${PUPS_FUZZ_PLAY_SECONDS:-60}" \
  -timeout=20 -rss_limit_mb=256 -max_len=65536 -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$out/seeds"
