#!/bin/sh
# Quality benchmark: how many of the known duplicates of the FEBRL person
# files a check finds, as group recall and precision (bench/quality_score.py
# says how they are counted).
#
# Each FEBRL file is turned into a table (twin6-febrl), and each design runs
# as a real check: twin6 headless in a home of its own, the design written
# into its control tables (twin6-bench-design: ignore case, spaces and
# punctuation; the default levels T, T-1, T-2; every class listed), with the
# pairs file of the run scored against the file's own truth. A design of
# several field sets (separated by "/") runs as one check per set, and the
# pairs files of those runs are united before scoring, as a user can do
# today with one run per design.
#
# Usage: bench/run_quality_bench.sh [BUILD_DIR]
#   BUILD_DIR  a configured and built tree (default: build)
# Settings:
#   FEBRL_DIR=DIR   where dataset1.csv and dataset2.csv are
#                   (default: ../shared/data/febrl beside the checkout)
#   JOIN=P          which pairs join groups: E exact, P exact and probable,
#                   A all
#   BENCH_DIR=DIR   keep tables, reports and pairs files there (default: a
#                   temporary directory, removed at the end)
# The exit status is 0 when every design ran, 1 when one could not.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
febrl=${FEBRL_DIR:-$here/../../shared/data/febrl}
join=${JOIN:-P}
python=/usr/bin/python3
for tool in "$build/twin6" "$build/bench/twin6-febrl" "$build/bench/twin6-bench-design"; do
  if [ ! -x "$tool" ]; then
    echo "run_quality_bench: $tool is missing; build it first:" >&2
    echo "  cmake --build $build --target twin6 twin6-febrl twin6-bench-design" >&2
    exit 2
  fi
done
if [ ! -r "$febrl/dataset1.csv" ]; then
  echo "run_quality_bench: no FEBRL files in $febrl (set FEBRL_DIR)" >&2
  exit 2
fi
if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)

# The designs: a name, then its field sets separated by "/", each a list of
# FIELD:START:CHECKS, each set checked by a run of its own (whose key is in
# table order, as a check's is).
designs='
names+postcode|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4
soc_sec_id|SOC_SEC_ID:1:7
surname+dob|SURNAME:1:7 DOB:1:8
address+suburb|ADDRESS_1:1:10 SUBURB:1:8
2 runs united: names+postcode / soc_sec_id|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/SOC_SEC_ID:1:7
3 runs united, no identifier|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/SURNAME:1:7 DOB:1:8/ADDRESS_1:1:10 SUBURB:1:8
4 runs united, no identifier|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/ADDRESS_1:1:10 SUBURB:1:8/POSTCODE:1:4 DOB:1:8/GIVEN_NAME:1:5 DOB:1:8
'

status=0
# check RUN TABLE FIELDS...: check run RUN (a name) of the table with that
# design; prints the path of its pairs file.
check() {
  run=$1
  _table=$2
  shift 2
  _home="$work/home-$run"
  mkdir -p "$_home"
  # A new file moved in place: an earlier run's may still be ending.
  cp "$build/twin6" "$_home/twin6.new" && mv -f "$_home/twin6.new" "$_home/twin6"
  # shellcheck disable=SC2068  # the fields are a list of words
  "$build/bench/twin6-bench-design" design "$_home" "$_table" "$work/REPORT-$run.TXT" $@ >/dev/null
  (cd "$work" && "$_home/twin6" --headless --keys=SR --screen-out="$work/$run.screen" \
    --pairs="$work/PAIRS-$run.CSV" >/dev/null 2>&1) || true
  if [ ! -s "$work/PAIRS-$run.CSV" ]; then
    echo "run_quality_bench: the check of $* on $_table wrote no pairs file" >&2
    return 1
  fi
  echo "$work/PAIRS-$run.CSV"
}

printf 'FEBRL quality, join %s (recall and precision by groups)\n' "$join"
printf '%-12s %-45s %8s %9s %7s %7s\n' file design recall precision found correct
for set in dataset1 dataset2; do
  [ -r "$febrl/$set.csv" ] || continue
  table="$work/$(echo "$set" | tr 'a-z' 'A-Z').DBF"
  "$build/bench/twin6-febrl" --force "$febrl/$set.csv" "$table" >/dev/null
  d=0
  echo "$designs" | while IFS='|' read -r name passes; do
    [ -n "$name" ] || continue
    d=$((d + 1))
    p=0
    files=""
    ok=1
    rest=$passes
    while [ -n "$rest" ]; do
      pass=${rest%%/*}
      p=$((p + 1))
      case $rest in */*) rest=${rest#*/} ;; *) rest="" ;; esac
      # shellcheck disable=SC2086  # a pass is a list of fields
      if f=$(check "$set-$d-$p" "$table" $pass); then files="$files $f"; else ok=0; fi
    done
    if [ "$ok" = 1 ]; then
      # shellcheck disable=SC2086
      score=$("$python" "$here/quality_score.py" "$febrl/$set.csv" "$join" $files)
      echo "$score" | awk -v f="$set" -v d="$name" '{
        for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        printf "%-12s %-45s %7.1f%% %8.1f%% %7d %7d\n", f, d, 100 * v["recall"], 100 * v["precision"], v["found_pairs"], v["correct"]
      }'
    else
      printf '%-12s %-45s   (a run did not end)\n' "$set" "$name"
      echo 1 >"$work/failed"
    fi
  done
done
[ -e "$work/failed" ] && status=1
exit $status
