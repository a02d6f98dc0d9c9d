#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of ours in the
# compilation database of a build (build/, or the folder given as BUILD_DIR; scripts/build.sh
# writes it), headers of ours included; generated files (moc, uic, the version record, the
# precompiled headers) and the system's headers are left out. Fails on any finding. First checks
# that every C++ file of ours is formatted as .clang-format says (clang-format -i FILE formats one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh tidy
build_dir="${BUILD_DIR:-build}"
if [ ! -f "$build_dir/compile_commands.json" ]; then
    echo "scripts/tidy.sh: no $build_dir/compile_commands.json; build first (bash scripts/build.sh)" >&2
    exit 1
fi
# Our sources: the folders of the tree that hold C++ files (not the build folders).
folders=$(git ls-files '*.cpp' '*.h' | grep / | cut -d/ -f1 | sort -u | paste -sd'|')
ours="^$PWD/($folders)/"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
# The build's precompiled headers (target_precompile_headers in the CMakeLists.txt) are GCC's,
# which clang can't read: clang-tidy gets the build's compile commands without them, and so
# parses each file with the headers that file includes itself.
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
sed -E -e 's# -Winvalid-pch##g' -e 's# -include [^ ]*/cmake_pch\.hxx##g' \
    -e 's# -Xclang -include-pch -Xclang [^ ]*/cmake_pch\.hxx\.pch##g' \
    -e 's# -Xclang -include -Xclang [^ ]*/cmake_pch\.hxx##g' \
    "$build_dir/compile_commands.json" >"$commands/compile_commands.json"
run-clang-tidy -p "$commands" -j "$(nproc)" -quiet -header-filter="$ours" "$ours"
