#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzz targets,
# then runs every test (fuzzers for a bounded time) with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build/test
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DNATTERLY_SANITIZE=ON -DNATTERLY_FUZZ=ON -DNATTERLY_TESTS=ON -DNATTERLY_BENCH=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
