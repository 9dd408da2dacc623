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
# The sheet of every screen at three shapes.
GRENADIER_SHAPE_SHEET=docs/screen_shapes.png "$tests" --gtest_filter='ScreenShapeSheet.*' >/dev/null
# A first three-star win on level 1, the reward counting in.
"$game" --headless --data-dir "$tmp/win" --level 1 --throws 45:0.6 \
  --screenshot "$tmp/win.png" --screenshot-at 9.42 >/dev/null
cp "$tmp/win-9.42.png" docs/complete_win_counting.png
# The shop journey, on a folder of its own with the balance it needs.
mkdir -p "$tmp/shop"
echo '{"dev.setCoin": true, "dev.coins": 30000}' >"$tmp/shop/settings.json"
"$game" --headless --input docs/journeys/shop-buy-character.txt --data-dir "$tmp/shop" \
  --screenshot "$tmp/shop.png" --screenshot-at 3.8,5.8,6.8,7.8,14.4 >/dev/null
# The store's purchase sheet.
"$game" --headless --input docs/journeys/buy-coin-pack.txt --data-dir "$tmp/coins" \
  --screenshot "$tmp/bought.png" --screenshot-at 3.6 >/dev/null
echo "redrawn: docs/level_map.png, docs/screen_shapes.png, docs/complete_win_counting.png;"
echo "the journeys' shots are in $tmp: compare them with docs/ (git diff --stat docs/)"
