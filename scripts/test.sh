#!/usr/bin/env bash
# Builds and runs every test: once in an optimised build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
jobs=$(nproc)
status=0
for kind in release asan; do
  dir="$top/build-test-$kind"
  extra=()
  [ "$kind" = asan ] && extra=(-DTWIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 || status=1
done
exit $status
