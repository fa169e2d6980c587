#!/bin/bash
# The review of a check's pairs in an 80x25 tmux pane: a check of a small
# table from the main menu, F3 opens the review on its first pair inside a
# whole frame, D decides it (the duplicate marked on the table) and moves
# on, U takes the decision and its mark back, Esc leaves to the main menu
# as it was before F3, and Esc again ends twin6.
#
# Usage: twin6_review_test.sh PATH/TO/twin6
# Skips (77) when tmux is missing or the control tables have not been built.
TWIN6="$(realpath -e "${1:-$TWIN_BIN_DIR/twin6}" 2>/dev/null)"
source "$(dirname "$0")/lib.sh"
install_twin6 "$TWIN6"
PY=/usr/bin/python3
"$PY" -c 'import dbfread' 2>/dev/null || { echo "SKIP: no dbfread for $PY"; exit 77; }

# The data table PEOPLE.DBF (NAME C10, ZIP C5) beside the program, and the
# configuration and field list naming it with both fields compared and
# listed: its pairs are BROWN 8/9 (possible), JONES 5/6 (probable) and
# SMITH 1/2 (exact).
"$PY" - "$HOME_DIR" <<'EOF' || { echo "FAIL: the table and its design were not written"; exit 1; }
import struct, sys

home = sys.argv[1]
dos = "C:" + home.replace("/", "\\") + "\\"

def descriptors(data):
    fields, at, offset = {}, 32, 1
    while data[at] != 0x0D:
        name = data[at:at + 11].split(b"\0")[0].decode()
        kind, length = chr(data[at + 11]), data[at + 16]
        fields[name] = (kind, offset, length)
        offset += length
        at += 32
    return fields

def encoded(kind, length, value):
    if kind == "L":
        return b"T" if value else b"F"
    if kind == "N":
        return str(value).rjust(length).encode()
    return str(value).ljust(length).encode()

def write_records(path, rows, first=None):
    """Puts values into records 1.. (first: those records only), adding
    records beyond the table's end."""
    data = bytearray(open(path, "rb").read())
    count = struct.unpack_from("<I", data, 4)[0]
    hl, rl = struct.unpack_from("<HH", data, 8)
    fields = descriptors(data)
    body = data[:hl + count * rl]
    for n, row in enumerate(rows):
        at = hl + n * rl
        if n >= count:
            body += b" " * rl
        for name, value in row.items():
            kind, offset, length = fields[name]
            body[at + offset:at + offset + length] = encoded(kind, length, value)
    struct.pack_into("<I", body, 4, max(count, len(rows)))
    open(path, "wb").write(bytes(body) + b"\x1a")

# A dBase III table of its own making: header, two descriptors, records.
people = [("SMITH", "12345"), ("SMITH", "12345"), ("SMYTH", "12345"), ("SMITHE", "12345"),
          ("JONES", "54321"), ("JONES", "54322"), ("JONAS", "54321"), ("BROWN", "11111"),
          ("BROWN", "11122"), ("", "99999")]
head = struct.pack("<BBBBIHH20x", 3, 127, 1, 1, 0, 32 + 2 * 32 + 1, 1 + 15)
for name, length in (("NAME", 10), ("ZIP", 5)):
    head += struct.pack("<11sc4xB15x", name.encode(), b"C", length)
open(home + "/PEOPLE.DBF", "wb").write(head + b"\r\x1a")
write_records(home + "/PEOPLE.DBF", [{"NAME": n, "ZIP": z} for n, z in people])

write_records(home + "/TWIN6A.DAT", [
    {"FIELD_NAME": name, "FIELD_TYPE": "C", "FIELD_LEN": length, "FIELD_DEC": 0,
     "PICKED": True, "CHK_STRT": 1, "CHK_LEN": length, "PRINT_FLD": True}
    for name, length in (("NAME", 10), ("ZIP", 5))])
config = {"DBFNAME": "PEOPLE.DBF", "DBFPATH": dos, "NBR_PICKED": 2, "NBR_PRINT": 2,
          "TOT_CHKS": 15, "PAGE_WIDTH": 41, "EXACT_LO": 15, "PROB_LO": 14, "PROB_HI": 14,
          "POSS_LO": 13, "POSS_HI": 13, "SHOW_STATS": False, "IGN_CASE": False,
          "MARK_EXACT": False, "RPT_2_FILE": True, "RPT_FNAME": dos + "REPORT.TXT",
          "PRN_EXACT": True, "PRN_PROB": True, "PRN_POSS": True}
write_records(home + "/TWIN6.CFG", [config, config])
EOF

# The records of PEOPLE.DBF that carry the deletion mark, by number.
marked() {
  "$PY" -c '
import sys
data = open(sys.argv[1], "rb").read()
n = int.from_bytes(data[4:8], "little")
hl = int.from_bytes(data[8:10], "little")
rl = int.from_bytes(data[10:12], "little")
print([i + 1 for i in range(n) if data[hl + i * rl] == 42])
' "$HOME_DIR/PEOPLE.DBF"
}

start_shell TWIN_QUIET=1 XDG_DATA_HOME="$WORK_DIR/data" || exit 1
export LC_ALL=C.UTF-8
type_line "cd '$HOME_DIR' && ./twin6; echo \"EXIT=\$?\""
wait_for '\[ TWIN Main Menu \]' 20 || { fail "twin6 did not start"; finish; }

# The check, and back at the main menu once its pairs are kept.
keys S
for ((i = 0; i < 300; i++)); do
  [[ -f "$HOME_DIR/TWIN6R.DBF" ]] && break
  sleep 0.05
done
[[ -f "$HOME_DIR/TWIN6R.DBF" ]] || { fail "the check kept no pairs"; finish; }
wait_for '\[ TWIN Main Menu \]' 20 || fail "the check did not end at the main menu"
sleep 0.3
menu_view="$(styled)"

# The whole frame: 25 rows, the top and bottom borders full width, every row
# between them closed at both sides (nothing of the screen before left).
frame_whole() {
  local label="$1" screen r line
  screen="$(screen_text)"
  (($(wc -l <<<"$screen") == 25)) || fail "$label: the pane is not 25 rows"
  line="$(sed -n 1p <<<"$screen")"
  [[ "${line:0:22}" == "╔══[ Review of Pairs ]" && "${line:79:1}" == "╗" && ${#line} -eq 80 ]] ||
    fail "$label: the top border is not whole ($line)"
  line="$(sed -n 24p <<<"$screen")"
  [[ "${line:0:1}" == "╚" && "${line:79:1}" == "╝" ]] || fail "$label: the bottom border is not on row 23"
  for ((r = 2; r <= 23; r++)); do
    line="$(sed -n "${r}p" <<<"$screen")"
    [[ "${line:0:1}" == "║" && "${line:79:1}" == "║" ]] ||
      fail "$label: row $((r - 1)) is not inside the frame ($line)"
  done
  grep -q 'D Dupe .*U Undo' <<<"$(sed -n 25p <<<"$screen")" || fail "$label: no key line on row 24"
}

keys F3
wait_for 'pair 1 of 3' 10 || { fail "F3 did not open the review on its first pair"; finish; }
wait_for 'Record 8 \(original\)' 5 || fail "the first pair is not BROWN 8/9"
frame_whole "review opened"

keys D
wait_for 'pair 2 of 3' 10 || fail "D did not move on to the next pair"
wait_for 'Record 5 \(original\)' 5 || fail "the second pair is not JONES 5/6"
frame_whole "after D"
[[ "$(marked)" == "[9]" ]] || fail "D did not mark record 9: $(marked)"

keys U
wait_for 'pair 1 of 3' 10 || fail "U did not go back to the pair it took back"
wait_for 'taken back' 5 || fail "U did not say what it took back"
wait_for 'Decision: undecided' 5 || fail "the pair is not undecided after U"
frame_whole "after U"
[[ "$(marked)" == "[]" ]] || fail "U did not take the mark of record 9 back: $(marked)"

keys Escape
wait_styled_equal "$menu_view" || fail "Esc did not give the main menu back as it was"
keys Escape
wait_for '^EXIT=0$' 15 || fail "Esc on the main menu did not end twin6 with status 0"
check_given_back "twin6 end"
finish
