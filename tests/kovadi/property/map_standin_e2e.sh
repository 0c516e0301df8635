#!/usr/bin/env bash
# The object model's start and stop over the access layer and the stand-in
# host library: present (the table stands between MapInit and MapUninit) and
# absent (the start status that ends a local run with exit 16).
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QELSIM_STATE="$tmp/state"
mkdir -p "$tmp/bin" "$tmp/lib" "$QELSIM_STATE"
cp "$QEL_BIN/kovadi_map_probe" "$tmp/bin/"
# Libraries the build carries beside its own (the 32-bit build's argtable2) go along.
for f in "$QEL_LIB"/libargtable2.so*; do [ -e "$f" ] && cp -P "$f" "$tmp/lib/"; done
probe="$tmp/bin/kovadi_map_probe"
sim="$QEL_BIN/qelsim"
fail() { echo "FAIL: $*"; exit 1; }

# Absent: the host library cannot be bound (23), nothing stays allocated.
set +e
out=$("$probe")
status=$?
set -e
[ $status -eq 23 ] || fail "absent: status $status: $out"
grep -q "^map=23 table=null$" <<<"$out" || fail "absent: $out"
grep -q "^unmap=0 table=null$" <<<"$out" || fail "absent stop: $out"

# Present, modular controller with its add-in module: the layers start and stop.
ln -s "$QEL_LIB/libzqhipm.so.8" "$tmp/lib/libzqhipm.so.8"
"$sim" seed modular
"$sim" log clear
out=$("$probe")
grep -q "^map=0 table=set ovlek=1 mw=1 session=0$" <<<"$out" || fail "present: $out"
grep -q "^unmap=0 table=null$" <<<"$out" || fail "present stop: $out"
"$sim" log | grep -q "ZQHIPMGetSensorReading" || fail "no start-up probe reached the controller: $("$sim" log)"
[ "$("$sim" account | cut -d' ' -f3)" = "outstanding=0" ] || fail "answers left unfreed: $("$sim" account)"

# A controller that does not answer the probe still gives a started model.
"$sim" fault ZQHIPMGetSensorReading 4 timeout
out=$("$probe")  # the probe replaces the one sleep function: no real waits
grep -q "^map=0 table=set" <<<"$out" || fail "unanswered probe: $out"
echo PASS
