#!/bin/sh
# Fails when a room of the engine (a folder of engine/src) includes a room
# that the engine's map lists after it, or when a room is missing from the
# map. The map lists its rooms lowest first under "## Rooms in `src/`", one
# line each: "- `name/` ...".
# The public headers ("tvt/...") sit below every room.
set -eu
map="$1"
src="$2"
rooms=$(awk '/^## / { inside = ($0 ~ /^## Rooms in `src\/`/) }
  inside && /^- `[a-z_0-9]*\/`/ { sub(/^- `/, ""); sub(/\/`.*/, ""); print }' "$map")
if [ -z "$rooms" ]; then
  echo "no rooms listed in $map" >&2
  exit 1
fi
status=0
for dir in "$src"/*/; do
  room=$(basename "$dir")
  if ! printf '%s\n' "$rooms" | grep -qx "$room"; then
    echo "engine/src/$room/ is not in $map" >&2
    status=1
  fi
done
# Every include line as "file<TAB>included room", checked against the ranks.
upward=$(cd "$src" && grep -rHo '^#include "[a-z_0-9]*/' -- */ | sed 's/:#include "/\t/; s/\/$//' |
  awk -v rooms="$rooms" '
    BEGIN { n = split(rooms, list, "\n"); for (i = 1; i <= n; i++) rank[list[i]] = i }
    {
      split($1, path, "/"); from = path[1]; to = $2
      if (to == "tvt" || to == from) next
      if (!(to in rank)) { print $1 " includes " to "/, which is no room"; next }
      if (rank[to] > rank[from]) print $1 " includes " to "/, which the map lists above " from "/"
    }')
if [ -n "$upward" ]; then
  printf '%s\n' "$upward" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "$(printf '%s\n' "$rooms" | wc -l) rooms, every include points down"
exit "$status"
