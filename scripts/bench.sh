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
    # The start-up figure is measured from outside, under Xvfb, below, and
    # the menu's opening on an X server too.
    [ "$(basename "$bench")" = bench_startup ] && continue
    [ "$(basename "$bench")" = bench_menu ] && continue
    echo "=== $(basename "$bench")"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bench" --benchmark_repetitions="${ZEVRIN_BENCH_REPETITIONS:-5}" \
        --benchmark_report_aggregates_only=true "$@" || status=1
done
if [ -x build-bench/bench/bench_menu ]; then
    echo "=== bench_menu (under Xvfb)"
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    if [ -s "$display_file" ]; then
        DISPLAY=":$(head -1 "$display_file")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy build-bench/bench/bench_menu \
            --benchmark_repetitions="${ZEVRIN_BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true "$@" || status=1
    else
        echo "Xvfb did not start: bench_menu not run"
        status=1
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    rm -f "$display_file"
fi
if [ -x build-bench/bench/bench_startup ]; then
    echo "=== start-up and memory"
    bash bench/startup.sh build-bench || status=1
fi
exit $status
