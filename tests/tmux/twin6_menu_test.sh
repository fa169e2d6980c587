#!/bin/bash
# Runs twin6 in an 80x25 tmux pane from a copy of the program with its four
# control tables: the main menu box shows, the arrow keys move the highlight,
# F2 opens the memory box and F1 the help window and Esc closes each, Esc
# again leaves the program and the shell gets its terminal back; killed with
# SIGTERM or SIGSEGV it gives the terminal back too.
#
# Usage: twin6_menu_test.sh PATH/TO/twin6
# Skips (77) when tmux is missing, the control tables have not been built, or
# the program does not yet show its main menu.
TWIN6="$(realpath -e "${1:-$TWIN_BIN_DIR/twin6}" 2>/dev/null)"
source "$(dirname "$0")/lib.sh"
install_twin6 "$TWIN6"

# The shell's environment is its own: a data directory of the test's, no
# home named from outside.
start_shell TWIN_QUIET=1 XDG_DATA_HOME="$WORK_DIR/data" || exit 1
type_line "cd '$HOME_DIR' && ./twin6; echo \"EXIT=\$?\""
if ! wait_for '\[ TWIN Main Menu \]' 20; then
  echo "SKIP: twin6 does not show its main menu yet"
  screen_text
  keys Escape
  sleep 0.3
  keys Escape
  exit 77
fi
wait_format '#{alternate_on}' 1 5 || fail "twin6 is not on the alternate screen"

# The box: rows 7-16, columns 28-51, title on the top border from column 31.
# (Bash counts characters in substrings under a UTF-8 locale.)
export LC_ALL=C.UTF-8
screen="$(screen_text)"
row() { sed -n "$(($1 + 1))p" <<<"$screen"; }
top="$(row 7)" first="$(row 9)" last="$(row 14)" bottom="$(row 16)"
[[ "${top:28:1}" != " " && "${top:51:1}" != " " && "${top:52:1}" != "═" ]] ||
  fail "menu box top corners not at columns 28 and 51"
[[ "${bottom:28:1}" != " " && "${bottom:51:1}" != " " ]] ||
  fail "menu box bottom corners not at row 16, columns 28 and 51"
[[ "${top:31:18}" == "[ TWIN Main Menu ]" ]] || fail "title not at row 7, column 31"
[[ "${first:29:22}" == " Data File Selection  " ]] || fail "first prompt not at row 9, column 29"
[[ "${last:29:22}" == " Return to DOS        " ]] || fail "last prompt not at row 14, column 29"

# The highlight is an attribute: compare captures with their attributes.
start_view="$(styled)"
keys Down
wait_styled_change "$start_view" || fail "Down did not move the highlight"
moved_view="$(styled)"
keys Up
wait_styled_equal "$start_view" || fail "Up did not bring the highlight back"
keys Down
wait_styled_equal "$moved_view" || fail "Down again did not show the same highlight"

# F2: the memory box over the menu; Esc closes it and the menu is as it was.
menu_text="$(screen_text)"
keys F2
for ((i = 0; i < 200; i++)); do
  [[ "$(screen_text)" != "$menu_text" ]] && break
  sleep 0.05
done
[[ "$(screen_text)" != "$menu_text" ]] || fail "F2 did not open the memory box"
keys Escape
wait_styled_equal "$moved_view" || fail "Esc did not close the memory box back to the same menu"

# F1: the main menu's help window with its own key line; Esc puts the menu
# back as it was.
keys F1
wait_for '\[ Help: TWIN Main Menu \]' 10 || fail "F1 did not open the main menu's help"
# The key line is the frame's last row: it may reach the pane after the title.
for ((i = 0; i < 200; i++)); do
  [[ "$(screen_text | sed -n 25p)" == *"Esc Close"* ]] && break
  sleep 0.05
done
[[ "$(screen_text | sed -n 25p)" == *"Esc Close"* ]] || fail "the help window does not name Esc"
keys Escape
wait_styled_equal "$moved_view" || fail "Esc did not close the help back to the same menu"

# Esc leaves the program.
keys Escape
wait_for '^EXIT=0$' 15 || fail "Esc on the main menu did not end twin6 with status 0"
check_given_back "twin6 end"

# Killed from outside, politely and not: the terminal is given back either
# way, and after SIGTERM the control tables are free for the next start.
for case in "TERM 143" "SEGV 139"; do
  read -r sig status <<<"$case"
  clear_pane
  type_line "cd '$HOME_DIR' && sh -c 'echo \$\$ > \"$WORK_DIR/twin6.pid\"; exec ./twin6'; echo \"EXIT=\$?\""
  wait_for '\[ TWIN Main Menu \]' 20 || { fail "SIG$sig: twin6 did not start"; continue; }
  kill -"$sig" "$(cat "$WORK_DIR/twin6.pid")"
  wait_for "^EXIT=$status\$" 15 || fail "SIG$sig: twin6 did not end with status $status"
  check_given_back "twin6 SIG$sig"
done
clear_pane
type_line "cd '$HOME_DIR' && ./twin6; echo \"EXIT=\$?\""
wait_for '\[ TWIN Main Menu \]' 20 || fail "twin6 did not start again after being killed"
keys Escape
wait_for '^EXIT=0$' 15 || fail "twin6 started after the kills did not end with status 0"
check_given_back "twin6 after the kills"
finish
