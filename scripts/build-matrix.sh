#!/usr/bin/env bash
# Builds the game with both compilers in every CMake build type, warnings as errors, so that a
# user's or packager's build of any type works. The test builds of scripts/run-tests.sh cover
# GCC RelWithDebInfo and clang Release already; this builds the program for the other four.
# Usage: scripts/build-matrix.sh [all]   (all: the six, including the two the tests build)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
combos=("gcc Release" "gcc Debug" "clang Debug" "clang RelWithDebInfo")
if [ "${1:-}" = all ]; then
  combos+=("gcc RelWithDebInfo" "clang Release")
fi
for combo in "${combos[@]}"; do
  read -r compiler type <<<"$combo"
  if [ "$compiler" = gcc ]; then cc=gcc cxx=g++; else cc=clang cxx=clang++; fi
  dir="build-matrix/$compiler-$type"
  echo "build-matrix: $compiler $type"
  CC=$cc CXX=$cxx cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DGRENADIER_WERROR=ON \
    -DGRENADIER_TESTS=OFF -DGRENADIER_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" --target grenadier
done
