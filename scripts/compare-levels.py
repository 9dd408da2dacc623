#!/usr/bin/env python3
"""Compares two builds' `grenadier --check-levels --json` output, level by level.

usage: compare-levels.py A.json B.json

Every figure of every level's stored solution (won or not, stars, score, kills, throws,
grenades left, coins, the nudged-aim and other-seed shares, and the moment it ended) must be the
same in both: the physics is meant to give the same numbers on every CPU. Prints one summary
line, and a line per difference with exit status 1. A level that ends at another moment with
the same outcome is told apart, as that is what different rounding in the physics looks like
first (Box2D built with fused multiply-adds, for one).
"""

import json
import sys

TIMING = {"game_seconds", "time_left"}


def read(path):
    levels = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                result = json.loads(line)
                levels[result["level"]] = result
    return levels


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    a, b = read(sys.argv[1]), read(sys.argv[2])
    differences = []
    outcome = set()
    timing = set()
    levels = sorted(set(a) | set(b))
    for level in levels:
        if level not in a or level not in b:
            differences.append(f"level {level}: checked by one build only")
            outcome.add(level)
            continue
        for key in sorted(set(a[level]) | set(b[level])):
            if a[level].get(key) != b[level].get(key):
                differences.append(
                    f"level {level}: {key} {a[level].get(key)!r} vs {b[level].get(key)!r}")
                (timing if key in TIMING else outcome).add(level)
    for line in differences:
        print(f"compare-levels: {line}", file=sys.stderr)
    same = len(levels) - len(outcome | timing)
    summary = f"the same as the other build on {same} of {len(levels)} levels"
    if outcome or timing:
        summary += (f"; {len(outcome)} with another outcome, "
                    f"{len(timing - outcome)} the same outcome at another moment")
    print(summary)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
