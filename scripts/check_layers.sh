#!/usr/bin/env bash
# Checks that the libraries under src/ use each other in one direction only.
#
# Every #include "DIR/..." in a file under src/ must name a folder that the
# file's own folder may use, and every library in CMakeLists.txt may link
# only libraries of such folders. The links match the includes: a library
# links no library whose headers it does not include, and reaches through
# its links each library it includes. The program's folders stand in this order,
# each using only those before it:
#
#   platform, util, app, dialogs, config, selection, options, reports,
#   engine, review, session
#
# selection and options stand side by side and do not use each other. Inside
# platform, core is used by all, fs by ui and db, db by expr. The cores of
# engine and reports stand on the platform alone.
#
# Usage: scripts/check_layers.sh [SOURCE_DIR]; exit status 1 on a violation.
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

# Each line: a unit (a folder of src/), then the units it may use besides
# itself. A file belongs to the longest unit that holds it; a unit named in
# the list allows the folders below it too.
rules='
platform/core
platform/fs    platform/core
platform/term  platform/core
platform/ui    platform/core platform/fs
platform/db    platform/core platform/fs
platform/expr  platform/core platform/fs platform/db
engine/core    platform
reports/core   platform
util           platform
app            platform util
dialogs        platform util app
config         platform util app dialogs
selection      platform util app dialogs config
options        platform util app dialogs config
reports        platform util app dialogs config selection options reports/core
engine         platform util app dialogs config selection options reports engine/core
review         platform util app dialogs config selection options reports engine
session        platform util app dialogs config selection options reports engine review
'

files=$(find src -mindepth 2 \( -name '*.h' -o -name '*.cc' \) | sort)
# shellcheck disable=SC2086
awk -v rules="$rules" '
  function unit_of(path,   d) {
    d = path
    sub(/\/[^\/]*$/, "", d)          # the folder of a file
    while (d != "") {
      if (d in uses) return d
      if (d !~ /\//) break
      sub(/\/[^\/]*$/, "", d)
    }
    return ""
  }
  function may_use(from, to,   n, i, a) {
    if (from == to) return 1
    n = split(uses[from], a, " ")
    for (i = 1; i <= n; ++i)
      if (to == a[i] || index(to, a[i] "/") == 1) return 1
    return 0
  }
  BEGIN {
    n = split(rules, lines, "\n")
    for (i = 1; i <= n; ++i) {
      if (split(lines[i], w, " ") == 0) continue
      uses[w[1]] = substr(lines[i], index(lines[i], w[1]) + length(w[1]))
    }
    bad = 0
  }
  FILENAME == "CMakeLists.txt" {
    if ($0 !~ /^twin_library\(/) next
    line = $0
    sub(/^twin_library\(/, "", line)
    sub(/\).*$/, "", line)
    n = split(line, w, " ")
    lib_dir[w[1]] = substr(w[2], 5)
    links[w[1]] = ""
    for (i = 3; i <= n; ++i) links[w[1]] = links[w[1]] " " w[i]
    next
  }
  FNR == 1 {
    rel = substr(FILENAME, 5)
    from = unit_of(rel)
    if (from == "") {
      print FILENAME ": folder not in the layer order (add it to scripts/check_layers.sh)"
      bad = 1
    }
  }
  from != "" && /^[ \t]*#[ \t]*include[ \t]*"/ {
    inc = $0
    sub(/^[^"]*"/, "", inc)
    sub(/".*$/, "", inc)
    to = unit_of(inc)
    if (to != "" && !may_use(from, to)) {
      print FILENAME ":" FNR ": " from " may not include \"" inc "\""
      bad = 1
    }
    if (to != "" && to != from) includes[from, to] = 1
  }
  END {
    for (lib in links) {
      from = unit_of(lib_dir[lib] "/x")
      n = split(links[lib], w, " ")
      for (i = 1; i <= n; ++i) {
        if (!(w[i] in lib_dir)) continue
        to = unit_of(lib_dir[w[i]] "/x")
        if (!may_use(from, to)) {
          print "CMakeLists.txt: " lib " may not link " w[i] " (" from " may not use " to ")"
          bad = 1
        }
      }
    }
    # The links match the includes: a library links only libraries whose
    # headers it includes, and reaches through its links every library it
    # includes.
    for (lib in links) unit_lib[unit_of(lib_dir[lib] "/x")] = lib
    for (lib in links) {
      from = unit_of(lib_dir[lib] "/x")
      n = split(links[lib], w, " ")
      for (i = 1; i <= n; ++i) {
        if ((w[i] in lib_dir) && !((from, unit_of(lib_dir[w[i]] "/x")) in includes)) {
          print "CMakeLists.txt: " lib " links " w[i] " but includes none of its headers"
          bad = 1
        }
      }
    }
    for (key in includes) {
      split(key, fromto, SUBSEP)
      if (!(fromto[1] in unit_lib) || !(fromto[2] in unit_lib)) continue
      lib = unit_lib[fromto[1]]
      want = unit_lib[fromto[2]]
      # Everything the links of LIB reach, breadth first.
      delete seen
      queue = links[lib]
      found = 0
      while (queue != "" && !found) {
        n = split(queue, w, " ")
        queue = ""
        for (i = 1; i <= n; ++i) {
          if (w[i] in seen || !(w[i] in lib_dir)) continue
          seen[w[i]] = 1
          if (w[i] == want) found = 1
          queue = queue " " links[w[i]]
        }
      }
      if (!found) {
        print "CMakeLists.txt: " lib " includes " fromto[2] " but does not link " want
        bad = 1
      }
    }
    if (!bad) print "layers: every include and link runs the right way, and the links match the includes"
    exit bad
  }
' CMakeLists.txt $files
