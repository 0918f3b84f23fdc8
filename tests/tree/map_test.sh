#!/usr/bin/env bash
# Checks that ARCHITECTURE.md at the root of the tree at $1 maps the whole top level: its
# section "## The tree" gives every top-level folder as a line "- `NAME/`: ..." and every
# top-level file as "- `NAME`: ...", and names nothing that is not there. The top level is
# what git tracks; outside a git checkout (an exported tree), what the folder holds, less
# build folders.
# Prints each gap as a line and exits 1 if there is any.
set -u
ROOT=$(cd "${1:?usage: map_test.sh SOURCE_ROOT}" && pwd)
MAP="$ROOT/ARCHITECTURE.md"
[ -f "$MAP" ] || {
  echo "FAIL: $MAP is missing"
  exit 1
}

if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t entries < <(git -C "$ROOT" ls-files | awk -F/ '{ print (NF > 1 ? $1 "/" : $1) }' | sort -u)
else
  mapfile -t entries < <(cd "$ROOT" && for e in * .[!.]*; do
    [ -e "$e" ] || continue
    case $e in .git | build | build-*) continue ;; esac
    if [ -d "$e" ]; then echo "$e/"; else echo "$e"; fi
  done | sort -u)
fi

# The names the map's section gives, one per line, as written between the backticks.
mapfile -t mapped < <(awk '/^## /{ inside = ($0 == "## The tree") } inside && /^- `[^`]+`/ {
  sub(/^- `/, ""); sub(/`.*/, ""); print }' "$MAP" | sort -u)
[ "${#mapped[@]}" -gt 0 ] || {
  echo "FAIL: ARCHITECTURE.md has no section \"## The tree\" with lines \"- \`NAME/\`: ...\""
  exit 1
}

gaps=0
for entry in "${entries[@]}"; do
  printf '%s\n' "${mapped[@]}" | grep -qxF -- "$entry" || {
    echo "ARCHITECTURE.md does not map $entry (a line \"- \`$entry\`: what it holds\" under \"## The tree\")"
    gaps=$((gaps + 1))
  }
done
for name in "${mapped[@]}"; do
  printf '%s\n' "${entries[@]}" | grep -qxF -- "$name" || {
    echo "ARCHITECTURE.md maps $name, which the tree does not hold"
    gaps=$((gaps + 1))
  }
done
if [ "$gaps" -gt 0 ]; then
  echo "FAIL: $gaps gap(s) between the tree and its map"
  exit 1
fi
echo "map: all ${#entries[@]} top-level entries in ARCHITECTURE.md"
