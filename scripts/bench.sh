#!/usr/bin/env bash
# Builds and runs the benchmarks. Each compares our code with its anchor in
# the same run and prints the ratio. Installs the anchor libraries when
# they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zevrin_install_packages "${ZEVRIN_BUILD_PACKAGES[@]}" "${ZEVRIN_BENCH_PACKAGES[@]}" xvfb x11-utils

cmake --preset bench >/dev/null
cmake --build --preset bench
status=0
for bench in build-bench/bench/bench_*; do
    [ -x "$bench" ] || continue
    # The start-up figure is measured from outside, under Xvfb, below.
    [ "$(basename "$bench")" = bench_startup ] && continue
    echo "=== $(basename "$bench")"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bench" --benchmark_repetitions="${ZEVRIN_BENCH_REPETITIONS:-5}" \
        --benchmark_report_aggregates_only=true "$@" || status=1
done
if [ -x build-bench/bench/bench_startup ]; then
    echo "=== start-up and memory"
    bash bench/startup.sh build-bench || status=1
fi
exit $status
