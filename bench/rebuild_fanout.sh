#!/usr/bin/env bash
# How far a change to one of our headers reaches: for each header of the source tree, the number
# of objects whose dependency files (the compiler's .o.d beside each object) list it, that is the
# objects an incremental build compiles again after the header is touched. Prints the widest
# headers, then times "touch HEADER; cmake --build BUILD -jJOBS" for the worst few (each timed
# build starts from an up-to-date tree and leaves one behind).
# Target: every incremental rebuild after touching one core header within 30 s on 2 cores.
# Run as: bash bench/rebuild_fanout.sh [BUILD_DIR [TOP [TIMED [JOBS]]]]
#   BUILD_DIR  a configured and built tree (build)
#   TOP        how many of the widest headers to list (10)
#   TIMED      how many of them to time (3; 0 for the counts alone)
#   JOBS       the build's jobs (2), run on as many cores with taskset when it is there: the
#              cores 0 to JOBS - 1, or those of REBUILD_CORES (a taskset list, "10,11") on a
#              machine whose first cores are someone else's
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
top=${2:-10}
timed=${3:-3}
jobs=${4:-2}

# Every object's dependencies, one "object header" pair a line, for the headers of our tree.
pairs=$(mktemp)
trap 'rm -f "$pairs"' EXIT
find "$build" -name '*.o.d' -print0 | xargs -0 awk -v here="$here/" -v build="$build/" '
    # Each word of the rule that names a header of ours (not a generated one), with "dir/.."
    # folded away; the target and the source file are no headers.
    {
        for (i = 1; i <= NF; ++i) {
            dep = $i
            if (dep !~ /\.(h|hpp)$/ || substr(dep, 1, 1) != "/")
                continue
            while (sub(/\/[^\/]+\/\.\.\//, "/", dep)) {}
            if (index(dep, build) == 1 || index(dep, here) != 1)
                continue
            print FILENAME, substr(dep, length(here) + 1)
        }
    }' | sort -u >"$pairs"

objects=$(find "$build" -name '*.o.d' | wc -l)
echo "objects with dependency files: $objects"
echo "the $top widest headers (objects rebuilt when the header changes):"
widest=$(awk '{print $2}' "$pairs" | sort | uniq -c | sort -k1,1nr -k2 | head -n "$top")
echo "$widest" | awk '{printf "  %4d  %s\n", $1, $2}'

[ "$timed" -gt 0 ] || exit 0
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "${REBUILD_CORES:-0-$((jobs - 1))}")
fi
"${pin[@]}" cmake --build "$build" -j"$jobs" >/dev/null
echo "touch HEADER; cmake --build -j$jobs${pin:+ on $jobs cores} (target: 30 s each):"
echo "$widest" | head -n "$timed" | while read -r _ header; do
    touch "$here/$header"
    start=$(date +%s.%N)
    "${pin[@]}" cmake --build "$build" -j"$jobs" >/dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v h="$header" 'BEGIN {printf "  %6.1f s  %s\n", e - s, h}'
done
