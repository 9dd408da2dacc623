#!/usr/bin/env python3
"""Rewrites level files in the house layout: one line per layout object and per stored throw.

  tools/format_level.py assets/levels/Level_*.json

Only whitespace changes; the level plays the same. Run it after editing a level by hand or by
a tool, so that diffs of levels stay one line per object.
"""
import json
import sys


def one_line(value):
    return json.dumps(value, separators=(", ", ": "))


def format_level(level):
    out = ["{"]
    keys = list(level.keys())
    for i, key in enumerate(keys):
        comma = "," if i + 1 < len(keys) else ""
        value = level[key]
        if key == "topographic" and isinstance(value, dict) and "children" in value:
            head = {k: v for k, v in value.items() if k != "children"}
            out.append(f' "{key}": {one_line(head)[:-1]}, "children": [')
            kids = value["children"]
            for j, kid in enumerate(kids):
                out.append("  " + one_line(kid) + ("," if j + 1 < len(kids) else ""))
            out.append(" ]}" + comma)
        elif key == "attacks" and isinstance(value, list) and value:
            out.append(f' "{key}": [')
            for j, a in enumerate(value):
                out.append("  " + one_line(a) + ("," if j + 1 < len(value) else ""))
            out.append(" ]" + comma)
        else:
            out.append(f' "{key}": {one_line(value)}{comma}')
    out.append("}")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in sys.argv[1:]:
        with open(path) as f:
            level = json.load(f)
        text = format_level(level)
        if json.loads(text) != level:
            sys.exit(f"{path}: formatting would change the level")
        with open(path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
