#!/bin/sh
# Benchmark of the review against its goals, on a generated people table
# (twin6-mksample) of RECORDS records checked with a design under which
# about a fifth of the pairs qualify, every one of them kept for review:
#   open   the review of the run's pairs opened and left ({F3}{ESC}),
#          less a start that only leaves: <= 0.5 s
#   next   1000 PgDn in the review, less the open, per pair: <= 10 ms
#   keep   what keeping the pairs costs the check, as a share of the rest
#          of the check run: <= 10 %. With REFERENCE set to a build of the
#          program from before the review, the difference of the two
#          programs' check runs on the same table and design (their runs
#          taking turns); without it, bench/review_bench.cc's time of the
#          same work (the records' sums, the groups, the table of pairs
#          written) against the whole run
# Each figure is the median of RUNS whole runs of the program, timed from
# outside (start-up and shutdown cancel out in the differences). The exit
# status is 1 when a goal is missed.
#
# Usage: bench/run_review_bench.sh [BUILD_DIR]
# Settings: RECORDS=1000000  RUNS=3  SEED=1  BENCH_DIR=DIR (kept)
#   REFERENCE=DIR  a build directory whose twin6 does not keep pairs
#   CHECK_ARGS="LASTNAME FIRSTNAME ADDRESS:1:3 ZIP:1:2"
set -eu

build=$(cd "${1:-build}" && pwd)
records=${RECORDS:-1000000}
runs=${RUNS:-3}
seed=${SEED:-1}
args=${CHECK_ARGS:-"LASTNAME FIRSTNAME ADDRESS:1:3 ZIP:1:2"}
for tool in "$build/twin6" "$build/twin6-mksample" "$build/bench/twin6-bench-design" \
  "$build/bench/review_bench"; do
  if [ ! -x "$tool" ]; then
    echo "run_review_bench: $tool is missing; build it first:" >&2
    echo "  cmake --build $build --target twin6 twin6-mksample twin6-bench-design review_bench" >&2
    exit 2
  fi
done
if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/twin6-review-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
fi

table="$work/T$records.DBF"
[ -f "$table" ] || "$build/twin6-mksample" --force "$table" "$records" "$seed" >/dev/null
home="$work/home"
mkdir -p "$home"
cp "$build/twin6" "$home/twin6"
# shellcheck disable=SC2086  # CHECK_ARGS is a list of words
"$build/bench/twin6-bench-design" design "$home" "$table" "$work/REPORT.TXT" --no-report $args

# median KEYS: the median wall time of RUNS runs of twin6 with the key script.
median() {
  _i=0
  : >"$work/t"
  while [ "$_i" -lt "$runs" ]; do
    _t0=$(date +%s.%N)
    (cd "$work" && "$home/twin6" --headless "--keys=$1" --screen-out="$work/screen" \
      >"$work/out" 2>&1) || { echo "run_review_bench: twin6 --keys=$1 failed:" >&2; tail -3 "$work/out" >&2; exit 1; }
    _t1=$(date +%s.%N)
    awk -v a="$_t0" -v b="$_t1" 'BEGIN { printf "%.4f\n", b - a }' >>"$work/t"
    _i=$((_i + 1))
  done
  sort -n "$work/t" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

check=$(median "SR")
if [ -n "${REFERENCE:-}" ]; then
  # The runs of the two programs take turns, so that both meet the same
  # state of the machine.
  ref_home="$work/home-ref"
  mkdir -p "$ref_home"
  cp "$REFERENCE/twin6" "$ref_home/twin6"
  cp "$home"/TWIN6.CFG "$home"/TWIN6A.DAT "$home"/TWIN6B.DAT "$home"/TWIN6B.DBT "$home"/TWIN6HIS.DBF "$ref_home/"
  : >"$work/t-new"
  : >"$work/t-ref"
  i=0
  while [ "$i" -lt "$runs" ]; do
    for who in new ref; do
      h=$home
      [ "$who" = ref ] && h=$ref_home
      _t0=$(date +%s.%N)
      (cd "$work" && "$h/twin6" --headless --keys=SR --screen-out="$work/screen" >"$work/out" 2>&1)
      _t1=$(date +%s.%N)
      awk -v a="$_t0" -v b="$_t1" 'BEGIN { printf "%.4f\n", b - a }' >>"$work/t-$who"
    done
    i=$((i + 1))
  done
  check=$(sort -n "$work/t-new" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  check_ref=$(sort -n "$work/t-ref" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
fi
pgdn=""
i=0
while [ "$i" -lt 1000 ]; do pgdn="$pgdn{PGDN}"; i=$((i + 1)); done
quit=$(median "R")
open=$(median "{F3}{ESC}R")
walk=$(median "{F3}${pgdn}{ESC}R")
"$build/bench/review_bench" "$home" "$table" "$runs" >"$work/keep"
pairs=$(awk '$1 == "pairs" { print $2 }' "$work/keep")
keep=$(awk '$1 == "keep" { print $2 }' "$work/keep")
read=$(awk '$1 == "read" { print $2 }' "$work/keep")

status=0
judge() {  # NAME VALUE LIMIT UNIT
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then r=met; else r=MISSED; status=1; fi
  printf '%-44s %10s %s (goal <= %s)  %s\n' "$1" "$2" "$4" "$3" "$r"
}
echo "table: $records records, $pairs pairs kept; design: $args; median of $runs runs"
echo "check run (start to end, keeping included): $check s; start and leave: $quit s"
echo "kept pairs read back alone: $read s"
judge "review opened (less start and leave)" "$(awk -v a="$open" -v b="$quit" 'BEGIN { printf "%.3f", a - b }')" 0.5 s
judge "next pair (1000 PgDn, less the open)" "$(awk -v a="$walk" -v b="$open" 'BEGIN { printf "%.3f", (a - b) }')" 10 ms
if [ -n "${REFERENCE:-}" ]; then
  echo "check run without keeping (REFERENCE): $check_ref s, with: $check s"
  judge "keeping the pairs, share of the check" "$(awk -v a="$check" -v b="$check_ref" 'BEGIN { printf "%.1f", 100 * (a - b) / b }')" 10 %
else
  echo "keeping the pairs alone (review_bench): $keep s"
  judge "keeping the pairs, share of the check" "$(awk -v k="$keep" -v c="$check" 'BEGIN { printf "%.1f", 100 * k / (c - k) }')" 10 %
fi
exit $status
