#!/usr/bin/env bash
# Every library search path (DT_RPATH, DT_RUNPATH) of every ELF file in the
# build tree's bin/ and lib/ and in an install of all components holds only
# entries that start with / or $ORIGIN: an empty or relative entry searches
# the working directory or below it, where anyone may plant a library.
set -euo pipefail
build=$(dirname "$QEL_BIN")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0
checked=0

check_tree() {  # folder...
  local f paths entry
  while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    while IFS= read -r paths; do
      # An empty text between the separators is an entry too.
      while IFS= read -r entry; do
        case $entry in
          /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
          *) echo "FAIL: $f: search path [$paths] has the entry '$entry'" >&2; faults=$((faults + 1)) ;;
        esac
      done < <(printf '%s\n' "$paths" | tr ':' '\n')
    done < <(readelf -d "$f" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  done < <(find "$@" -type f -print0)
}

check_tree "$build/bin" "$build/lib"
DESTDIR=$work/root cmake --install "$build" --prefix /usr/local >/dev/null
DESTDIR=$work/root cmake --install "$build" --prefix /usr/local --component simulator >/dev/null
check_tree "$work/root"
[ "$checked" -gt 0 ] || { echo "FAIL: no ELF file found" >&2; exit 1; }
[ "$faults" -eq 0 ] || exit 1
echo "search paths hold in $checked ELF files"
