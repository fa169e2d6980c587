#!/bin/bash
# The passes screen in an 80x25 tmux pane, on a sample table chosen with -F:
# F5 at the main menu opens it in its frame with its own key line; a second
# pass is added with its fields in the order they are marked (ZIP, then
# LASTNAME) and its checks; F1 shows the screen's help and Esc closes it;
# Esc on the screen leaves TWIN6P.DAT as it was, F10 writes the pass, and
# another dBase reader finds in the table what the screen showed.
#
# Usage: twin6_passes_test.sh PATH/TO/twin6
# Skips (77) when tmux, the control tables, the sample writer or Debian's
# python3-dbfread are missing.
TWIN6="$(realpath -e "${1:-$TWIN_BIN_DIR/twin6}" 2>/dev/null)"
source "$(dirname "$0")/lib.sh"
install_twin6 "$TWIN6"
MKSAMPLE="$(dirname "$TWIN6")/twin6-mksample"
[[ -x "$MKSAMPLE" ]] || { echo "SKIP: no twin6-mksample beside twin6"; exit 77; }
/usr/bin/python3 -c 'import dbfread' 2>/dev/null || { echo "SKIP: no python3-dbfread"; exit 77; }
"$MKSAMPLE" "$HOME_DIR/PEOPLE.DBF" 20 >/dev/null || { echo "FAIL: no sample"; exit 1; }

start_shell TWIN_QUIET=1 XDG_DATA_HOME="$WORK_DIR/data" || exit 1
export LC_ALL=C.UTF-8
row() { screen_text | sed -n "$(($1 + 1))p"; }

# The records of TWIN6P.DAT as dbfread reads them, fields joined by "|".
passes_records() {
  /usr/bin/python3 - "$HOME_DIR/TWIN6P.DAT" <<'EOF'
import sys
from dbfread import DBF
for r in DBF(sys.argv[1]):
    print('|'.join('' if v is None else str(v).strip() for v in r.values()))
EOF
}

# start_twin6: the program on the sample, at its main menu.
start_twin6() {
  clear_pane
  type_line "cd '$HOME_DIR' && ./twin6 -F'$HOME_DIR/PEOPLE'; echo \"EXIT=\$?\""
  wait_for '\[ TWIN Main Menu \]' 20
}

start_twin6 || { fail "twin6 did not start"; finish; }
[[ "$(row 24)" == *"F5 Passes"* ]] || fail "the main menu's key line does not name F5"
keys F5
wait_for '\[ Passes \]' 10 || { fail "F5 did not open the passes screen"; finish; }
wait_for 'F10 Store' 10 || fail "the passes screen's key line does not name F10"
# The frame: rows 4-16, columns 2-77, the title on its top border.
top="$(row 4)" bottom="$(row 16)"
[[ "${top:2:1}" == "╔" && "${top:77:1}" == "╗" ]] || fail "frame top corners not at 2 and 77"
[[ "${bottom:2:1}" == "╚" && "${bottom:77:1}" == "╝" ]] || fail "frame bottom not at row 16"
[[ "${top:5:10}" == "[ Passes ]" ]] || fail "title not at row 4, column 5"
[[ "$(row 7)" == *"Pass 1 "* && "$(row 8)" == *"Add a pass"* ]] || fail "no pass list"

# F1: the screen's own help; Esc closes it and the screen is as it was.
view="$(styled)"
keys F1
wait_for '\[ Help: Passes \]' 10 || fail "F1 did not open the passes help"
keys Escape
wait_styled_equal "$view" || fail "Esc did not close the help back to the same screen"

# Add a pass: ZIP marked first, then LASTNAME; their checks as offered.
keys Down Enter
wait_for '\[ Pass 2 Fields \]' 10 || { fail "Add a pass did not open the field list"; finish; }
keys Z Enter L Enter
wait_for 'ZIP, LASTNAME' 10 || fail "the key order is not shown as marked"
keys F10
wait_for '\[ Pass 2 \]' 10 || fail "F10 did not go on to the pass's checks"
wait_for 'Total checks: 00008' 10 || fail "the checks are not 4 + 4"
keys F10
wait_for 'Pass 2 ZIP, LASTNAME +8 +8 +7-7 +6-6' 10 || fail "the pass is not listed"

# Esc leaves the table as it was: empty, as -F left it.
before="$(passes_records)"
keys Escape
wait_for '\[ TWIN Main Menu \]' 10 || fail "Esc did not go back to the main menu"
[[ "$(passes_records)" == "$before" && -z "$before" ]] || fail "Esc changed TWIN6P.DAT"

# Again, and F10 stores the pass.
keys F5
wait_for '\[ Passes \]' 10 || fail "F5 did not open the passes screen again"
keys Down Enter
wait_for '\[ Pass 2 Fields \]' 10 || fail "Add a pass did not open the field list again"
keys Z Enter L Enter F10
wait_for '\[ Pass 2 \]' 10 || fail "no checks list"
keys F10
wait_for 'Pass 2 ZIP, LASTNAME' 10 || fail "the pass is not listed again"
keys F10
wait_for '\[ TWIN Main Menu \]' 10 || fail "F10 did not go back to the main menu"
want=$'2|1|ZIP|1|4|0|0|0|0|0||\n2|2|LASTNAME|1|4|||||||\n0||||||||||P|'
got="$(passes_records)"
[[ "$got" == "$want" ]] || fail "TWIN6P.DAT holds: $got"

keys Escape
wait_for '^EXIT=0$' 15 || fail "Esc on the main menu did not end twin6 with status 0"
check_given_back "twin6 end"
finish
