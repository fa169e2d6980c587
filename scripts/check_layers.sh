#!/usr/bin/env bash
# Checks that the libraries under src/ use each other in one direction only.
#
# Every #include "DIR/..." in a file under src/ must name a folder that the
# file's own folder may use, and every library in CMakeLists.txt may link
# only libraries of such folders. The program's folders stand in this order,
# each using only those before it:
#
#   platform, util, app, dialogs, config, selection, options, reports,
#   engine, session
#
# selection and options stand side by side and do not use each other. Inside
# platform, core is used by all, fs by ui and db, db by expr. The cores of
# engine and reports stand on the platform alone.
#
# Usage: scripts/check_layers.sh [SOURCE_DIR]; exit status 1 on a violation.
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# unit -> the units it may use besides itself. A unit is a folder of src/;
# a file belongs to the longest unit that holds it, and a name "platform"
# allows every folder below it.
declare -A uses=(
  [platform/core]=""
  [platform/fs]="platform/core"
  [platform/term]="platform/core"
  [platform/ui]="platform/core platform/fs"
  [platform/db]="platform/core platform/fs"
  [platform/expr]="platform/core platform/fs platform/db"
  [engine/core]="platform"
  [reports/core]="platform"
  [util]="platform"
  [app]="platform util"
  [dialogs]="platform util app"
  [config]="platform util app dialogs"
  [selection]="platform util app dialogs config"
  [options]="platform util app dialogs config"
  [reports]="platform util app dialogs config selection options reports/core"
  [engine]="platform util app dialogs config selection options reports engine/core"
  [session]="platform util app dialogs config selection options reports engine"
)

# Includes that still run against the order, until the listing takes a
# description of its own in place of the check run: FILE:INCLUDE, and
# LIBRARY:DEPENDENCY for links.
known=(
  "reports/listing_out.h:engine/check_run.h"
  "reports/listing_out.cc:engine/core/normalise.h"
  "twin_reports:twin_engine_core"
)
is_known() {
  local k
  for k in "${known[@]}"; do [ "$k" = "$1" ] && return 0; done
  return 1
}

# The unit of a path below src/ ("engine/core/x.h" -> engine/core): the
# longest unit that is a prefix of its folder.
unit_of() {
  local dir=$1
  while [ -n "$dir" ]; do
    if [ -n "${uses[$dir]+set}" ]; then
      echo "$dir"
      return
    fi
    [ "$dir" = "${dir%/*}" ] && break
    dir=${dir%/*}
  done
}

# True when unit from may use unit to.
may_use() {
  local from=$1 to=$2 allowed
  [ "$from" = "$to" ] && return 0
  for allowed in ${uses[$from]}; do
    [ "$to" = "$allowed" ] && return 0
    case $to in "$allowed"/*) return 0 ;; esac
  done
  return 1
}

bad=0
while IFS= read -r file; do
  rel=${file#"$top"/src/}
  from=$(unit_of "$(dirname "$rel")")
  if [ -z "$from" ]; then
    echo "$file: folder not in the layer order (add it to scripts/check_layers.sh)"
    bad=1
    continue
  fi
  while IFS=: read -r line inc; do
    to=$(unit_of "$(dirname "$inc")")
    [ -z "$to" ] && continue  # not a folder of src/ (a test or system header)
    if ! may_use "$from" "$to" && ! is_known "$rel:$inc"; then
      echo "src/$rel:$line: $from may not include \"$inc\""
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find "$top/src" -mindepth 2 \( -name '*.h' -o -name '*.cc' \) | sort)

# The libraries of CMakeLists.txt: twin_library(NAME DIR DEPS...).
declare -A dir_of=()
while read -r name dir _; do
  dir_of[$name]=${dir#src/}
done < <(sed -n 's/^twin_library(\([^)]*\)).*/\1/p' "$top/CMakeLists.txt")
while read -r name dir deps; do
  from=$(unit_of "${dir#src/}")
  for dep in $deps; do
    [ -z "${dir_of[$dep]+set}" ] && continue  # not one of ours
    to=$(unit_of "${dir_of[$dep]}")
    if ! may_use "$from" "$to" && ! is_known "$name:$dep"; then
      echo "CMakeLists.txt: $name may not link $dep ($from may not use $to)"
      bad=1
    fi
  done
done < <(sed -n 's/^twin_library(\([^)]*\)).*/\1/p' "$top/CMakeLists.txt")

[ "$bad" = 0 ] && echo "layers: every include and link runs the right way"
exit $bad
