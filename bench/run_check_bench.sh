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

for tool in "$build/twin6-mksample" "$build/bench/twin6-floor" "$build/bench/twin6-check-bench"; do
  if [ ! -x "$tool" ]; then
    echo "run_check_bench: $tool is missing; build it first:" >&2
    echo "  cmake --build $build --target twin6-mksample twin6-floor twin6-check-bench" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/twin6-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
table="$work/SAMPLE.DBF"
"$build/twin6-mksample" "$table" "$records" "$seed" >/dev/null

# name=value of one KEY= line of a run's output.
seconds() { sed -n "s/^$1=//p" "$2"; }
# The pair counts of a run, without the program's own name.
counts() { sed -n 's/^[a-z]*: \(records=.*\)$/\1/p' "$1"; }

# shellcheck disable=SC2086  # CHECK_ARGS is a list of words
"$build/bench/twin6-floor" "$table" $args >"$work/floor.out"
"$build/bench/twin6-check-bench" "$table" $args >"$work/pipeline.out"
"$build/bench/twin6-check-bench" --cut-once "$table" $args >"$work/cutonce.out"
/usr/bin/python3 "$here/pandas_baseline.py" "$table" $args >"$work/baseline.out"

# ---------------------------------------------------------------------------
# TWIN6 RUN: not wired yet. The full program's check of "$table" goes here,
# with the same picked fields, checks and ignore options as the runs above
# (default: LASTNAME, FIRSTNAME, ADDRESS, ZIP compared in full, all three
# ignore options on, default levels, no listing, no marking). It must write
# to "$work/twin6.out" a line "TWIN6_SECONDS=<seconds>" and a line
# "twin6: records=... pairs=... checks=... key_len=... exact=... probable=...
# possible=..." so that it is compared and timed with the others.
# ---------------------------------------------------------------------------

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
if [ -s "$work/twin6.out" ]; then
  report twin6 "$(seconds TWIN6_SECONDS "$work/twin6.out")" "$work/twin6.out"
else
  echo "twin6      (not wired yet)"
fi
report baseline "$(seconds BASELINE_SECONDS "$work/baseline.out")" "$work/baseline.out"
exit $status
