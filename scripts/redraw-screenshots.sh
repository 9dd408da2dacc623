#!/usr/bin/env bash
# Redraws the README's screenshots from the journeys and tests that make them, so a change to the
# game's look shows up in docs/ instead of leaving stale pictures behind. Review `git diff docs/`.
# Usage: scripts/redraw-screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
game="$build/grenadier"
tests="$build/tests/grenadier_tests"
tmp="$build/screenshots"   # the journeys' shots, kept for review
rm -rf "$tmp" && mkdir -p "$tmp"

# The map, and the first session's journey (loading, level intro, the map again, options).
GRENADIER_MAP_SHOT=docs/level_map.png "$tests" --gtest_filter='MapTest.APlayer*' >/dev/null
GRENADIER_JOURNEY_SHOTS="$tmp/journey" "$tests" --gtest_filter='Journey.*' >/dev/null
cp "$tmp/journey/journey-0.02.png" docs/loading.png
cp "$tmp/journey/journey-3.15.png" docs/level_intro.png
# The sheet of every screen at three shapes.
GRENADIER_SHAPE_SHEET=docs/screen_shapes.png "$tests" --gtest_filter='ScreenShapeSheet.*' >/dev/null
# A first three-star win on level 1, the reward counting in.
"$game" --headless --data-dir "$tmp/win" --level 1 --throws 45:0.6 \
  --screenshot "$tmp/win.png" --screenshot-at 12.75 >/dev/null
cp "$tmp/win-12.75.png" docs/complete_win_counting.png
# The languages' screens.
GRENADIER_I18N_SHOTS=docs/i18n "$tests" --gtest_filter='I18nScreens.Screenshots' >/dev/null
# The shop journey, on a folder of its own with the balance it needs.
mkdir -p "$tmp/shop"
echo '{"dev.setCoin": true, "dev.coins": 30000}' >"$tmp/shop/settings.json"
"$game" --headless --input docs/journeys/shop-buy-character.txt --data-dir "$tmp/shop" \
  --screenshot "$tmp/shop.png" --screenshot-at 3.8,5.8,6.8,7.8,14.4 >/dev/null
cp "$tmp/shop-5.8.png" docs/shop-character-bought.png
# The store's purchase sheet.
"$game" --headless --input docs/journeys/buy-coin-pack.txt --data-dir "$tmp/coins" \
  --screenshot "$tmp/bought.png" --screenshot-at 3.6 >/dev/null
cp "$tmp/bought-3.6.png" docs/purchase-sheet.png
# The map's native ad panel, switched on by the journey's settings.
mkdir -p "$tmp/native"
cp docs/journeys/native-panel-settings.json "$tmp/native/settings.json"
"$game" --headless --input docs/journeys/native-panel.txt --data-dir "$tmp/native" \
  --screenshot "$tmp/native.png" --screenshot-at 5 >/dev/null
cp "$tmp/native-5.png" docs/native_ad_panel.png
# The level editor with the journey's level built.
"$game" --headless --input docs/journeys/editor-build-and-save.txt --data-dir "$tmp/editor" \
  --screenshot docs/editor.png >/dev/null
# Every level's opening frame, and the difficulty curve (when matplotlib is there).
"$game" --contact-sheet docs/levels.png >/dev/null
# (A python3 first on the PATH, such as a pyenv one, may lack matplotlib where the system's has it.)
py=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import matplotlib' 2>/dev/null; then
    py=$candidate
    break
  fi
done
if [ -n "$py" ]; then
  "$py" tools/difficulty_curve.py docs/difficulty-curve.png >/dev/null
else
  echo "matplotlib missing: docs/difficulty-curve.png left as it is"
fi
# Levels mid-solution, as the README shows them: each plays its stored solution (the level
# file's attacks), with the kit its picture is about, and is caught at the moment given.
level_shot() {  # N SECONDS OUT [flags...]
  local n=$1 at=$2 out=$3
  shift 3
  local throws
  throws=$(python3 -c 'import json, sys
def attacks(o):
    if isinstance(o, dict):
        if "attacks" in o: return o["attacks"]
        o = list(o.values())
    for v in o if isinstance(o, list) else []:
        r = attacks(v)
        if r: return r
a = attacks(json.load(open(sys.argv[1])))
print(",".join("%g:%g:%g" % (t["angel"], t["force"], t.get("delay", 0)) for t in a))' \
    "assets/levels/Level_$n.json")
  "$game" --headless --data-dir "$tmp/level$n" --level "$n" --throws "$throws" "$@" \
    --screenshot "$tmp/level$n.png" --screenshot-at "$at" >/dev/null
  cp "$tmp/level$n-$at.png" "docs/$out"
}
level_shot 14 5.2 level14_bunker.png
level_shot 24 5 level24_shield.png
level_shot 21 7 level21_lever_bombs.png
level_shot 43 4.8 level43_hero_blast.png --character 3
level_shot 42 5.4 level42_magnet.png --magnet
level_shot 34 6.8 level34_trapdoor.png
# The in-level booster shop.
"$game" --headless --input docs/journeys/in-level-shop.txt --data-dir "$tmp/in-level-shop" \
  --screenshot "$tmp/in-level-shop.png" --screenshot-at 15.5 >/dev/null
cp "$tmp/in-level-shop-15.5.png" docs/in-level-shop.png
echo "redrawn: every picture the README shows but docs/arm64-level1.png, which only the ARM64"
echo "build draws (scripts/cross-arm64.sh: build-arm64/journey-6.png);"
echo "the journeys' shots are in $tmp: compare them with docs/ (git diff --stat docs/)"
