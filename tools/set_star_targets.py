#!/usr/bin/env python3
"""Sets each level's grenades and score target so that its stars reward the efficient win.

A win scores 1,000 a kill, 1,000 a grenade left and 2,000 a bonus box; the level's "score" is
the target whose 50 % and 80 % marks are the second and third stars. With the grenades set to
the stored solution's throws plus two, the target is chosen so that

  the stored solution (fewest grenades, the intended idea)  -> three stars,
  the same win with one grenade wasted                       -> two stars,
  the same win with two grenades wasted                      -> one star.

The solution's own score is measured by playing it (`--attempts`), so kills by falling, crates
and bonus boxes count as the game counts them. Where the solution scores six thousand or more
(a bonus box on top of three enemies) no target splits all three, and one wasted grenade
still earns two stars.

  tools/set_star_targets.py            # every level
  tools/set_star_targets.py 12 18      # these levels
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS = os.path.join(HERE, "..", "assets", "levels")
BINARY = os.path.join(HERE, "..", "build", "grenadier")


def target_for(points):
    """The score target for a solution scoring `points`: thresholds kept 100 clear of each score."""
    m = points // 1000
    high = min(1250 * m, 2000 * (m - 1))  # three stars at m, two stars still at m - 1
    low = max(1250 * (m - 1), 2000 * (m - 2))  # not three at m - 1, not two at m - 2
    if low < high:
        return high - 100
    return 1250 * m - 100


def solution_score(n):
    with open(os.path.join(LEVELS, f"Level_{n}.json")) as f:
        level = json.load(f)
    line = ",".join(f"{a['angel']:g}:{a['force']:g}" + (f":{a['delay']:g}" if a.get("delay") else "")
                    for a in level["attacks"])
    run = subprocess.run([BINARY, "--level", str(n), "--attempts", "-"], input=line + "\n",
                         capture_output=True, text=True, check=True)
    result = [json.loads(x) for x in run.stdout.splitlines() if x.startswith("{")][0]
    if not result.get("won"):
        sys.exit(f"level {n}: the stored solution does not win ({line})")
    return result["score"]


def main():
    numbers = [int(a) for a in sys.argv[1:]]
    if not numbers:
        numbers = sorted(int(f[6:-5]) for f in os.listdir(LEVELS)
                         if f.startswith("Level_") and f.endswith(".json"))
    for n in numbers:
        path = os.path.join(LEVELS, f"Level_{n}.json")
        with open(path) as f:
            level = json.load(f)
        level["GrenadeCount"] = len(level["attacks"]) + 2
        with open(path, "w") as f:
            json.dump(level, f)
        points = solution_score(n)  # with the new grenade count
        level["score"] = target_for(points)
        with open(path, "w") as f:
            json.dump(level, f)
        subprocess.run([sys.executable, os.path.join(HERE, "format_level.py"), path], check=True)
        print(f"level {n}: {level['GrenadeCount']} grenades, solution scores {points}, "
              f"target {level['score']}")


if __name__ == "__main__":
    main()
