#!/usr/bin/env bash
# The window program's command line with no display and no way to reach one: --help,
# --version and usage errors answer before any Qt GUI object exists, with the README's exit
# statuses, and Qt's own options are left for Qt.
#
#   check-command-line.sh PROGRAM VERSION
set -euo pipefail
program=$1
version=$2

failures=0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# Runs the program with no display, where the X11 platform aborts at once should a
# QApplication be made. Sets status.
run() {
    status=0
    { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@" >"$out" 2>"$err"; } \
        2>/dev/null || status=$?
}

fail() {
    echo "FAIL: demoboard $1: $2" >&2
    echo "  standard output: $(head -c 300 "$out")" >&2
    echo "  standard error:  $(head -c 300 "$err")" >&2
    failures=$((failures + 1))
}

# expect ARGUMENTS STATUS STREAM FIRST-LINE: the exit status, the first line written to STREAM
# (out or err), and nothing written to the other stream.
expect() {
    local arguments=$1 expected=$2 stream=$3 line=$4
    local -a argv
    read -r -a argv <<<"$arguments"
    run "${argv[@]}"
    local written=$out quiet=$err
    [ "$stream" = err ] && written=$err quiet=$out
    if [ "$status" -ne "$expected" ]; then
        fail "$arguments" "exit status $status, expected $expected"
    elif [ "$(head -n 1 "$written")" != "$line" ]; then
        fail "$arguments" "the first line on std$stream is not '$line'"
    elif [ -s "$quiet" ]; then
        fail "$arguments" "something was written to the other stream too"
    fi
}

expect "--help" 0 out "Usage: demoboard [--virtual-board] [--capture FILE.vcd]"
expect "--version" 0 out "demoboard $version"
expect "-platform offscreen --version" 0 out "demoboard $version"
expect "--no-such-option" 2 err "demoboard: unknown option '--no-such-option'"
expect "--capture" 2 err "demoboard: --capture needs a file name"
expect "-display :0 stray" 2 err "demoboard: unknown option 'stray'"

# --version says nothing more.
run --version
[ "$(wc -l <"$out")" -eq 1 ] || fail "--version" "more than one line"

# Qt's own option reaches Qt, which names the platform it can't load.
run -platform no-such-platform
if [ "$status" -eq 0 ] || ! grep -q 'no-such-platform' "$err" || grep -q 'unknown option' "$err"; then
    fail "-platform no-such-platform" "the option didn't reach Qt (exit status $status)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "$program: the command line answers with no display."
