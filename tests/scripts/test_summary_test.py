#!/usr/bin/python3
"""The test command's closing line per build tree (scripts/test_summary.py),
read from small CTest and GoogleTest reports shaped as the real ones are."""

import os
import subprocess
import sys
import tempfile
import unittest
from xml.sax.saxutils import escape

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "test_summary.py")


def junit(*cases):
    """CTest's --output-junit report; each case is (name, status, output)."""
    body = []
    for name, status, output in cases:
        inner = {"fail": '<failure message=""/>',
                 "skip": '<skipped message="SKIP_RETURN_CODE=77"/>'}.get(status, "")
        ctest_status = {"fail": "fail", "skip": "notrun"}.get(status, "run")
        body.append(f'<testcase name="{name}" classname="{name}" time="0.1" status="{ctest_status}">'
                    f'{inner}<system-out>{escape(output)}</system-out></testcase>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="%d">%s'
            "</testsuite>\n" % (len(cases), "".join(body)))


def gtest_report(*cases):
    """A GoogleTest XML report; each case is (suite, name, failed)."""
    failure = '<failure message="x.cc:4: Failure"/>'
    body = "".join(
        f'<testsuite name="{suite}"><testcase name="{name}" status="run" result="completed" '
        f'classname="{suite}">{failure if failed else ""}</testcase></testsuite>'
        for suite, name, failed in cases)
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<testsuites>{body}</testsuites>\n'


def ctest_log(*failed):
    """CTest's console list of failed tests; each is (name, reason)."""
    lines = ["The following tests FAILED:"]
    lines += [f"\t  {i + 1} - {name} ({reason})" for i, (name, reason) in enumerate(failed)]
    return "\n".join(lines + ["Errors while running CTest", ""])


CRASH_OUTPUT = """Note: This is test shard 3 of 16.
[ RUN      ] CheckRunScenario.Marks
[       OK ] CheckRunScenario.Marks (10 ms)
[ RUN      ] CheckRunScenario.Lists
x.cc:4: Failure
[  FAILED  ] CheckRunScenario.Lists (3 ms)
[ RUN      ] CheckRunScenario.Spills
==1234==ERROR: AddressSanitizer: heap-use-after-free
"""

# name, CTest report (None: none written), shard reports, CTest's list, line, status
CASES = [
    ("every test passed, the skipped ones named",
     junit(("core_test/0", "run", ""), ("tmux_twin6_menu", "skip", "")),
     {}, ctest_log(), "asan: passed (skipped: tmux_twin6_menu)", 0),
    ("failed cases inside shards, by name, under their program once",
     junit(("scenario_test/0", "fail", ""), ("scenario_test/1", "fail", ""), ("db_test/0", "run", "")),
     {"scenario_test.0.xml": gtest_report(("BatchScenario", "EndsWithFour", True),
                                          ("BatchScenario", "EndsWithZero", False)),
      "scenario_test.1.xml": gtest_report(("Codes/ExitScenario", "Status/2", True))},
     ctest_log(("scenario_test/0", "Failed"), ("scenario_test/1", "Failed")),
     "asan: FAILED: scenario_test: BatchScenario.EndsWithFour, Codes/ExitScenario.Status/2", 1),
    ("a crashed shard: its failures and the case it died in, from its output",
     junit(("scenario_test/3", "fail", CRASH_OUTPUT)), {},
     ctest_log(("scenario_test/3", "Subprocess aborted")),
     "asan: FAILED: scenario_test: CheckRunScenario.Lists, "
     "CheckRunScenario.Spills (did not finish: Subprocess aborted)", 1),
    ("a shard whose cases all passed but whose process failed at its end",
     junit(("engine_test/2", "fail", "[ RUN      ] Walk.Pairs\n[       OK ] Walk.Pairs (1 ms)\n"
                                     "==7==ERROR: LeakSanitizer: detected memory leaks\n")),
     {"engine_test.2.xml": gtest_report(("Walk", "Pairs", False))},
     ctest_log(("engine_test/2", "Failed")),
     "asan: FAILED: engine_test: shard 2 (every case passed, the program failed at its end)", 1),
    ("a shard that left neither report nor a case name",
     junit(("ui_test/0", "fail", "")), {}, ctest_log(("ui_test/0", "SEGFAULT")),
     "asan: FAILED: ui_test: shard 0 (SEGFAULT)", 1),
    ("tests that are not GoogleTest shards, with CTest's reason unless plain",
     junit(("layers", "fail", ""), ("tmux_term_demo", "fail", "")), {},
     ctest_log(("layers", "Failed"), ("tmux_term_demo", "Timeout")),
     "asan: FAILED: layers; tmux_term_demo (Timeout)", 1),
    ("a test that could not start counts as failed even when CTest marks it not run",
     junit(("support_test/0", "skip", "")), {}, ctest_log(("support_test/0", "Not Run")),
     "asan: FAILED: support_test: shard 0 (Not Run)", 1),
    ("no test at all", junit(), {}, "", "asan: FAILED: CTest ran no test", 1),
]


class TestSummaryLine(unittest.TestCase):
    def run_summary(self, report, shards, log):
        with tempfile.TemporaryDirectory() as d:
            junit_path = os.path.join(d, "ctest.xml")
            if report is not None:
                with open(junit_path, "w", encoding="utf-8") as f:
                    f.write(report)
            for name, text in shards.items():
                with open(os.path.join(d, name), "w", encoding="utf-8") as f:
                    f.write(text)
            log_path = os.path.join(d, "ctest.log")
            with open(log_path, "w", encoding="utf-8") as f:
                f.write(log)
            return subprocess.run([sys.executable, SCRIPT, "asan", junit_path, d, log_path],
                                  capture_output=True, text=True)

    def test_cases(self):
        for name, report, shards, log, line, status in CASES:
            with self.subTest(name):
                r = self.run_summary(report, shards, log)
                self.assertEqual(r.stdout, line + "\n", r.stderr)
                self.assertEqual(r.returncode, status)

    def test_missing_ctest_report(self):
        r = self.run_summary(None, {}, "")
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stdout, r"^asan: FAILED: CTest left no readable report \(")

    def test_wrong_arguments_print_the_usage(self):
        r = subprocess.run([sys.executable, SCRIPT, "asan"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn("Usage: test_summary.py KIND JUNIT GTEST_DIR CTEST_LOG", r.stderr)


if __name__ == "__main__":
    unittest.main()
