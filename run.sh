#!/usr/bin/env bash
# Sets everything up (packages, typeface) and starts the application. Needs nothing installed first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
exec scripts/run.sh
