#!/usr/bin/env bash
# Every C++ file follows the house style of .clang-format; prints the first
# offending lines and fails otherwise. Fix with: clang-format -i FILE...
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
git ls-files -z -- 'src/*.cpp' 'src/*.h' 'apps/*.cpp' 'apps/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' |
  xargs -0 clang-format --dry-run --Werror
echo "formatting: clean"
