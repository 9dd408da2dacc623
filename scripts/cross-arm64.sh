#!/usr/bin/env bash
# Builds the game for ARM64 (the CPU of phones) with Debian's cross toolchain and runs it under
# qemu-user: the whole test suite, the level check and a headless journey with a screenshot.
# Installs what it needs first, as install-deps.sh does (idempotent).
# Usage: scripts/cross-arm64.sh [--install-only] [--compare LEVELS.json]
#   --install-only:         install the packages and stop;
#   --compare LEVELS.json:  compare the level check with another build's `--check-levels --json`
#                           (run-tests.sh passes the x86-64 build's).
# The build tree is build-arm64/; with GRENADIER_CI_CLEAN=1 it is removed once everything passed.
set -euo pipefail
cd "$(dirname "$0")/.."

install_only=0
compare=""
while [ $# -gt 0 ]; do
  case "$1" in
    --install-only) install_only=1 ;;
    --compare) compare=$(realpath "${2:?--compare needs a file}"); shift ;;
    *) echo "cross-arm64: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The tools run on this machine; the libraries are the target's, beside the native ones.
host_packages=(crossbuild-essential-arm64 qemu-user-static cmake pkg-config nlohmann-json3-dev
  xvfb xauth fonts-dejavu-core fonts-droid-fallback file python3)
# SDL_mixer's -dev package installs for arm64 only with the JACK one named beside it. Box2D is
# built from third_party/ for ARM64 (see CMakeLists.txt), so the system's is not needed.
target_packages=(libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libjack-jackd2-dev libssl-dev libsqlite3-dev libcurl4-openssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev)

install_packages() {
  local missing=() p native
  for p in "${host_packages[@]}"; do
    installed "$p" || missing+=("$p")
  done
  for p in "${target_packages[@]}"; do
    installed "$p:arm64" || missing+=("$p:arm64")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "cross-arm64: everything is installed"
    return
  fi
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo[@]}" dpkg --add-architecture arm64
  fi
  "${sudo[@]}" apt-get update -q
  # A library's -dev package of two architectures must be of one version. When the native one
  # was installed from an older package list, name it too so that apt moves both together
  # instead of refusing the arm64 one.
  native=$(dpkg --print-architecture)
  for p in "${target_packages[@]}"; do
    if installed "$p:$native"; then missing+=("$p:$native"); fi
  done
  echo "cross-arm64: installing ${missing[*]}"
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

start=$(date +%s)
install_packages
[ "$install_only" = 1 ] && exit 0

jobs=${GRENADIER_CROSS_JOBS:-$(nproc)}
build=build-arm64
# The loader of the multiarch libc6:arm64 (see the toolchain file for why not the cross one's).
emulator=(qemu-aarch64-static -L /)

# A program of this build that starts a thread must get past it: a loader and a libc of two
# glibc builds hang there (no test would end), so say so at once rather than time out later.
mkdir -p "$build"
probe="$build/thread_probe"
printf '%s\n' '#include <thread>' 'int main() { std::thread([] {}).join(); }' |
  aarch64-linux-gnu-g++ -x c++ -pthread -o "$probe" -
if ! timeout 60 "${emulator[@]}" "$probe"; then
  echo "cross-arm64: a thread does not start under ${emulator[*]}: the dynamic loader and" \
    "libc.so.6 it uses must come from one glibc build" >&2
  exit 1
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRENADIER_WERROR=ON -DGRENADIER_BENCH=OFF
cmake --build "$build" -j "$jobs"
file "$build/grenadier" | grep -q "ARM aarch64" || {
  echo "cross-arm64: $build/grenadier is not an ARM64 program" >&2
  exit 1
}

# The level check and a player's journey run beside the tests (the tests' last minutes are one
# long test on one core).
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
timed() {  # timed NAME COMMAND...: runs COMMAND, leaving its status and seconds in $build/NAME.*
  local t0=$(date +%s) status=0
  "${@:2}" || status=$?
  echo "$status $(($(date +%s) - t0))" > "$build/$1.status"
}
# Every shipped level must be won by its stored solution on this CPU too.
timed check-levels "${emulator[@]}" "$build/grenadier" --check-levels --json \
  > "$build/check-levels.json" 2> "$build/check-levels.log" &
levels_job=$!
# A player's journey: the map, level 1 won, on to level 2, drawn by the ARM64 build.
timed journey "${emulator[@]}" "$build/grenadier" --headless --data-dir "$data" \
  --input docs/journeys/win-level-1-next.txt --screenshot "$build/journey.png" \
  --screenshot-at 1.2,6,13 > "$build/journey.log" 2>&1 &
journey_job=$!

# Every test, under the emulator (the ones that start the game as a program of their own through
# a script that starts it under the emulator too), under a virtual display when there is none.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  display=(xvfb-run -a -s '-screen 0 1280x800x24')
fi
tests_start=$(date +%s)
# Under emulation everything runs many times slower than the local servers and clocks some tests
# race, so a failed test gets one more run; one that fails twice fails (both runs are logged).
set +e
"${display[@]}" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 \
  --repeat until-pass:2 |
  tee "$build/ctest.log"
tests_status=${PIPESTATUS[0]}
set -e
tests_seconds=$(($(date +%s) - tests_start))
tests_line=$(grep -E "tests passed, [0-9]+ tests? failed out of" "$build/ctest.log" | tail -1)
wait "$levels_job" "$journey_job"
[ "$tests_status" -eq 0 ] || { echo "cross-arm64: tests failed: $tests_line" >&2; exit 1; }

read -r levels_status levels_seconds < "$build/check-levels.status"
if [ "$levels_status" -ne 0 ]; then
  cat "$build/check-levels.log" "$build/check-levels.json" >&2
  echo "cross-arm64: the level check failed" >&2
  exit 1
fi
levels_line="$(grep -c '"won":true' "$build/check-levels.json") of $(grep -c . "$build/check-levels.json") levels won"
if [ -n "$compare" ]; then
  # The same game on both CPUs: every figure of every level the same as the other build's.
  if ! comparison=$(python3 scripts/compare-levels.py "$compare" "$build/check-levels.json"); then
    echo "cross-arm64: the level check differs from $compare: $comparison" >&2
    exit 1
  fi
  levels_line="$levels_line; $comparison"
fi

read -r journey_status journey_seconds < "$build/journey.status"
if [ "$journey_status" -ne 0 ]; then
  cat "$build/journey.log" >&2
  echo "cross-arm64: the journey failed" >&2
  exit 1
fi
for shot in journey-1.2 journey-6 journey-13 journey; do
  file "$build/$shot.png" | grep -q "PNG image data, 1280 x 720" || {
    echo "cross-arm64: no 1280x720 screenshot $build/$shot.png" >&2
    exit 1
  }
done

echo
echo "cross-arm64: $(file -b "$build/grenadier" | cut -d, -f1-2)"
echo "cross-arm64: tests under qemu-user: $tests_line (${tests_seconds} s)"
echo "cross-arm64: level check: $levels_line (${levels_seconds} s)"
echo "cross-arm64: journey: $build/journey-{1.2,6,13}.png, $build/journey.png (${journey_seconds} s)"
echo "cross-arm64: passed in $(($(date +%s) - start)) s"
if [ "${GRENADIER_CI_CLEAN:-}" = 1 ]; then rm -rf "$build"; fi
