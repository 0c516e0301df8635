#!/usr/bin/env bash
# kovadi version prints the banner and exits 0; unbuilt paths fail clearly.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A private simulated controller, so the runs below reach the dispatcher.
export QELSIM_STATE="$tmp/state"
mkdir -p "$QELSIM_STATE"
"$QEL_BIN/qelsim" seed monolithic ready >/dev/null || fail "seed"

"$QEL_BIN/kovadi" version >"$tmp/out" 2>"$tmp/err"; rc=$?
[ "$rc" -eq 0 ] || fail "version exit $rc"
head -n1 "$tmp/out" | grep -qx "KOVADI version 8.1.0" || fail "banner: $(cat "$tmp/out")"
[ "$(wc -l <"$tmp/out")" -eq 3 ] || fail "banner has blank lines or more: $(cat "$tmp/out")"
[ ! -s "$tmp/err" ] || fail "stderr: $(cat "$tmp/err")"

# Only the exact word, alone, is the shortcut; anything else is a subcommand.
for args in "Version" "version extra" "getconfig -g cfgNoSuch"; do
  # shellcheck disable=SC2086
  "$QEL_BIN/kovadi" $args >"$tmp/out" 2>"$tmp/err"; rc=$?
  [ "$rc" -ne 0 ] || fail "'$args' exited 0"
done
echo PASS
