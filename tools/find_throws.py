#!/usr/bin/env python3
"""Searches throws that win a level, for storing as its solution.

Plays the level headless once per candidate throw (after any fixed throws given first) and
prints the ones that win, best score first. Each run takes well under a second; runs go in
parallel.

  tools/find_throws.py 9 --before 30:0.5 --angles 5:45:5 --lengths 0.3:1:0.1
  tools/find_throws.py 10 --waits 0,2.5,5

A winning line can go straight into the level's "attacks" list: angle -> "angel", length ->
"force", wait -> "delay".
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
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


def play(binary, level, throws):
    data = tempfile.mkdtemp(prefix="grenadier-throws-")
    try:
        run = subprocess.run(
            [binary, "--headless", "--level", str(level), "--throws", throws, "--json",
             "--data-dir", data],
            capture_output=True, text=True, timeout=600)
    finally:
        shutil.rmtree(data, ignore_errors=True)
    for line in reversed(run.stdout.splitlines()):
        if line.startswith("{"):
            return json.loads(line)
    raise RuntimeError(f"{throws}: no result: {run.stderr.strip()[-400:]}")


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
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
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

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda t: (t, play(args.binary, args.level, t)), candidates))
    wins = sorted((r for r in results if r[1].get("won")),
                  key=lambda r: (-r[1]["stars"], -r[1]["score"], r[1]["game_seconds"]))
    for throws, r in wins:
        print(f"{throws}  stars {r['stars']}  score {r['score']}  {r['game_seconds']:.1f} s")
    sys.stdout.flush()
    print(f"{len(wins)} of {len(candidates)} tries win level {args.level}", file=sys.stderr)


if __name__ == "__main__":
    main()
