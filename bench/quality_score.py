#!/usr/bin/env python3
"""Recall and precision of found duplicate groups against a FEBRL file's truth.

    quality_score.py TRUTH.csv JOIN PAIRS.csv [PAIRS.csv ...]

TRUTH.csv is the FEBRL file the table was made from: data line n is record
n, and records "rec-N-org" and "rec-N-dup-K" with the same N are one person.
Each PAIRS.csv is a pairs file of a check run (--pairs=FILE). JOIN says
which of its pairs join records into groups: E (exact), P (exact and
probable) or A (all three classes). Groups are the transitive closure of the
joining pairs of all the files given (several files: the passes of a
multi-pass design run one by one and united here).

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


def main():
    if len(sys.argv) < 4 or sys.argv[2] not in LEVELS:
        sys.exit(__doc__)
    people = truth(sys.argv[1])
    joining = LEVELS[sys.argv[2]]
    parent = list(range(len(people) + 1))
    for path in sys.argv[3:]:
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
    found = correct = 0
    for members in groups.values():
        k = len(members)
        found += k * (k - 1) // 2
        for n in Counter(people[r - 1] for r in members).values():
            correct += n * (n - 1) // 2
    true_pairs = sum(n * (n - 1) // 2 for n in Counter(people).values())
    recall = correct / true_pairs if true_pairs else 0.0
    precision = correct / found if found else 0.0
    print("recall=%.4f precision=%.4f true_pairs=%d found_pairs=%d correct=%d groups=%d"
          % (recall, precision, true_pairs, found, correct,
             sum(1 for m in groups.values() if len(m) > 1)))


if __name__ == "__main__":
    main()
