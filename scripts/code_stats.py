#!/usr/bin/env python3
"""Figures that tell how narrow the program's interfaces are, read from src/.

  app-decls   declarations in headers that take or keep an `App&`
  longest     the longest functions (lines from the head to the closing brace)
  errno       lines that turn errno into something else, and their files
  void        results dropped with a bare (void) cast, and how many say why

Usage: scripts/code_stats.py [--top N] [SOURCE_DIR]
Prints one section per figure; the counts are what a change of design is
judged by, so the script reads the sources only and changes nothing.
"""
import argparse
import os
import re
import sys


def sources(top, exts):
    for root, _, files in os.walk(os.path.join(top, "src")):
        for name in sorted(files):
            if name.endswith(exts):
                path = os.path.join(root, name)
                yield os.path.relpath(path, top), open(path, encoding="utf-8", errors="replace").read()


def blank_out(text):
    """TEXT with comments, string and character literals replaced by spaces,
    line breaks kept, so that braces and line numbers can be read off it."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


HEAD_KEYWORDS = re.compile(r"\b(namespace|class|struct|union|enum)\b[^;{}()]*$")
NOT_FUNCTION = re.compile(r"(=|\breturn|\bif|\bfor|\bwhile|\bswitch|\bcatch|\bdo)\s*$")


def functions(path, text):
    """(lines, path, first line, name) for each function body at namespace
    scope or inside a class: a brace block whose head ends in a parameter
    list (with qualifiers, an initialiser list or a trailing return)."""
    code = blank_out(text)
    found = []
    stack = []  # for each open brace: is it a scope that holds functions?
    last_end = 0  # where the text of the current head starts
    for m in re.finditer(r"[{};]", code):
        ch, pos = m.group(), m.start()
        if ch == ";":
            last_end = pos + 1
            continue
        if ch == "}":
            if stack:
                kind, start, name = stack.pop()
                if kind == "function":
                    first = code.count("\n", 0, start) + 1
                    last = code.count("\n", 0, pos) + 1
                    found.append((last - first + 1, path, first, name))
            last_end = pos + 1
            continue
        head = code[last_end:pos]
        in_scope = all(k == "scope" for k, _, _ in stack)
        kind = "block"
        if HEAD_KEYWORDS.search(head.strip()) or re.search(r'extern\s*$', head.strip()):
            kind = "scope" if in_scope else "block"
        elif in_scope:
            # The head of a function: NAME(...) with whatever follows the
            # parameters (const, noexcept, override, -> T, : member(init)).
            flat = " ".join(head.split())
            m2 = re.search(r"([~A-Za-z_][\w:<>~]*(?:operator\S*)?)\s*\(", flat)
            if m2 and ")" in flat and not NOT_FUNCTION.search(flat) and not flat.startswith("#"):
                # The function starts on the first line of its head.
                first_char = last_end + (len(head) - len(head.lstrip()))
                stack.append(("function", first_char, m2.group(1)))
                last_end = pos + 1
                continue
        stack.append((kind, pos, ""))
        last_end = pos + 1
    return found


def app_declarations(top):
    rows = []
    for path, text in sources(top, (".h",)):
        code = blank_out(text)
        for n, line in enumerate(code.splitlines(), 1):
            k = len(re.findall(r"\bApp\s*&", line))
            if k:
                rows.append((path, n, k))
    return rows


ERRNO = re.compile(r"\berrno\b|\bstrerror\b|\bEACCES\b|\bENOENT\b|\bENOSPC\b|\bEEXIST\b")


def errno_conversions(top):
    rows = []
    for path, text in sources(top, (".h", ".cc")):
        code = blank_out(text)
        for n, line in enumerate(code.splitlines(), 1):
            if ERRNO.search(line) and "#include" not in line:
                rows.append((path, n))
    return rows


VOID_CALL = re.compile(r"\(void\)\s*[\w:.>\-\[\]]+\s*\(")


def dropped_results(top):
    rows = []
    for path, text in sources(top, (".h", ".cc")):
        lines = text.splitlines()
        code = blank_out(text).splitlines()
        for n, line in enumerate(code):
            if VOID_CALL.search(line):
                said = "//" in lines[n] or (n > 0 and lines[n - 1].strip().startswith("//"))
                rows.append((path, n + 1, said))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--top", type=int, default=10)
    ap.add_argument("--list", action="store_true", help="list every place, not only the counts")
    ap.add_argument("source_dir", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    a = ap.parse_args()
    top = os.path.abspath(a.source_dir)

    decls = app_declarations(top)
    print(f"App& in headers: {sum(k for _, _, k in decls)} declarations on {len(decls)} lines"
          f" in {len({p for p, _, _ in decls})} headers")
    if a.list:
        for p, n, _ in decls:
            print(f"  {p}:{n}")

    fns = []
    for path, text in sources(top, (".cc",)):
        fns.extend(functions(path, text))
    fns.sort(key=lambda r: (-r[0], r[1], r[2]))
    print(f"Longest {a.top} functions:")
    for lines, path, first, name in fns[: a.top]:
        print(f"  {lines:4d}  {name}  {path}:{first}")

    err = errno_conversions(top)
    print(f"errno conversions: {len(err)} lines in {len({p for p, _ in err})} files")
    if a.list:
        for p, n in err:
            print(f"  {p}:{n}")

    drops = dropped_results(top)
    said = sum(1 for _, _, s in drops if s)
    print(f"(void) dropped results: {len(drops)}, {said} with a reason beside them, "
          f"{len(drops) - said} without")
    if a.list:
        for p, n, s in drops:
            print(f"  {p}:{n}{'' if s else '  (no reason)'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
