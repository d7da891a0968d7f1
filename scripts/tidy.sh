#!/usr/bin/env bash
# clang-tidy with the checked-in .clang-tidy on the C++ sources changed since
# BASE, through the compile commands of build/dev; fails on any finding.
#   scripts/tidy.sh [BASE]
# BASE defaults to the commit before HEAD (its first parent, so after a merge
# everything the merge brought); in a clone of a single commit every source
# counts as changed.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-$(git rev-parse -q --verify HEAD~1 || git hash-object -t tree /dev/null)}
commands=build/dev/compile_commands.json
[ -f "$commands" ] || { echo "tidy: no $commands (configure the dev preset first)" >&2; exit 1; }

# Only the sources the dev build compiles; a header is checked through them.
files=()
while IFS= read -r file; do
  grep -qF "\"$PWD/$file\"" "$commands" && files+=("$file")
done < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp')
echo "tidy: ${#files[@]} changed sources since $(git rev-parse --short "$base")"
[ ${#files[@]} -eq 0 ] && exit 0
# clang's count of the warnings it suppressed is noise here.
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 1 clang-tidy -p build/dev --quiet 2> >(grep -v 'warnings\? generated\.$' >&2)
