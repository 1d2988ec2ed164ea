#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). PELSTROM_WERROR=ON turns
# compiler warnings into errors (the test run does).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELSTROM_WERROR="${PELSTROM_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j2
