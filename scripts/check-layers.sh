#!/usr/bin/env bash
# The engine layer's groups must form a layering: core/ includes no other group, and no two
# groups include each other (directly or through a longer loop). Prints the group graph and
# exits 1 on a cycle or a core/ include of another group.
set -euo pipefail
cd "$(dirname "$0")/../src/platform"

declare -A edges=()
for dir in */; do
  group=${dir%/}
  while IFS= read -r target; do
    [ "$target" = "$group" ] || edges["$group $target"]=1
  done < <(grep -rhoE '#include "platform/[a-z_0-9]+/' "$group" | sed -E 's|.*platform/([a-z_0-9]+)/|\1|' | sort -u)
done

status=0
groups=$(ls -d */ | tr -d /)
for g in $groups; do
  deps=""
  for e in "${!edges[@]}"; do
    [ "${e%% *}" = "$g" ] && deps+=" ${e#* }"
  done
  echo "$g ->$(echo "$deps" | tr ' ' '\n' | sort | tr '\n' ' ')"
  if [ "$g" = core ] && [ -n "$deps" ]; then
    echo "check-layers: core/ includes$deps" >&2
    status=1
  fi
done

# A cycle exists when some group reaches itself; depth-first search from every group.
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
for g in $groups; do
  if reaches "$g" "$g" "$g"; then
    echo "check-layers: $g/ is part of an include cycle" >&2
    status=1
  fi
done
exit $status
