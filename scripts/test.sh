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

# The Debian package, unpacked, answers STATUS against the test server.
BUILD_DIR="$build" "$root/scripts/package-check.sh"

# --- Sanitizers --------------------------------------------------------------
# The unit and integration suites once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own folder; any report fails the run.
# Leaks of libraries that are not ours may be suppressed by module name only.
sanitizers="$root/tests/sanitizers"
asan_build="${ASAN_BUILD_DIR:-$root/build-asan}"
asan_flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$asan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_CXX_FLAGS="$asan_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cd "$asan_build"
# Only what these suites run: their test programs and the program they start.
mapfile -t asan_targets < <(ctest -N -L 'unit|integration' | sed -n 's/^ *Test *#[0-9]*: *//p')
cmake --build "$asan_build" -j2 --target pelstrom "${asan_targets[@]}"
# intercept_tls_get_addr=0: the leak checker's thread walk crashes on the
# thread-local storage of the run-time loaded client library otherwise.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure -j2 --timeout 900 -L 'unit|integration'
