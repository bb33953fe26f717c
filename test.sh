#!/usr/bin/env bash
# Sets everything up (packages, typeface), builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --test
exec make --no-print-directory test
