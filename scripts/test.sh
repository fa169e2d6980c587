#!/usr/bin/env bash
# Builds and runs every test, with warnings as errors, three times: an
# optimised GCC build (Release, -O3, link-time optimisation with its check
# of one definition per name), a GCC debug build under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a clang build (with its warnings of unused
# functions and members). A
# fourth tree is the one a packager builds: Release without the tests
# (BUILD_TESTING off, GoogleTest out of reach); it makes the Debian package,
# which lintian judges and which is tried unpacked. The run ends with one
# line per tree: passed, or what failed, by name.
# TEST_JOBS=N caps the parallel jobs (default: every core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" --test
jobs=${TEST_JOBS:-$(nproc)}
status=0
summary=()

# The targets whose build failed, from ninja's "FAILED: output" lines: an
# object file names its target and source, anything else its own name.
failed_targets() {
  sed -n 's/^FAILED: \(\[code=[0-9]*\] \)\{0,1\}//p' "$1" | tr ' ' '\n' | grep . |
    sed -E 's@^(.*/)?CMakeFiles/([^/]+)\.dir/(.*)\.o$@\2 (\3)@; t; s@.*/@@' |
    awk '!seen[$0]++' | paste -sd, - | sed 's/,/, /g'
}

for kind in release asan clang package; do
  dir="$top/build-test-$kind"
  case "$kind" in
    release) extra=(-DCMAKE_BUILD_TYPE=Release -DTWIN_LTO=ON) ;;
    asan) extra=(-DCMAKE_BUILD_TYPE=Debug -DTWIN_SANITIZE=ON) ;;
    clang) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTWIN_EXTRA_WARNINGS=ON) ;;
    # Disabling GoogleTest's package makes the configuration fail if
    # anything still asks for it.
    package) extra=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON) ;;
  esac
  mkdir -p "$dir"
  echo "== build ($kind)"
  if ! cmake -S "$top" -B "$dir" -G Ninja -DTWIN_WERROR=ON "${extra[@]}" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    summary+=("$kind: FAILED: cmake could not configure the tree ($dir/configure.log)")
    status=1
    continue
  fi
  # -k 0: build all that can be built, so that every failing target is named.
  if ! cmake --build "$dir" -j "$jobs" -- -k 0 2>&1 | tee "$dir/build.log"; then
    targets="$(failed_targets "$dir/build.log")"
    summary+=("$kind: FAILED: did not build: ${targets:-see $dir/build.log}; tests not run")
    status=1
    continue
  fi

  if [ "$kind" = package ]; then
    echo "== Debian package ($kind)"
    if bash "$top/tests/package/deb_test.sh" "$dir" 2>&1 | tee "$dir/package.log"; then
      summary+=("$kind: passed")
    else
      fails="$(sed -n 's/^FAIL: //p' "$dir/package.log" | paste -sd';' - | sed 's/;/; /g')"
      summary+=("$kind: FAILED: ${fails:-the package check failed ($dir/package.log)}")
      status=1
    fi
    continue
  fi

  echo "== tests ($kind)"
  # The layer and manual-page checks read the sources, whatever the
  # compiler: the first build runs them.
  skip=()
  [ "$kind" = release ] || skip=(-E '^(layers|layers_links|man_page)$')
  results="$dir/test-results"
  rm -rf "$results"
  mkdir -p "$results"
  ctest_status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 "${skip[@]}" \
    --output-junit "$results/ctest.xml" 2>&1 | tee "$dir/ctest.log" || ctest_status=$?
  line="$(/usr/bin/python3 "$top/scripts/test_summary.py" "$kind" "$results/ctest.xml" "$results" \
    "$dir/ctest.log")" || status=1
  if [ "$ctest_status" -ne 0 ] && [[ "$line" == "$kind: passed"* ]]; then
    line="$kind: FAILED: ctest ended with status $ctest_status ($dir/ctest.log)"
    status=1
  fi
  summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
