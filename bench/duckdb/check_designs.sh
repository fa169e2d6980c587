#!/bin/sh
# The DuckDB check against twin6 on small tables under many designs: the
# ignore options one by one and together, compared parts that start past
# the first character, date, number and logical fields, fields named out of
# the table's order. For each design twin6 runs headless with a pairs file
# and duckdb_check.mjs over the table's export; the pairs each lists
# (original, duplicate, level, in order) must be the same.
#
# Two tables: a generated one (twin6-mksample) and a copy of it with odd
# bytes written into its fields and into copies of records placed next to
# them (bytes of 128 and more, the fill character 0xF5 of a compared part,
# tabs, carriage returns, control bytes, quotes, commas, lower case,
# punctuation; blank, invalid and impossible dates; blank numbers and
# logicals).
#
# Usage: bench/duckdb/check_designs.sh [BUILD_DIR]  (default: build)
# Settings: RECORDS=20000 (the tables' size), SEED=7
# Exits with 1 when a design lists other pairs, 2 when it cannot run.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
records=${RECORDS:-20000}
seed=${SEED:-7}
for tool in "$build/twin6" "$build/twin6-mksample" "$build/bench/twin6-bench-design" \
  "$build/bench/twin6-bench-export"; do
  if [ ! -x "$tool" ]; then
    echo "check_designs: $tool is missing; build it first" >&2
    exit 2
  fi
done
if ! command -v node >/dev/null || [ ! -d "$here/node_modules/@duckdb/node-api" ]; then
  echo "check_designs: needs node and DuckDB's Node package (scripts/deps.sh --bench)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/twin6-designs.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
"$build/twin6-mksample" --force "$work/PLAIN.DBF" "$records" "$seed" >/dev/null
/usr/bin/python3 - "$work/PLAIN.DBF" "$work/ODD.DBF" <<'EOF'
import random, shutil, struct, sys
shutil.copy(sys.argv[1], sys.argv[2])
b = bytearray(open(sys.argv[2], 'rb').read())
n = struct.unpack('<I', b[4:8])[0]
hl, rl = struct.unpack('<HH', b[8:12])
fields, off, p = {}, 1, 32
while b[p] != 0x0D:
    fields[b[p:p + 11].split(b'\0')[0].decode()] = (off, b[p + 16])
    off += b[p + 16]
    p += 32
rnd = random.Random(5)
odd = [0xE9, 0xF5, 0xFF, 0x80, 0x09, 0x0D, 0x01, 0x7F, ord('a'), ord('.'), ord(' '),
       ord('"'), ord(','), ord("'"), 0xC4]
text = ['LASTNAME', 'FIRSTNAME', 'ADDRESS', 'ZIP', 'LASTNAME']
for _ in range(n // 7):
    o, ln = fields[rnd.choice(text)]
    b[hl + rnd.randrange(n) * rl + o + rnd.randrange(min(ln, 12))] = rnd.choice(odd)
for _ in range(n // 70):
    name = rnd.choice(['BIRTHDATE', 'BALANCE', 'ACTIVE'])
    o, ln = fields[name]
    at = hl + rnd.randrange(n) * rl + o
    values = [b' ' * ln, b'1' * ln]
    if name != 'BALANCE':
        values += [b'x' * ln, b'y' * ln, b'20240230'[:ln]]
    b[at:at + ln] = rnd.choice(values)
for _ in range(n // 50):
    at = hl + rnd.randrange(n - 1) * rl
    b[at + rl:at + 2 * rl] = b[at:at + rl]
    o, ln = fields[rnd.choice(text[:3])]
    b[at + rl + o + rnd.randrange(min(ln, 10))] = rnd.choice(odd)
open(sys.argv[2], 'wb').write(b)
EOF

status=0
while IFS= read -r design; do
  [ -n "$design" ] || continue
  opts=""
  fields=""
  for w in $design; do
    case $w in --*) opts="$opts $w" ;; *) fields="$fields $w" ;; esac
  done
  for table in PLAIN ODD; do
    home="$work/home"
    rm -rf "$home"
    mkdir -p "$home"
    cp "$build/twin6" "$home/twin6"
    # shellcheck disable=SC2086  # lists of words
    "$build/bench/twin6-bench-design" design "$home" "$work/$table.DBF" "$work/REPORT.TXT" \
      $opts $fields >/dev/null
    if ! (cd "$work" && "$home/twin6" --headless --keys=SR --pairs="$work/PAIRS.CSV" \
      --screen-out="$work/screen" >/dev/null 2>&1); then
      echo "check_designs: twin6 did not end normally on $table with $design" >&2
      exit 2
    fi
    tail -n +2 "$work/PAIRS.CSV" | awk -F, '{ printf "%s,%s,%s\n", $6, $7, $3 }' >"$work/twin6.pairs"
    # shellcheck disable=SC2086
    "$build/bench/twin6-bench-export" "$work/$table.DBF" "$work/EXPORT.CSV" $fields
    # shellcheck disable=SC2086
    node "$here/duckdb_check.mjs" $opts --pairs-out="$work/duckdb.pairs" "$work/EXPORT.CSV" \
      $fields >"$work/duckdb.out"
    if cmp -s "$work/twin6.pairs" "$work/duckdb.pairs"; then
      printf '  same %6d pairs  %-5s %s\n' "$(wc -l <"$work/twin6.pairs")" "$table" "$design"
    else
      printf '  DIFFERENT PAIRS  %-5s %s\n' "$table" "$design"
      status=1
    fi
  done
done <<'EOF'
LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3
--keep-case LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3
--keep-space LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3
--keep-punct LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3
--keep-case --keep-space --keep-punct LASTNAME FIRSTNAME ADDRESS:1:8 ZIP:1:3
LASTNAME:3:6 FIRSTNAME:2:4 ADDRESS:2:8 ZIP:1:3
--keep-case --keep-space LASTNAME:2:5 ADDRESS:3:9 PHONE:2:6
--keep-punct FIRSTNAME:3:9 ADDRESS:1:12
LASTNAME:1:4 BIRTHDATE BALANCE ACTIVE
LASTNAME:1:3 CITY:1:2 BIRTHDATE:3:4 BALANCE:2:5 ACTIVE
--keep-space STATE BIRTHDATE:4:5 BALANCE:1:6
--keep-case --keep-punct FIRSTNAME BIRTHDATE:1:6 BALANCE:3:4 ACTIVE
ZIP:1:3 ADDRESS:1:8 LASTNAME FIRSTNAME
--keep-space BALANCE:1:6 LASTNAME:3:6 BIRTHDATE:4:5 FIRSTNAME:2:4
EOF
echo "check_designs: $([ $status = 0 ] && echo "the same pairs under every design" || echo "SOME DESIGNS DIFFER")"
exit $status
