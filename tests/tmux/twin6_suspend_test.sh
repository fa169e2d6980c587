#!/bin/bash
# Suspends twin6 in an 80x25 tmux pane and brings it back: Ctrl+Z, a SIGTSTP
# from outside and a SIGSTOP each give the shell its terminal (main screen,
# cooked mode, visible cursor) while the program is stopped; after `fg` the
# program has the terminal again in raw mode with the whole grid repainted,
# and its keys work as before.
#
# Usage: twin6_suspend_test.sh PATH/TO/twin6
# Skips (77) when tmux is missing or the control tables have not been built.
TWIN6="$(realpath -e "${1:-$TWIN_BIN_DIR/twin6}" 2>/dev/null)"
source "$(dirname "$0")/lib.sh"
install_twin6 "$TWIN6"

start_shell TWIN_QUIET=1 XDG_DATA_HOME="$WORK_DIR/data" || exit 1

# The pane once the program has finished drawing: the same in two captures
# a moment apart (a frame may reach tmux in more than one read).
settled() {
  local last now i
  last="$(styled)"
  for ((i = 0; i < 100; i++)); do
    sleep 0.1
    now="$(styled)"
    [[ "$now" == "$last" ]] && break
    last="$now"
  done
  printf '%s' "$now"
}

clear_pane
type_line "cd '$HOME_DIR' && sh -c 'echo \$\$ > \"$WORK_DIR/twin6.pid\"; exec ./twin6'; echo \"EXIT=\$?\""
wait_for '\[ TWIN Main Menu \]' 20 || { fail "twin6 did not start"; finish; }
wait_format '#{alternate_on}' 1 5 || fail "twin6 is not on the alternate screen"
menu_view="$(settled)"
keys Down
wait_styled_change "$menu_view"
moved_view="$(settled)"
[[ "$moved_view" != "$menu_view" ]] || fail "Down did not move the highlight"
pid="$(cat "$WORK_DIR/twin6.pid")"

# stop_by HOW: stops the program by Ctrl+Z, SIGTSTP or SIGSTOP.
stop_by() {
  case "$1" in
    ctrl-z) keys C-z ;;
    tstp) kill -TSTP "$pid" ;;
    stop) kill -STOP "$pid" ;;
  esac
}

for how in ctrl-z tstp stop; do
  stop_by "$how"
  wait_for 'Stopped' 10 || fail "$how: the shell did not report the program stopped"
  [[ "$(ps -o stat= -p "$pid")" == T* ]] || fail "$how: the program is not stopped"
  if [[ "$how" == stop ]]; then
    # SIGSTOP cannot be caught: the shell puts back its own terminal
    # settings, and the program's part is to take the terminal again when
    # it goes on. The shell's prompt still works.
    clear_pane
    type_line 'echo "ALIVE"'
    wait_for '^ALIVE$' 10 || fail "$how: the shell does not answer"
  else
    check_given_back "$how"
    clear_pane
  fi
  # `fg` ends when the program stops again or ends: its status shows then.
  type_line 'fg; echo "EXIT=$?"'
  wait_format '#{alternate_on}' 1 10 || fail "$how: fg did not bring back the alternate screen"
  # The whole grid is back as it was, the highlight where it stood.
  wait_styled_equal "$moved_view" || fail "$how: the screen was not repainted as it was"
  # Raw mode again: arrow keys move the highlight, nothing is echoed.
  keys Up
  wait_styled_equal "$menu_view" || fail "$how: Up after fg did not move the highlight"
  screen_text | grep -q '\^\[' && fail "$how: keys echoed after fg"
  keys Down
  wait_styled_equal "$moved_view" || fail "$how: Down after fg did not move the highlight"
done

# The program still ends normally and gives the terminal back.
keys Escape
wait_for '^EXIT=0$' 15 || fail "Esc after the suspends did not end twin6 with status 0"
check_given_back "twin6 end"
finish
