#!/usr/bin/env bash
# Installs the Debian packages that building and testing the program need, when missing.
#   scripts/deps.sh            what the build and the tests need
#   scripts/deps.sh tidy       ... and clang-tidy and clang-format, for .clang-tidy and .clang-format
#   scripts/deps.sh fuzz       ... and clang with its libFuzzer and sanitizer runtimes
#   scripts/deps.sh vm         ... and QEMU, busybox, Python and what builds a kernel module,
#                              for tests/vm (the kernel it boots, and its source and headers,
#                              are downloaded by tests/vm/run.sh, never installed)
# Several modes may be given at once.
set -euo pipefail

packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev libgtest-dev fonts-wine)
# The GPIO and FTDI links' libraries (linked into the programs only).
packages+=(libgpiod-dev libftdi1-dev)
# The command line: its option parser, its JSON, and the settings file's TOML.
packages+=(libcli11-dev nlohmann-json3-dev libtomlplusplus-dev)
# demoboard-cli serve: the network loop on standalone asio; the test with a real SCPI client.
packages+=(libasio-dev python3-pyvisa python3-pyvisa-py)
# The installed files and the Debian package: the icons and manual pages drawn and written at
# build time, and the checks of the packaging test.
packages+=(librsvg2-bin help2man groff-base man-db desktop-file-utils appstream dpkg-dev file lintian)
# The tests of demoboard-cli's completion scripts, in the shells that load them.
packages+=(bash-completion zsh)
# The linker of the tests, the benchmarks and the fuzz targets (CMakeLists.txt).
packages+=(lld)
for mode in "$@"; do
    case "$mode" in
        tidy) packages+=(clang-tidy clang-format) ;;
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        # The kernel's gpio-sim is built against Debian's headers, which run gcc-12, make and
        # tools linked with libelf and libssl.
        vm) packages+=(qemu-system-x86 busybox-static python3 xz-utils make gcc-12 libelf1 libssl3) ;;
        *)
            echo "scripts/deps.sh: unknown mode '$mode' (modes: tidy, fuzz, vm)" >&2
            exit 2
            ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
