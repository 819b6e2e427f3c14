#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tamblet with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" tamblet
exec "${TAMBLET_BUILD_DIR:-$root/build}/tamblet" "$@"
