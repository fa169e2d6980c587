#!/bin/bash
# The Debian package of a finished build: cpack makes it from a Release tree
# built without the tests (BUILD_TESTING off), dpkg-deb tells what it holds
# and needs, lintian judges it (no error, no warning), and the programs
# unpacked into a scratch root (dpkg -x; nothing is installed on this
# machine) run from there: their --version, the manual pages, and headless
# starts of twin6 on a fresh user home; then an install after a build of the
# programs alone. Needs no terminal; works as root.
#
# Usage: deb_test.sh BUILD_DIR
set -u
build="$(realpath -e "${1:?usage: deb_test.sh BUILD_DIR}")" || exit 1
source_dir="$(realpath -e "$(dirname "$0")/../..")"
work="$(mktemp -d "${TMPDIR:-/tmp}/twin6-deb.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

release="$(sed -n 's/.*kReleaseNumber = "\([^"]*\)".*/\1/p' "$source_dir/src/config/release.h")"
[[ -n "$release" ]] || { echo "FAIL: no release number in src/config/release.h"; exit 1; }

# The package is made as a packager makes it: optimised, and from a tree
# that needs no test framework and builds nothing but what it installs.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
[[ "$(cache_value CMAKE_BUILD_TYPE)" == Release ]] ||
  { echo "FAIL: $build is not a Release tree (configure it with -DCMAKE_BUILD_TYPE=Release)"; exit 1; }
[[ "$(cache_value BUILD_TESTING)" == OFF ]] ||
  { echo "FAIL: $build builds the tests (configure it with -DBUILD_TESTING=OFF)"; exit 1; }
if [[ -f "$build/build.ninja" ]]; then
  built="$(ninja -C "$build" -t targets all | sed -n 's/: CXX_EXECUTABLE_LINKER.*//p' | sort | tr '\n' ' ')"
  [[ "$built" == "twin6 twin6-mksample twin6-mktables " ]] ||
    fail "the tree builds other programs than twin6 and its tools: $built"
fi

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
debs=("$work"/pkg/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { cat "$work/cpack.log"; echo "FAIL: not one .deb"; exit 1; }
deb="${debs[0]}"
echo "package: $(basename "$deb")"

# What the package says of itself.
[[ "$(dpkg-deb -f "$deb" Package)" == twin6 ]] || fail "package name is not twin6"
[[ "$(dpkg-deb -f "$deb" Version)" == "$release" ]] || fail "package version is not $release"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "depends: $depends"
names="$(tr ',' '\n' <<<"$depends" | awk '{print $1}')"
for lib in libc6 libstdc++6 libtbb12; do
  grep -qxF -- "$lib" <<<"$names" || fail "Depends lacks $lib (from dpkg-shlibdeps)"
done
contents="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
for path in ./usr/bin/twin6 ./usr/bin/twin6-mktables ./usr/bin/twin6-mksample \
  ./usr/share/man/man1/twin6.1.gz ./usr/share/man/man1/twin6-mktables.1.gz \
  ./usr/share/man/man1/twin6-mksample.1.gz ./usr/share/doc/twin6/README.md \
  ./usr/share/doc/twin6/copyright ./usr/share/doc/twin6/changelog.gz; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
! grep -qi 'twin6[ab]*\.\(cfg\|dat\|dbt\)\|twin6his' <<<"$contents" ||
  fail "the package holds control tables; an installed twin6 makes the user's own"
! grep -q -- '_test$\|/tests/' <<<"$contents" || fail "the package holds test programs"

# lintian, as a distribution judges a package: every error and warning
# fails; its notes for information (I:) and pedantic ones do not.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>"$work/lintian.err"
  status=$?
  tags="$(grep -E '^[EW]: ' "$work/lintian.txt")"
  if [[ -n "$tags" ]]; then
    fail "lintian reports: $(paste -sd';' - <<<"$tags" | sed 's/;/; /g')"
  elif ((status != 0)); then
    fail "lintian ended with status $status: $(grep -v 'running with root privileges' "$work/lintian.err")"
  fi
else
  fail "lintian is not installed (the test command's packages bring it)"
fi

# The unpacked programs.
root="$work/root"
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x"; exit 1; }
for program in twin6 twin6-mktables twin6-mksample; do
  got="$("$root/usr/bin/$program" --version </dev/null 2>&1)"
  [[ "$got" == "$program (TWIN Db MatchFinder) $release" ]] ||
    fail "$program --version says '$got'"
done
"$root/usr/bin/twin6" --help </dev/null | grep -q '^usage: twin6' || fail "twin6 --help gives no usage"

export LC_ALL=C.UTF-8 MANWIDTH=80
for program in twin6 twin6-mktables twin6-mksample; do
  page="$root/usr/share/man/man1/$program.1.gz"
  warnings="$(man --warnings -E UTF-8 -l "$page" 2>&1 >"$work/man.txt")"
  [[ -z "$warnings" ]] || fail "the installed manual page of $program warns: $warnings"
  grep -q "^${program^^}(1)" "$work/man.txt" || fail "the installed manual page of $program does not format"
done

# The changelog's latest entry is this release, in the Debian format.
top="$(gzip -dc "$root/usr/share/doc/twin6/changelog.gz" | head -n 1)"
[[ "$top" == "twin6 ($release) "* ]] || fail "the changelog's latest entry is not release $release: $top"

# twin6 started as a user starts an installed program: its own directory
# holds no tables, so it makes the user's home under HOME on the first
# start and uses it quietly afterwards.
run_twin6() {
  (cd "$work/run" && env -i PATH=/usr/bin:/bin HOME="$work/user" TWIN_QUIET=1 \
    "$root/usr/bin/twin6" --headless "--keys=$1" "--screen-out=$work/screen" "${@:2}" \
    </dev/null >"$work/out" 2>&1)
}
mkdir -p "$work/run" "$work/user"
data="$work/user/.local/share/twin6"
run_twin6 '{SNAP}{ESC}'
status=$?
[[ $status -eq 0 ]] || fail "the first start ended with status $status: $(cat "$work/out")"
[[ "$(cat "$work/out")" == "twin6: made a new home with fresh control tables in $data" ]] ||
  fail "the first start said: $(cat "$work/out")"
grep -q '\[ TWIN Main Menu \]' "$work/screen.1" 2>/dev/null || fail "the first start shows no main menu"
for table in TWIN6.CFG TWIN6A.DAT TWIN6B.DAT TWIN6B.DBT TWIN6HIS.DBF; do
  [[ -f "$data/$table" ]] || fail "the new home lacks $table"
done
[[ ! -e "$data/T6W1I0N0.TTP" ]] || fail "the saved-screen file was left in the home"

"$root/usr/bin/twin6-mksample" "$work/run/PEOPLE.DBF" 50 >/dev/null || fail "twin6-mksample failed"
rm -f "$work/screen"*
run_twin6 '{SNAP}{ESC}' -FPEOPLE
status=$?
[[ $status -eq 0 ]] || fail "the second start ended with status $status: $(cat "$work/out")"
[[ ! -s "$work/out" ]] || fail "the second start said: $(cat "$work/out")"
grep -q '\[ TWIN Main Menu \]' "$work/screen.1" 2>/dev/null || fail "the second start shows no main menu"
grep -q 'PEOPLE' "$data/TWIN6.CFG" || fail "the table named by -F is not in the home's configuration"

# cmake --install after a build of only what ./scripts/run.sh builds: the
# manual page comes with the program, so the install finds every file.
rm -f "$build"/*.1.gz "$build/changelog.gz"
if cmake --build "$build" --target twin6 twin6-mktables twin6-mksample >"$work/build.log" 2>&1 &&
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  for page in twin6 twin6-mktables twin6-mksample; do
    [[ -f "$work/prefix/share/man/man1/$page.1.gz" ]] || fail "the install lacks the manual page of $page"
  done
  [[ -f "$work/prefix/share/doc/twin6/changelog.gz" ]] || fail "the install lacks the changelog"
else
  cat "$work/build.log" "$work/install.log"
  fail "cmake --install after a build of twin6 and its tools alone"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo PASS
