#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
exec ctest --test-dir build --output-on-failure -j2
