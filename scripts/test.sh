#!/usr/bin/env bash
# Builds and tests Natterly three ways, each in a build folder of its own:
#   sanitize  build/test          clang, AddressSanitizer + UndefinedBehaviorSanitizer and the
#                                 fuzz targets: every test (fuzzers for a bounded time)
#   release   build/release-test  an optimised build (the default compiler, as scripts/bench.sh):
#                                 every test but the fuzzers
#   tsan      build/tsan-test     clang, ThreadSanitizer: only the tests labelled `threads` (the
#                                 training library's and the two training dialogs'), and only
#                                 what they need is built
# NATTERLY_TEST_RUNS names the runs to make, in that order (default: all three, as CI runs it),
# e.g. NATTERLY_TEST_RUNS=sanitize for a quick local run. Extra arguments go to every run's
# ctest (`scripts/test.sh -R tst_wsock`); a run they leave without a test passes.
# Every run is made even when one before it failed; the status is 1 when any failed.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
read -r -a runs <<<"${NATTERLY_TEST_RUNS:-sanitize release tsan}"
for r in "${runs[@]}"; do
    case $r in
    sanitize | release | tsan) ;;
    *)
        echo "NATTERLY_TEST_RUNS: unknown run '$r' (sanitize, release, tsan)" >&2
        exit 2
        ;;
    esac
done
failed=()
scripts/deps.sh

# run NAME BUILD-FOLDER CTEST-ARGS... -- CMAKE-ARGS... [-- TARGET]
run() {
    local name=$1 build=$2
    shift 2
    local ctestArgs=() cmakeArgs=() target=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do ctestArgs+=("$1"); shift; done
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do cmakeArgs+=("$1"); shift; done
    [ $# -gt 0 ] && shift && target=(--target "$@")
    local start=$SECONDS
    echo "== $name: $build" >&2
    if cmake -S . -B "$build" -G Ninja "${cmakeArgs[@]}" \
        && cmake --build "$build" -j "$jobs" "${target[@]}" \
        && ctest --test-dir "$build" --output-on-failure -j "$jobs" "${ctestArgs[@]}" "${extra[@]}"
    then
        echo "== $name: passed in $((SECONDS - start)) s" >&2
    else
        echo "== $name: FAILED after $((SECONDS - start)) s" >&2
        failed+=("$name")
    fi
}

extra=("$@")
for r in "${runs[@]}"; do
    case $r in
    sanitize)
        CC=clang CXX=clang++ run sanitize build/test -- \
            -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
            -DNATTERLY_SANITIZE=ON -DNATTERLY_FUZZ=ON -DNATTERLY_TESTS=ON -DNATTERLY_BENCH=ON
        ;;
    release)
        run release build/release-test -LE fuzz -- \
            -DCMAKE_BUILD_TYPE=Release -DNATTERLY_FUZZ=OFF -DNATTERLY_TESTS=ON -DNATTERLY_BENCH=OFF
        ;;
    tsan)
        CC=clang CXX=clang++ run tsan build/tsan-test -L threads -- \
            -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
            -DNATTERLY_TSAN=ON -DNATTERLY_TESTS=ON -DNATTERLY_BENCH=OFF \
            -- natterly_threads_tests
        ;;
    esac
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "== failed: ${failed[*]}" >&2
    exit 1
fi
