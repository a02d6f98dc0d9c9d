#!/usr/bin/env bash
# Builds the kernel's gpio-sim module, and the irq_sim it needs, for a Debian kernel built
# without them, out of tree from Debian's own source and headers of that kernel's version.
#
#   tests/vm/build-gpio-sim.sh KERNEL-PACKAGE VERSION CACHE-DIR
#
# The packages (linux-source-6.1, the headers, kbuild) are downloaded with apt-get download
# (never installed) and unpacked in CACHE-DIR; what stays there is the two modules in
# CACHE-DIR/mod/, so that the next run builds nothing. irq_sim is built in when a kernel has it; as a module it
# can't call the unexported irq_to_desc, so it hands an interrupt on with generic_handle_irq,
# which runs the same handler.
set -euo pipefail
kpkg=$1 # linux-image-6.1.0-59-amd64
version=$2 # 6.1.195-1
out=$3
[ -f "$out/built" ] && exit 0

abi=${kpkg#linux-image-}          # 6.1.0-59-amd64
flavour=${abi##*-}                # amd64
common=${abi%-"$flavour"}-common  # 6.1.0-59-common
series=$(cut -d. -f1-2 <<<"$version") # 6.1
rm -rf "$out"
mkdir -p "$out/deb" "$out/root" "$out/mod"
wanted=("linux-source-$series=$version" "linux-headers-$abi=$version"
    "linux-headers-$common=$version" "linux-kbuild-$series=$version")
for attempt in 1 2 3 4 5; do
    if (cd "$out/deb" && apt-get download -q -o Acquire::Retries=3 -o APT::Sandbox::User=root "${wanted[@]}"); then
        break
    fi
    [ $attempt -lt 5 ] || { echo "could not download ${wanted[*]}" >&2; exit 1; }
    sleep $((attempt * 15))
done
for deb in "$out"/deb/linux-headers-* "$out"/deb/linux-kbuild-*; do
    dpkg-deb -x "$deb" "$out/root"
done
# The source's tarball is unpacked to a file first and read from there: tar stops reading at
# the archive's end marker, before the blocks that pad it, so a writer piping into it could die
# of SIGPIPE, which pipefail made a failure of this script now and then. Given the file, tar
# runs xz itself and takes its early end in stride.
dpkg-deb -x "$out"/deb/linux-source-*.deb "$out/source"
tar -xJf "$out/source/usr/src/linux-source-$series.tar.xz" -C "$out" \
    "linux-source-$series/drivers/gpio/gpio-sim.c" "linux-source-$series/drivers/gpio/gpiolib.h" \
    "linux-source-$series/kernel/irq/irq_sim.c"
rm -rf "$out/source"
src=$out/linux-source-$series
cp "$src/drivers/gpio/gpio-sim.c" "$src/drivers/gpio/gpiolib.h" "$out/mod/"
sed -e 's/handle_simple_irq(irq_to_desc(irqnum));/generic_handle_irq(irqnum);/' \
    -e 's/^#include <linux\/irq.h>$/#include <linux\/irq.h>\n#include <linux\/module.h>/' \
    "$src/kernel/irq/irq_sim.c" >"$out/mod/irq_sim.c"
grep -q 'generic_handle_irq(irqnum)' "$out/mod/irq_sim.c" || { echo "irq_sim.c is not as expected" >&2; exit 1; }
echo 'MODULE_LICENSE("GPL");' >>"$out/mod/irq_sim.c"
echo 'obj-m := gpio-sim.o irq_sim.o' >"$out/mod/Kbuild"
headers=$out/root/usr/src/linux-headers-$abi
sed -i "s|^include /usr/src/|include $out/root/usr/src/|" "$headers/Makefile"
make -s -C "$headers" M="$out/mod" modules >"$out/build.log" 2>&1 || { cat "$out/build.log" >&2; exit 1; }
rm -rf "$out/deb" "$src" "$out/root"
touch "$out/built"
