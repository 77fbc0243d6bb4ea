#!/usr/bin/env bash
# Installs what is missing, builds Quvarin with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole test suite. With --thread it builds with ThreadSanitizer instead and runs
# the tests that stress threads (label "threads").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

sanitize="address,undefined"
dir=build/test
bench=ON
targets=()
ctest_args=()
if [ "${1:-}" = "--thread" ]; then
  sanitize="thread"
  dir=build/tsan
  bench=OFF
  targets=(--target thread_tests)
  ctest_args=(-L threads)
fi

# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the build and the test jobs.
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUVARIN_SANITIZE="$sanitize" \
      -DQUVARIN_BUILD_TESTS=ON -DQUVARIN_BUILD_BENCH="$bench" -DQUVARIN_WERROR=ON
cmake --build "$dir" -j "$build_jobs" "${targets[@]}"
cd "$dir"
status=0
ctest --output-on-failure -j "$test_jobs" --timeout 600 "${ctest_args[@]}" || status=$?
if [ "$status" -ne 0 ]; then
  python3 ../../scripts/failure-digest.py
fi
exit "$status"
