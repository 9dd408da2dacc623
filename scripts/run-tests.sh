#!/usr/bin/env bash
# Builds and runs the whole test suite:
#   1. GCC (RelWithDebInfo): the tests, the level check and a short soak of random attempts;
#   2. GCC (Debug) under AddressSanitizer and UndefinedBehaviorSanitizer, leak checking on;
#   3. clang (Debug) under the same sanitizers with libFuzzer's hooks: the tests again (a second
#      compiler finds what the first lets through), then every fuzz target for a few seconds;
#   4. the tests that use worker threads under ThreadSanitizer;
#   5. the game built in the remaining build types with both compilers;
#   6. the game and the tests built for ARM64 and run under qemu-user (scripts/cross-arm64.sh),
#      the level check compared with step 1's, where the machine can install what it needs
#      (root or sudo, apt); GRENADIER_ARM64=0 leaves it out, GRENADIER_ARM64=1 insists on it.
# Usage: scripts/run-tests.sh [--no-sanitize]   (--no-sanitize: step 1 and 5 only)
# With GRENADIER_CI_CLEAN=1 (.ci/run sets it) each build tree is removed once its step has passed,
# so a run needs the disk of about one tree at a time rather than of all seven.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh
bash scripts/check-format.sh

jobs=$(nproc)
# Under a virtual display when there is none, so the in-process window test runs too.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  display=(xvfb-run -a -s '-screen 0 1280x800x24')
fi
# Leak checking stays on (the sanitizers' default); libraries' own leaks are suppressed by name.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
done_with() { if [ "${GRENADIER_CI_CLEAN:-}" = 1 ]; then rm -rf "$@"; fi; }

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRENADIER_WERROR=ON
cmake --build build -j "$jobs"
"${display[@]}" ctest --test-dir build --output-on-failure -j "$jobs"
# Every shipped level must still be won by its stored solution (kept for the ARM64 build's).
./build/grenadier --check-levels
levels_json=$(mktemp)
trap 'rm -f "$levels_json"' EXIT
./build/grenadier --check-levels --json > "$levels_json" 2>/dev/null
# Random attempts on every level: each must end, log no error and leave a store that opens.
./build/grenadier_soak --attempts 250 --seed 1
# Every performance goal beside its anchor, for the log (about 30 s). A busy CI machine can
# miss a speed goal without anything being wrong, so a miss is reported, not a failure.
"${display[@]}" ./build/bench/bench_goals --quick ||
  echo "run-tests: a performance goal was missed on this run (see above; is the machine busy?)"
done_with build

if [ "${1:-}" != "--no-sanitize" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGRENADIER_SANITIZE=ON -DGRENADIER_BENCH=OFF \
    -DGRENADIER_WERROR=ON
  cmake --build build-asan -j "$jobs"
  "${display[@]}" ctest --test-dir build-asan --output-on-failure -j "$jobs"
  done_with build-asan

  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DGRENADIER_FUZZ=ON \
    -DGRENADIER_BENCH=OFF -DGRENADIER_WERROR=ON
  cmake --build build-fuzz -j "$jobs"
  "${display[@]}" ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
  bash scripts/fuzz.sh 4
  done_with build-fuzz

  # What runs on threads of its own under ThreadSanitizer: every suite of the test folders of
  # the code that starts threads or is called back from them (the ad SDK sandboxes, the AdMob
  # one calling back from a worker on purpose; audio synthesis jobs; HTTP; the save store's key
  # derivations; the service layer and the bridge it calls into). A suite added to one of these
  # folders is run without being listed; only these, to keep CI short.
  threaded_dirs=(platform/ads platform/audio platform/data services bridge feedback state)
  threaded_filter=$(grep -rhoE '^(TEST|TEST_F|TEST_P|TYPED_TEST)\([A-Za-z0-9_]+' \
                      "${threaded_dirs[@]/#/tests/}" | sed -E 's/.*\(/*/; s/$/.*/' | sort -u |
                      paste -sd:)
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRENADIER_TSAN=ON \
    -DGRENADIER_BENCH=OFF -DGRENADIER_WERROR=ON
  cmake --build build-tsan -j "$jobs" --target grenadier_tests
  TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/grenadier_tests --gtest_filter="$threaded_filter"
  done_with build-tsan
fi

bash scripts/build-matrix.sh
# A Release tree installed into a temporary prefix runs from another folder; the Debian
# package builds.
bash scripts/check-install.sh --package
done_with build-install

# ARM64 under emulation: it installs its own packages, so only where that can be done.
arm64=${GRENADIER_ARM64:-auto}
if [ "$arm64" = auto ]; then
  arm64=0
  if command -v apt-get >/dev/null 2>&1 && { [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; }; then
    arm64=1
  else
    echo "run-tests: ARM64 build skipped (installing its packages needs root or sudo and apt)"
  fi
fi
if [ "$arm64" = 1 ]; then
  bash scripts/cross-arm64.sh --compare "$levels_json"
fi
