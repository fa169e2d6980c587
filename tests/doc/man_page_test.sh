#!/bin/bash
# The manual pages of twin6 and its tools: groff and man format each without
# a warning, each has the sections a reader looks for and a NAME line that
# whatis finds, and each fits an 80-column terminal.
#
# Usage: man_page_test.sh PATH/TO/twin6.1 [PATH/TO/tool.1 ...]
set -u
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
export LC_ALL=C.UTF-8 MANWIDTH=80

for page in "$@"; do
  [[ -r "$page" ]] || { fail "no manual page at '$page'"; continue; }
  name="$(basename "$page" .1)"
  warnings="$(groff -ww -man -z "$page" 2>&1)"
  [[ -z "$warnings" ]] || fail "$name: groff -ww warns:"$'\n'"$warnings"
  warnings="$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "$name: man --warnings warns:"$'\n'"$warnings"

  text="$(man -E UTF-8 -l "$page" 2>/dev/null)"
  sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS")
  # The program's own page also tells where its tables live and what it reads.
  [[ "$name" == twin6 ]] && sections+=(HOME FILES ENVIRONMENT)
  for section in "${sections[@]}"; do
    grep -qx "$section" <<<"$text" || fail "$name: no section $section"
  done
  grep -q "^ *$name - [a-z]" <<<"$text" || fail "$name: NAME line missing: whatis would not find it"
  grep -q "^${name^^}(1) " <<<"$text" || fail "$name: the title is not ${name^^}(1)"
  while IFS= read -r line; do
    ((${#line} <= 80)) || fail "$name: line wider than 80 columns: $line"
  done <<<"$text"
done
(($# > 0)) || fail "no manual page given"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo PASS
