#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for SECONDS (default 60), with WORKERS
# processes each (default 1). Fails on the first finding; the input that caused it is
# kept in BUILD/findings/TARGET/. The corpus grows in BUILD/corpus/, not in the repo.
# Usage: fuzz/run_fuzz.sh [SECONDS] [WORKERS]     (BUILD: $TAVRIK_FUZZ_BUILD or build-fuzz)
set -euo pipefail
seconds=${1:-60}
workers=${2:-1}
cd "$(dirname "$0")/.."
build=${TAVRIK_FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -DTAVRIK_SANITIZE=ON -DTAVRIK_BUILD_FUZZ=ON \
    -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_WERROR=ON >/dev/null
cmake --build "$build" -j

status=0
for row in "convert_line_fuzz line" "whole_file_fuzz file" "report_fuzz file"; do
    set -- $row
    target=$1 seeds=fuzz/corpus/$2
    corpus=$build/corpus/$target findings=$build/findings/$target
    log=$build/$target.log
    mkdir -p "$corpus" "$findings"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
             -artifact_prefix="$findings/" -print_final_stats=1)
    if ((workers > 1)); then
        options+=(-fork="$workers")
    fi
    echo "== $target: $seconds s, $workers worker(s)"
    if ! "$build/fuzz/$target" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1; then
        status=1
    fi
    if [ -n "$(ls -A "$findings")" ]; then
        status=1
    fi
    if ((status)); then
        tail -n 60 "$log"
        ls -l "$findings"
        break
    fi
    grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -n 1
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
done
exit $status
