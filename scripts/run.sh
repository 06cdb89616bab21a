#!/usr/bin/env bash
# Installs what is missing, builds, and runs Natterly against the bundled local chat server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNATTERLY_TESTS=OFF -DNATTERLY_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "The bot's main window is not built yet; nothing to run." >&2
