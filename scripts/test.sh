#!/usr/bin/env bash
# Builds and runs every test, with warnings as errors, three times: an
# optimised GCC build (Release, -O3), a GCC debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a clang build. The
# optimised build also makes the Debian package and tries it unpacked.
# TEST_JOBS=N caps the parallel jobs (default: every core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
jobs=${TEST_JOBS:-$(nproc)}
status=0
for kind in release asan clang; do
  dir="$top/build-test-$kind"
  case "$kind" in
    release) extra=(-DCMAKE_BUILD_TYPE=Release) ;;
    asan) extra=(-DCMAKE_BUILD_TYPE=Debug -DTWIN_SANITIZE=ON) ;;
    clang) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++) ;;
  esac
  cmake -S "$top" -B "$dir" -G Ninja -DTWIN_WERROR=ON "${extra[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind)"
  # The layer and manual-page checks read the sources, whatever the
  # compiler: the first build runs them.
  skip=()
  [ "$kind" = release ] || skip=(-E '^(layers|man_page)$')
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 "${skip[@]}" || status=1
  if [ "$kind" = release ]; then
    echo "== Debian package ($kind)"
    bash "$top/tests/package/deb_test.sh" "$dir" || status=1
  fi
done
exit $status
