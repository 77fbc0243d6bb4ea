#!/usr/bin/env bash
# Installs what is missing, builds Quvarin (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQUVARIN_BUILD_TESTS=OFF -DQUVARIN_BUILD_BENCH=OFF
cmake --build build/release --target quvarin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Quvarin inside a virtual X server (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/release/quvarin "$@"
fi
exec build/release/quvarin "$@"
