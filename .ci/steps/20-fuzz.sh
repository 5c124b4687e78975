#!/usr/bin/env bash
# Fuzzes two targets for a bounded time each (PUPS_FUZZ_SECONDS, default 60):
# the dungeon file reader from the committed sample files, and the backend's
# request handling (one connection's bytes: headers, framings, bodies) from
# the committed requests. A crash, leak, sanitizer report, failed check or
# more than 256 MB of memory fails the step; the input is kept in build-fuzz/
# for replay: build-fuzz/dungeon-load-fuzzer FILE, build-fuzz/backend-request-fuzzer FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build-fuzz"
mkdir -p "$out/obj" "$out/corpus" "$out/backend-corpus"
sanitize=(-std=c++20 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined)
objects=()
# compile SOURCE FLAGS...: appends the object to $objects.
compile() {
  local source=$1
  shift
  local object
  object="$out/obj/$(basename "${source%.cpp}").o"
  # clang 14 cannot add edge coverage to coroutines ("Cannot represent a
  # difference across sections"); such files are still sanitized, only not
  # coverage-guided.
  if ! clang++ "${sanitize[@]}" "$@" -fsanitize=fuzzer-no-link -c "$source" -o "$object" 2>/dev/null; then
    echo "note: $(basename "$source") built without coverage"
    clang++ "${sanitize[@]}" "$@" -c "$source" -o "$object"
  fi
  objects+=("$object")
}
# ASan keeps up to 256 MB of freed memory in quarantine by default, which
# alone would reach the limit that is meant for the target's own use.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
# A hang never ends, so a generous time-out still finds one; 10 s was hit by
# a 155 ms input on a machine running a hundred jobs at once.
run() {
  "$@" -max_total_time="${PUPS_FUZZ_SECONDS:-60}" -timeout=30 -rss_limit_mb=256 -print_final_stats=1
}

for source in "$root"/src/dungeon/*.cpp "$root/tests/fuzz/DungeonLoadFuzzer.cpp"; do
  compile "$source" -I"$root/src"
done
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" -o "$out/dungeon-load-fuzzer"
# New inputs go to build-fuzz/corpus; the committed samples are only read.
run "$out/dungeon-load-fuzzer" -max_len=65536 -artifact_prefix="$out/" "$out/corpus" "$root/tests/dungeon/data"

# The backend links generated sources and libpq: its target is built by
# CMake with clang (tests/fuzz/CMakeLists.txt).
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPUPS_FUZZ=ON \
  -DPUPS_BENCH=OFF >/dev/null
cmake --build "$out/cmake" --target backend-request-fuzzer >/dev/null
cp "$out/cmake/bin/backend-request-fuzzer" "$out/backend-request-fuzzer"
run "$out/backend-request-fuzzer" -max_len=16384 -dict="$root/tests/fuzz/backend-requests.dict" \
  -artifact_prefix="$out/backend-" "$out/backend-corpus" "$root/tests/fuzz/backend-requests"
