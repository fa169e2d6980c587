# Helpers for tests that run a full-screen program in a tmux pane.
#
# Each test starts its own tmux server on a private socket, with an 80x25
# window running a plain bash, and kills that server when it ends. Screen
# checks poll capture-pane in a bounded loop rather than sleeping.
#
# Exit status: 0 passed, 1 failed, 77 skipped (no tmux, program not ready).

if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 77
fi

# Our own server, also when the tests themselves run inside tmux.
unset TMUX TMUX_PANE
TMUX_SOCKET="twin-test-$$-$RANDOM"
WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/twin-tmux.XXXXXX")"
PANE="main"
FAILURES=0

t() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

cleanup() {
  t kill-server >/dev/null 2>&1
  # The pane's processes end on their hang-up; give them a moment.
  local i
  for ((i = 0; i < 20; i++)); do
    rm -rf "$WORK_DIR" 2>/dev/null && return
    sleep 0.1
  done
  rm -rf "$WORK_DIR"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "----- pane -----"
  t capture-pane -p -t "$PANE" 2>/dev/null
  echo "----------------"
  FAILURES=$((FAILURES + 1))
}

# start_shell [ENV=VALUE...]: a new server with one 80x25 window running bash
# in WORK_DIR, with a known prompt and environment.
start_shell() {
  t new-session -d -s "$PANE" -x 80 -y 25 -c "$WORK_DIR" \
    env -i PATH="/usr/local/bin:/usr/bin:/bin" HOME="$WORK_DIR" TERM=screen \
    LANG=C.UTF-8 PS1='READY$ ' HISTFILE= "$@" bash --norc --noprofile -i || return 1
  wait_for 'READY\$' 20 || { echo "FAIL: no shell prompt in the tmux pane"; return 1; }
}

screen_text() { t capture-pane -p -t "$PANE"; }

# wait_for REGEX [SECONDS]: polls the pane until a line matches.
wait_for() {
  local pattern="$1" limit="${2:-15}" i
  for ((i = 0; i < limit * 100; i++)); do
    if screen_text | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.01
  done
  return 1
}

# wait_gone REGEX [SECONDS]: polls until no line matches.
wait_gone() {
  local pattern="$1" limit="${2:-15}" i
  for ((i = 0; i < limit * 100; i++)); do
    if ! screen_text | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.01
  done
  return 1
}

# wait_format FORMAT VALUE [SECONDS]: polls a tmux format until it has VALUE.
wait_format() {
  local format="$1" want="$2" limit="${3:-15}" i
  for ((i = 0; i < limit * 100; i++)); do
    if [[ "$(t display -p -t "$PANE" "$format")" == "$want" ]]; then return 0; fi
    sleep 0.01
  done
  return 1
}

# styled: the pane with its attributes, for checks where a highlight or a
# colour is what changed.
styled() { t capture-pane -e -p -t "$PANE"; }

# wait_styled_change BEFORE: polls until the styled pane differs from BEFORE.
wait_styled_change() {
  local before="$1" i
  for ((i = 0; i < 200; i++)); do
    [[ "$(styled)" != "$before" ]] && return 0
    sleep 0.05
  done
  return 1
}

# wait_styled_equal WANT: polls until the styled pane is WANT again.
wait_styled_equal() {
  local want="$1" i
  for ((i = 0; i < 200; i++)); do
    [[ "$(styled)" == "$want" ]] && return 0
    sleep 0.05
  done
  return 1
}

keys() { t send-keys -t "$PANE" "$@"; }
type_line() { t send-keys -t "$PANE" -l "$1"; t send-keys -t "$PANE" Enter; }

clear_pane() {
  type_line "clear"
  wait_gone 'clear$' 10
  t clear-history -t "$PANE"
}

# check_given_back LABEL: the pane is on the main screen, the cursor shows,
# and the shell's commands see cooked mode with echo and signal keys.
check_given_back() {
  local label="$1"
  wait_format '#{alternate_on}' 0 10 || fail "$label: still on the alternate screen"
  wait_format '#{cursor_flag}' 1 10 || fail "$label: cursor still hidden"
  wait_for 'READY\$' 10 || fail "$label: no shell prompt"
  type_line 'echo "MODE: $(stty -a | tr -s " ;" "\n\n" | grep -E "^-?(icanon|echo|isig|icrnl|opost)$" | tr "\n" " ")END"'
  if ! wait_for '^MODE: .*END$' 10; then
    fail "$label: stty gave no answer"
    return
  fi
  local mode
  mode="$(screen_text | grep -E '^MODE: .*END$' | tail -1)"
  for flag in icanon echo isig icrnl opost; do
    if ! grep -Eq " $flag( |END)" <<<" ${mode#MODE: }"; then
      fail "$label: terminal not in cooked mode ($mode)"
      return
    fi
  done
}

finish() {
  if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  echo "PASS"
  exit 0
}

# install_twin6 PATH/TO/twin6: a self-contained installation in
# $WORK_DIR/twin (HOME_DIR): the program and its control tables with their
# memo files, copied from beside it. Skips (77) when there is no program or
# a control table has not been built.
install_twin6() {
  [[ -x "$1" ]] || { echo "SKIP: no twin6 at '$1'"; exit 77; }
  local bin_dir table
  bin_dir="$(dirname "$1")"
  HOME_DIR="$WORK_DIR/twin"
  mkdir -p "$HOME_DIR"
  cp "$1" "$HOME_DIR/twin6"
  for table in TWIN6.CFG TWIN6A.DAT TWIN6B.DAT TWIN6HIS.DBF; do
    [[ -n "$(find "$bin_dir" -maxdepth 1 -iname "$table")" ]] ||
      { echo "SKIP: control table $table not built beside twin6"; exit 77; }
  done
  find "$bin_dir" -maxdepth 1 -type f -iname 'TWIN6*.*' -exec cp {} "$HOME_DIR/" \;
}
