#!/bin/bash
# What a new user meets in an 80x25 tmux pane: an installed twin6 (alone in
# its directory) makes the user's home on its first start and says so on the
# bottom row of its first screen until the first key, which still moves the
# highlight; a table whose name is too long for the file list shows cut
# with "~", and its whole name stands under the list while highlighted.
#
# Usage: twin6_first_screen_test.sh PATH/TO/twin6
# Skips (77) when tmux is missing or the sample writer has not been built.
TWIN6="$(realpath -e "${1:-$TWIN_BIN_DIR/twin6}" 2>/dev/null)"
source "$(dirname "$0")/lib.sh"
[[ -x "$TWIN6" ]] || { echo "SKIP: no twin6 at '$TWIN6'"; exit 77; }
MKSAMPLE="$(dirname "$TWIN6")/twin6-mksample"
[[ -x "$MKSAMPLE" ]] || { echo "SKIP: no twin6-mksample beside twin6"; exit 77; }

mkdir -p "$WORK_DIR/bin" "$WORK_DIR/work"
cp "$TWIN6" "$WORK_DIR/bin/twin6"
"$MKSAMPLE" "$WORK_DIR/work/naturalearth_cities.dbf" 20 >/dev/null || { echo "FAIL: no sample"; exit 1; }

start_shell TWIN_QUIET=1 XDG_DATA_HOME="$WORK_DIR/data" || exit 1
export LC_ALL=C.UTF-8
row() { screen_text | sed -n "$(($1 + 1))p"; }

clear_pane
type_line "cd '$WORK_DIR/work' && '$WORK_DIR/bin/twin6'; echo \"EXIT=\$?\""
wait_for '\[ TWIN Main Menu \]' 20 || { fail "twin6 did not start"; finish; }
wait_for "^ made a new home with fresh control tables in " 10 ||
  fail "no notice on the bottom row of the first screen"
[[ "$(row 24)" == " made a new home with fresh control tables in "* ]] ||
  fail "the notice is not on row 24"
# The rows above the notice: the bottom row changes with the first key
# whatever the key does, so only these tell whether the menu took it.
above_notice() { styled | head -n 24; }
menu_view="$(above_notice)"

# The first key takes the notice away and does what it does on the menu.
keys Down
wait_gone 'made a new home' 10 || fail "the first key did not clear the notice"
wait_for 'F2 Memory' 10 || fail "the key line did not come back"
# The notice goes before the menu takes the key: wait for the move.
moved=0
for ((i = 0; i < 200; i++)); do
  [[ "$(above_notice)" != "$menu_view" ]] && { moved=1; break; }
  sleep 0.05
done
((moved)) || fail "Down did not move the highlight"
keys Up

# Data File Selection, pick a file: the long name is cut with "~".
keys Enter
wait_for '\[ File Selection \]' 10 || fail "no file selection menu"
keys p
wait_for 'File Names' 10 || fail "no file list"
wait_for '║naturalearth_~│' 10 || fail "the long name is not cut with ~"
row23_before="$(row 23)"
keys n
wait_for '^.{49} naturalearth_cities\.dbf ' 10 ||
  fail "the whole name is not on row 23 under the list"
keys Escape
wait_gone 'naturalearth_cities\.dbf' 10 || fail "row 23 not given back when the list closed"

# Leave: the file selection menu, then the main menu.
keys Escape
wait_for '\[ TWIN Main Menu \]' 10 || fail "no main menu after the file selection"
keys Escape
wait_for '^EXIT=0$' 15 || fail "twin6 did not end with status 0"
check_given_back "twin6 end"
finish
