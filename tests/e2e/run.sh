#!/usr/bin/env bash
# Runs every end-to-end test (tests/e2e/test_*.sh) against the real
# programs of BUILD_DIR, each under a fresh Xvfb server. A test is a bash
# script that sources lib.sh and exits 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
passed=0
failed=0
for test in tests/e2e/test_*.sh; do
    [ -f "$test" ] || continue
    name=$(basename "$test" .sh)
    start=$(date +%s)
    if ZEVRIN_BUILD="$build" timeout 300 bash "$test" >"/tmp/zevrin-e2e-$name.log" 2>&1; then
        passed=$((passed + 1))
        echo "PASS $name ($(($(date +%s) - start)) s)"
    else
        failed=$((failed + 1))
        echo "FAIL $name ($(($(date +%s) - start)) s)"
        tail -40 "/tmp/zevrin-e2e-$name.log"
    fi
done
echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
