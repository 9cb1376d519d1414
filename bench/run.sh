#!/usr/bin/env bash
# Installs what the benchmarks need, builds them optimised in build/ and runs the side-by-side
# harness. Arguments go to the harness, e.g. --runs 7, --shapes config, --dir DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)" --target ini_harness ini_micro_benchmarks
exec "$root/build/bench/ini_harness" "$@"
