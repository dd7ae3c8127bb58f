#!/usr/bin/env bash
# Each fuzz target for a minute; any crash, sanitizer report or broken property fails.
set -euo pipefail
need_packages clang libclang-rt-14-dev
bash fuzz/run_fuzz.sh 60 1
