#!/bin/sh
# Times a check run's work on one sample table, side by side:
#   floor     bench/floor.cc: the least work a check needs (stdio, sort, compare)
#   pipeline  bench/check_bench.cc: engine core over the table layer and the
#             index store, walk reading every pair (--cut-once variant too)
#   twin6     the full program's check run (see the marked place below)
#   baseline  bench/pandas_baseline.py: the analyst's pandas version
# and prints each time as a ratio to the floor measured in the same run. The
# pair counts of all of them must agree; a difference is reported.
#
# Usage: bench/run_check_bench.sh [BUILD_DIR] [RECORDS] [SEED]
#   BUILD_DIR  a configured and built tree (default: build)
#   RECORDS    sample size (default 1000000)
# Extra checker arguments (fields, --keep-*) come from CHECK_ARGS, e.g.
#   CHECK_ARGS="--keep-space LASTNAME:1:6 BIRTHDATE ZIP" bench/run_check_bench.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
records=${2:-1000000}
seed=${3:-1}
args=${CHECK_ARGS:-}

for tool in "$build/twin6-mksample" "$build/bench/twin6-floor" "$build/bench/twin6-check-bench" \
  "$build/twin6" "$build/bench/twin6-bench-design"; do
  if [ ! -x "$tool" ]; then
    echo "run_check_bench: $tool is missing; build it first:" >&2
    echo "  cmake --build $build --target twin6 twin6-mksample twin6-floor twin6-check-bench twin6-bench-design" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/twin6-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
table="$work/SAMPLE.DBF"
"$build/twin6-mksample" --force "$table" "$records" "$seed" >/dev/null

# name=value of one KEY= line of a run's output.
seconds() { sed -n "s/^$1=//p" "$2"; }
# The pair counts of a run, without the program's own name.
counts() { sed -n 's/^[a-z0-9]*: \(records=.*\)$/\1/p' "$1"; }

# shellcheck disable=SC2086  # CHECK_ARGS is a list of words
"$build/bench/twin6-floor" "$table" $args >"$work/floor.out"
"$build/bench/twin6-check-bench" "$table" $args >"$work/pipeline.out"
"$build/bench/twin6-check-bench" --cut-once "$table" $args >"$work/cutonce.out"
/usr/bin/python3 "$here/pandas_baseline.py" "$table" $args >"$work/baseline.out"

# ---------------------------------------------------------------------------
# TWIN6 RUN: the full program, headless, in a home of its own (twin6 beside
# a fresh set of control tables whose configuration holds the same design:
# bench/bench_design.cc), started from the main menu with the key script
# "SR": Start Checking, then Return to DOS. The listing of every pair found
# goes to a report file. One run is timed with /usr/bin/time (wall time and
# peak memory); a second runs under strace, tracing only the opening and
# removal of files, to split the time: the index phase runs from the
# opening of the data table to the opening of the report file (the index is
# built and written), the walk from there to the removal of the index (the
# walk, the listing and its footer).
# ---------------------------------------------------------------------------
twin6_ran=
if [ -x "$build/twin6" ] && [ -x "$build/bench/twin6-bench-design" ]; then
  home="$work/home"
  mkdir "$home"
  cp "$build/twin6" "$home/twin6"
  # shellcheck disable=SC2086
  "$build/bench/twin6-bench-design" design "$home" "$table" "$work/REPORT.TXT" $args
  t0=$(date +%s.%N)
  (cd "$work" && /usr/bin/time -v -o "$work/twin6.time" "$home/twin6" --headless --keys=SR \
    --screen-out="$work/twin6.screen" >"$work/twin6.log" 2>&1) || {
    echo "run_check_bench: twin6 did not end normally; its last screen:" >&2
    cat "$work/twin6.screen" >&2
    exit 1
  }
  t1=$(date +%s.%N)
  {
    "$build/bench/twin6-bench-design" result "$home"
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "TWIN6_SECONDS=%.3f\n", b - a }'
    sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): /TWIN6_PEAK_KB=/p' "$work/twin6.time"
  } >"$work/twin6.out"
  if command -v strace >/dev/null 2>&1; then
    "$build/bench/twin6-bench-design" design "$home" "$table" "$work/REPORT.TXT" $args
    (cd "$work" && strace -f --seccomp-bpf -ttt -e trace=execve,openat,unlink,unlinkat,exit_group \
      -o "$work/twin6.trace" "$home/twin6" --headless --keys=SR >/dev/null 2>&1) || true
    awk -v table="$table" '
      /openat\(/ && index($0, "\"" table "\"") && !t_open { t_open = $2 }
      /openat\(/ && /REPORT\.TXT"/ && !t_report { t_report = $2 }
      /unlink/ && /T_W_I_N_\.NTX"/ { t_unlink = $2 }
      /execve\(/ && !t_start { t_start = $2 }
      /exit_group\(/ { t_end = $2 }
      END {
        if (t_open && t_report && t_unlink && t_start && t_end)
          printf "TWIN6_INDEX_SECONDS=%.3f\nTWIN6_WALK_SECONDS=%.3f\nTWIN6_REST_SECONDS=%.3f\n",
            t_report - t_open, t_unlink - t_report, (t_end - t_start) - (t_unlink - t_open)
      }' "$work/twin6.trace" >>"$work/twin6.out"
  fi
  twin6_ran=1
fi

floor=$(seconds FLOOR_SECONDS "$work/floor.out")
echo "table: $records records (seed $seed)${args:+, arguments: $args}"
echo "$(counts "$work/floor.out")"
status=0
report() {  # name, seconds, output file
  ratio=$(awk -v t="$2" -v f="$floor" 'BEGIN { if (f > 0) printf "%.2f", t / f; else print "n/a" }')
  printf '%-10s %8.3f s  %6s x floor\n' "$1" "$2" "$ratio"
  if [ "$(counts "$3")" != "$(counts "$work/floor.out")" ]; then
    echo "  COUNTS DIFFER: $(counts "$3")"
    status=1
  fi
}
report floor "$floor" "$work/floor.out"
report pipeline "$(seconds CHECK_SECONDS "$work/pipeline.out")" "$work/pipeline.out"
report cut-once "$(seconds CHECK_SECONDS "$work/cutonce.out")" "$work/cutonce.out"
if [ -n "$twin6_ran" ]; then
  report twin6 "$(seconds TWIN6_SECONDS "$work/twin6.out")" "$work/twin6.out"
else
  echo "twin6      (not built: cmake --build $build --target twin6 twin6-bench-design)"
fi
report baseline "$(seconds BASELINE_SECONDS "$work/baseline.out")" "$work/baseline.out"

if [ -n "$twin6_ran" ]; then
  t6=$(seconds TWIN6_SECONDS "$work/twin6.out")
  base=$(seconds BASELINE_SECONDS "$work/baseline.out")
  idx=$(seconds TWIN6_INDEX_SECONDS "$work/twin6.out")
  walk=$(seconds TWIN6_WALK_SECONDS "$work/twin6.out")
  rest=$(seconds TWIN6_REST_SECONDS "$work/twin6.out")
  peak_kb=$(seconds TWIN6_PEAK_KB "$work/twin6.out")
  table_bytes=$(wc -c <"$table")
  key_len=$(sed -n 's/.* key_len=\([0-9]*\).*/\1/p' "$work/floor.out")
  report_bytes=$(wc -c <"$work/REPORT.TXT")
  echo
  echo "twin6 (whole process: start-up, index, walk, report of $(grep -c '^     [ 0-9]\{3\}[0-9]   ' "$work/REPORT.TXT") pairs in a file of $report_bytes bytes, shutdown):"
  awk -v t="$t6" -v f="$floor" -v b="$base" -v i="$idx" -v w="$walk" -v r="$rest" -v kb="$peak_kb" \
      -v tb="$table_bytes" -v n="$records" -v kl="$key_len" 'BEGIN {
    printf "  twin6/floor     %6.2f   (goal: within 2)   %s\n", t / f, (t / f <= 2 ? "met" : "MISSED")
    printf "  baseline/twin6  %6.2f   (goal: at least 20) %s\n", b / t, (b / t >= 20 ? "met" : "MISSED")
    if (i != "" && w != "")
      printf "  split (traced)  index %.3f s, walk with listing %.3f s, start-up and shutdown %.3f s\n", i, w, r
    else
      printf "  split           (strace not available)\n"
    limit = tb + 2 * n * kl
    printf "  peak memory     %.1f MB   (goal: table %.1f MB + 2 x keys %.1f MB = %.1f MB)   %s\n",
      kb * 1024 / 1e6, tb / 1e6, n * kl / 1e6, limit / 1e6, (kb * 1024 <= limit ? "met" : "MISSED")
  }'
fi
exit $status
