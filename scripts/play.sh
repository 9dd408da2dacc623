#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window. Extra arguments go to the
# game (for example: scripts/play.sh --level 3).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target grenadier
exec ./build/grenadier "$@"
