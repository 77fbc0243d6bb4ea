#!/usr/bin/env bash
# Installs what is missing, builds Quvarin with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite. With --thread it builds with ThreadSanitizer instead and runs
# the tests that stress threads (label "threads").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

sanitize="address,undefined"
dir=build/test
ctest_args=()
if [ "${1:-}" = "--thread" ]; then
  sanitize="thread"
  dir=build/tsan
  ctest_args=(-L threads)
fi

jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUVARIN_SANITIZE="$sanitize" \
      -DQUVARIN_BUILD_TESTS=ON -DQUVARIN_BUILD_BENCH=ON -DQUVARIN_WERROR=ON
cmake --build "$dir" -j "$jobs"
cd "$dir"
ctest --output-on-failure -j "$jobs" --timeout 600 "${ctest_args[@]}"
