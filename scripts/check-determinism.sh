#!/usr/bin/env bash
# Replays every level's stored solution with the given program (--check-levels) and compares
# each level's result and the hash of its bodies' final positions with the pinned figures of
# tests/data/determinism.json: a build type or compiler that moves a body differently fails.
# Usage: scripts/check-determinism.sh PROGRAM [LABEL]
# The figures are pinned anew (after a deliberate change to the levels or the rules of play) with
#   GRENADIER_PIN_DETERMINISM=1 build/tests/grenadier_tests --gtest_filter='Determinism.*'
set -euo pipefail
cd "$(dirname "$0")/.."
program=$1
label=${2:-$1}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# The check's own verdict (robustness, grid figures) is the level check's business; only the
# replay of the stored solution is compared here.
"$program" --data-dir "$data" --check-levels --json 2>/dev/null >"$data/out.jsonl" || true
python3 - "$data/out.jsonl" tests/data/determinism.json "$label" <<'PY'
import json, sys
out, pinned_file, label = sys.argv[1:4]
pinned = json.load(open(pinned_file))["levels"]
got = {}
for line in open(out):
    if line.startswith("{"):
        j = json.loads(line)
        got[str(j["level"])] = j
bad = []
for level, want in sorted(pinned.items(), key=lambda kv: int(kv[0])):
    j = got.get(level)
    if j is None:
        bad.append(f"level {level}: no result")
        continue
    for key in ("won", "stars", "score", "kills", "bodies_hash"):
        if j.get(key) != want[key]:
            bad.append(f"level {level}: {key} {j.get(key)} (pinned {want[key]})")
extra = sorted(set(got) - set(pinned), key=int)
if extra:
    bad.append("levels without pinned figures: " + ", ".join(extra))
if bad:
    print(f"determinism: {label}: {len(bad)} differences", *bad, sep="\n  ")
    sys.exit(1)
print(f"determinism: {label}: all {len(pinned)} levels match")
PY
