#!/usr/bin/env bash
# The whole test suite once more, built by clang with AddressSanitizer and UBSan.
set -euo pipefail
need_packages clang libclang-rt-14-dev
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DTAVRIK_SANITIZE=ON -DTAVRIK_WERROR=ON
cmake --build build-sanitize -j
ctest --test-dir build-sanitize --output-on-failure
