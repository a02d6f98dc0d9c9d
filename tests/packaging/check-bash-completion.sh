#!/usr/bin/env bash
# The bash completion of demoboard-cli, as bash-completion loads it: sourced after
# bash-completion's own functions without a word on standard error, then asked what it offers
# for command lines as bash splits them (at the colons too).
#
#   check-bash.sh COMPLETION_SCRIPT
set -uo pipefail
script=$1

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || exit 1
errors=$(source "$script" 2>&1 >/dev/null)
if [ -n "$errors" ]; then
    echo "FAIL: sourcing $script: $errors" >&2
    exit 1
fi
# shellcheck source=/dev/null
source "$script"
if [ "$(complete -p demoboard-cli)" != "complete -F _demoboard_cli demoboard-cli" ]; then
    echo "FAIL: demoboard-cli has no completion: $(complete -p demoboard-cli 2>&1)" >&2
    exit 1
fi

failures=0
# compopt works in a completion that readline runs alone: here it records what was asked.
compopt() { options_set+=("$*"); }
# The words bash offers for a command line whose last word is being completed.
offered() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    # As readline splits the line: at blanks and at the characters of COMP_WORDBREAKS.
    read -r -a COMP_WORDS <<<"$(sed 's/\([:=]\)/ \1 /g' <<<"$line")"
    [[ $line == *" " || $line == *: || $line == *= ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    options_set=()
    _demoboard_cli demoboard-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
    # No space after a word that must go on.
    [[ " ${options_set[*]-} " == *" -o nospace "* ]] && echo "(nospace)"
}

# Each case: the command line, the words it must offer and the words it must not.
check() {
    local line=$1 want=$2 unwanted=${3-} got word
    got=$(offered "$line")
    for word in $want; do
        grep -qxF -- "$word" <<<"$got" || {
            echo "FAIL: '$line' doesn't offer $word; it offers: $(tr '\n' ' ' <<<"$got")" >&2
            failures=$((failures + 1))
        }
    done
    for word in $unwanted; do
        if grep -qxF -- "$word" <<<"$got"; then
            echo "FAIL: '$line' offers $word; it offers: $(tr '\n' ' ' <<<"$got")" >&2
            failures=$((failures + 1))
        fi
    done
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/run.vcd" "$dir/setup.hex" "$dir/lab.toml"
cd "$dir" || exit 1

check "demoboard-cli se" "send serve" "words --help"
check "demoboard-cli " "words send custom sweep hop decode diff verify serve list"
check "demoboard-cli --" "--help --version --help-all" "--chip"
check "demoboard-cli send --ch" "--chip --channel" "--output"
check "demoboard-cli send --chip " "adf4110 adf4111 adf4112 adf4113 trf3270 lmx2326" "custom"
check "demoboard-cli decode --chip a" "adf4110 adf4113" "lmx2326"
check "demoboard-cli send --link " "parport virtual gpio: ftdi spidev: mpsse"
check "demoboard-cli send --link=" "parport virtual gpio: ftdi spidev: mpsse"
check "demoboard-cli words --link sp" "spidev: (nospace)" "spidev"
check "demoboard-cli words --link pa" "parport" "(nospace)"
check "demoboard-cli send --prescaler " "8 16 32 64"
check "demoboard-cli send --capture " "run.vcd" "setup.hex"
check "demoboard-cli send --settings " "lab.toml setup.hex run.vcd"
check "demoboard-cli decode " "run.vcd" "setup.hex --chip"
check "demoboard-cli diff " "setup.hex lab.toml"
check "demoboard-cli serve --board lab=" "lab.toml setup.hex"
check "demoboard-cli serve --board " "" "lab.toml"
check "demoboard-cli sweep --" "--from --to --step --dwell --lock-detect" "--output --r"
check "demoboard-cli send --lock-detect --j" "--json"
check "demoboard-cli list --" "--json --help" "--chip"
check "demoboard-cli send --output " "" "--chip adf4110"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The bash completion offers what it should."
