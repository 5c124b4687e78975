#!/usr/bin/env bash
# Fuzzes the dungeon file reader for a bounded time (PUPS_FUZZ_SECONDS,
# default 60) from the committed sample files. A crash, leak, sanitizer
# report or failed round trip fails the step; the input is kept in
# build-fuzz/ for replay: build-fuzz/dungeon-load-fuzzer FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build-fuzz"
mkdir -p "$out/obj" "$out/corpus"
sanitize=(-std=c++20 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -I"$root/src")
objects=()
for source in "$root"/src/dungeon/*.cpp "$root/tests/fuzz/DungeonLoadFuzzer.cpp"; do
  object="$out/obj/$(basename "${source%.cpp}").o"
  # clang 14 cannot add edge coverage to coroutines ("Cannot represent a
  # difference across sections"); such files are still sanitized, only not
  # coverage-guided.
  if ! clang++ "${sanitize[@]}" -fsanitize=fuzzer-no-link -c "$source" -o "$object" 2>/dev/null; then
    echo "note: $(basename "$source") built without coverage"
    clang++ "${sanitize[@]}" -c "$source" -o "$object"
  fi
  objects+=("$object")
done
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" -o "$out/dungeon-load-fuzzer"
# New inputs go to build-fuzz/corpus; the committed samples are only read.
"$out/dungeon-load-fuzzer" -max_total_time="${PUPS_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$root/tests/dungeon/data"
