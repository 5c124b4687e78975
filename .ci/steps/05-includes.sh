#!/usr/bin/env bash
# The layer order of src/ (the README's Layout): no folder includes one its
# row forbids, and no symbol is defined in two of the built static libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/check-includes"
"$root/scripts/check-duplicate-symbols" "$root/build/lib"
