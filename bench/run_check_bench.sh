#!/bin/sh
# Whole-process benchmark of a check run, judged against its goals.
#
# Every figure is a whole process, start-up included, timed from outside:
#   floor     bench/floor.cc: the least work a check needs, single-threaded
#   twin6     the full program, headless, in a home of its own: start-up,
#             index build, walk, every pair listed to a report file, end
#   baseline  bench/pandas_baseline.py (dbfread and pandas), at a size
#             where it fits in memory
#   +pairs    twin6 at 1 M also writing every pair to a pairs file
#             (--pairs=FILE), as a ratio to twin6 without it, the two
#             taking their runs in turns (no goal)
#   duckdb    the same check written as DuckDB SQL (bench/duckdb/
#             duckdb_check.mjs, through DuckDB's Node package, which
#             scripts/deps.sh --bench installs) on the tables of 1 M records
#             and more, exported beforehand (twin6-bench-export, not timed)
#             and loaded into memory; only the SQL is timed, on all threads,
#             and its runs take turns with twin6's
# on generated people tables (twin6-mksample) with a design under which
# the same share of pairs qualifies at every size (8.6 %: the planted
# near-duplicates), all three duplicate levels present. (Designs that
# compare less qualify more pairs as the tables grow denser: with
# CHECK_ARGS="LASTNAME FIRSTNAME ADDRESS:1:3 ZIP:1:2" a fifth of the pairs
# qualify at 1 M records but half at 10 M.) Each program runs RUNS times,
# and the two programs of a comparison take their runs in turns, so that
# both meet the same state of the machine; the table shows
# the minimum and the median of the wall time, the cores used ((user +
# system CPU time) / wall time) and the peak resident memory as
# /usr/bin/time reports it (mapped table pages included). Goals are judged
# on the medians:
#   - 1 M records: twin6 <= 0.35 x the floor; both under taskset -c 0
#     (one core): twin6 <= 1.0 x the floor
#   - 10 M records: twin6 <= 10.5 x its 1 M time; peak memory at 1 M and
#     10 M <= the table's size + 100 bytes per record
#   - 10 M records under TWIN_MEMORY=512M: a report byte-identical to the
#     unlimited run's, peak memory <= 512 MB + 64 MB
#   - 200 k records: the baseline >= 40 x twin6
#   - results unchanged: with REFERENCE set to a build of the code before a
#     change, twin6 of both builds checks a copy of each table of 1 M
#     records and more with marking on; the reports (their date and time
#     lines aside), the history's counts and the marked tables (their
#     last-update date aside) must be equal byte for byte
#   - the pair counts of the floor, the baseline, DuckDB and twin6 agree,
#     and DuckDB lists the same pairs as twin6's pairs file, in its order
#   - DuckDB / twin6 >= 5 at 1 M records and >= 4 at 10 M (no goal at
#     other sizes), the core count printed beside each ratio
# The exit status is 1 when a goal is missed, 0 when every judged goal is
# met; a goal that could not be judged is said so.
#
# Usage: bench/run_check_bench.sh [BUILD_DIR]
#   BUILD_DIR  a configured and built tree (default: build)
# Settings:
#   SIZES="100000 1000000 10000000"  table sizes for twin6 and the floor
#   RUNS=3                           runs of each program
#   PANDAS_RECORDS=200000            the baseline's size (0: not run)
#   CHECK_ARGS="..."                 fields and --keep-* options for all
#                                    (default LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3)
#   SPILL_MEMORY=512M                TWIN_MEMORY of the bounded 10 M run ("" skips it)
#   DUCKDB=1                         0 skips the DuckDB anchor
#   REFERENCE=DIR                    a build whose twin6 gives the reference results
#   SEED=1                           seed of the generated tables
#   BENCH_DIR=DIR                    keep tables and results there (default: a
#                                    temporary directory, removed at the end)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
"$here/../scripts/deps.sh" --bench
build=$(cd "${1:-build}" && pwd)
sizes=${SIZES:-"100000 1000000 10000000"}
runs=${RUNS:-3}
pandas_records=${PANDAS_RECORDS:-200000}
args=${CHECK_ARGS:-"LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3"}
spill_memory=${SPILL_MEMORY-512M}
duckdb=${DUCKDB:-1}
cores=$(nproc)
reference=${REFERENCE:-}
seed=${SEED:-1}

for tool in "$build/twin6" "$build/twin6-mksample" "$build/bench/twin6-floor" \
  "$build/bench/twin6-bench-design"; do
  if [ ! -x "$tool" ]; then
    echo "run_check_bench: $tool is missing; build it first:" >&2
    echo "  cmake --build $build --target twin6 twin6-mksample twin6-floor twin6-bench-design" >&2
    exit 2
  fi
done
if [ "$duckdb" != 0 ]; then
  if ! command -v node >/dev/null || [ ! -d "$here/duckdb/node_modules/@duckdb/node-api" ] ||
    [ ! -x "$build/bench/twin6-bench-export" ]; then
    echo "run_check_bench: the DuckDB anchor needs node, DuckDB's Node package" \
      "(scripts/deps.sh --bench) and $build/bench/twin6-bench-export; it is not run" >&2
    duckdb=0
  fi
fi
if [ -n "$reference" ]; then
  reference=$(cd "$reference" && pwd)
  if [ ! -x "$reference/twin6" ] || [ ! -x "$reference/bench/twin6-bench-design" ]; then
    echo "run_check_bench: REFERENCE=$reference lacks twin6 or bench/twin6-bench-design" >&2
    exit 2
  fi
fi

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/twin6-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
fi
times="$work/times"
: >"$times"
status=0
unjudged=0

echo "load at start: $(uptime)"
echo "design: $args; $runs runs each; build $build"

# table N: the path of the generated table of N records (made once).
table() {
  t="$work/T$1.DBF"
  if [ ! -f "$t" ]; then "$build/twin6-mksample" --force "$t" "$1" "$seed" >/dev/null; fi
  echo "$t"
}

# timed NAME COMMAND...: runs COMMAND once, its output to $work/NAME.out,
# and adds "NAME wall user system peak_kb" to the times file.
timed() {
  _tn=$1
  shift
  _t0=$(date +%s.%N)
  if ! /usr/bin/time -f "%U %S %M" -o "$work/$_tn.time" "$@" >"$work/$_tn.out" 2>&1; then
    echo "run_check_bench: $_tn did not end normally:" >&2
    tail -5 "$work/$_tn.out" >&2
    exit 1
  fi
  _t1=$(date +%s.%N)
  echo "$_tn $(awk -v a="$_t0" -v b="$_t1" 'BEGIN { printf "%.4f", b - a }') $(tail -1 "$work/$_tn.time")" >>"$times"
}

# A home for twin6 of build DIR: the executable beside a fresh set of
# control tables whose configuration holds the benchmark's design for
# TABLE, reporting to REPORT (bench/bench_design.cc). Started from the main
# menu with "SR": Start Checking, then Return to DOS.
# design DIR HOME TABLE REPORT [--mark]
design() {
  mkdir -p "$2"
  # A new file moved in place: the old one may still be running as it ends.
  cp "$1/twin6" "$2/twin6.new" && mv -f "$2/twin6.new" "$2/twin6"
  # shellcheck disable=SC2086  # CHECK_ARGS is a list of words
  "$1/bench/twin6-bench-design" design "$2" "$3" "$4" ${5:-} $args
}
twin6_run() {  # NAME HOME [PREFIX...]: one timed run from the work directory
  _rn=$1
  _rh=$2
  shift 2
  # shellcheck disable=SC2086  # twin6_args is a list of words
  (cd "$work" && timed "$_rn" "$@" "$_rh/twin6" --headless --keys=SR \
    --screen-out="$work/$_rn.screen" ${twin6_args:-})
}

# The pair counts a program printed, without the program's name.
counts() { sed -n 's/^[a-z0-9]*: \(records=.*\)$/\1/p' "$1" | head -1; }

# figure NAME FIELD: the minimum or median (of runs) of a column of the times
# file: wall, cores ((user + sys) / wall) or peak (bytes).
figure() {
  awk -v n="$1" -v what="$2" '
    $1 ~ "^" n "\\.[0-9]+$" {
      v = what == "wall" ? $2 : what == "cores" ? ($3 + $4) / $2 : $5 * 1024
      x[k++] = v
    }
    END {
      for (i = 0; i < k; i++) for (j = i + 1; j < k; j++) if (x[j] < x[i]) { t = x[i]; x[i] = x[j]; x[j] = t }
      if (k == 0) print ""
      else if (mode == "min") print x[0]
      else print (k % 2 ? x[int(k / 2)] : (x[k / 2 - 1] + x[k / 2]) / 2)
    }' mode="${3:-median}" "$times"
}

# in_turns NAME_A NAME_B: RUNS runs of each, in turns (A.1, B.1, A.2, ...),
# by the functions run_a and run_b, given the run's name.
in_turns() {
  _ti=1
  while [ "$_ti" -le "$runs" ]; do
    run_a "$1.$_ti"
    run_b "$2.$_ti"
    _ti=$((_ti + 1))
  done
}

# series NAME COMMAND...: RUNS timed runs NAME.1 ... NAME.RUNS.
series() {
  _sn=$1
  shift
  _si=1
  while [ "$_si" -le "$runs" ]; do
    "$@" "$_sn.$_si"
    _si=$((_si + 1))
  done
}
# The last argument of each is the run's name; the ones before it, after
# the table (and home), a command prefix such as "taskset -c 0".
floor_once() {  # TABLE [PREFIX...] NAME
  _ft=$1
  shift
  _pre=""
  while [ $# -gt 1 ]; do _pre="$_pre $1"; shift; done
  # shellcheck disable=SC2086
  timed "$1" $_pre "$build/bench/twin6-floor" "$_ft" $args
}
twin6_once() {  # TABLE HOME [PREFIX...] NAME
  _wt=$1
  _wh=$2
  shift 2
  _pre=""
  while [ $# -gt 1 ]; do _pre="$_pre $1"; shift; done
  design "$build" "$_wh" "$_wt" "$work/REPORT-$1.TXT"
  # shellcheck disable=SC2086
  twin6_run "$1" "$_wh" $_pre
  "$build/bench/twin6-bench-design" result "$_wh" >"$work/$1.result"
}
baseline_once() {  # TABLE NAME
  # shellcheck disable=SC2086
  timed "$2" /usr/bin/python3 "$here/pandas_baseline.py" "$1" $args
}
# The check in DuckDB's SQL over the export of TABLE; the first run also
# writes the pairs it lists. The SQL's own time is its DUCKDB_SECONDS line.
duckdb_once() {  # EXPORT NAME
  _dx=""
  case $2 in *.1) _dx="--pairs-out=$work/$2.pairs" ;; esac
  # shellcheck disable=SC2086  # CHECK_ARGS is a list of words
  timed "$2" node "$here/duckdb/duckdb_check.mjs" $_dx "$1" $args
}
# sql_seconds NAME: the median of the SQL times of the runs NAME.1 ...
sql_seconds() {
  for _f in "$work/$1".[0-9]*.out; do sed -n 's/^DUCKDB_SECONDS=//p' "$_f"; done | sort -n |
    awk '{ x[n++] = $1 } END { if (n) print (n % 2 ? x[int(n / 2)] : (x[n / 2 - 1] + x[n / 2]) / 2) }'
}

row() {  # LABEL NAME RECORDS TABLE_BYTES
  awk -v l="$1" -v mn="$(figure "$2" wall min)" -v md="$(figure "$2" wall)" -v c="$(figure "$2" cores)" \
    -v p="$(figure "$2" peak)" -v n="$3" -v tb="$4" 'BEGIN {
    printf "  %-24s %9.3f %9.3f %6.1f %9.1f %8.1f\n", l, mn, md, c, p / 1e6, (p - tb) / n
  }'
}
check_counts() {  # NAME REFERENCE_OUT: the counts of NAME.1 against the floor's
  if [ "$(counts "$1")" != "$(counts "$2")" ]; then
    echo "  COUNTS DIFFER: $(counts "$1") against $(counts "$2")"
    status=1
  fi
}
# judge TEXT VALUE OP LIMIT: prints the goal and met/MISSED.
judge() {
  if [ -z "$2" ] || [ -z "$4" ]; then
    printf '  %-58s not measured\n' "$1"
    unjudged=1
    return
  fi
  ok=$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN { print (op == "<=" ? v <= l : v >= l) }')
  verdict=met
  if [ "$ok" != 1 ]; then verdict=MISSED; status=1; fi
  printf '  %-58s %10.3f %s %-10.3f %s\n' "$1" "$2" "$3" "$4" "$verdict"
}

# The report without the date and time of its page headers.
masked() { sed 's/Date: .* Time: .* Page:/Date Time Page:/' "$1"; }

echo
echo "                             wall min  wall med  cores  peak MB  B/record over table"
for n in $sizes; do
  t=$(table "$n")
  tb=$(wc -c <"$t")
  echo "$n records (table $(awk -v b="$tb" 'BEGIN { printf "%.1f", b / 1e6 }') MB):"
  run_a() { floor_once "$t" "$1"; }
  run_b() { twin6_once "$t" "$work/home" "$1"; }
  in_turns "floor-$n" "twin6-$n"
  row floor "floor-$n" "$n" "$tb"
  row twin6 "twin6-$n" "$n" "$tb"
  check_counts "$work/twin6-$n.1.result" "$work/floor-$n.1.out"
  if [ "$n" = 1000000 ]; then
    run_a() { floor_once "$t" taskset -c 0 "$1"; }
    run_b() { twin6_once "$t" "$work/home" taskset -c 0 "$1"; }
    in_turns "floor1-$n" "twin61-$n"
    row "floor (taskset -c 0)" "floor1-$n" "$n" "$tb"
    row "twin6 (taskset -c 0)" "twin61-$n" "$n" "$tb"
    # The same run also writing every pair to a pairs file: no goal. Its
    # runs take turns with runs without it, to which it is compared: a
    # series of its own, later than the runs it is divided by, would put
    # the changes in the machine's load between the two into the ratio.
    # Each run writes a pairs file of its own, as it does its report:
    # replacing the last run's file would time the file system freeing
    # that file's blocks (on ext4 as much as the rows cost), which the run
    # without it, writing a new report, is not timed for.
    run_a() { twin6_once "$t" "$work/home" "$1"; }
    run_b() {
      twin6_args="--pairs=$work/PAIRS-$1.CSV"
      twin6_once "$t" "$work/home" "$1"
      twin6_args=""
    }
    in_turns "twin6q-$n" "twin6p-$n"
    row "twin6 (in turns)" "twin6q-$n" "$n" "$tb"
    row "twin6 +pairs" "twin6p-$n" "$n" "$tb"
    echo "  +pairs / twin6: $(awk -v a="$(figure "twin6p-$n" wall)" -v b="$(figure "twin6q-$n" wall)" \
      'BEGIN { printf "%.2f", a / b }') ($(($(wc -l <"$work/PAIRS-twin6p-$n.1.CSV") - 1)) rows in the pairs file)"
    rm -f "$work"/PAIRS-twin6p-"$n".*.CSV
  fi
  if [ "$duckdb" != 0 ] && [ "$n" -ge 1000000 ]; then
    # shellcheck disable=SC2086  # CHECK_ARGS is a list of words
    "$build/bench/twin6-bench-export" "$t" "$work/EXPORT-$n.CSV" $args
    run_a() { twin6_once "$t" "$work/home" "$1"; }
    run_b() { duckdb_once "$work/EXPORT-$n.CSV" "$1"; }
    in_turns "twin6d-$n" "duckdb-$n"
    rm -f "$work/EXPORT-$n.CSV"
    row "twin6 (beside DuckDB)" "twin6d-$n" "$n" "$tb"
    row "DuckDB (whole process)" "duckdb-$n" "$n" "$tb"
    echo "  DuckDB SQL alone: $(sql_seconds "duckdb-$n") s median ($cores cores)"
    check_counts "$work/duckdb-$n.1.out" "$work/twin6-$n.1.result"
    # The pairs twin6 lists, from one more (untimed) run with a pairs file.
    twin6_args="--pairs=$work/PAIRS-$n.CSV"
    design "$build" "$work/home" "$t" "$work/REPORT-pairs-$n.TXT"
    twin6_run "twin6pairs-$n" "$work/home"
    twin6_args=""
    tail -n +2 "$work/PAIRS-$n.CSV" | awk -F, '{ printf "%s,%s,%s\n", $6, $7, $3 }' >"$work/twin6-$n.pairs"
    if cmp -s "$work/twin6-$n.pairs" "$work/duckdb-$n.1.pairs"; then
      echo "  DuckDB lists the same $(wc -l <"$work/twin6-$n.pairs") pairs as twin6, in its order"
    else
      echo "  DUCKDB'S PAIRS DIFFER from twin6's pairs file"
      status=1
    fi
    rm -f "$work/PAIRS-$n.CSV" "$work/twin6-$n.pairs" "$work/duckdb-$n.1.pairs" "$work/REPORT-pairs-$n.TXT"
  fi
  if [ "$n" = 10000000 ] && [ -n "$spill_memory" ]; then
    series "twin6m-$n" twin6_once "$t" "$work/home" env TWIN_MEMORY="$spill_memory"
    row "twin6 TWIN_MEMORY=$spill_memory" "twin6m-$n" "$n" "$tb"
    for f in "$work"/REPORT-twin6m-"$n".*.TXT; do
      if ! cmp -s "$(masked "$f" >"$f.m"; echo "$f.m")" \
        "$(masked "$work/REPORT-twin6-$n.1.TXT" >"$work/unlimited.m"; echo "$work/unlimited.m")"; then
        echo "  REPORT UNDER TWIN_MEMORY=$spill_memory DIFFERS from the unlimited run's ($f)"
        status=1
      fi
      rm -f "$f.m" "$work/unlimited.m"
    done
  fi
  rm -f "$work"/REPORT-*-"$n".[2-9].TXT
done
if [ "$pandas_records" -gt 0 ]; then
  n=$pandas_records
  t=$(table "$n")
  tb=$(wc -c <"$t")
  echo "$n records (table $(awk -v b="$tb" 'BEGIN { printf "%.1f", b / 1e6 }') MB):"
  # (The runs before free gigabytes that the host takes back.)
  run_a() { twin6_once "$t" "$work/home" "$1"; }
  run_b() { baseline_once "$t" "$1"; }
  in_turns "twin6-$n" "baseline-$n"
  row twin6 "twin6-$n" "$n" "$tb"
  row "pandas baseline" "baseline-$n" "$n" "$tb"
  check_counts "$work/baseline-$n.1.out" "$work/twin6-$n.1.result"
fi

# Results against the reference build: marking on, a fresh copy of the
# table for each program.
compare_reference() {  # N
  _ct=$(table "$1")
  for who in ref new; do
    dir=$build
    [ "$who" = ref ] && dir=$reference
    # The same paths for both: the report's header names the table.
    cp "$_ct" "$work/MARKED.DBF"
    design "$dir" "$work/home-$who" "$work/MARKED.DBF" "$work/REPORT-MARKED.TXT" --mark
    (cd "$work" && "$work/home-$who/twin6" --headless --keys=SR >/dev/null 2>&1)
    "$dir/bench/twin6-bench-design" result "$work/home-$who" | head -1 | sed 's/^twin6: //' >"$work/$who.counts"
    masked "$work/REPORT-MARKED.TXT" >"$work/$who.report"
    mv "$work/MARKED.DBF" "$work/MARKED-$who.DBF"
  done
  same=yes
  cmp -s "$work/ref.report" "$work/new.report" || { same=no; echo "  $1: REPORTS DIFFER"; }
  cmp -s "$work/ref.counts" "$work/new.counts" || { same=no; echo "  $1: HISTORY COUNTS DIFFER"; }
  # Bytes 1 to 3 of a table hold its last-update date.
  cmp -s -i 4 "$work/MARKED-ref.DBF" "$work/MARKED-new.DBF" || { same=no; echo "  $1: MARKED TABLES DIFFER"; }
  echo "  $1 records: reports, history counts and marks $([ $same = yes ] && echo equal || echo DIFFER) ($(cat "$work/new.counts"))"
  [ $same = yes ] || status=1
  rm -f "$work"/MARKED-*.DBF "$work/REPORT-MARKED.TXT" "$work/ref.report" "$work/new.report"
}

echo
echo "goals (medians of $runs runs):"
f1=$(figure floor-1000000 wall)
w1=$(figure twin6-1000000 wall)
judge "1 M: twin6 / floor" "$(awk -v a="$w1" -v b="$f1" 'BEGIN { if (b > 0) print a / b }')" "<=" 0.35
judge "1 M on one core: twin6 / floor" "$(awk -v a="$(figure twin61-1000000 wall)" \
  -v b="$(figure floor1-1000000 wall)" 'BEGIN { if (b > 0) print a / b }')" "<=" 1.0
judge "10 M / 1 M time of twin6" "$(awk -v a="$(figure twin6-10000000 wall)" -v b="$w1" \
  'BEGIN { if (a != "" && b > 0) print a / b }')" "<=" 10.5
for n in 1000000 10000000; do
  p=$(figure "twin6-$n" peak)
  if [ -f "$work/T$n.DBF" ]; then tb=$(wc -c <"$work/T$n.DBF"); else tb=""; fi
  judge "$n: peak MB <= table + 100 B/record" "$(awk -v p="$p" 'BEGIN { if (p != "") print p / 1e6 }')" \
    "<=" "$(awk -v t="$tb" -v n="$n" 'BEGIN { if (t != "") print (t + 100 * n) / 1e6 }')"
done
if [ -n "$spill_memory" ]; then
  budget=$(echo "$spill_memory" | awk '{ v = $0 + 0; u = toupper(substr($0, length($0)))
    print v * (u == "G" ? 1024 : u == "K" ? 1 / 1024 : 1) + 64 }')
  judge "10 M, TWIN_MEMORY=$spill_memory: peak MiB <= budget + 64" \
    "$(awk -v p="$(figure twin6m-10000000 peak)" 'BEGIN { if (p != "") print p / 1048576 }')" "<=" "$budget"
fi
judge "$pandas_records: baseline / twin6" "$(awk -v a="$(figure "baseline-$pandas_records" wall)" \
  -v b="$(figure "twin6-$pandas_records" wall)" 'BEGIN { if (a != "" && b > 0) print a / b }')" ">=" 40
for n in 1000000 10000000; do
  goal=5
  [ "$n" = 10000000 ] && goal=4
  if [ "$duckdb" != 0 ] && echo " $sizes " | grep -q " $n "; then
    judge "$n: DuckDB SQL / twin6 ($cores cores)" "$(awk -v a="$(sql_seconds "duckdb-$n")" \
      -v b="$(figure "twin6d-$n" wall)" 'BEGIN { if (a != "" && b > 0) print a / b }')" ">=" "$goal"
  else
    judge "$n: DuckDB SQL / twin6 ($cores cores)" "" ">=" "$goal"
  fi
done
if [ -n "$reference" ]; then
  for n in $sizes; do
    [ "$n" -ge 1000000 ] && compare_reference "$n"
  done
else
  echo "  results unchanged: not judged (set REFERENCE to a build of the code before)"
  unjudged=1
fi
echo "load at end: $(uptime)"
[ $unjudged = 0 ] || echo "some goals were not judged"
exit $status
