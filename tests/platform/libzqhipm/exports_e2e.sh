# The built library exports exactly the 54 host-library functions; the
# variant lacks only ZQHIPMCommandRetry.
set -euo pipefail
lib="$QEL_LIB/libzqhipm.so.8"
variant="$QEL_LIB/zqhipm-noretry/libzqhipm.so.8"
names=$(nm -D --defined-only "$lib" | awk '$2 == "T" && $3 ~ /^ZQHIPM/ {print $3}' | sort)
count=$(printf '%s\n' "$names" | grep -c .)
[ "$count" -eq 54 ] || { echo "expected 54 ZQHIPM functions, found $count"; exit 1; }
others=$(nm -D --defined-only "$lib" | awk '$2 == "T" && $3 !~ /^ZQHIPM/ && $3 !~ /^_(init|fini)$/ {print $3}')
[ -z "$others" ] || { echo "unexpected exports: $others"; exit 1; }
missing=$(comm -23 <(printf '%s\n' "$names") \
  <(nm -D --defined-only "$variant" | awk '$2 == "T" && $3 ~ /^ZQHIPM/ {print $3}' | sort))
[ "$missing" = "ZQHIPMCommandRetry" ] || { echo "variant lacks: $missing"; exit 1; }
echo ok
