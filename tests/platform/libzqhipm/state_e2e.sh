# State written by one process is read by the next: qelsim and separate
# client processes share records, the fault script and the account.
set -euo pipefail
export QELSIM_STATE=$(mktemp -d)
scratch=$(mktemp -d)
trap 'rm -rf "$QELSIM_STATE" "$scratch"' EXIT
sim="$QEL_BIN/qelsim"
probe="$QEL_BIN/zqhipm_probe"
fail() { echo "FAIL: $*"; exit 1; }
expect() { [ "$1" = "$2" ] || fail "$3: got '$1', want '$2'"; }

"$sim" seed modular-previous
expect "$("$probe" sensor 0x70)" "status=0x0 answer=00 c0 8f 00" "seeded kind"
expect "$("$sim" show sensor.70)" "00 c0 8f 00" "show"
"$sim" seed pumo5 unready
expect "$("$probe" sensor 0x70 || true)" "status=0x10cb" "unready controller"

# A write by one client is read by the next.
expect "$("$probe" setaccess 1 0x62 0x43)" "status=0x0" "set access"
expect "$("$probe" getaccess 1 0x40)" "status=0x0 answer=22 03" "access read by a new process"
"$sim" channel 3 lan
expect "$("$probe" chaninfo 3)" "status=0x0 answer=03 04 01 80 f2 1b 00 00 00" "seeded channel"

# A fault rule is consumed across processes.
"$sim" fault ZQHIPMGetChannelInfo 2 timeout
expect "$("$probe" chaninfo 1 || true)" "status=0x3" "first time-out"
expect "$("$probe" chaninfo 1 || true)" "status=0x3" "second time-out"
expect "$("$probe" chaninfo 1 | cut -d' ' -f1)" "status=0x0" "rule spent"
expect "$("$sim" faults)" "" "spent rule removed"

# Bad input is refused with a message and a non-zero exit.
if "$sim" fault x 1 bogus 2>/dev/null; then fail "bad fault kind accepted"; fi
if "$sim" seed nosuchkind 2>/dev/null; then fail "bad kind accepted"; fi
if "$sim" set ../x 01 2>/dev/null; then fail "bad key accepted"; fi
# A file to load that is no regular file is refused at once, never waited on.
mkfifo "$scratch/fifo"
for f in "$scratch/fifo" "$scratch"; do
  if err=$(timeout 10 "$sim" sel load "$f" 2>&1 >/dev/null); then fail "sel load of $f accepted"; fi
  expect "$err" "qelsim: cannot read $f" "sel load of $f"
done

# Every answer handed out was freed; the log has one line per request.
expect "$("$sim" account)" "handed=4 freed=4 outstanding=0 badfree=0" "account"
expect "$("$sim" log | grep -c ZQHIPMGetChannelInfo)" "4" "log lines"
"$sim" log | grep -q $'fault=ZQHIPMGetChannelInfo timeout' || fail "fault not logged"
echo ok
