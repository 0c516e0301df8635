#!/usr/bin/env bash
# Installs the build into a private DESTDIR: the default install holds the
# programs, libnevrim and morbay's manual page and no stand-in; the installed
# programs start from there, find nothing in the build tree, and morbay -m
# shows the page. The simulator component adds the stand-ins and qelsim.
set -euo pipefail
build=$(dirname "$QEL_BIN")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dest=$work/root
prefix=/usr/local
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/install.log"
root=$dest$prefix
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
: "${libdir:=lib}"

for p in bin/kovadi bin/sorpen bin/morbay sbin/holvap sbin/lumvek sbin/pardic "$libdir/libnevrim.so" \
         share/man/man1/morbay.1; do
  [ -e "$root/$p" ] || fail "$p is not installed"
done
# No stand-in and no qelsim by default.
for f in "$root/$libdir"/*; do
  case $(basename "$f") in
    libnevrim.so) ;;
    libargtable2.so.0) ;;  # the i386 build's own argtable2 runtime
    *) fail "default install holds $(basename "$f")" ;;
  esac
done
[ ! -e "$root/bin/qelsim" ] || fail "qelsim installed by default"

# The installed programs' search path points into the install tree only.
for p in bin/kovadi bin/sorpen bin/morbay sbin/holvap "$libdir/libnevrim.so"; do
  if ldd "$root/$p" | grep -q "$build"; then fail "$p resolves into the build tree"; fi
  if readelf -d "$root/$p" | grep -E 'R(UN)?PATH' | grep -q "$build"; then fail "$p keeps the build tree's path"; fi
done

cd "$work"
"$root/bin/kovadi" version | grep -q . || fail "kovadi version printed nothing"
set +e
"$root/bin/sorpen" >"$work/sorpen.out" 2>&1
"$root/bin/morbay" -h >"$work/morbay.out" 2>&1; morbay_rc=$?
set -e
grep -qi usage "$work/sorpen.out" || fail "sorpen printed no usage"
grep -q "Usage 1: morbay" "$work/morbay.out" || fail "morbay -h printed no usage"
[ "$morbay_rc" -eq 0 ] || fail "morbay -h exited $morbay_rc"

# morbay -m shows the installed page (man finds it through MANPATH).
MANPATH=$root/share/man man -w morbay | grep -q "$root/share/man/man1/morbay.1" || fail "man -w does not find the page"
MANPATH=$root/share/man MANPAGER=cat PAGER=cat "$root/bin/morbay" -m >"$work/man.out" 2>&1 </dev/null
grep -q "older Qel controller" "$work/man.out" || fail "morbay -m did not show the page"

# Without the platform's libraries each program names the one it cannot
# load, in the loader's words; pardic loads its host libraries at run time
# from the host product's bin folder (<ZQSUPT_ROOT>/44/bin) and names them
# the same way.
loader_says() {  # program, library as named
  printf '%s: error while loading shared libraries: %s: cannot open shared object file: No such file or directory\n' \
    "$1" "$2"
}
expect_failure() {  # what, exit status, the one line on standard error, command...
  local what=$1 status=$2 want=$3 rc=0
  shift 3
  "$@" >"$work/out" 2>"$work/err" </dev/null || rc=$?
  [ "$rc" -eq "$status" ] || fail "$what exited $rc, not $status"
  [ ! -s "$work/out" ] || fail "$what printed on standard output: $(cat "$work/out")"
  printf '%s\n' "$want" >"$work/want"
  cmp -s "$work/err" "$work/want" || fail "$what said: $(cat "$work/err")"
}
expect_failure "lumvek without its libraries" 127 "$(loader_says "$root/sbin/lumvek" libzqecfl.so.8)" \
  "$root/sbin/lumvek" command=hello
expect_failure "holvap without its libraries" 127 "$(loader_says "$root/sbin/holvap" libipmi.so.1)" \
  "$root/sbin/holvap" -h

# holvap links the firmware vendor's library: it starts once the simulator
# component is installed beside it.
DESTDIR=$dest cmake --install "$build" --prefix "$prefix" --component simulator >/dev/null
product=$work/product
mkdir -p "$product/44/bin"
expect_failure "pardic clearthresholds without the host library" 255 \
  "$(loader_says "$root/sbin/pardic" "$product/44/bin/libzqhipm.so.8")" \
  env ZQSUPT_ROOT="$product" "$root/sbin/pardic" command=clearthresholds
[ -e "$root/bin/qelsim" ] || fail "the simulator component has no qelsim"
ls "$root/$libdir" | grep -q '^libzqhipm.so.8' || fail "the simulator component has no host library"
# No installed file names the folders the tree was built from. The
# sanitizers keep the compiler's own source names in their instrumentation
# data (no prefix map reaches them): only builds without them are checked,
# as installs are made from.
sanitize=$(sed -n 's/^QEL_SANITIZE:[A-Z]*=//p' "$build/CMakeCache.txt")
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$sanitize" != thread ] && { [ "$build_type" != Debug ] || [ "$sanitize" = OFF ]; }; then
  trees=("$(cd "$QEL_SRC" && pwd -P)" "$(cd "$build" && pwd -P)")
  while IFS= read -r -d '' f; do
    for tree in "${trees[@]}"; do
      if grep -qaF "$tree" "$f"; then fail "${f#"$root"/} holds the path $tree"; fi
    done
  done < <(find "$root" -type f -print0)
fi
set +e
"$root/sbin/holvap" -h >"$work/holvap.out" 2>&1
set -e
grep -q "Description" "$work/holvap.out" || fail "holvap printed no usage: $(cat "$work/holvap.out")"
echo "install layout holds"
