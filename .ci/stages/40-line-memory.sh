#!/usr/bin/env bash
# Peak memory on a 200 MB line stays within a small multiple of the line.
set -euo pipefail
need_packages time
bash bench/line_memory.sh build/tavrik 200 5
