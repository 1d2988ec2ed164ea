#!/usr/bin/env bash
# Sets everything up and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -x "$root/scripts/firebird-start.sh" ]; then
  # shellcheck disable=SC1091
  source "$root/scripts/firebird-start.sh"
fi
cd "$build"
ctest --output-on-failure -j2 --timeout 900
