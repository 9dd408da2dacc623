#!/usr/bin/env python3
"""Puts the pack's levels in a new order.

  tools/reorder_levels.py 1,2,16,12,...      (the level now numbered so, slot by slot)

The list names, for each slot from 1 on, the level that should go there by its current number;
it must name every level once. Each level moves with what was measured on it: its file becomes
Level_<slot>.json (its title too), its entry in assets/levels/difficulty.json and its pinned
replay in tests/data/determinism.json move to the new number. A level that changes block of ten
takes the terrain looks of its new block (ground and the rest, see LOOKS); the pit's earth and a
block's odd accent stay as they are. Looks are colours only, so the figures still hold: a figure
measured on the file as it was is re-stamped with the new file's hash, and one already stale
stays stale. Prints the slot table the saves' migration needs (src/state/pack_order.cpp).
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
LEVELS = os.path.join(ROOT, "assets", "levels")
FIGURES = os.path.join(LEVELS, "difficulty.json")
PINS = os.path.join(ROOT, "tests", "data", "determinism.json")

# Each block of ten levels: the look of its ground (terrain named "Ground...") and of the rest.
LOOKS = [("grass", "rock"), ("rock", "rock"), ("grass", "wood"), ("metal", "metal"),
         ("snow", "metal")]


def block_of(level):
    return min((level - 1) // 10, len(LOOKS) - 1)


def level_hash(text):
    """The level check's LevelFileHash: FNV-1a of the compact, key-sorted file without its
    stored solution and its title."""
    j = json.loads(text)
    j.pop("attacks", None)
    if isinstance(j.get("topographic"), dict):
        j["topographic"].pop("name", None)
    data = json.dumps(j, separators=(",", ":"), sort_keys=True, ensure_ascii=False).encode()
    h = 1469598103934665603
    for c in data:
        h = ((h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


TERRAIN_NAME = re.compile(r'"name":\s*"([^"]*)"')
TERRAIN_LOOK = re.compile(r'("look":\s*")([a-z]+)(")')


def relook(text, old, new):
    """The level file with its terrain in the looks of `new`'s block instead of `old`'s."""
    src, dst = LOOKS[block_of(old)], LOOKS[block_of(new)]
    if src == dst:
        return text
    lines = []
    for line in text.split("\n"):
        if '"TerrainBlock"' in line:
            name = TERRAIN_NAME.search(line)
            ground = bool(name) and name.group(1).startswith("Ground")

            def swap(m):
                look = m.group(2)
                if look in src:  # a look of the old block: the new block's for its role
                    look = dst[0] if ground else dst[1]
                return m.group(1) + look + m.group(3)

            line = TERRAIN_LOOK.sub(swap, line)
        lines.append(line)
    return "\n".join(lines)


def retitle(text, old, new):
    return re.sub(r'("name":\s*")Level %d(")' % old, r"\g<1>Level %d\g<2>" % new, text, count=1)


def restamp(entry, old_hash, new_hash):
    if entry.get("level_hash") == old_hash:
        entry["level_hash"] = new_hash
    for kit in entry.get("with", {}).values():
        if kit.get("level_hash") == old_hash:
            kit["level_hash"] = new_hash


def write(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    order = [int(x) for x in sys.argv[1].replace(" ", "").split(",") if x]
    count = len([n for n in os.listdir(LEVELS) if re.fullmatch(r"Level_\d+\.json", n)])
    if sorted(order) != list(range(1, count + 1)):
        sys.exit(f"the order must name each of levels 1..{count} once")

    def path(n):
        return os.path.join(LEVELS, f"Level_{n}.json")

    texts = {}
    for n in range(1, count + 1):
        with open(path(n), encoding="utf-8") as f:
            texts[n] = f.read()
    with open(FIGURES, encoding="utf-8") as f:
        figures = json.load(f)
    with open(PINS, encoding="utf-8") as f:
        pins = json.load(f)

    new_texts, new_figures, new_pins = {}, {}, {}
    for slot, old in enumerate(order, start=1):
        text = retitle(relook(texts[old], old, slot), old, slot)
        new_texts[slot] = text
        entry = figures["levels"].get(str(old))
        if entry is not None:
            restamp(entry, level_hash(texts[old]), level_hash(text))
            new_figures[str(slot)] = entry
        if str(old) in pins["levels"]:
            new_pins[str(slot)] = pins["levels"][str(old)]

    # Every file is read before any is written: the order is a permutation of the same names.
    for slot, text in new_texts.items():
        write(path(slot), text)
    figures["levels"] = {k: new_figures[k] for k in sorted(new_figures, key=int)}
    write(FIGURES, json.dumps(figures, indent=1, ensure_ascii=False) + "\n")
    pins["levels"] = {k: new_pins[k] for k in sorted(new_pins)}
    write(PINS, json.dumps(pins, indent=1, sort_keys=True, ensure_ascii=False) + "\n")

    moved = [(old, slot) for slot, old in enumerate(order, start=1) if old != slot]
    print(f"moved {len(moved)} of {count} levels")
    print("slot of each level by its old number (old 1 first):")
    slot_of = {old: slot for slot, old in enumerate(order, start=1)}
    print(", ".join(str(slot_of[n]) for n in range(1, count + 1)))


if __name__ == "__main__":
    main()
