#!/usr/bin/env bash
# Builds and runs the benchmarks. Each compares our code with its anchor in
# the same run and prints the ratio. Installs the anchor libraries when
# they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zevrin_install_packages "${ZEVRIN_BUILD_PACKAGES[@]}" "${ZEVRIN_BENCH_PACKAGES[@]}"

cmake --preset bench >/dev/null
cmake --build --preset bench
status=0
for bench in build-bench/bench/bench_*; do
    [ -x "$bench" ] || continue
    echo "=== $(basename "$bench")"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bench" --benchmark_repetitions="${ZEVRIN_BENCH_REPETITIONS:-5}" \
        --benchmark_report_aggregates_only=true "$@" || status=1
done
exit $status
