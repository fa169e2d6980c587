#!/bin/sh
# Quality benchmark: how many of the known duplicates of the FEBRL person
# files a check finds, as group recall and precision (bench/quality_score.py
# says how they are counted).
#
# Each FEBRL file is turned into a table (twin6-febrl), and each design runs
# as a real check: twin6 headless in a home of its own, pass 1 of the design
# written into its control tables (twin6-bench-design: ignore case, spaces
# and punctuation; the default levels T, T-1, T-2; every class listed).
# A design is of one of three kinds:
#   one     one pass;
#   passes  one check of several passes: passes 2 to 4 written into the
#           home's TWIN6P.DAT by bench/write_passes.py (python3-dbf), with
#           the join JOIN and the design's blank rule; scored by the groups
#           the program joined (the pairs file's group column, its
#           group_size checked);
#   united  one check per pass, the pairs files united before scoring, as
#           a user could do before the program ran passes (UNITED=1).
#
# Usage: bench/run_quality_bench.sh [BUILD_DIR]
#   BUILD_DIR  a configured and built tree (default: build)
# Settings:
#   FEBRL_DIR=DIR   where dataset1.csv and dataset2.csv are
#                   (default: ../shared/data/febrl beside the checkout)
#   JOIN=P          which pairs join groups: E exact, P exact and probable,
#                   A all
#   UNITED=1        also run the designs of several passes the old way
#   BENCH_DIR=DIR   keep tables, reports and pairs files there (default: a
#                   temporary directory, removed at the end)
# The exit status is 0 when every design ran and the program's group sizes
# agree with the groups its rows form, 1 otherwise.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
febrl=${FEBRL_DIR:-$here/../../shared/data/febrl}
join=${JOIN:-P}
united=${UNITED:-0}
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

# The designs: a name, its kind, its blank rule ("-" as the Parts score,
# N no hit), then its passes separated by "/", each a list of
# FIELD:START:CHECKS (pass 1's key in table order, as a check's is; the
# other passes' in the order given).
designs='
names+postcode|one|-|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4
soc_sec_id|one|-|SOC_SEC_ID:1:7
surname+dob|one|-|SURNAME:1:7 DOB:1:8
address+suburb|one|-|ADDRESS_1:1:10 SUBURB:1:8
2 passes: names+postcode / soc_sec_id|passes|-|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/SOC_SEC_ID:1:7
3 passes, no identifier|passes|-|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/SURNAME:1:7 DOB:1:8/ADDRESS_1:1:10 SUBURB:1:8
4 passes, no identifier|passes|-|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/ADDRESS_1:1:10 SUBURB:1:8/POSTCODE:1:4 DOB:1:8/GIVEN_NAME:1:5 DOB:1:8
4 passes, no identifier, blank rule N|passes|N|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/ADDRESS_1:1:10 SUBURB:1:8/POSTCODE:1:4 DOB:1:8/GIVEN_NAME:1:5 DOB:1:8
'
if [ "$united" = 1 ]; then
  designs="$designs
2 runs united: names+postcode / soc_sec_id|united|-|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/SOC_SEC_ID:1:7
3 runs united, no identifier|united|-|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/SURNAME:1:7 DOB:1:8/ADDRESS_1:1:10 SUBURB:1:8
4 runs united, no identifier|united|-|GIVEN_NAME:1:5 SURNAME:1:7 POSTCODE:1:4/ADDRESS_1:1:10 SUBURB:1:8/POSTCODE:1:4 DOB:1:8/GIVEN_NAME:1:5 DOB:1:8
"
fi

# check RUN TABLE EXTRA FIELDS...: check run RUN (a name) of the table with
# pass 1 on those fields; EXTRA is "-", or "JOIN BLANK PASS..." for
# write_passes.py. Prints the path of its pairs file.
check() {
  run=$1
  _table=$2
  _extra=$3
  shift 3
  _home="$work/home-$run"
  mkdir -p "$_home"
  # A new file moved in place: an earlier run's may still be ending.
  cp "$build/twin6" "$_home/twin6.new" && mv -f "$_home/twin6.new" "$_home/twin6"
  # shellcheck disable=SC2068  # the fields are a list of words
  "$build/bench/twin6-bench-design" design "$_home" "$_table" "$work/REPORT-$run.TXT" $@ >/dev/null
  if [ "$_extra" != "-" ]; then
    # shellcheck disable=SC2086  # the join, the blank rule and the passes
    "$python" "$here/write_passes.py" "$_home" $_extra
  fi
  (cd "$work" && "$_home/twin6" --headless --keys=SR --screen-out="$work/$run.screen" \
    --pairs="$work/PAIRS-$run.CSV" >/dev/null 2>&1) || true
  if [ ! -s "$work/PAIRS-$run.CSV" ]; then
    echo "run_quality_bench: the check of $* on $_table wrote no pairs file" >&2
    return 1
  fi
  echo "$work/PAIRS-$run.CSV"
}

# show FILE DESIGN SCORE: one line of the table.
show() {
  echo "$3" | awk -v f="$1" -v d="$2" '{
    for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "%-10s %-48s %7.1f%% %8.1f%% %8d %8d", f, d, 100 * v["recall"], 100 * v["precision"], v["found_pairs"], v["correct"]
    if (v["ambiguous"] > 0) printf "  (%d record(s) of open group)", v["ambiguous"]
    printf "\n"
  }'
}

printf 'FEBRL quality, join %s (recall and precision by groups)\n' "$join"
printf '%-10s %-48s %8s %9s %8s %8s\n' file design recall precision found correct
for set in dataset1 dataset2; do
  [ -r "$febrl/$set.csv" ] || continue
  table="$work/$(echo "$set" | tr 'a-z' 'A-Z').DBF"
  "$build/bench/twin6-febrl" --force "$febrl/$set.csv" "$table" >/dev/null
  d=0
  echo "$designs" | while IFS='|' read -r name kind blank passes; do
    [ -n "$name" ] || continue
    d=$((d + 1))
    if [ "$kind" = passes ]; then
      first=${passes%%/*}
      extra="$join $blank"
      r=${passes#*/}
      while [ -n "$r" ]; do
        extra="$extra $(echo "${r%%/*}" | tr ' ' ',')"
        case $r in */*) r=${r#*/} ;; *) r="" ;; esac
      done
      # shellcheck disable=SC2086  # a pass is a list of fields
      if f=$(check "$set-$d" "$table" "$extra" $first); then
        own=$("$python" "$here/quality_score.py" --groups "$febrl/$set.csv" "$join" "$f")
        show "$set" "$name" "$own"
        case $own in
          *" size_mismatches=0") ;;
          *) echo "  the group sizes disagree: $own" >&2 && echo 1 >"$work/failed" ;;
        esac
      else
        printf '%-10s %-48s   (the run did not end)\n' "$set" "$name"
        echo 1 >"$work/failed"
      fi
      continue
    fi
    p=0
    files=""
    ok=1
    r=$passes
    while [ -n "$r" ]; do
      pass=${r%%/*}
      p=$((p + 1))
      case $r in */*) r=${r#*/} ;; *) r="" ;; esac
      # shellcheck disable=SC2086  # a pass is a list of fields
      if f=$(check "$set-$d-$p" "$table" - $pass); then files="$files $f"; else ok=0; fi
    done
    if [ "$ok" = 1 ]; then
      # shellcheck disable=SC2086
      show "$set" "$name" "$("$python" "$here/quality_score.py" "$febrl/$set.csv" "$join" $files)"
    else
      printf '%-10s %-48s   (a run did not end)\n' "$set" "$name"
      echo 1 >"$work/failed"
    fi
  done
done
[ -e "$work/failed" ] && exit 1
exit 0
