#!/usr/bin/env python3
"""Draws the pack's difficulty curve from assets/levels/difficulty.json.

Each level's figure is the share of the first-throw grid that wins it, or for a level solved in
two throws the share of sampled pairs that win; harder levels sit lower, on a log scale. Needs
matplotlib (Debian: python3-matplotlib).

  tools/difficulty_curve.py docs/difficulty-curve.png
"""
import json
import os
import sys

try:
    import matplotlib
except ImportError:
    sys.exit("difficulty_curve.py needs matplotlib (Debian: apt-get install python3-matplotlib)")

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "docs", "difficulty-curve.png")
    with open(os.path.join(HERE, "..", "assets", "levels", "difficulty.json")) as f:
        levels = json.load(f)["levels"]
    xs, ys, pairs = [], [], []
    for key in sorted(levels, key=int):
        v = levels[key]
        by_pairs = "pairs" in v
        share = v["pairs"]["share"] if by_pairs else v["share"]
        xs.append(int(key))
        ys.append(max(share, 0.0005) * 100)  # a level no grid cell wins still shows, at the floor
        pairs.append(by_pairs)
    fig, ax = plt.subplots(figsize=(12, 4.5), dpi=100)
    ax.plot(xs, ys, color="#888888", linewidth=1, zorder=1)
    ax.scatter([x for x, p in zip(xs, pairs) if not p], [y for y, p in zip(ys, pairs) if not p],
               color="#2a7ab9", label="one throw: share of the first-throw grid that wins", zorder=2)
    ax.scatter([x for x, p in zip(xs, pairs) if p], [y for y, p in zip(ys, pairs) if p],
               color="#d9822b", marker="s", label="two throws: share of sampled pairs that win",
               zorder=2)
    ax.set_yscale("log")
    ax.invert_yaxis()
    ax.set_xlabel("level")
    ax.set_ylabel("winning share, % (harder is lower)")
    ax.set_xticks(range(1, max(xs) + 1, 1))
    ax.tick_params(axis="x", labelsize=7)
    for block in range(10, max(xs), 10):
        ax.axvline(block + 0.5, color="#dddddd", linewidth=1, zorder=0)
    ax.set_title("Grenadier: measured difficulty of each level")
    ax.legend(loc="lower left", fontsize=8)
    fig.tight_layout()
    fig.savefig(out)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
