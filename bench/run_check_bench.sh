#!/bin/sh
# Times a complete check on one sample table, side by side:
#   floor     bench/floor.cc: the least work a check needs (stdio, sort, compare)
#   pipeline  bench/check_bench.cc: engine core over the table layer and the
#             index store, walk reading every pair (--cut-once variant too)
#   twin6     the full program, headless: start-up, index build, walk, the
#             listing of every pair found in a report file, shutdown
#   baseline  bench/pandas_baseline.py: the analyst's pandas version
#   +pairs    twin6 again, also writing every pair to a pairs file
#             (--pairs=FILE), as a ratio to twin6 without it
# and prints each time as a ratio to the floor measured in the same run, then
# the goals: twin6 within 2 x the floor, the baseline at least 20 x twin6,
# the split of twin6's time between index build and walk, and twin6's peak
# memory against the table's size plus twice the key array. The pair counts
# of all of them must agree; a difference is reported (exit status 1).
#
# Usage: bench/run_check_bench.sh [BUILD_DIR] [RECORDS] [SEED]
#   BUILD_DIR  a configured and built tree (default: build)
#   RECORDS    sample size (default 1000000)
# Settings:
#   RUNS=N      run each program N times and keep its fastest run (default 1)
#   CHECK_ARGS  checker arguments (fields, --keep-*) for all of them, e.g.
#               CHECK_ARGS="--keep-space LASTNAME:1:6 BIRTHDATE ZIP"
# The floor's and the baseline's times are their own timing lines (without
# process start and, for the baseline, without starting Python and loading
# pandas); twin6's is the wall time of the whole process.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
"$here/../scripts/deps.sh" --bench
build=${1:-build}
records=${2:-1000000}
seed=${3:-1}
args=${CHECK_ARGS:-}
runs=${RUNS:-1}

for tool in "$build/twin6" "$build/twin6-mksample" "$build/bench/twin6-floor" \
  "$build/bench/twin6-check-bench" "$build/bench/twin6-bench-design"; do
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

# best KEY OUT COMMAND...: runs COMMAND $runs times; OUT keeps the output of
# the run with the smallest KEY= seconds.
best() {
  key=$1
  out=$2
  shift 2
  rm -f "$out"
  i=0
  while [ "$i" -lt "$runs" ]; do
    "$@" >"$out.try"
    if [ ! -s "$out" ] || [ "$(awk -v a="$(seconds "$key" "$out.try")" \
      -v b="$(seconds "$key" "$out")" 'BEGIN { print (a < b) }')" = 1 ]; then
      mv "$out.try" "$out"
    fi
    i=$((i + 1))
  done
  rm -f "$out.try"
}

# twin6 in a home of its own: the executable beside a fresh set of control
# tables whose configuration holds the same design as the other programs'
# (bench/bench_design.cc: the same fields and ignore options, default
# levels, every pair listed to the report file, no printer, no statistics
# screen, no marking), started from the main menu with the key script "SR":
# Start Checking, then Return to DOS.
home="$work/home"
mkdir "$home"
cp "$build/twin6" "$home/twin6"
design() {
  # shellcheck disable=SC2086  # CHECK_ARGS is a list of words
  "$build/bench/twin6-bench-design" design "$home" "$table" "$work/REPORT.TXT" $args
}

# One timed run: wall time and peak memory (/usr/bin/time), the counts from
# the run's history record. Arguments go to twin6.
# shellcheck disable=SC2317  # called through best
twin6_once() {
  design
  t0=$(date +%s.%N)
  if ! (cd "$work" && /usr/bin/time -v -o "$work/twin6.time" "$home/twin6" --headless --keys=SR \
    --screen-out="$work/twin6.screen" "$@" >"$work/twin6.log" 2>&1); then
    echo "run_check_bench: twin6 did not end normally; its last screen:" >&2
    cat "$work/twin6.screen" >&2
    exit 1
  fi
  t1=$(date +%s.%N)
  "$build/bench/twin6-bench-design" result "$home"
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "TWIN6_SECONDS=%.3f\n", b - a }'
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): /TWIN6_PEAK_KB=/p' "$work/twin6.time"
}

# The split, from a run under strace that traces only the start, the
# opening and removal of files and the end (so that the run is not slowed):
# the index phase runs from the opening of the data table to the opening of
# the report file (the index is built and written), the walk from there to
# the removal of the index (the walk, the listing and its footer); the rest
# is start-up and shutdown.
twin6_split() {
  design
  (cd "$work" && strace -f --seccomp-bpf -ttt -e trace=execve,openat,unlink,unlinkat,exit_group \
    -o "$work/twin6.trace" "$home/twin6" --headless --keys=SR >/dev/null 2>&1) || return 0
  awk -v table="$table" '
    /execve\(/ && !t_start { t_start = $2 }
    /openat\(/ && index($0, "\"" table "\"") && !t_open { t_open = $2 }
    /openat\(/ && /REPORT\.TXT"/ && !t_report { t_report = $2 }
    /unlink/ && /T_W_I_N_\.NTX"/ { t_unlink = $2 }
    /exit_group\(/ { t_end = $2 }
    END {
      if (t_start && t_open && t_report && t_unlink && t_end)
        printf "TWIN6_INDEX_SECONDS=%.3f\nTWIN6_WALK_SECONDS=%.3f\nTWIN6_REST_SECONDS=%.3f\n",
          t_report - t_open, t_unlink - t_report, (t_end - t_start) - (t_unlink - t_open)
    }' "$work/twin6.trace"
}

# shellcheck disable=SC2086  # CHECK_ARGS is a list of words
best FLOOR_SECONDS "$work/floor.out" "$build/bench/twin6-floor" "$table" $args
# shellcheck disable=SC2086
best CHECK_SECONDS "$work/pipeline.out" "$build/bench/twin6-check-bench" "$table" $args
# shellcheck disable=SC2086
best CHECK_SECONDS "$work/cutonce.out" "$build/bench/twin6-check-bench" --cut-once "$table" $args
best TWIN6_SECONDS "$work/twin6.out" twin6_once
best TWIN6_SECONDS "$work/pairs.out" twin6_once --pairs="$work/PAIRS.CSV"
if command -v strace >/dev/null 2>&1; then twin6_split >"$work/split.out"; else : >"$work/split.out"; fi
# shellcheck disable=SC2086
best BASELINE_SECONDS "$work/baseline.out" /usr/bin/python3 "$here/pandas_baseline.py" "$table" $args

floor=$(seconds FLOOR_SECONDS "$work/floor.out")
echo "table: $records records (seed $seed)${args:+, arguments: $args}${RUNS:+, fastest of $runs runs}"
counts "$work/floor.out"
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
report twin6 "$(seconds TWIN6_SECONDS "$work/twin6.out")" "$work/twin6.out"
report baseline "$(seconds BASELINE_SECONDS "$work/baseline.out")" "$work/baseline.out"
report +pairs "$(seconds TWIN6_SECONDS "$work/pairs.out")" "$work/pairs.out"

pairs_listed=$(grep -c '^     EXCT\|^     Prob\|^     Poss' "$work/REPORT.TXT" || true)
echo
echo "twin6, whole process (start-up, index, walk, $pairs_listed pairs listed in a report file of $(wc -c <"$work/REPORT.TXT") bytes, shutdown):"
awk -v t="$(seconds TWIN6_SECONDS "$work/twin6.out")" -v f="$floor" \
  -v b="$(seconds BASELINE_SECONDS "$work/baseline.out")" \
  -v i="$(seconds TWIN6_INDEX_SECONDS "$work/split.out")" \
  -v w="$(seconds TWIN6_WALK_SECONDS "$work/split.out")" \
  -v r="$(seconds TWIN6_REST_SECONDS "$work/split.out")" \
  -v kb="$(seconds TWIN6_PEAK_KB "$work/twin6.out")" -v tb="$(wc -c <"$table")" -v n="$records" \
  -v p="$(seconds TWIN6_SECONDS "$work/pairs.out")" -v pn="$(($(wc -l <"$work/PAIRS.CSV") - 1))" \
  -v kl="$(sed -n 's/.* key_len=\([0-9]*\).*/\1/p' "$work/floor.out")" 'BEGIN {
  v1 = "MISSED"; if (t / f <= 2) v1 = "met"
  v2 = "MISSED"; if (b / t >= 20) v2 = "met"
  printf "  twin6/floor     %6.2f   (goal: at most 2)    %s\n", t / f, v1
  printf "  baseline/twin6  %6.2f   (goal: at least 20)  %s\n", b / t, v2
  if (i != "" && w != "")
    printf "  split (traced)  index %.3f s, walk with listing %.3f s, start-up and shutdown %.3f s\n", i, w, r
  else
    printf "  split           not measured (strace is not available)\n"
  printf "  +pairs/twin6    %6.2f   (%d rows in the pairs file; no goal)\n", p / t, pn
  limit = tb + 2 * n * kl
  v3 = "MISSED"; if (kb * 1024 <= limit) v3 = "met"
  printf "  peak memory     %.1f MB   (goal: table %.1f MB + 2 x keys %.1f MB = %.1f MB)  %s\n",
    kb * 1024 / 1e6, tb / 1e6, n * kl / 1e6, limit / 1e6, v3
}'
exit $status
