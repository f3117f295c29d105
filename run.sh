#!/usr/bin/env bash
# Builds (installing what is missing) and starts Valtrove.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --app
exec build/src/app/valtrove "$@"
