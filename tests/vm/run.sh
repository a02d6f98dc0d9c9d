#!/usr/bin/env bash
# demoboard-cli on the kernel's own drivers: boots Debian's kernel under QEMU once per case, runs
# the program in the machine, and compares the words that reached the emulated hardware with
# those 'demoboard-cli words' gives here for the same settings, and a refusal's first sentence
# and exit status with those its case expects.
#
#   tests/vm/run.sh              every case in tests/vm/cases/, in parallel
#   tests/vm/run.sh NAME...      only these cases
#
# BUILD_DIR (build) holds the program (or DEMOBOARD_CLI names it), the cache of the kernel
# (BUILD_DIR/vm-cache, or VM_CACHE) and each case's logs (BUILD_DIR/vm/NAME/). VM_JOBS machines
# run at once (the number of cores by default). Exits 0 when every case passed, 1 when one
# failed, and 0 with a line saying SKIPPED when QEMU can't run here at all.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
cli=$(realpath -m "${DEMOBOARD_CLI:-$build/cli/demoboard-cli}")
cache=$(realpath -m "${VM_CACHE:-$build/vm-cache}")
work=$build/vm
jobs=${VM_JOBS:-$(nproc)}

say() { echo "tests/vm: $*"; }
die() {
    say "$*" >&2
    exit 1
}
skip() {
    say "SKIPPED, no case ran: $*"
    exit 0
}

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is missing (bash scripts/deps.sh vm installs it)"
busybox=$(command -v busybox || true)
if [ -z "$busybox" ] || ! "$busybox" --list | grep -x cpio >/dev/null; then
    die "busybox is missing (bash scripts/deps.sh vm installs busybox-static)"
fi
[ -x "$cli" ] || die "no program at $cli: build it first (scripts/build.sh)"

# Debian's kernel: the image package that linux-image-amd64 depends on, downloaded (never
# installed) and unpacked into the cache. A download is tried five times before it fails.
kpkg=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1)
[ -n "$kpkg" ] || die "apt knows no linux-image-amd64 (run apt-get update)"
kdir=$cache/$kpkg
if [ ! -f "$kdir/unpacked" ] || [ ! -f "$kdir/version" ]; then
    rm -rf "$kdir"
    mkdir -p "$kdir/deb"
    for attempt in 1 2 3 4 5; do
        if (cd "$kdir/deb" && apt-get download -q -o Acquire::Retries=3 -o APT::Sandbox::User=root "$kpkg"); then
            break
        fi
        [ $attempt -lt 5 ] || die "could not download $kpkg"
        say "download of $kpkg failed, trying again in $((attempt * 15)) s"
        sleep $((attempt * 15))
        # Lists older than the mirror name a package it no longer has.
        [ "$(id -u)" -ne 0 ] || apt-get update -q >/dev/null || true
    done
    dpkg-deb -f "$kdir"/deb/*.deb Version >"$kdir/version"
    dpkg-deb -x "$kdir"/deb/*.deb "$kdir/root"
    kver=$(ls "$kdir/root/lib/modules")
    "$busybox" depmod -b "$kdir/root" "$kver"
    rm -rf "$kdir/deb"
    touch "$kdir/unpacked"
    # Older kernels' caches go.
    find "$cache" -mindepth 1 -maxdepth 1 -name 'linux-image-*' ! -name "$kpkg" -exec rm -rf {} +
fi
kver=$(ls "$kdir/root/lib/modules")
vmlinuz=$kdir/root/boot/vmlinuz-$kver
# The kernel has no gpio-sim: built from its own source once, and kept in the cache.
bash "$here/build-gpio-sim.sh" "$kpkg" "$(cat "$kdir/version")" "$kdir/gpio-sim"

# The initramfs: busybox, the program with the libraries ldd finds and the loader, the libraries
# its GPIO and FTDI links load when they are opened (links/hardware/HardwareLinks.h: libgpiod,
# libftdi1 and libusb-1.0) with theirs, the modules the cases load with what they depend on, the
# users and groups, /init and the cases.
rm -rf "$work"
mkdir -p "$work"
stage=$work/initramfs
mkdir -p "$stage"/{bin,etc,proc,sys,dev,tmp,cases,lib64}
cp "$busybox" "$stage/bin/busybox"
for applet in $("$busybox" --list); do
    [ "$applet" = busybox ] || ln -sf busybox "$stage/bin/$applet"
done
strip -o "$stage/bin/demoboard-cli" "$cli"
loaded=()
for soname in libgpiod.so.2 libftdi1.so.2 libusb-1.0.so.0; do
    path=$(/sbin/ldconfig -p | awk -v name="$soname" '$1 == name {print $NF; exit}')
    [ -n "$path" ] || die "$soname, which the links load, is not installed"
    loaded+=("$path")
done
{
    ldd "$cli"
    for lib in "${loaded[@]}"; do
        printf '\t%s\n' "$lib"
        ldd "$lib"
    done
} | awk '/=> \//{print $3} /^\t\//{print $1}' | sort -u | while read -r lib; do
    mkdir -p "$stage$(dirname "$lib")"
    cp -L "$lib" "$stage$lib"
done
mdir=lib/modules/$kver
mkdir -p "$stage/$mdir"
wanted="kernel/drivers/parport/parport_pc.ko kernel/drivers/char/ppdev.ko kernel/drivers/char/lp.ko
        kernel/drivers/usb/host/xhci-pci.ko kernel/drivers/usb/serial/ftdi_sio.ko"
for m in $wanted; do
    line=$(grep "^$m:" "$kdir/root/$mdir/modules.dep") || die "no $m in $kpkg"
    echo "$line" >>"$stage/$mdir/modules.dep"
    for f in ${line/:/}; do
        mkdir -p "$stage/$mdir/$(dirname "$f")"
        cp "$kdir/root/$mdir/$f" "$stage/$mdir/$f"
    done
done
mkdir -p "$stage/$mdir/extra"
cp "$kdir"/gpio-sim/mod/{gpio-sim,irq_sim}.ko "$stage/$mdir/extra/"
echo "extra/irq_sim.ko:" >>"$stage/$mdir/modules.dep"
echo "extra/gpio-sim.ko: extra/irq_sim.ko kernel/fs/configfs/configfs.ko" >>"$stage/$mdir/modules.dep"
mkdir -p "$stage/$mdir/kernel/fs/configfs"
cp "$kdir/root/$mdir/kernel/fs/configfs/configfs.ko" "$stage/$mdir/kernel/fs/configfs/"
# Each module's own line too, for those loaded as a dependency.
sed 's/ /\n/g; s/://g' "$stage/$mdir/modules.dep" | sort -u | while read -r f; do
    grep -q "^$f:" "$stage/$mdir/modules.dep" || grep "^$f:" "$kdir/root/$mdir/modules.dep" >>"$stage/$mdir/modules.dep"
done
cat >"$stage/etc/passwd" <<'USERS'
root:x:0:0:root:/:/bin/sh
lab:x:1000:1000:in lp, plugdev and gpio:/tmp:/bin/sh
guest:x:1001:1001:in no group:/tmp:/bin/sh
USERS
cat >"$stage/etc/group" <<'GROUPS'
root:x:0:
lp:x:7:lab
plugdev:x:46:lab
gpio:x:997:lab
lab:x:1000:
guest:x:1001:
GROUPS
install -m 0755 "$here/init" "$stage/init"

# The cases: each file in cases/ sets machine (the emulated hardware), guest (what runs in the
# machine, a function of busybox sh) and what is expected.
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
    for f in "$here"/cases/*.case; do
        cases+=("$(basename "$f" .case)")
    done
fi
for c in "${cases[@]}" probe; do
    [ "$c" = probe ] && { echo 'guest() { note probe ok; }' >"$stage/cases/probe.sh"; continue; }
    [ -f "$here/cases/$c.case" ] || die "no case $c (tests/vm/cases/$c.case)"
    (
        # shellcheck source=/dev/null
        . "$here/cases/$c.case"
        declare -f guest
    ) >"$stage/cases/$c.sh"
done
initrd=$work/initramfs.cpio
(cd "$stage" && find . | "$busybox" cpio -o -H newc -R 0:0 2>/dev/null) >"$initrd"

# boot NAME DIR ACCEL LIMIT DEVICE...: one machine for case NAME, its logs in DIR; it powers
# itself off, or is stopped after LIMIT seconds (and then fails).
boot() {
    local name=$1 dir=$2 accel=$3 limit=$4
    shift 4
    local cpu=()
    [ "$accel" = kvm ] && cpu=(-cpu host)
    mkdir -p "$dir"
    timeout "$limit" qemu-system-x86_64 -nodefaults -nographic -monitor none -no-reboot \
        -accel "$accel" "${cpu[@]}" -m 256M -smp 1 \
        -kernel "$vmlinuz" -initrd "$initrd" \
        -append "console=ttyS0 quiet panic=-1 vmcase=$name" \
        -serial "file:$dir/console.log" -serial "file:$dir/result.log" \
        "$@" </dev/null >"$dir/qemu.log" 2>&1
}

# KVM where it boots, otherwise TCG: /dev/kvm may open and still fail to run a machine.
accel=tcg
if [ -w /dev/kvm ] && boot probe "$work/probe-kvm" kvm 20 && grep -q '^==note probe ok' "$work/probe-kvm/result.log"; then
    accel=kvm
elif ! boot probe "$work/probe-tcg" tcg 240 || ! grep -q '^==note probe ok' "$work/probe-tcg/result.log"; then
    # A machine that started (its firmware writes to the console) and didn't run the probe is a
    # fault of this harness, not of the host.
    [ ! -s "$work/probe-tcg/console.log" ] ||
        die "the probe machine started but didn't run its case: see $work/probe-tcg/console.log"
    skip "QEMU can't start a machine here: $(head -c 300 "$work/probe-tcg/qemu.log")"
fi
say "${#cases[@]} cases on $kpkg, $accel, $jobs at a time"

# The first sentence of a message: up to the first full stop followed by a blank or the end.
first_sentence() {
    tr '\n' ' ' | sed -e 's/^ *//' -e 's/\([.]\) .*/\1/' -e 's/ *$//'
}

# run_case NAME: boots the case's machine and checks its results; says PASS or FAIL with why.
run_case() {
    local name=$1 dir=$work/$1
    local machine="" expect_status=0 expect_message="" expect_stdout="" gpio_lines=""
    local expect_words=()
    # shellcheck source=/dev/null
    . "$here/cases/$name.case"
    local devices=()
    # shellcheck disable=SC2054 # QEMU's options take commas
    case "$machine" in
        parport) devices=(-parallel null -trace "enable=parallel_ioport_write,file=$dir/trace.log") ;;
        usb-serial) devices=(-device qemu-xhci -chardev ringbuf,id=ftdi -device usb-serial,chardev=ftdi) ;;
        usb-none) devices=(-device qemu-xhci) ;;
        gpio-sim) devices=() ;;
        *) die "case $name: unknown machine '$machine'" ;;
    esac
    local why=()
    if ! boot "$name" "$dir" "$accel" 240 "${devices[@]}"; then
        why+=("the machine did not power off by itself (see $dir/console.log)")
    fi
    local results
    results=$(tr -d '\r' <"$dir/result.log")
    grep -qx '==end' <<<"$results" || why+=("the case did not run to its end")
    local status stderr stdout
    status=$(sed -n 's/^==status //p' <<<"$results")
    stdout=$(sed -n '/^==stdout$/,/^==stderr$/p' <<<"$results" | sed '1d;$d')
    stderr=$(sed -n '/^==stderr$/,/^==/p' <<<"$results" | sed '1d;$d')
    [ "$status" = "$expect_status" ] || why+=("exit status ${status:-none}, expected $expect_status")
    if [ -n "$expect_message" ]; then
        local said
        said=$(first_sentence <<<"$stderr")
        [ "$said" = "$expect_message" ] || why+=("said: $said; expected: $expect_message")
    elif [ -n "$stderr" ]; then
        why+=("said on standard error: $(first_sentence <<<"$stderr")")
    fi
    if [ -n "$expect_stdout" ] && ! grep -qF -- "$expect_stdout" <<<"$stdout"; then
        why+=("standard output lacks: $expect_stdout")
    fi
    if [ "$machine" = parport ]; then
        local want got
        want=""
        if [ ${#expect_words[@]} -gt 0 ]; then
            want=$("$cli" words "${expect_words[@]}" --json | python3 -c 'import json,sys; print("\n".join(w["binary"] for w in json.load(sys.stdin)["words"]))')
        fi
        got=$(python3 "$here/lptdecode.py" "$dir/trace.log" 2>&1)
        printf '%s\n' "$got" >"$dir/words.txt"
        [ "$got" = "$want" ] || why+=("the port received [$(tr '\n' ' ' <<<"$got")], expected [$(tr '\n' ' ' <<<"$want")]")
    fi
    if [ "$machine" = gpio-sim ]; then
        local want got
        want=""
        if [ ${#expect_words[@]} -gt 0 ]; then
            want=$("$cli" words "${expect_words[@]}" --json | python3 -c 'import json,sys; print("\n".join(w["binary"] for w in json.load(sys.stdin)["words"]))')
        fi
        sed -n '/^==trace$/,/^==end$/p' <<<"$results" >"$dir/trace.log"
        if got=$(python3 "$here/gpiodecode.py" "$dir/trace.log" "$gpio_lines" 2>&1); then
            printf '%s\n' "$got" >"$dir/words.txt"
            [ "$got" = "$want" ] || why+=("the lines carried [$(tr '\n' ' ' <<<"$got")], expected [$(tr '\n' ' ' <<<"$want")]")
        else
            why+=("$got")
        fi
    fi
    if [ ${#why[@]} -eq 0 ]; then
        echo "PASS $name" >"$dir/verdict"
    else
        {
            echo "FAIL $name"
            printf '     %s\n' "${why[@]}"
        } >"$dir/verdict"
    fi
}

start=$SECONDS
for c in "${cases[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_case "$c" &
done
wait
failed=0
for c in "${cases[@]}"; do
    if [ -f "$work/$c/verdict" ]; then
        cat "$work/$c/verdict"
    else
        echo "FAIL $c (no verdict: see $work/$c/)"
    fi
    grep -q '^PASS' "$work/$c/verdict" 2>/dev/null || failed=$((failed + 1))
done
say "$((${#cases[@]} - failed)) of ${#cases[@]} cases passed in $((SECONDS - start)) s ($accel)"
[ $failed -eq 0 ]
