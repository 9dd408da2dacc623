#!/usr/bin/env bash
# Builds the game with both compilers in every CMake build type, warnings as errors, so that a
# user's or packager's build of any type works. scripts/run-tests.sh builds GCC RelWithDebInfo,
# GCC Debug (with the sanitizers), clang Debug (with the sanitizers) and, through
# scripts/check-install.sh, GCC Release already; this builds the program in the other two, the
# clang Release one linking SDL_mixer and libcurl as static and phone builds do. Each build
# replays every level's solution to its pinned result and body positions
# (scripts/check-determinism.sh).
# Usage: scripts/build-matrix.sh [all]   (all: the plain six)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
combos=("clang Release link" "clang RelWithDebInfo")
if [ "${1:-}" = all ]; then
  combos+=("gcc Release" "gcc Debug" "gcc RelWithDebInfo" "clang Debug")
fi
for combo in "${combos[@]}"; do
  read -r compiler type link <<<"$combo"
  if [ "$compiler" = gcc ]; then cc=gcc cxx=g++; else cc=clang cxx=clang++; fi
  dir="build-matrix/$compiler-$type"
  linked=OFF
  [ "${link:-}" = link ] && linked=ON
  echo "build-matrix: $compiler $type${link:+ (SDL_mixer and libcurl linked)}"
  CC=$cc CXX=$cxx cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DGRENADIER_WERROR=ON \
    -DGRENADIER_TESTS=OFF -DGRENADIER_BENCH=OFF -DGRENADIER_LINK_MIXER_CURL=$linked >/dev/null
  cmake --build "$dir" -j "$jobs" --target grenadier
  # The same physics, bit for bit, whatever the compiler and its optimisations.
  bash scripts/check-determinism.sh "$dir/grenadier" "$compiler $type"
  if [ "${GRENADIER_CI_CLEAN:-}" = 1 ]; then rm -rf "$dir"; fi
done
