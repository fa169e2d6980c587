#!/usr/bin/python3
"""The analyst's baseline of a check run, in pandas.

Loads a dBase III table with dbfread, builds the index key of the picked
fields (upper-cased, normalised by the ignore options, padded to the key
length), sorts by it (stable, so equal keys stay in record order), cuts the
compared part of each picked field, and scores every record against the next
one in key order with numpy, position by position up to the fill character.
Pairs are classified with the default duplicate levels. Prints the time of
each phase and the pair counts, in the same form as twin6-floor.

Run with Debian's interpreter, which has dbfread, pandas and numpy:
  /usr/bin/python3 bench/pandas_baseline.py [--keep-case] [--keep-space]
      [--keep-punct] TABLE.DBF [FIELD[:START:CHECKS] ...]

dbfread skips records that carry the deletion mark, so on a table with
marked records the counts differ from a check run (which walks them too);
the script says so when it finds any.
"""

import argparse
import re
import sys
import time

import numpy as np
import pandas as pd
from dbfread import DBF

FILL = "\xf5"
SPACES = [9, 10, 11, 12, 13, 32]
PUNCTUATION = [*range(33, 48), *range(58, 65), *range(91, 97), *range(123, 127)]
UPPER_TABLE = {c: c - 32 for c in range(ord("a"), ord("z") + 1)}


def strip_table(args):
    """One translation table for STRIP with the ignore options."""
    table = dict(UPPER_TABLE) if args.ign_case else {}
    for c in (SPACES if args.ign_space else []) + (PUNCTUATION if args.ign_punct else []):
        table[c] = None
    return table


def strip(s, args):
    """STRIP: drop white space and punctuation as asked, a-z upper-cased.
    A NUL ends the text."""
    if s.str.contains("\0", regex=False).any():
        s = s.str.partition("\0")[0]
    return s.str.translate(args.strip_table)


def is_blank(s):
    return s.str.strip() == ""


def zero_number(field):
    z = "0" + ("." + "0" * field.decimal_count if field.decimal_count else "")
    return z.rjust(field.length)


def valid_date(s):
    ok = s.str.fullmatch("[0-9]{8}").fillna(False)
    parsed = pd.to_datetime(s.where(ok), format="%Y%m%d", errors="coerce")
    return ok & parsed.notna()


def index_form(s, field):
    """The field as the index key holds it: DTOS for dates, STR for numbers."""
    t = field.type
    if t == "D":
        return s.where(valid_date(s), " " * 8)
    if t in ("N", "F"):
        return s.where(~is_blank(s), zero_number(field))
    if t == "L":
        return s.str[:1].isin(list("TtYy")).map({True: "T", False: "F"})
    return s


def comparison_text(s, field):
    """CCAST: numbers without blanks, dates as MM/DD/YY."""
    t = field.type
    if t == "D":
        mdy = s.str[4:6] + "/" + s.str[6:8] + "/" + s.str[2:4]
        return mdy.where(valid_date(s), "  /  /  ")
    if t in ("N", "F"):
        return s.where(~is_blank(s), zero_number(field)).str.strip()
    if t == "L":
        return index_form(s, field)
    return s


def compared_part(s, start, checks, args):
    """PARSE_STR: from start, normalised, cut or padded, trailing blanks filled."""
    part = strip(s.str[max(start - 1, 0):], args).str[:checks]
    return part.str.rstrip(" ").str.ljust(checks, FILL)


def field_hits(part, order, checks):
    """Hits of every neighbouring pair for one field, in key order."""
    n = len(part)
    if checks <= 0 or n < 2:
        return np.zeros(max(n - 1, 0), dtype=np.int64)
    raw = "".join(part.to_numpy()[order]).encode("latin-1")
    grid = np.frombuffer(raw, dtype=np.uint8).reshape(n, checks)
    a, b = grid[:-1], grid[1:]
    same = a == b
    stopped = np.cumsum((a == 0xF5) | (b == 0xF5), axis=1) > 0
    hits = (same & ~stopped).sum(axis=1)
    return np.where(same.all(axis=1), checks, hits)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--keep-case", dest="ign_case", action="store_false")
    p.add_argument("--keep-space", dest="ign_space", action="store_false")
    p.add_argument("--keep-punct", dest="ign_punct", action="store_false")
    p.add_argument("table")
    p.add_argument("fields", nargs="*", default=["LASTNAME", "FIRSTNAME", "ADDRESS", "ZIP"])
    args = p.parse_intermixed_args()
    args.strip_table = strip_table(args)

    t0 = time.perf_counter()
    table = DBF(args.table, raw=True, encoding="latin-1", ignore_missing_memofile=True)
    by_name = {f.name.upper(): f for f in table.fields}
    picked = []
    for spec in args.fields:
        name, *rest = spec.split(":")
        if name.upper() not in by_name:
            sys.exit(f"{args.table}: no field {name}")
        field = by_name[name.upper()]
        start, checks = (int(rest[0]), int(rest[1])) if len(rest) == 2 else (1, field.length)
        picked.append((field, start, checks))
    names = [f.name for f, _, _ in picked]
    df = pd.DataFrame.from_records(
        ([r[n] for n in names] for r in table), columns=names)
    for n in names:
        df[n] = df[n].str.decode("latin-1")
    deleted = len(table.deleted)
    if deleted:
        print(f"baseline: {deleted} records carry the deletion mark and are left out",
              file=sys.stderr)
    t1 = time.perf_counter()

    key_len = sum(f.length for f, _, _ in picked)
    key = index_form(df[names[0]], picked[0][0])
    for f, _, _ in picked[1:]:
        key = key + index_form(df[f.name], f)
    key = strip(key.str.translate(UPPER_TABLE), args).str.ljust(key_len).str[:key_len]
    order = key.sort_values(kind="stable").index.to_numpy()
    t2 = time.perf_counter()

    total = sum(c for _, _, c in picked)
    hits = np.zeros(max(len(df) - 1, 0), dtype=np.int64)
    for f, start, checks in picked:
        part = compared_part(comparison_text(df[f.name], f), start, checks, args)
        hits += field_hits(part, order, checks)
    exact_lo, prob, poss = total, total - 1, total - 2
    classified = hits >= poss
    exact = int((classified & (hits >= exact_lo)).sum())
    probable = int((classified & (hits < exact_lo) & (hits == prob)).sum())
    possible = int((classified & (hits < exact_lo) & (hits != prob) & (hits == poss)).sum())
    t3 = time.perf_counter()

    n = len(df)
    print(f"baseline: records={n} pairs={max(n - 1, 0)} checks={total} key_len={key_len} "
          f"exact={exact} probable={probable} possible={possible}")
    print(f"baseline: load {t1 - t0:.3f} s, keys+sort {t2 - t1:.3f} s, compare {t3 - t2:.3f} s")
    print(f"BASELINE_SECONDS={t3 - t0:.3f}")


if __name__ == "__main__":
    main()
