#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build (GCC), the same tests built with clang,
# then under AddressSanitizer and UndefinedBehaviorSanitizer, and the game built in every build
# type with both compilers. Usage: scripts/run-tests.sh [--no-sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh

jobs=$(nproc)
# Under a virtual display when there is none, so the in-process window test runs too.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  display=(xvfb-run -a -s '-screen 0 1280x800x24')
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRENADIER_WERROR=ON
cmake --build build -j "$jobs"
"${display[@]}" ctest --test-dir build --output-on-failure -j "$jobs"
# Every shipped level must still be won by its stored solution.
./build/grenadier --check-levels

# A second compiler finds what the first one lets through.
CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DGRENADIER_WERROR=ON \
  -DGRENADIER_BENCH=OFF
cmake --build build-clang -j "$jobs"
"${display[@]}" ctest --test-dir build-clang --output-on-failure -j "$jobs"

if [ "${1:-}" != "--no-sanitize" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGRENADIER_SANITIZE=ON -DGRENADIER_BENCH=OFF \
    -DGRENADIER_WERROR=ON
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

  # The services talk to vendor SDKs that call back on threads of their own (the AdMob sandbox
  # does, on purpose): those tests run again under ThreadSanitizer. Only them, to keep CI short.
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRENADIER_TSAN=ON \
    -DGRENADIER_BENCH=OFF -DGRENADIER_WERROR=ON
  cmake --build build-tsan -j "$jobs" --target grenadier_tests
  TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/grenadier_tests \
    --gtest_filter='AdmobTest.*:FanTest.*:UnityAdsTest.*:AdSandbox.*:BridgeTest.*:OneNetworkAds*'
fi

bash scripts/build-matrix.sh
