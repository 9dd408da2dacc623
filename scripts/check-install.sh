#!/usr/bin/env bash
# Builds a Release tree that knows nothing of this source tree's assets, installs it into a
# temporary prefix, moves the prefix elsewhere and runs the installed program headless from an
# unrelated folder: what a packager's or a player's install does. With --package it also builds
# the Debian package and lists it.
# Usage: scripts/check-install.sh [--package] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
package=0
if [ "${1:-}" = "--package" ]; then
  package=1
  shift
fi
build=${1:-build-install}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGRENADIER_WERROR=ON \
  -DGRENADIER_SOURCE_ASSETS=OFF -DGRENADIER_TESTS=OFF -DGRENADIER_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build" -j "$jobs" --target grenadier grenadier_icons

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix"
# Installed trees move as a whole: the program finds its assets relative to itself.
mv "$work/prefix" "$work/moved"
prefix="$work/moved"
for f in bin/grenadier share/grenadier/assets/settings.json share/grenadier/assets/sprites.json \
  share/applications/grenadier.desktop share/icons/hicolor/256x256/apps/grenadier.png \
  share/icons/hicolor/48x48/apps/grenadier.png; do
  [ -e "$prefix/$f" ] || { echo "check-install: $f was not installed" >&2; exit 1; }
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
export XDG_DATA_HOME="$work/data"
"$prefix/bin/grenadier" --version
"$prefix/bin/grenadier" --headless --seconds 2 --screenshot start.png --log run.log
grep -q "assets from $prefix/share/grenadier/assets" run.log ||
  { echo "check-install: the installed program did not use its installed assets:" >&2; cat run.log >&2; exit 1; }
[ -s start.png ] || { echo "check-install: no screenshot" >&2; exit 1; }
result=$("$prefix/bin/grenadier" --headless --level 1 --throws "45:0.6" --json)
echo "$result"
case "$result" in
  *'"level":1'*) ;;
  *) echo "check-install: the installed program did not play level 1" >&2; exit 1 ;;
esac
"$prefix/bin/grenadier" --check-levels
cd - >/dev/null

if [ "$package" -eq 1 ]; then
  (cd "$build" && cpack -G DEB)
  deb=$(ls "$build"/grenadier_*.deb | head -n 1)
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
fi
echo "check-install: installed, moved and ran from elsewhere"
