#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test, headless; then
# builds the core and its tests with sanitizers and replays the fuzz corpora.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2
scripts/sanitize.sh
