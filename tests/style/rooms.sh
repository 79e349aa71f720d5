# The rooms of analysis/: no room includes a room above it, and nothing
# in a room includes the analysis of a sample over them all. The order,
# from the bottom up; rooms on one line are side by side, and include
# neither the other.
#   rooms.sh SOURCE_DIR
set -euo pipefail
cd "$1/analysis"
order=("common" "levels measures" "parting" "labelling result")
level_of() {  # ROOM -> its place in the order
  local k
  for k in "${!order[@]}"; do
    for room in ${order[$k]}; do
      [ "$room" = "$1" ] && { echo "$k"; return; }
    done
  done
  echo "unknown"
}
faults=0
for folder in */; do
  room=${folder%/}
  own=$(level_of "$room")
  if [ "$own" = unknown ]; then
    echo "analysis/$room: a room with no place in the order"
    faults=1
    continue
  fi
  while IFS=: read -r file _ line; do
    included=$(sed -E 's|.*"analysis/([a-z_]+)/.*|\1|; t; s|.*|top|' <<<"$line")
    if [ "$included" = top ]; then
      echo "$file: includes the analysis over the rooms: $line"
      faults=1
      continue
    fi
    [ "$included" = "$room" ] && continue
    theirs=$(level_of "$included")
    if [ "$theirs" = unknown ] || [ "$theirs" -ge "$own" ]; then
      echo "$file: room $room includes room $included: $line"
      faults=1
    fi
  done < <(grep -Hn '#include "analysis/' "$room"/*)
done
[ "$faults" = 0 ] && echo "every room includes only rooms below it"
exit "$faults"
