#!/usr/bin/env bash
# Builds twin6, its two tools, the control tables and the sample table (no
# test: BUILD_TESTING off, so no test framework is needed) and starts twin6
# in the directory of the sample table; arguments go to twin6.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build" --target twin6 twin6-mktables twin6-mksample control_tables sample_table
cd "$top/build/sample"
exec "$top/build/twin6" "$@"
