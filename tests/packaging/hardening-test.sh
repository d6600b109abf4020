#!/usr/bin/env bash
# The program in the Debian package is hardened as Debian builds its packages. The package
# is made from this build with CPack into a folder of the test and unpacked there, never
# installed. Checks on the packaged binary: a position-independent executable; relocations
# read-only after start (GNU_RELRO) and bound at start (BIND_NOW); the stack protector's
# failure call imported; the checked variants of the C library's string and format calls
# imported in place of the plain ones; on x86-64, control-flow protection; and lintian
# reports no hardening tag at any level.
#
#   hardening-test.sh BUILD_DIR
set -uo pipefail

build="$1"
work="$(mktemp -d /tmp/quavera-hardening.XXXXXX)"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
for tool in cpack dpkg-deb readelf nm objdump lintian; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb="$(ls "$work"/deb/quavera_*.deb 2>/dev/null | head -n 1)"
[ -f "$deb" ] || { echo "FAIL: cpack made no package: $(ls "$work/deb")" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: cannot unpack $deb" >&2; exit 1; }
program="$work/root/usr/bin/quavera"
[ -f "$program" ] || { echo "FAIL: the package holds no usr/bin/quavera" >&2; exit 1; }

header="$(readelf -hW "$program")" dynamic="$(readelf -dW "$program")"
segments="$(readelf -lW "$program")" notes="$(readelf -nW "$program")"
imports="$(nm -D --undefined-only "$program" | awk '{ print $NF }' | sed 's/@.*//' | sort -u)"

grep -qE 'Type: +DYN' <<<"$header" || fail "not a position-independent executable: $(grep Type: <<<"$header")"
grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || fail "FLAGS_1 does not mark it PIE"
grep -qE '^ +GNU_RELRO ' <<<"$segments" || fail "no GNU_RELRO segment"
grep -qE '\(FLAGS\) +BIND_NOW|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" \
    || fail "symbols are bound lazily (no BIND_NOW): $(grep -E 'FLAGS' <<<"$dynamic")"
imported() { grep -qx -- "$1" <<<"$imports"; }
imported __stack_chk_fail || fail "__stack_chk_fail is not imported: no stack protector"
# The no-display message goes out through fprintf: a fortified build calls its checked
# variant instead.
imported __fprintf_chk || fail "__fprintf_chk is not imported"
imported fprintf && fail "the plain fprintf is imported: not every call is checked"
fortified="$(grep -cE '^__[a-z]+_chk$' <<<"$imports")"
[ "$fortified" -ge 1 ] || fail "no checked C library call is imported"
# Control-flow protection (CET): every function the compiler made starts with an endbr64.
# A build without it has only the few of the toolchain's start files (3 here). The linker
# marks the program IBT and SHSTK only when every object linked carries the marks; Debian
# 12's C library start files do not, so the marks are required only where they do.
cet=""
if [ "$(uname -m)" = x86_64 ]; then
    landing_pads="$(objdump -d --no-show-raw-insn "$program" | grep -c 'endbr64')"
    [ "$landing_pads" -ge 100 ] || fail "only $landing_pads endbr64 in the program: built without -fcf-protection"
    cet=", $landing_pads endbr64"
    if readelf -n "$(c++ -print-file-name=Scrt1.o)" 2>/dev/null | grep -q 'x86 feature: .*IBT'; then
        grep -qE 'x86 feature: .*IBT, SHSTK' <<<"$notes" \
            || fail "no IBT and SHSTK marks, though the start files carry them: $(grep -i feature <<<"$notes")"
        cet+=", marked IBT and SHSTK"
    fi
fi

# Every tag at every level, info and pedantic included; lintian warns about running as root.
tags="$(lintian --display-level '>=pedantic' --display-experimental "$deb" 2>/dev/null)"
grep -E ' hardening-' <<<"$tags" && fail "lintian reports hardening tags"

[ "$status" = 0 ] && echo "hardened: PIE, GNU_RELRO, BIND_NOW, __stack_chk_fail, checked calls $(grep -E '^__[a-z]+_chk$' <<<"$imports" | tr '\n' ' ')$cet; lintian: no hardening tag"
exit "$status"
