#!/usr/bin/env bash
# Builds a fuzz target with clang-14 (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build/fuzz and runs it on a copy of its committed corpus.
#
#   scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
#
# TARGET is the <name> of tests/fuzz/fuzz_<name>.cpp; SECONDS defaults to 60. New inputs go to
# build/fuzz/corpus/TARGET, crashes to build/fuzz/findings/TARGET. A reproducer of a fixed
# finding belongs in tests/fuzz/corpus/TARGET/, where the ordinary test build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
  echo "usage: $0 TARGET [SECONDS] [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
if [ ! -f "tests/fuzz/fuzz_${target}.cpp" ]; then
  echo "no fuzz target tests/fuzz/fuzz_${target}.cpp" >&2
  exit 2
fi

bash scripts/install-deps.sh

dir=build/fuzz
jobs=${FUZZ_BUILD_JOBS:-3}
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
      -DQUVARIN_SANITIZE="fuzzer-no-link,address,undefined" -DQUVARIN_FUZZ=ON \
      -DQUVARIN_BUILD_TESTS=ON -DQUVARIN_BUILD_BENCH=OFF
cmake --build "$dir" -j "$jobs" --target "fuzz_${target}"

corpus="$dir/corpus/$target"
findings="$dir/findings/$target"
mkdir -p "$corpus" "$findings"
if [ -d "tests/fuzz/corpus/$target" ]; then
  cp -n "tests/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$dir/tests/fuzz/fuzz_${target}" -max_len=16384 -max_total_time="$seconds" -print_final_stats=1 \
     -artifact_prefix="$findings/" "$@" "$corpus"
