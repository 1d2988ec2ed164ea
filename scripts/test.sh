#!/usr/bin/env bash
# Sets everything up and runs the whole test suite. Every service the tests
# need must come up: a missing one fails the run instead of skipping tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
PELSTROM_WERROR=ON "$root/scripts/build.sh"
# shellcheck disable=SC1091
if ! source "$root/scripts/firebird-start.sh"; then
  echo "test.sh: the local Firebird server did not start" >&2
  exit 1
fi
export PELSTROM_REQUIRE_SERVICES=1
cd "$build"
ctest --output-on-failure -j2 --timeout 900
