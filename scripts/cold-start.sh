#!/usr/bin/env bash
# Cold start: the time from starting the process to the first frame that takes input, headless
# and in a real window (under Xvfb when there is no display), each on a new save folder.
#
#   scripts/cold-start.sh [path/to/grenadier] [runs]
#
# Prints the median and the fastest of `runs` starts (default 15) for each, in milliseconds.
# The game prints the moment it is ready (--report-start); the script notes the moment it
# started the process just before, so dynamic loading and the window's creation count too.
set -euo pipefail
only=""
if [ "${1:-}" = "--window-only" ]; then only=window; shift; fi
bin="${1:-build/grenadier}"
runs="${2:-15}"
[ -x "$bin" ] || { echo "cold-start: no program at $bin (build first)" >&2; exit 2; }
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

measure() {  # measure LABEL ARGS...: one line of figures
  local label="$1"; shift
  local times=() dir t0 out
  for _ in $(seq "$runs"); do
    dir="$(mktemp -d)"
    t0=$(date +%s%N)
    out="$("$bin" --data-dir "$dir" "$@" --report-start 2>/dev/null | grep '^ready ' || true)"
    rm -rf "$dir"
    [ -n "$out" ] || { echo "cold-start: $label: the game reported no ready frame" >&2; return 1; }
    times+=($(( (${out#ready } - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v label="$label" '
    { t[NR] = $1 } END { printf "%-9s median %6.1f ms   fastest %6.1f ms   (%d runs)\n",
      label, t[int((NR + 1) / 2)] / 1000, t[1] / 1000, NR }'
}

if [ "$only" = window ]; then
  measure window
  exit
fi
measure headless --headless
if [ -n "${DISPLAY:-}" ]; then
  measure window
elif command -v xvfb-run >/dev/null; then
  env -u WAYLAND_DISPLAY xvfb-run -a -s '-screen 0 1280x800x24' "$0" --window-only "$bin" "$runs"
else
  echo "window    (no display and no xvfb-run: not measured)"
fi
