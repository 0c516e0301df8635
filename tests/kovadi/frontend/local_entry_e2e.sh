#!/usr/bin/env bash
# kovadi's local start-up: root check, the no-controller exit and the bare screen.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A copy of the program with no host IPMI library beside it: no controller.
mkdir -p "$tmp/bin" "$tmp/lib"
cp "$QEL_BIN/kovadi" "$tmp/bin/kovadi"
# Libraries the build carries beside its own (the 32-bit build's argtable2) go along.
for f in "$QEL_LIB"/libargtable2.so*; do [ -e "$f" ] && cp -P "$f" "$tmp/lib/"; done
lonely="$tmp/bin/kovadi"

# Not root: a copy of kovadi run as nobody.
as_nobody="$(dirname "$0")/../../tools/as-nobody"
for args in "getsysinfo" ""; do
  # shellcheck disable=SC2086
  "$as_nobody" "$QEL_BIN/kovadi" $args >"$tmp/out" 2>"$tmp/err"; rc=$?
  [ "$rc" -eq 1 ] || fail "non-root '$args' exit $rc"
  grep -qx "ERROR: Insufficient privilege level - You do not have" "$tmp/err" || fail "non-root text: $(cat "$tmp/err")"
  grep -qx "the required privileges to run this application locally" "$tmp/err" || fail "non-root text 2"
  [ ! -s "$tmp/out" ] || fail "non-root printed: $(cat "$tmp/out")"
done

"$lonely" getsysinfo >"$tmp/out" 2>"$tmp/err"; rc=$?
[ "$rc" -eq 16 ] || fail "no controller exit $rc"
grep -q "^ERROR: KOVADI is unable to process the requested subcommand because there is no$" "$tmp/err" ||
  fail "no controller text: $(cat "$tmp/err")"
grep -q "^ 1. A Vestimor (QEL) must be present on the managed server$" "$tmp/err" || fail "no controller list"

"$lonely" >"$tmp/out" 2>"$tmp/err"; rc=$?
[ "$rc" -eq 0 ] || fail "bare exit $rc"
grep -q "^Remote KOVADI usage syntax:" "$tmp/out" || fail "bare: no remote usage"
! grep -q "^KOVADI usage syntax:" "$tmp/out" || fail "bare: local usage without a controller"
[ "$(grep -c '^=\{79\}$' "$tmp/out")" -eq 2 ] || fail "bare: banner rules"

# "version" is the shortcut only alone and exactly.
"$lonely" VERSION >"$tmp/out" 2>"$tmp/err"; rc=$?
[ "$rc" -eq 16 ] || fail "VERSION exit $rc"
echo PASS
