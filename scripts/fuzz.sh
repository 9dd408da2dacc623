#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for SECONDS (default 10), seeded from the shipped assets and fuzz/corpus/<target>/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 level
# FUZZ_BUILD_JOBS limits the parallel build (default: every processor).
# New inputs go to build-fuzz/corpus/<target>/ (kept between runs, not in the repository);
# a crash stops the run with its input saved as build-fuzz/artifacts/<target>-crash-*.
# Exit status: 0 no target failed, 1 a target found a crash or a leak.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true

jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DGRENADIER_FUZZ=ON \
    -DGRENADIER_BENCH=OFF -DGRENADIER_TESTS=OFF -DGRENADIER_WERROR=ON >/dev/null
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    [ "$name" = fuzz_support ] || targets+=("${name#fuzz_}")
  done
fi
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

# The shipped files each target's parser reads, as seeds.
seeds_for() {
  case $1 in
    level) echo assets/levels ;;
    level_share) echo assets/levels ;;
    editor_level) echo assets/levels ;;
    template) echo assets/templates ;;
    scene) echo assets/scenes ;;
    sprites) echo assets/sprites.json ;;
    settings) echo assets/settings.json ;;
    remote_config) echo assets/text/jsonData.json ;;
    *) ;;
  esac
}

mkdir -p build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  seeds=()
  if [ -d "fuzz/corpus/$t" ]; then seeds+=("fuzz/corpus/$t"); fi
  extra=$(seeds_for "$t")
  if [ -n "$extra" ]; then
    if [ -d "$extra" ]; then
      seeds+=("$extra")
    else
      mkdir -p "build-fuzz/seeds/$t" && cp "$extra" "build-fuzz/seeds/$t/"
      seeds+=("build-fuzz/seeds/$t")
    fi
  fi
  # The hand-made bad files of the loaders' tests.
  case $t in
    settings) bad=(tests/data/bad/settings-override) ;;
    template) bad=(tests/data/bad/template tests/data/bad/grenade) ;;
    *) bad=(tests/data/bad/"$t") ;;
  esac
  for d in "${bad[@]}"; do
    if [ -d "$d" ]; then seeds+=("$d"); fi
  done
  echo "fuzz: $t for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" "$work" "${seeds[@]}" \
    >"build-fuzz/$t.log" 2>&1; then
    echo "fuzz: $t FAILED; see build-fuzz/$t.log and build-fuzz/artifacts/" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|    #[0-9] )' "build-fuzz/$t.log" | head -20 >&2 || true
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "build-fuzz/$t.log" | tail -2 || true
done
exit $status
