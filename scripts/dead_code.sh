#!/usr/bin/env bash
# Lists the functions of src/ that neither the program nor its tools nor
# its benchmarks use: what a link that drops unused sections
# (-ffunction-sections, --gc-sections) drops from every one of them, less
# the functions of scripts/dead_code_allow.txt, each kept with a reason.
#
# The tree (a Debug build, so that no function is inlined away unseen) is
# built in BUILD_DIR (default build-dead-code); each executable of the
# program, tools/ and bench/ is linked once more with --print-gc-sections
# and --trace, so that a function counts as used when one link that takes
# its object keeps it. Exit status 1 when a function is listed.
#
# Usage: scripts/dead_code.sh [BUILD_DIR]   (DEAD_CODE_JOBS=N caps the jobs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build-dead-code}
jobs=${DEAD_CODE_JOBS:-6}
allow=$top/scripts/dead_code_allow.txt

mkdir -p "$dir"
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS=-ffunction-sections >"$dir/dead_code_configure.log" 2>&1 ||
  { cat "$dir/dead_code_configure.log"; exit 2; }

# The executables: the program, and those that tools/ and bench/ add.
targets=(twin6)
for f in "$top/tools/CMakeLists.txt" "$top/bench/CMakeLists.txt"; do
  [ -f "$f" ] || continue
  while read -r t; do targets+=("$t"); done < <(sed -n 's/^ *add_executable(\([^ )]*\).*/\1/p' "$f")
done
cmake --build "$dir" -j "$jobs" --target "${targets[@]}" >"$dir/dead_code_build.log" 2>&1 ||
  { tail -50 "$dir/dead_code_build.log"; exit 2; }

out=$dir/dead_code
rm -rf "$out"
mkdir -p "$out"
for t in "${targets[@]}"; do
  # The link command as ninja runs it, with the reporting options added.
  cmd=$(ninja -C "$dir" -t commands "$t" | tail -n 1)
  cmd=${cmd#: && }
  cmd=${cmd% && :}
  (cd "$dir" && eval "$cmd -Wl,--gc-sections -Wl,--print-gc-sections -Wl,--trace -Wl,--trace") \
    >"$out/$t.link" 2>&1 || { cat "$out/$t.link"; exit 2; }
done

python3 - "$dir" "$out" "$allow" "${targets[@]}" <<'EOF'
import glob, os, re, subprocess, sys

build, out, allow_path, targets = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]

# Every function section of the objects built from src/, by archive and member.
sections = {}  # (archive, member) -> set of section names
for obj in glob.glob(os.path.join(build, "CMakeFiles", "twin_*.dir", "src", "**", "*.o"), recursive=True):
    lib = re.search(r"CMakeFiles/(twin_[^/]+)\.dir/", obj).group(1)
    text = subprocess.run(["readelf", "-SW", obj], capture_output=True, text=True, check=True).stdout
    names = set(re.findall(r"\] (\.text\.\S+)", text))
    sections[("lib%s.a" % lib, os.path.basename(obj))] = (obj, names)

kept = set()  # (archive, member, section)
for t in targets:
    log = open(os.path.join(out, t + ".link"), encoding="utf-8", errors="replace").read()
    pulled = set(re.findall(r"^\((?:.*/)?(lib[^/()]+\.a)\)(\S+)$", log, re.M))
    removed = set(re.findall(r"removing unused section '(\S+)' in file '(?:.*/)?(lib[^/()]+\.a)\((\S+)\)'", log))
    for key in pulled:
        if key not in sections:
            continue
        for s in sections[key][1]:
            if (s, key[0], key[1]) not in removed:
                kept.add((key[0], key[1], s))

def demangle(names):
    if not names:
        return []
    r = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return r.stdout.splitlines()

dropped = {}  # demangled name -> source object; kept when any of its sections is kept
used = set()
for key, (obj, names) in sections.items():
    names = sorted(names)
    for s, d in zip(names, demangle([n[len(".text."):] for n in names])):
        d = re.sub(r"\[abi:\w+\]", "", d)  # the ABI tag is no part of the name
        if (key[0], key[1], s) in kept:
            used.add(d)
        else:
            dropped.setdefault(d, os.path.relpath(obj, build))
# Only the program's own functions: not the standard library's templates
# made for it, not the lambdas of a function (they go with it).
names = sorted(d for d in dropped if d not in used and d.startswith("twin::") and "{lambda" not in d)

allow = {}
if os.path.exists(allow_path):
    for line in open(allow_path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        name, _, why = line.partition(" | ")
        if not why.strip():
            print(f"{allow_path}: no reason given for {name}", file=sys.stderr)
            sys.exit(2)
        allow[name.strip()] = why.strip()

def allowed(name):
    # An entry names a function (its demangled name up to the parameters) or
    # a class (every member), e.g. "twin::Foo::Bar" or "twin::Foo::".
    head = name.split("(")[0]
    return any(head == a or (a.endswith("::") and head.startswith(a)) for a in allow)

listed = [n for n in names if not allowed(n)]
unused_allow = [a for a in allow if not any(n.split("(")[0] == a or (a.endswith("::") and n.startswith(a)) for n in names)]
for n in listed:
    print(f"{n}    ({dropped[n].replace('CMakeFiles/', '')})")
for a in unused_allow:
    print(f"allow-list entry no longer dropped: {a}")
print(f"dead code: {len(listed)} functions of src that the program, the tools and the benchmarks "
      f"do not use; {len(names) - len(listed)} kept by the allow-list")
sys.exit(1 if listed else 0)
EOF
