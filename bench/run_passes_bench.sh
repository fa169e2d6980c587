#!/bin/sh
# Cost of a check of several passes, judged against its goals: the same
# generated people table (twin6-mksample) checked by the full program,
# headless, in a home of its own, with pass 1 alone and with pass 1 and a
# second pass (its key in another order than the table's), the second pass
# written into the home's TWIN6P.DAT by bench/write_passes.py. The default
# second pass finds the planted duplicates again under another key and
# adds a few pairs, as a second key does on real data; a second pass that
# pairs much of the table (PASS2=BIRTHDATE:1:8 on these tables) costs
# what writing its pairs costs.
#   - time: the median wall time of the two-pass check <= 1.6 x that of
#     pass 1 alone (the runs of the two take turns, RUNS of each);
#   - memory: the peak resident memory of the two-pass check <= the
#     table's size + 150 bytes per record;
#   - spilled: the two-pass check under TWIN_MEMORY=SPILL_MEMORY (the rows
#     of each pass through the work file) gives the same pairs file, report
#     (its date and time lines aside) and history counts as without it.
# Every figure is printed, met or missed.
#
# Usage: bench/run_passes_bench.sh [BUILD_DIR]
# Settings:
#   RECORDS=1000000     the table's records
#   RUNS=3              runs of each design
#   PASS1="LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3"   pass 1's fields
#   PASS2="BIRTHDATE:1:8,LASTNAME:1:10,FIRSTNAME:1:8"  pass 2's, in key order
#   SPILL_MEMORY=64M    TWIN_MEMORY of the spilled run ("" skips it)
#   SEED=1              seed of the generated table
#   BENCH_DIR=DIR       keep the table and results there
# The exit status is 1 when a goal is missed, 0 otherwise.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
records=${RECORDS:-1000000}
runs=${RUNS:-3}
pass1=${PASS1:-"LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3"}
pass2=${PASS2:-"BIRTHDATE:1:8,LASTNAME:1:10,FIRSTNAME:1:8"}
spill_memory=${SPILL_MEMORY-64M}
seed=${SEED:-1}
python=/usr/bin/python3
for tool in "$build/twin6" "$build/twin6-mksample" "$build/bench/twin6-bench-design"; do
  if [ ! -x "$tool" ]; then
    echo "run_passes_bench: $tool is missing; build it first:" >&2
    echo "  cmake --build $build --target twin6 twin6-mksample twin6-bench-design" >&2
    exit 2
  fi
done
if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/twin6-passes.XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
fi
work=$(cd "$work" && pwd)
times="$work/times"
: >"$times"
status=0

table="$work/T$records.DBF"
[ -f "$table" ] || "$build/twin6-mksample" --force "$table" "$records" "$seed" >/dev/null
echo "load at start: $(uptime)"
echo "table: $records records; pass 1: $pass1; pass 2: $pass2; $runs runs each"

# run NAME PASSES [ENV...]: one timed check; PASSES is 1 or 2.
run() {
  _n=$1
  _p=$2
  shift 2
  _home="$work/home-$_n"
  rm -rf "$_home"
  mkdir -p "$_home"
  cp "$build/twin6" "$_home/twin6"
  # shellcheck disable=SC2086  # pass 1 is a list of fields
  "$build/bench/twin6-bench-design" design "$_home" "$table" "$work/REPORT-$_n.TXT" $pass1 >/dev/null
  if [ "$_p" = 2 ]; then "$python" "$here/write_passes.py" "$_home" P - "$pass2"; fi
  _t0=$(date +%s.%N)
  (cd "$work" && /usr/bin/time -f "%U %S %M" -o "$work/$_n.time" env "$@" "$_home/twin6" \
    --headless --keys=SR --screen-out="$work/$_n.screen" --pairs="$work/PAIRS-$_n.CSV" \
    >"$work/$_n.out" 2>&1)
  _t1=$(date +%s.%N)
  echo "$_n $(awk -v a="$_t0" -v b="$_t1" 'BEGIN { printf "%.4f", b - a }') $(tail -1 "$work/$_n.time")" >>"$times"
  "$python" - "$_home/TWIN6HIS.DBF" >"$work/$_n.history" <<'PY'
import sys
from dbfread import DBF
for r in DBF(sys.argv[1]):
    print(r["NUM_CHKS"], r["TOT_RECS"], r["TOT_CHKED"], r["EXCT_FND"], r["PROB_FND"], r["POSS_FND"])
PY
}

# median NAME FIELD: the median of the runs NAME.* of wall or peak (KB).
median() {
  awk -v n="$1" -v what="$2" '
    $1 ~ "^" n "\\.[0-9]+$" { x[k++] = what == "wall" ? $2 : $5 }
    END {
      for (i = 0; i < k; i++) for (j = i + 1; j < k; j++) if (x[j] < x[i]) { t = x[i]; x[i] = x[j]; x[j] = t }
      print (k % 2 ? x[int(k / 2)] : (x[k / 2 - 1] + x[k / 2]) / 2)
    }' "$times"
}

i=1
while [ "$i" -le "$runs" ]; do
  run "one.$i" 1
  run "two.$i" 2
  i=$((i + 1))
done
one=$(median one wall)
two=$(median two wall)
peak=$(median two peak)
bytes=$(stat -c %s "$table")
printf '%-34s %10s %10s\n' "" "wall s" "peak MB"
printf '%-34s %10.2f %10.1f\n' "pass 1 alone" "$one" "$(echo "$(median one peak)" | awk '{ print $1 / 1024 }')"
printf '%-34s %10.2f %10.1f\n' "two passes" "$two" "$(echo "$peak" | awk '{ print $1 / 1024 }')"
echo "two-pass pairs: $(($(wc -l <"$work/PAIRS-two.1.CSV") - 1)), pass 1 alone: $(($(wc -l <"$work/PAIRS-one.1.CSV") - 1))"
ratio=$(awk -v a="$two" -v b="$one" 'BEGIN { printf "%.3f", a / b }')
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.6) }'; then verdict=met; else verdict=MISSED; status=1; fi
echo "time: two passes / pass 1 alone = $ratio (goal <= 1.6): $verdict"
limit=$(awk -v b="$bytes" -v n="$records" 'BEGIN { printf "%.0f", b + 150 * n }')
peak_b=$(awk -v k="$peak" 'BEGIN { printf "%.0f", k * 1024 }')
if [ "$peak_b" -le "$limit" ]; then verdict=met; else verdict=MISSED; status=1; fi
echo "memory: peak $(awk -v b="$peak_b" 'BEGIN { printf "%.1f", b / 1048576 }') MB, limit table + 150 B/record = $(awk -v b="$limit" 'BEGIN { printf "%.1f", b / 1048576 }') MB: $verdict"

if [ -n "$spill_memory" ]; then
  run "spilled.1" 2 TWIN_MEMORY="$spill_memory"
  same=met
  cmp -s "$work/PAIRS-two.1.CSV" "$work/PAIRS-spilled.1.CSV" || same=MISSED
  cmp -s "$work/two.1.history" "$work/spilled.1.history" || same=MISSED
  # The report's third line and its repeats on later pages hold the date and time.
  grep -v '^     Date: ' "$work/REPORT-two.1.TXT" >"$work/r1"
  grep -v '^     Date: ' "$work/REPORT-spilled.1.TXT" >"$work/r2"
  cmp -s "$work/r1" "$work/r2" || same=MISSED
  [ "$same" = met ] || status=1
  echo "spilled (TWIN_MEMORY=$spill_memory, $(median spilled wall) s, peak $(awk -v k="$(median spilled peak)" 'BEGIN { printf "%.1f", k / 1024 }') MB): same pairs file, report and history counts: $same"
fi
exit $status
