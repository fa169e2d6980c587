#!/bin/bash
# The manual page twin6(1): groff and man format it without a warning, it
# has the sections a reader looks for, and it fits an 80-column terminal.
#
# Usage: man_page_test.sh PATH/TO/twin6.1
set -u
page="$1"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[[ -r "$page" ]] || { echo "FAIL: no manual page at '$page'"; exit 1; }
export LC_ALL=C.UTF-8 MANWIDTH=80

warnings="$(groff -ww -man -z "$page" 2>&1)"
[[ -z "$warnings" ]] || fail "groff -ww warns:"$'\n'"$warnings"
warnings="$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
[[ -z "$warnings" ]] || fail "man --warnings warns:"$'\n'"$warnings"

text="$(man -E UTF-8 -l "$page" 2>/dev/null)"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS HOME FILES ENVIRONMENT "EXIT STATUS"; do
  grep -qx "$section" <<<"$text" || fail "no section $section"
done
grep -q '^ *twin6 - find duplicate' <<<"$text" || fail "NAME line missing: whatis would not find it"
while IFS= read -r line; do
  ((${#line} <= 80)) || fail "line wider than 80 columns: $line"
done <<<"$text"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo PASS
