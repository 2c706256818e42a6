#!/usr/bin/env bash
# package_test.sh BUILD: makes the Debian package of BUILD and checks it as a
# packager and a user would: its contents, lintian without errors, and the
# unpacked program creating, verifying and repairing a set.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
package=$(ls "$work"/package/trelka_*.deb)
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/trelka ./usr/share/man/man1/trelka.1.gz ./usr/share/doc/trelka/copyright; do
  grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
[ "$(dpkg-deb -f "$package" Section)" = utils ] || fail "section: $(dpkg-deb -f "$package" Section)"
lintian --allow-root "$package" >"$work/lintian.log" 2>&1 || true
if grep -q '^E:' "$work/lintian.log"; then fail "lintian: $(cat "$work/lintian.log")"; fi

dpkg-deb -x "$package" "$work/root"
trelka=$work/root/usr/bin/trelka
"$trelka" | grep -qx "Self-Test: Success" || fail "the packaged program fails its self-test"
mkdir "$work/data"
cd "$work/data"
head -c 300000 /dev/urandom >a.bin
head -c 100000 /dev/urandom >b.bin
cp a.bin a.orig
"$trelka" c -rr40 set.pa3 a.bin b.bin >"$work/run.log" || fail "create: $(cat "$work/run.log")"
"$trelka" v set.pa3 >"$work/run.log" || fail "verify of the intact set: $(cat "$work/run.log")"
printf 'damage' | dd of=a.bin bs=1 seek=1000 conv=notrunc 2>/dev/null
rm b.bin
status=0
"$trelka" r set.pa3 >"$work/run.log" || status=$?
[ "$status" -eq 16 ] || fail "repair exits with $status: $(cat "$work/run.log")"
cmp -s a.bin a.orig || fail "a.bin is not repaired"
[ -f b.bin ] || fail "b.bin is not restored"
echo "package: ok"
