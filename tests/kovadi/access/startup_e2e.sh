# Start-up against the host library found by name: present, absent, and the
# variant without ZQHIPMCommandRetry. The tool is copied beside a lib/
# folder of the test's own, so the test decides what the loader finds.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QELSIM_STATE="$tmp/state"
mkdir -p "$tmp/bin" "$tmp/lib" "$QELSIM_STATE"
cp "$QEL_BIN/qelipmi_tool" "$tmp/bin/"
# Libraries the build carries beside its own (the 32-bit build's argtable2) go along.
for f in "$QEL_LIB"/libargtable2.so*; do [ -e "$f" ] && cp -P "$f" "$tmp/lib/"; done
tool="$tmp/bin/qelipmi_tool"
sim="$QEL_BIN/qelsim"
fail() { echo "FAIL: $*"; exit 1; }

# Present: start-up succeeds; exactly the five empty slots are null.
ln -s "$QEL_LIB/libzqhipm.so.8" "$tmp/lib/libzqhipm.so.8"
"$sim" seed modular
out=$("$tool" init)
[ "$out" = $'init=0 null=151,250,256,266,267 type=1 specific=1\nuninit=0 empty=yes' ] || fail "present: $out"
[ "$("$sim" account | cut -d' ' -f3)" = "outstanding=0" ] || fail "answers left unfreed: $("$sim" account)"
[ "$("$tool" loadquib)" = "loadQuib=0 bound=54 handle=set" ] || fail "bind: $("$tool" loadquib)"

# A probe that times out four times: four calls, four real one-second
# sleeps (run fifty times faster), and start-up still succeeds.
"$sim" log clear
"$sim" fault ZQHIPMGetSensorReading 4 timeout
start=$(date +%s%N)
out=$("$QEL_SRC/tests/tools/faketime" -f '+0 x50' "$tool" init)
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$out" = $'init=0 null=151,250,256,266,267 type=0 specific=0\nuninit=0 empty=yes' ] || fail "time-outs: $out"
[ "$("$sim" log | grep -c $'^ZQHIPMGetSensorReading\t.*ans=timeout')" = 4 ] || fail "time-outs: $("$sim" log)"
[ "$elapsed_ms" -lt 3500 ] || fail "four sleeps were not sped up: ${elapsed_ms} ms"
out=$("$QEL_SRC/tests/tools/faketime" -f '+0 x50' "$tool" -d init)
[ "$(grep -c 'IPMI Timeout occured' <<<"$out")" = 0 ] || fail "fault script not spent"

# Variant without ZQHIPMCommandRetry: refused after 53 lookups.
rm "$tmp/lib/libzqhipm.so.8"
ln -s "$QEL_LIB/zqhipm-noretry/libzqhipm.so.8" "$tmp/lib/libzqhipm.so.8"
out=$("$tool" -d loadquib || true)
grep -q "loadQuib=5 bound=53 handle=null" <<<"$out" || fail "variant: $out"
grep -q "loadQuib: Failed to load symbol: ZQHIPMCommandRetry" <<<"$out" || fail "variant trace: $out"
set +e
out=$("$tool" init)
status=$?
set -e
[ $status -ne 0 ] || fail "variant start-up succeeded"
grep -q "^IMPORTANT NOTE!$" <<<"$out" || fail "variant note: $out"
grep -q "^init=3 null=0,1,2,3,4,5,6,7... (304)" <<<"$out" || fail "variant table not empty: $out"
grep -q "^uninit=0 empty=yes" <<<"$out" || fail "variant uninit: $out"

# Absent: the note on standard output, status 3, an empty table.
rm "$tmp/lib/libzqhipm.so.8"
set +e
out=$("$tool" init)
status=$?
set -e
[ $status -ne 0 ] || fail "absent start-up succeeded"
expected=$'\n\nIMPORTANT NOTE!\nThe QEL is unable to communicate with the BMC. This condition may\noccur because of (1) no BMC is present, (2) missing or disfunctional\nIPMI-related software components. Many QEL features depend on BMC\nconnectivity in order to work properly, and you may see failures\nas a result.\ninit=3 null=0,1,2,3,4,5,6,7... (304) type=1 specific=1\nuninit=0 empty=yes'
# type and specific keep the kind of the last successful probe (none here).
expected=${expected/type=1 specific=1/type=0 specific=0}
[ "$out" = "$expected" ] || fail "absent: $out"
[ "$("$tool" loadquib || true)" = "loadQuib=3 bound=0 handle=null" ] || fail "absent bind"
echo ok
