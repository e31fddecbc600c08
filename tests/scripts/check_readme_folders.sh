#!/usr/bin/env bash
# Every folder the README's folder list names must exist in the tree: the
# README says what is there today. A bullet names its folder first
# (`buffers/`); the platform bullet also names the folders under it
# (`runtime`, `pins`, ...). $1: the source folder.
set -u
root="$1"
missing=0
section="$(sed -n '/^## Folders/,/^## [^F]/p' "$root/README.md")"
[ -n "$section" ] || { echo "README.md has no Folders section"; exit 1; }
check() {
  if [ ! -d "$root/$1" ]; then
    echo "README.md names $1/, which does not exist"
    missing=1
  fi
}
# One line per bullet: its continuation lines joined to it.
joined="$(awk '/^- `/{if (b) print b; b=$0; next} /^  /{b=b" "$0; next} {if (b) print b; b=""} END{if (b) print b}' <<<"$section")"
while IFS= read -r b; do
  [ -n "$b" ] || continue
  folder="$(grep -o '^- `[^`]*/`' <<<"$b" | sed 's/^- `//; s/\/`$//')"
  [ -n "$folder" ] || continue
  check "$folder"
  if [ "$folder" = platform ]; then
    for sub in $(sed 's/^- `platform\/`//' <<<"$b" | grep -o '`[a-z]*`' | tr -d '`'); do
      check "platform/$sub"
    done
  fi
done <<<"$joined"
exit "$missing"
