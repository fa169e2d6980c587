#!/usr/bin/python3
"""Writes a check design's extra passes into HOME/TWIN6P.DAT with python3-dbf,
as another tool than the program would.

    write_passes.py HOME JOIN BLANK [PASS ...]

JOIN is E, P, 2 or A; BLANK is "-" (blank in both records scores as hits)
or N (no hit). Each PASS is a comma-separated list of FIELD:START:CHECKS in
key order; the passes are numbered 2, 3, ... in turn, each with the levels
T, T-1, T-2 of its total (all levels 0 in the table).
"""
import os
import sys

import dbf

LAYOUT = ("PASS_NO N(1,0); KEY_ORDER N(2,0); FIELD_NAME C(10); CHK_STRT N(3,0); "
          "CHK_LEN N(3,0); EXACT_LO N(3,0); PROB_HI N(3,0); PROB_LO N(3,0); "
          "POSS_HI N(3,0); POSS_LO N(3,0); JOIN_CLASS C(1); BLANK_RULE C(1)")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    home, join, blank = sys.argv[1], sys.argv[2], sys.argv[3]
    path = os.path.join(home, "TWIN6P.DAT")
    table = dbf.Table(path, LAYOUT, dbf_type="db3", codepage="cp437")
    table.open(dbf.READ_WRITE)
    # python3-dbf knows the fields by their names in lower case.
    table.append({"pass_no": 0, "join_class": join, "blank_rule": "" if blank == "-" else blank})
    for number, spec in enumerate(sys.argv[4:], start=2):
        for order, field in enumerate(spec.split(","), start=1):
            name, start, checks = field.split(":")
            table.append({"pass_no": number, "key_order": order, "field_name": name,
                          "chk_strt": int(start), "chk_len": int(checks),
                          "exact_lo": 0, "prob_hi": 0, "prob_lo": 0, "poss_hi": 0,
                          "poss_lo": 0})
    table.close()
    # dbf names the file as given; the program looks for TWIN6P.DAT.
    # It replaces the table a fresh set of control tables holds (empty).
    if os.path.exists(path + ".dbf"):
        os.replace(path + ".dbf", path)


if __name__ == "__main__":
    main()
