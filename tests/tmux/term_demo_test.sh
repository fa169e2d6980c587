#!/bin/bash
# Runs the terminal layer's demo program in an 80x25 tmux pane: what it
# draws, the keys it decodes, and that every way out (normal end, SIGTERM,
# SIGINT, SIGHUP, SIGSEGV from outside and inside, abort) gives the
# terminal back in cooked mode on the main screen.
#
# Usage: term_demo_test.sh PATH/TO/term_demo
DEMO="$(realpath -e "$1" 2>/dev/null)"
source "$(dirname "$0")/lib.sh"
[[ -x "$DEMO" ]] || { echo "FAIL: no demo program at '$DEMO'"; exit 1; }

start_shell || exit 1

# run_demo [ENV=VALUE...]: starts the demo; its pid lands in WORK_DIR/pid and
# its exit status on the screen as "EXIT=<status>".
run_demo() {
  rm -f "$WORK_DIR/pid"
  type_line "env $* sh -c 'echo \$\$ > pid; exec \"\$0\"' '$DEMO'; echo \"EXIT=\$?\""
  wait_for '\[ Terminal demo \]' 20 || { fail "demo did not start"; return 1; }
  wait_format '#{alternate_on}' 1 5 || fail "demo is not on the alternate screen"
}

demo_pid() { cat "$WORK_DIR/pid"; }

# --- drawing and keys -------------------------------------------------------
clear_pane
run_demo
screen="$(screen_text)"
grep -q '^          ╔═══════════════════\[ Terminal demo \]═' <<<"$screen" ||
  fail "box not drawn at the top-left in UTF-8"
grep -q 'Glyphs: Çüéâä ░▒▓█ ┌─┐└┘ ☺☻♥♦' <<<"$screen" || fail "code page 437 glyphs wrong"
grep -q '^q quit  s SIGSEGV' <<<"$screen" || fail "bottom row not drawn"
wait_format '#{cursor_x},#{cursor_y},#{cursor_flag}' '22,5,1' 5 || fail "cursor not where the grid has it"

for k in Up Down Left Right Home End PPage NPage C-PPage C-NPage IC DC F1 F2 F10 BSpace Tab Enter C-c; do
  keys "$k"
  sleep 0.02
done
wait_for 'Keys: 5 24 19 4 1 6 18 3 31 30 22 7 28 -1 -9 8 9 13 3 ' 10 ||
  fail "keys decoded wrongly"
# Ctrl+C is a key, not the end of the program.
[[ "$(t display -p -t "$PANE" '#{alternate_on}')" == 1 ]] || fail "Ctrl+C ended the demo"
keys -l 'é'
wait_for 'Last key: 130 ' 10 || fail "typed UTF-8 not mapped to code page 437"
keys v
wait_format '#{cursor_flag}' 0 5 || fail "cursor not hidden when the grid hides it"
keys v
wait_format '#{cursor_flag}' 1 5 || fail "cursor not shown again"

# A long run that only peeks at the keyboard still sees Esc.
keys l
wait_for 'Long run, step [0-9]+' 10 || fail "long run did not start"
keys Escape
wait_for 'Long run stopped by Esc' 10 || fail "Esc during the long run not seen"

# Too small a window shows a notice; growing it back repaints the grid.
t resize-window -t "$PANE" -x 60 -y 20
wait_for 'Please enlarge the window' 10 || fail "no notice in a small window"
t resize-window -t "$PANE" -x 100 -y 30
wait_for '\[ Terminal demo \]' 10 || fail "grid not repainted after the resize"
screen_text | grep -q 'Please enlarge' && fail "notice left behind after the resize"
t resize-window -t "$PANE" -x 80 -y 25

keys q
wait_for '^EXIT=0$' 10 || fail "demo did not end with status 0"
check_given_back "normal end"

# --- signals from outside ---------------------------------------------------
for case in "TERM 143" "INT 130" "HUP 129"; do
  read -r sig status <<<"$case"
  clear_pane
  run_demo TERM_DEMO_HOOK_FILE="$WORK_DIR/hook" || continue
  rm -f "$WORK_DIR/hook"
  kill -"$sig" "$(demo_pid)"
  wait_for "^EXIT=$status\$" 10 || fail "SIG$sig: no exit status $status"
  hook="$(cat "$WORK_DIR/hook" 2>/dev/null)"
  [[ "$hook" == "$((status - 128))" ]] || fail "SIG$sig: interrupt hook did not run (got '$hook')"
  check_given_back "SIG$sig"
done

# --- fatal signals ------------------------------------------------------------
clear_pane
run_demo
kill -SEGV "$(demo_pid)"
wait_for '^EXIT=139$' 10 || fail "SIGSEGV from outside: not ended by the signal"
check_given_back "SIGSEGV from outside"

clear_pane
run_demo
keys s
wait_for '^EXIT=139$' 10 || fail "SIGSEGV inside: not ended by the signal"
check_given_back "SIGSEGV inside"

clear_pane
run_demo
keys a
wait_for '^EXIT=134$' 10 || fail "abort: not ended by SIGABRT"
check_given_back "abort"

# --- a terminal without UTF-8 -------------------------------------------------
clear_pane
run_demo LANG=C
# capture-pane -e marks cells of the line-drawing set with SO (^N) ... SI (^O).
t capture-pane -e -p -t "$PANE" | grep -q $'\x0elqqqqqqqqqqqqqqqqqqq' ||
  fail "no line drawing from the terminal's own set without a UTF-8 locale"
screen_text | grep -q 'Glyphs: Cueaa aaaa lqkmj' || fail "no readable stand-ins without a UTF-8 locale"
keys Escape
wait_for '^EXIT=0$' 10 || fail "Esc did not end the demo"
check_given_back "C locale"

# --- monochrome -------------------------------------------------------------------
clear_pane
run_demo NO_COLOR=1
wait_for 'Display type: 7 ' 5 || fail "NO_COLOR did not give a monochrome display"
# No colour codes reach the pane: capture-pane -e shows none.
t capture-pane -e -p -t "$PANE" | grep -Eq $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7])[;m]' &&
  fail "colour codes sent to a monochrome display"
keys q
wait_for '^EXIT=0$' 10 || fail "q did not end the demo"
check_given_back "monochrome"

# --- not a terminal -------------------------------------------------------------
clear_pane
type_line "'$DEMO' </dev/null; echo \"EXIT=\$?\""
wait_for '^EXIT=2$' 10 || fail "no status 2 without a terminal on standard input"
screen_text | grep -q 'standard input is not a terminal; use --headless' || fail "no clear message without a terminal"

finish
