#!/usr/bin/env python3
"""Searches throws that win a level, for storing as its solution.

Plays the level headless once per candidate throw (after any fixed throws given first) and
prints the ones that win, best score first. The candidates go to a few grenadier processes
(`--attempts -`), each playing its share one after another in a fresh engine per attempt: a few
milliseconds each, instead of a process start per throw.

  tools/find_throws.py 9 --before 30:0.5 --angles 5:45:5 --lengths 0.3:1:0.1
  tools/find_throws.py 10 --waits 0,2.5,5
  tools/find_throws.py 12 --angles 40:60:1 --lengths 0.5:0.9:0.02 --robust

With --robust, every winning throw list is also played as the level check plays a stored
solution: nudged by a degree and 0.02 of length (timed throws by 0.1 s) under several seeds, and
exactly under fifty other seeds. The most robust come first; store one that clears the check's
share on both.

A winning line can go straight into the level's "attacks" list: angle -> "angel", length ->
"force", wait -> "delay".
"""
import argparse
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def float_range(spec):
    lo, hi, step = (float(x) for x in spec.split(":"))
    if step <= 0 or hi < lo:
        raise argparse.ArgumentTypeError(f"expected LOW:HIGH:STEP with STEP > 0, not {spec!r}")
    values, x = [], lo
    while x <= hi + 1e-9:
        values.append(round(x, 4))
        x += step
    return values


def play_batch(binary, level, batch, seed, kit):
    """Plays every throw list of `batch` in one grenadier process; returns (throws, result)."""
    run = subprocess.run(
        [binary, "--level", str(level), "--attempts", "-", "--seed", str(seed)] + kit,
        input="\n".join(batch) + "\n", capture_output=True, text=True, timeout=3600)
    results = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
    if len(results) != len(batch):
        raise RuntimeError(f"{len(results)} results for {len(batch)} attempts: "
                           f"{run.stderr.strip()[-400:]}")
    for r in results:
        if "error" in r:
            raise RuntimeError(f"{r['throws']}: {r['error']}")
    return [(r["throws"], r) for r in results]


# The level check's samples (src/app/level_check.h, LevelFigures): keep the two in step.
NUDGES = [(-1, 0, -0.1), (1, 0, 0.1), (0, -0.02, 0.1), (0, 0.02, -0.1), (-1, -0.02, 0.1),
          (1, 0.02, -0.1), (-1, 0.02, -0.1), (1, -0.02, 0.1)]
SEED_COUNT = 50
NUDGE_SEEDS = 6


def seed_at(i):
    return 2 + i * 7919


def parse(line):
    throws = []
    for part in line.split(","):
        bits = part.split(":")
        throws.append((int(round(float(bits[0]))), float(bits[1]),
                       float(bits[2]) if len(bits) > 2 else 0.0))
    return throws


def text(throws):
    return ",".join(f"{a}:{round(length, 4):g}" + (f":{round(w, 4):g}" if w > 0 else "")
                    for a, length, w in throws)


def nudged(line):
    out = []
    for da, dl, dw in NUDGES:
        out.append(text([(a + da, min(1.0, max(0.0, length + dl)), max(0.0, w + dw) if w > 0 else 0)
                         for a, length, w in parse(line)]))
    return out


def robustness(binary, level, lines, seed, kit, jobs):
    """For each throw list: (nudged wins, nudged tries, seed wins, seed tries), as the check counts."""
    runs = []  # (seed, [throw lists])
    nudge_seeds = [seed] + [seed_at(SEED_COUNT + i) for i in range(1, NUDGE_SEEDS)]
    all_nudged = [n for line in lines for n in nudged(line)]
    runs += [(s, all_nudged) for s in nudge_seeds]
    runs += [(seed_at(i), [text(parse(line)) for line in lines]) for i in range(SEED_COUNT)]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        played = list(pool.map(lambda r: play_batch(binary, level, r[1], r[0], kit), runs))
    figures = {line: [0, 0, 0, 0] for line in lines}
    per = len(NUDGES)
    for results in played[:len(nudge_seeds)]:
        for i, (_, r) in enumerate(results):
            f = figures[lines[i // per]]
            f[0] += 1 if r.get("won") else 0
            f[1] += 1
    for results in played[len(nudge_seeds):]:
        for i, (_, r) in enumerate(results):
            f = figures[lines[i]]
            f[2] += 1 if r.get("won") else 0
            f[3] += 1
    return figures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("level", type=int)
    p.add_argument("--binary", default=os.path.join(here, "..", "build", "grenadier"))
    p.add_argument("--before", default="", help="throws made first, as for --throws")
    p.add_argument("--angles", type=float_range, default=float_range("10:80:5"),
                   help="LOW:HIGH:STEP in degrees (default 10:80:5)")
    p.add_argument("--lengths", type=float_range, default=float_range("0.3:1:0.1"),
                   help="LOW:HIGH:STEP, 0..1 (default 0.3:1:0.1)")
    p.add_argument("--waits", default="0", help="seconds to wait before the throw, comma list")
    p.add_argument("--seed", type=int, default=1, help="seed of the random source (default 1)")
    p.add_argument("--character", type=int, default=0,
                   help="throw character C's hero grenades first (1 to 3)")
    p.add_argument("--magnet", action="store_true", help="fix the magnet booster first")
    p.add_argument("--robust", action="store_true",
                   help="also measure each win's nudged-aim and other-seed shares, most robust first")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 4),
                   help="grenadier processes to share the attempts (default 4)")
    args = p.parse_args()
    if not os.path.exists(args.binary):
        sys.exit(f"no {args.binary}: build the game first (cmake --build build -j)")

    waits = [float(w) for w in args.waits.split(",")]
    candidates = []
    for a in args.angles:
        for length in args.lengths:
            if not 0 <= length <= 1:
                continue
            for w in waits:
                item = f"{a:g}:{length:g}" + (f":{w:g}" if w else "")
                candidates.append(f"{args.before},{item}" if args.before else item)

    kit = (["--character", str(args.character)] if args.character else []) + \
        (["--magnet"] if args.magnet else [])
    jobs = max(1, min(args.jobs, len(candidates)))
    batches = [candidates[i::jobs] for i in range(jobs)]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        results = [r for batch in pool.map(
            lambda b: play_batch(args.binary, args.level, b, args.seed, kit), batches) for r in batch]
    wins = sorted((r for r in results if r[1].get("won")),
                  key=lambda r: (-r[1]["stars"], -r[1]["score"], r[1]["game_seconds"]))
    if args.robust and wins:
        figures = robustness(args.binary, args.level, [t for t, _ in wins], args.seed, kit, jobs)

        def share(f):
            return min(f[0] / f[1], f[2] / f[3])
        wins.sort(key=lambda w: (-share(figures[w[0]]), -sum(figures[w[0]][0::2])))
    for throws, r in wins:
        extra = ""
        if args.robust:
            f = figures[throws]
            extra = f"  nudged {f[0]}/{f[1]}  seeds {f[2]}/{f[3]}"
        print(f"{throws}  stars {r['stars']}  score {r['score']}  {r['game_seconds']:.1f} s{extra}")
    sys.stdout.flush()
    print(f"{len(wins)} of {len(candidates)} tries win level {args.level}", file=sys.stderr)


if __name__ == "__main__":
    main()
