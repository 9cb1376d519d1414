#!/usr/bin/env bash
# Sets up a fresh machine, builds the client and starts it from the current directory,
# so that a config.ini there is the one it reads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" client
cmake -S "$root" -B "$root/build" -DQUELVANE_BUILD_TESTS=OFF
cmake --build "$root/build" -j "$(nproc)" --target quelvane
exec "$root/build/quelvane"
