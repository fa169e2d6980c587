#!/usr/bin/env bash
# Builds everything and starts twin6 in the directory of the sample table.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build"
cd "$top/build/sample"
exec "$top/build/twin6" "$@"
