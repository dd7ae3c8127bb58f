#!/usr/bin/env bash
# The build without vector instructions, as for a processor without them, and its tests:
# the scalar forms of the text scans are compiled and run only here.
set -euo pipefail
cmake -S . -B build-scalar -DTAVRIK_SCALAR_ONLY=ON -DTAVRIK_WERROR=ON
cmake --build build-scalar -j
ctest --test-dir build-scalar --output-on-failure
