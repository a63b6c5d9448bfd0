#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR/fuzz for SECONDS (at most 60) from a
# copy of its seed corpus in fuzz/corpus/<target>. A crash fails the run
# and leaves its input in fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-20}
if [ "$seconds" -gt 60 ]; then
    seconds=60
fi
mkdir -p fuzz/artifacts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=0
for target in "$build"/fuzz/Fuzz*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$work/$name"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -r "fuzz/corpus/$name/." "$work/$name/"
    fi
    echo "--- $name for ${seconds} s"
    "$target" "$work/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="fuzz/artifacts/$name-" -print_final_stats=1 2>"$work/$name.log" \
        || { tail -60 "$work/$name.log" >&2; echo "$name failed" >&2; exit 1; }
    grep -E "stat::number_of_executed_units|Done" "$work/$name.log" | tail -2 || true
    count=$((count + 1))
done
echo "fuzz: $count targets ran clean"
