#!/usr/bin/env bash
# demoboard-cli(1) against the program: every command that --help-all prints has its part of
# the page's COMMANDS section, and every option and argument of the command's help is there,
# in its own part or in the part of the command whose options of that group it shares ("as
# under words").
#
#   check-manual-commands.sh DEMOBOARD_CLI PAGE (the page as help2man wrote it, not compressed)
set -uo pipefail
cli=$1
page=$2

# The page's roff without its escapes of hyphens and fonts.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
# The lines of a command's part of COMMANDS, with those of the parts it points at.
part() {
    local own
    own=$(awk -v name="$1" '
        /^\.S[SH] / { inside = ($0 == ".SS \"" name "\"") ; next }
        inside' <<<"$text")
    printf '%s\n' "$own"
    local other
    for other in $(sed -n 's/.* as under \([a-z-]*\)\.$/\1/p' <<<"$own" | sort -u); do
        awk -v name="$other" '/^\.S[SH] / { inside = ($0 == ".SS \"" name "\"") ; next } inside' <<<"$text"
    done
}

help=$("$cli" --help-all) || { echo "FAIL: $cli --help-all failed" >&2; exit 1; }
# The commands: the lines of --help-all after "Subcommands:" that are a name alone.
mapfile -t commands < <(awk '/^Subcommands:$/ { on = 1; next } on && /^[a-z][a-z-]*$/' <<<"$help")
if [ "${#commands[@]}" -eq 0 ]; then
    echo "FAIL: no command found in --help-all" >&2
    exit 1
fi

failures=0
for command in "${commands[@]}"; do
    grep -qxF ".SS \"$command\"" <<<"$text" || {
        echo "FAIL: demoboard-cli.1 has no part for the command $command" >&2
        failures=$((failures + 1))
        continue
    }
    lines=$(part "$command")
    # The command's help: the option names and the positionals' names at the start of its
    # lines ("    --chip CHIP", "    -h,--help", "    FILE.vcd REQUIRED").
    while read -r name; do
        grep -qE -- "(^|[ ,])$(sed 's/[.]/[.]/g' <<<"$name")( |,|$)" <<<"$lines" || {
            echo "FAIL: demoboard-cli.1 doesn't give $name under $command" >&2
            failures=$((failures + 1))
        }
    done < <(awk -v name="$command" '
        /^[a-z][a-z-]*$/ { inside = ($0 == name); next }
        inside && /^    [^ ]/ { split($1, names, ","); for (i in names) print names[i] }' <<<"$help" | sort -u)
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "demoboard-cli.1 gives every command of --help-all with its options: ${commands[*]}."
