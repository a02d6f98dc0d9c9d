#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or the folder given as BUILD_DIR) and runs each
# for a bounded time, 20 s unless told otherwise, as many side by side as there are processors
# (FUZZ_JOBS=N for another number):
#   scripts/fuzz.sh [SECONDS [TARGET...]]      for example: scripts/fuzz.sh 600 wire_capture
# Each target starts from its seeds in fuzz/corpus/<target>/ and from what earlier runs found
# (build-fuzz/corpus/<target>/, where new inputs go). An input that breaks a property or trips
# a sanitizer is kept as build-fuzz/crashes/<target>-crash-...; the script then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "scripts/fuzz.sh: the time for each target must be a whole number of seconds, not '$seconds'" >&2
    exit 2
fi

bash scripts/deps.sh fuzz
build_dir="${BUILD_DIR:-build-fuzz}"
# libFuzzer gets absolute paths: a target may change the current folder while it runs an input.
case "$build_dir" in /*) absolute_build="$build_dir" ;; *) absolute_build="$PWD/$build_dir" ;; esac
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DDEMOBOARD_FUZZ=ON -DBUILD_TESTING=OFF -DDEMOBOARD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target fuzzers -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in fuzz/corpus/*/; do
        targets+=("$(basename "$seeds")")
    done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
mkdir -p "$build_dir/crashes" "$build_dir/logs"
for target in "${targets[@]}"; do
    if [ ! -x "$build_dir/fuzz/fuzz_$target" ] || [ ! -d "fuzz/corpus/$target" ]; then
        echo "scripts/fuzz.sh: no fuzz target '$target' (targets: $(ls fuzz/corpus | tr '\n' ' '))" >&2
        exit 2
    fi
done

# One target for its time; its summary and status go beside its log.
fuzz_one() {
    local target="$1"
    local program="$build_dir/fuzz/fuzz_$target"
    local log="$build_dir/logs/$target.log"
    mkdir -p "$build_dir/corpus/$target"
    if "$program" "$absolute_build/corpus/$target" "$PWD/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$absolute_build/crashes/$target-" >"$log" 2>&1; then
        local runs
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz_$target: ${runs:-?} inputs in ${seconds} s, corpus $(ls "$build_dir/corpus/$target" | wc -l) files: no fault" >"$log.summary"
        echo 0 >"$log.status"
    else
        { echo "fuzz_$target: FAULT; the last lines of $log:"; tail -n 40 "$log"; } >"$log.summary"
        echo 1 >"$log.status"
    fi
}

# The targets run side by side, as many at a time as there are processors (FUZZ_JOBS says
# otherwise), so that a new target doesn't lengthen the run by its time; each libFuzzer run
# takes one processor.
jobs="${FUZZ_JOBS:-$(nproc)}"
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
done
wait
failed=()
for target in "${targets[@]}"; do
    log="$build_dir/logs/$target.log"
    cat "$log.summary"
    if [ "$(cat "$log.status")" != 0 ]; then
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]}; the inputs are in $build_dir/crashes/." >&2
    exit 1
fi
