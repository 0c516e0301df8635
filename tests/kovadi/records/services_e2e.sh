# Service settings and controller information through the object model,
# each run of svc_tool a process of its own, against the stand-in.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QELSIM_STATE="$tmp/state"
mkdir -p "$QELSIM_STATE"
tool="$QEL_BIN/svc_tool"
sim="$QEL_BIN/qelsim"
fail() { echo "FAIL: $*"; exit 1; }
expect() {  # expect WHAT ACTUAL WANTED
  [ "$2" = "$3" ] || fail "$1: got [$2], wanted [$3]"
}
ext_writes() { "$sim" log | grep -c "^ZQHIPMSetQELExtendedConfigParameter" || true; }

"$sim" seed monolithic

# SSH port: set in one process, read in the next; one masked write of token 10.
before=$("$tool" get OEM_VORN_SSH IdleTimeout)
"$sim" log clear
expect "set port" "$("$tool" set OEM_VORN_SSH PortNumber 2222)" "0"
writes=$("$sim" log | grep "^ZQHIPMSetQELExtendedConfigParameter")
[ "$(wc -l <<<"$writes")" = 1 ] || fail "one write expected: $writes"
grep -q "token=0xa " <<<"$writes" || fail "token 10: $writes"
# Object: total length 14, header byte 1, mask 0x0010, then the record.
grep -q " 0e 00 01 10 00 " <<<"$writes" || fail "mask 0x10: $writes"
expect "read back" "$("$tool" get OEM_VORN_SSH PortNumber)" "0 2222"
expect "other fields kept" "$("$tool" get OEM_VORN_SSH IdleTimeout)" "$before"
expect "enabled kept" "$("$tool" get OEM_VORN_SSH Enabled)" "0 1"

# Validation by the class: range, read-only, and the port clash with telnet.
expect "port 0" "$("$tool" set OEM_VORN_SSH PortNumber 0)" "4"
expect "active sessions" "$("$tool" set OEM_VORN_SSH ActiveSessions 1)" "7"
expect "clash with telnet" "$("$tool" set OEM_VORN_SSH PortNumber 23)" "11"

# A 33-character SNMP community is refused before any request.
"$sim" log clear
expect "community 33" "$("$tool" snmp-community "$(printf 'c%.0s' {1..33})")" "9"
expect "no write" "$(ext_writes)" "0"
expect "community 32" "$("$tool" snmp-community "$(printf 'c%.0s' {1..32})")" "0"

# Controller information from the seeded controller.
expect "name" "$("$tool" get OEM_VORN_QEL Name)" "0 QEL5-SIM"
expect "firmware" "$("$tool" get OEM_VORN_QEL FirmwareVersion)" "0 1.50"
expect "build" "$("$tool" get OEM_VORN_QEL BuildVersion)" "0 20261221"
expect "time" "$("$tool" get OEM_VORN_QEL QelTime)" "0 Thu Jan  1 00:00:00 2026"
expect "time 25 bytes" "$("$tool" get OEM_VORN_QEL QelTime 25)" "4 "
expect "time 26 bytes" "$("$tool" get OEM_VORN_QEL QelTime 26)" "0 Thu Jan  1 00:00:00 2026"
expect "GetQelTime" "$("$tool" invoke OEM_VORN_QEL GetQelTime Format=YYYYMMDDHHMMSS)" "0 0 20260101000000.000000"
"$sim" set sel.time "ff ff ff 7f"
expect "time 2^31-1" "$("$tool" invoke OEM_VORN_QEL GetQelTime)" "0 0 Tue Jan 19 03:14:07 2038"
"$sim" set sel.time "ff ff ff ff"
expect "time 2^32-1" "$("$tool" get OEM_VORN_QEL QelTime)" "0 Sun Feb  7 06:28:15 2106"

# A controller whose identity was seeded otherwise.
name_hex=$(python3 -c '
name=b"Vestimor-7"
rec=bytes([len(name)])+name.ljust(32,b"\0")+bytes(257)+bytes([1])+b"5".ljust(10,b"\0")+bytes(65)+bytes(11)
print(rec.hex())')
"$sim" set extcfg.15.0 "$name_hex"
expect "seeded name" "$("$tool" get OEM_VORN_QEL Name)" "0 Vestimor-7"
expect "name buffer 32" "$("$tool" get OEM_VORN_QEL Name 32)" "1 "

# Time zone: limits of the class, the value stored signed.
expect "tz -721" "$("$tool" set OEM_VORN_QEL TimezoneOffset -721)" "4"
expect "tz -330" "$("$tool" set OEM_VORN_QEL TimezoneOffset -330)" "0"
expect "tz read" "$("$tool" get OEM_VORN_QEL TimezoneOffset)" "0 -330"
expect "dst 61" "$("$tool" set OEM_VORN_QEL DaylightOffset 61)" "4"

# The local console-redirection switch method sets both bytes with mask 0x1;
# the POST switch keeps the controller's own value.
"$sim" set extcfg.30.0 "00 01"
"$sim" log clear
expect "Local_vKVM_disable" "$("$tool" invoke OEM_VORN_ConsoleRedirection Local_vKVM_disable 1)" "0 0 "
grep -q " 07 00 01 01 00 01 01" <<<"$("$sim" log | grep "^ZQHIPMSetQELExtendedConfigParameter")" ||
  fail "switch write: $("$sim" log)"
expect "Local_disable" "$("$tool" get OEM_VORN_ConsoleRedirection Local_disable)" "0 1"
expect "Post_Disable" "$("$tool" get OEM_VORN_ConsoleRedirection Post_Disable)" "0 1"

# A time-out of every attempt fails after ten retries without waiting.
"$sim" fault ZQHIPMGetQELExtendedConfigParameter 10 timeout
out=$("$tool" get OEM_VORN_Telnet PortNumber)
expect "time-out" "$out" $'1 \nsleeps=10'

[ "$("$sim" account | cut -d' ' -f3)" = "outstanding=0" ] || fail "answers left unfreed: $("$sim" account)"
echo PASS
