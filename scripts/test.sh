#!/usr/bin/env bash
# Builds and runs every test: style checks, the documentation's paths,
# unit and display tests in a release build and under ASan+UBSan, the
# threaded tests under TSan, a bounded run of every fuzz target, the
# end-to-end tests under Xvfb, and the Debian packages built and checked
# (not installed: scripts/package.sh does that as root).
# Installs the Debian packages it needs when they are missing. Each stage
# prints its time; the first failing stage stops the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zevrin_install_packages "${ZEVRIN_BUILD_PACKAGES[@]}" "${ZEVRIN_TEST_PACKAGES[@]}" "${ZEVRIN_PACKAGE_PACKAGES[@]}"
zevrin_install_packages "${ZEVRIN_OPTIONAL_TEST_PACKAGES[@]}" || echo "Optional test packages missing; their tests are skipped."

jobs=$(nproc)
fuzz_seconds=${ZEVRIN_FUZZ_SECONDS:-20}
total_start=$(date +%s)

stage()
{
    local name=$1
    shift
    local start
    start=$(date +%s)
    echo "=== ${name}"
    "$@"
    echo "=== ${name}: $(($(date +%s) - start)) s"
}

unit_tests()
{
    local preset=$1
    shift
    cmake --preset "$preset" -DZEVRIN_TESTS=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" "$@"
}

fuzz_targets()
{
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    bash fuzz/run.sh build-fuzz "$fuzz_seconds"
}

stage "style checks" bash scripts/check-style.sh
stage "documentation paths" bash scripts/check-docs.sh
stage "release tests" unit_tests release
stage "asan+ubsan tests" unit_tests asan
stage "tsan tests" unit_tests tsan
stage "fuzz targets" fuzz_targets
stage "end-to-end tests" bash tests/e2e/run.sh build
stage "packages" bash scripts/package.sh --no-install

echo "=== all stages: $(($(date +%s) - total_start)) s"
