#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs every test twice: a normal build in
# build/ and an AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/;
# then the Windows client, cross-built in build-windows/ and tested under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh" test

cmake -S "$root" -B "$root/build" -DQUELVANE_BUILD_TESTS=ON
cmake --build "$root/build" -j "$jobs"
cmake -S "$root" -B "$root/build-sanitize" -DQUELVANE_BUILD_TESTS=ON -DQUELVANE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build "$root/build-sanitize" -j "$jobs"
"$root/scripts/build-windows.sh" setup restore configure build

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
(cd "$root/build-sanitize" && ctest --output-on-failure -j "$jobs" -LE no-sanitize) || status=1
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || status=1
"$root/scripts/build-windows.sh" test || status=1
exit $status
