#!/usr/bin/env bash
# Builds the program and its tests and runs every test. Window tests use Qt's offscreen
# platform, so no display is needed. A test that hangs is stopped after 300 s and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh "$@"
QT_QPA_PLATFORM=offscreen ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" \
    --timeout 300
