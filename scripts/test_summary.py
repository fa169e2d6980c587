#!/usr/bin/python3
"""One line on a build tree's test run: whether everything passed and, when
not, the failing tests by name.

CTest runs each GoogleTest program as shards, so its own report names only
the shards. This reads, besides CTest's JUnit report (--output-junit), the
XML report each shard writes (GTEST_OUTPUT, set by twin_test) and names the
GoogleTest cases that failed inside a shard. A shard that left no report
(it crashed or was stopped at its timeout) is named with what its output
shows: the cases that failed and the one that was running when it ended.

Usage: test_summary.py KIND JUNIT GTEST_DIR CTEST_LOG
  KIND       the tree's name, the line's first word
  JUNIT      CTest's JUnit report
  GTEST_DIR  the shards' reports, NAME.INDEX.xml (GTEST_OUTPUT=xml:DIR/NAME.INDEX.xml)
  CTEST_LOG  what CTest printed, for the reason of each failure

Prints "KIND: passed", with the skipped tests in brackets, or
"KIND: FAILED: ..." and exits with 1.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

SHARD = re.compile(r"^(?P<program>[^/]+)/(?P<index>\d+)$")
# "  12 - scenario_test/3 (Failed)" in CTest's list of failed tests.
CTEST_FAILED = re.compile(r"^\s*\d+\s+-\s+(?P<name>\S+)\s+\((?P<reason>.+)\)\s*$")
RUN = re.compile(r"^\[ RUN      \] (?P<case>\S+)")
ENDED = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (?P<case>\S+)")


def ctest_reasons(log_path):
    """Test name -> CTest's reason ("Failed", "Timeout", "SEGFAULT", ...)."""
    reasons = {}
    try:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            in_list = False
            for line in log:
                if line.startswith("The following tests FAILED:"):
                    in_list = True
                    continue
                if in_list:
                    m = CTEST_FAILED.match(line)
                    if m:
                        reasons[m["name"]] = m["reason"]
                    elif line.strip():
                        in_list = False
    except OSError:
        pass
    return reasons


def gtest_failures(report_path):
    """The failed cases in a GoogleTest XML report, or None without one."""
    try:
        root = ET.parse(report_path).getroot()
    except (OSError, ET.ParseError):
        return None
    failed = []
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed.append(f"{case.get('classname')}.{case.get('name')}")
    return failed


def cases_from_output(output):
    """The failed cases and the unfinished one in a shard's output."""
    failed, running = [], None
    for line in output.splitlines():
        m = RUN.match(line)
        if m:
            running = m["case"]
            continue
        m = ENDED.match(line)
        if m:
            if m.group(1) == "FAILED" and m["case"] not in failed:
                failed.append(m["case"])
            if m["case"] == running:
                running = None
    return failed, running


def describe(test, output, reason, gtest_dir):
    """What failed in one CTest test, as (program, [names])."""
    shard = SHARD.match(test)
    if not shard:
        return (test if reason == "Failed" else f"{test} ({reason})"), []
    program = shard["program"]
    report = os.path.join(gtest_dir, f"{program}.{shard['index']}.xml")
    failed = gtest_failures(report)
    if failed:
        return program, failed
    out_failed, running = cases_from_output(output)
    names = list(out_failed)
    if running:
        names.append(f"{running} (did not finish: {reason})")
    if not names:
        # Every case passed, or none could be named: say which shard ended
        # badly, and how (a leak report at exit, a crash before the first
        # case, a timeout).
        detail = "every case passed, the program failed at its end" if failed == [] else reason
        names.append(f"shard {shard['index']} ({detail})")
    return program, names


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    kind, junit, gtest_dir, ctest_log = argv[1:]
    try:
        cases = ET.parse(junit).getroot().findall("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"{kind}: FAILED: CTest left no readable report ({e})")
        return 1
    if not cases:
        print(f"{kind}: FAILED: CTest ran no test")
        return 1
    reasons = ctest_reasons(ctest_log)
    failures = {}  # program -> names, in the order CTest listed them
    skipped = []
    for case in cases:
        name = case.get("name")
        status = case.get("status")
        if case.find("skipped") is not None or status in ("notrun", "disabled"):
            if name not in reasons:
                skipped.append(name)
                continue
        if status != "fail" and name not in reasons:
            continue
        output = case.findtext("system-out") or ""
        program, names = describe(name, output, reasons.get(name, "Failed"), gtest_dir)
        failures.setdefault(program, [])
        failures[program] += [n for n in names if n not in failures[program]]
    if not failures:
        extra = f" (skipped: {', '.join(skipped)})" if skipped else ""
        print(f"{kind}: passed{extra}")
        return 0
    parts = []
    for program, names in failures.items():
        parts.append(f"{program}: {', '.join(names)}" if names else program)
    print(f"{kind}: FAILED: {'; '.join(parts)}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
