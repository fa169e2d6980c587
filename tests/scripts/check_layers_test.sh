#!/usr/bin/env bash
# The link half of scripts/check_layers.sh on small made-up trees: a link to
# a library whose headers are not included fails, an included library that
# the links do not reach fails, and links that match the includes pass.
# Usage: tests/scripts/check_layers_test.sh SOURCE_DIR
set -uo pipefail
top=${1:?source dir}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0

# tree NAME LINK_LINES...: a tree whose util and platform/db include
# platform/core, app includes util and platform/core, and dialogs includes
# app and platform/db; the CMake lines are the ones given.
tree() {
  local d=$work/$1
  shift
  mkdir -p "$d/src/platform/core" "$d/src/platform/db" "$d/src/util" "$d/src/app" "$d/src/dialogs"
  echo '#include "platform/core/status.h"' >"$d/src/util/a.cc"
  echo '#include "platform/core/status.h"' >"$d/src/platform/db/d.cc"
  printf '#include "util/a.h"\n#include "platform/core/status.h"\n' >"$d/src/app/b.cc"
  printf '#include "app/b.h"\n#include "platform/db/dbf.h"\n' >"$d/src/dialogs/c.cc"
  printf '%s\n' "$@" >"$d/CMakeLists.txt"
  echo "$d"
}

# expect NAME STATUS PATTERN LINK_LINES...
expect() {
  local name=$1 want=$2 pattern=$3
  shift 3
  local d out status
  d=$(tree "$name" "$@")
  out=$(bash "$top/scripts/check_layers.sh" "$d" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAIL: $name: status $status (want $want), output:"
    echo "$out"
    fails=$((fails + 1))
  else
    echo "ok: $name"
  fi
}

base=(
  'twin_library(twin_core   src/platform/core)'
  'twin_library(twin_db     src/platform/db twin_core)'
  'twin_library(twin_util   src/util twin_core)'
)
# app reaches platform/core through util, and needs no link of its own to it.
expect Matching 0 "the links match the includes" "${base[@]}" \
  'twin_library(twin_app    src/app twin_util)' \
  'twin_library(twin_dialogs src/dialogs twin_app twin_db)'
expect LinkWithoutInclude 1 "twin_app links twin_db but includes none of its headers" "${base[@]}" \
  'twin_library(twin_app    src/app twin_util twin_db)' \
  'twin_library(twin_dialogs src/dialogs twin_app twin_db)'
expect IncludeNotLinked 1 "twin_dialogs includes platform/db but does not link twin_db" "${base[@]}" \
  'twin_library(twin_app    src/app twin_util)' \
  'twin_library(twin_dialogs src/dialogs twin_app)'

echo "$((3 - fails)) passed, $fails failed"
[ "$fails" -eq 0 ]
