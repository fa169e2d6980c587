#!/usr/bin/env python3
"""Recall and precision of found duplicate groups against a FEBRL file's truth.

    quality_score.py TRUTH.csv JOIN PAIRS.csv [PAIRS.csv ...]
    quality_score.py --groups TRUTH.csv JOIN PAIRS.csv

TRUTH.csv is the FEBRL file the table was made from: data line n is record
n, and records "rec-N-org" and "rec-N-dup-K" with the same N are one person.
Each PAIRS.csv is a pairs file of a check run (--pairs=FILE). JOIN says
which of its pairs join records into groups: E (exact), P (exact and
probable) or A (all three classes). Groups are the transitive closure of the
joining pairs of all the files given (several files: the passes of a
multi-pass design run one by one and united here).

With --groups the groups are the program's own: the group column of the
pairs file of one check of several passes (the joined group of each row's
original record, which a joined row's duplicate is in too); its
group_size column is checked against the records found in each group
("size_mismatches" counts the groups where they differ; "ambiguous" the
records whose group the file leaves open, taken by a guess).

Scored by groups: the true pairs are all pairs of records of one person (k
records give k(k-1)/2), the found pairs all pairs of records in one found
group. Prints one line:
    recall=R precision=P true_pairs=T found_pairs=F correct=C groups=G
"""
import csv
import sys
from collections import Counter, defaultdict

LEVELS = {"E": {"exact"}, "P": {"exact", "probable"}, "A": {"exact", "probable", "possible"}}


def truth(path):
    people = []
    with open(path, newline="") as f:
        rows = csv.reader(f)
        next(rows)
        for row in rows:
            if not row:
                continue
            rec_id = row[0].strip()  # rec-N-org / rec-N-dup-K
            people.append(rec_id.split("-")[1])
    return people  # people[recno - 1]


def find(parent, x):
    while parent[x] != x:
        parent[x] = parent[parent[x]]
        x = parent[x]
    return x


def program_groups(people, joining, path):
    group_of = {}
    sizes = {}
    maybe = defaultdict(list)  # a duplicate's groups when its row's class does not join
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            g = int(row["group"])
            sizes[g] = int(row["group_size"])
            group_of[int(row["original"])] = g
            if row["level"] in joining:
                group_of[int(row["duplicate"])] = g
            else:
                maybe[int(row["duplicate"])].append(g)
    # A pair joins by the highest class any pass gave it, while its row
    # shows the first pass's: a duplicate seen only in rows whose class
    # does not join is in one of their groups that still lacks records, or
    # in none. Decided where only one group can take it, over and over;
    # what stays open is taken greedily and counted as ambiguous.
    count = Counter(group_of.values())
    open_recs = {r: gs for r, gs in maybe.items() if r not in group_of}
    ambiguous = 0
    while open_recs:
        settled = False
        for rec, gs in sorted(open_recs.items()):
            lacking = sorted({g for g in gs if count[g] < sizes[g]})
            need = sum(sizes[g] - count[g] for g in lacking)
            takers = sum(1 for r2, gs2 in open_recs.items()
                         if any(g in lacking for g in gs2))
            if not lacking:
                del open_recs[rec]
                settled = True
            elif len(lacking) == 1 and takers <= need:
                group_of[rec] = lacking[0]
                count[lacking[0]] += 1
                del open_recs[rec]
                settled = True
            if settled:
                break
        if not settled:
            rec, gs = sorted(open_recs.items())[0]
            lacking = [g for g in gs if count[g] < sizes[g]]
            group_of[rec] = lacking[0]
            count[lacking[0]] += 1
            del open_recs[rec]
            ambiguous += 1
    groups = defaultdict(list)
    for rec in range(1, len(people) + 1):
        groups[group_of.get(rec, -rec)].append(rec)
    mismatches = sum(1 for g, n in sizes.items() if n > 1 and len(groups.get(g, [])) != n)
    return groups, mismatches, ambiguous


def main():
    args = sys.argv[1:]
    own = bool(args) and args[0] == "--groups"
    if own:
        args = args[1:]
    if len(args) < 3 or args[1] not in LEVELS or (own and len(args) != 3):
        sys.exit(__doc__)
    people = truth(args[0])
    joining = LEVELS[args[1]]
    if own:
        groups, mismatches, ambiguous = program_groups(people, joining, args[2])
        report(people, groups, " ambiguous=%d size_mismatches=%d" % (ambiguous, mismatches))
        return
    parent = list(range(len(people) + 1))
    for path in args[2:]:
        with open(path, newline="", encoding="utf-8") as f:
            for row in csv.DictReader(f):
                if row["level"] not in joining:
                    continue
                a = find(parent, int(row["original"]))
                b = find(parent, int(row["duplicate"]))
                if a != b:
                    parent[max(a, b)] = min(a, b)
    groups = defaultdict(list)
    for rec in range(1, len(people) + 1):
        groups[find(parent, rec)].append(rec)
    report(people, groups, "")


def report(people, groups, extra):
    found = correct = 0
    for members in groups.values():
        k = len(members)
        found += k * (k - 1) // 2
        for n in Counter(people[r - 1] for r in members).values():
            correct += n * (n - 1) // 2
    true_pairs = sum(n * (n - 1) // 2 for n in Counter(people).values())
    recall = correct / true_pairs if true_pairs else 0.0
    precision = correct / found if found else 0.0
    print("recall=%.4f precision=%.4f true_pairs=%d found_pairs=%d correct=%d groups=%d%s"
          % (recall, precision, true_pairs, found, correct,
             sum(1 for m in groups.values() if len(m) > 1), extra))


if __name__ == "__main__":
    main()
