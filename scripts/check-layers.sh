#!/usr/bin/env bash
# The source folders must form layers: nothing reaches itself through its includes.
#  - The engine's groups (src/platform/*/): core/ includes no other group, and no two groups
#    include each other, directly or through a longer loop.
#  - The game's folders (every other folder of src/): no two reach each other, and the engine
#    includes none of them. A game folder may include any engine group.
# Prints both graphs (each folder with what it includes) and exits 1 on any of these faults.
# Usage: scripts/check-layers.sh [SRC_DIR]   (default: this tree's src/)
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

declare -A edges=()
# Every folder's includes of other folders, as "from to" pairs; platform groups are
# "platform/NAME". Only quoted includes of the project's own headers count.
node_of() { case $1 in platform/*) echo "${1%/*}" ;; *) echo "${1%%/*}" ;; esac; }
nodes=()
for dir in platform/*/ */; do
  node=${dir%/}
  [ "$node" = platform ] && continue
  nodes+=("$node")
  while IFS= read -r path; do
    target=$(node_of "$path")
    [ "$target" = "$node" ] || edges["$node $target"]=1
  done < <(grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_0-9]+/([a-z_0-9]+/)?' "$node" \
             --include='*.h' --include='*.cpp' --include='*.c' 2>/dev/null |
           sed -E 's|.*"||' | sort -u)
done

deps_of() {
  local e out=""
  for e in "${!edges[@]}"; do [ "${e%% *}" = "$1" ] && out+=" ${e#* }"; done
  echo "$out" | tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' '
}

status=0
echo "engine (src/platform/):"
for n in "${nodes[@]}"; do
  case $n in platform/*) ;; *) continue ;; esac
  deps=$(deps_of "$n")
  echo "  ${n#platform/} -> $(echo "$deps" | sed 's|platform/||g')"
  if [ "$n" = platform/core ] && [ -n "$deps" ]; then
    echo "check-layers: platform/core/ includes $deps" >&2
    status=1
  fi
  for d in $deps; do
    case $d in platform/*) ;; *)
      echo "check-layers: $n/ includes the game's $d/" >&2
      status=1 ;;
    esac
  done
done
echo "game (src/, each folder may also include the engine):"
for n in "${nodes[@]}"; do
  case $n in platform/*) continue ;; esac
  echo "  $n -> $(deps_of "$n" | tr ' ' '\n' | grep -v '^platform/' | tr '\n' ' ')"
done

# A loop exists when some folder reaches itself; depth-first search from every folder.
reaches() {  # reaches FROM TO VISITED
  local from=$1 to=$2 visited=$3 e next
  for e in "${!edges[@]}"; do
    [ "${e%% *}" = "$from" ] || continue
    next=${e#* }
    [ "$next" = "$to" ] && return 0
    case " $visited " in *" $next "*) continue ;; esac
    reaches "$next" "$to" "$visited $next" && return 0
  done
  return 1
}
for n in "${nodes[@]}"; do
  if reaches "$n" "$n" "$n"; then
    echo "check-layers: $n/ is part of an include loop" >&2
    status=1
  fi
done
exit $status
