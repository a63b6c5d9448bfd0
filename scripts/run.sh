#!/usr/bin/env bash
# Builds Zevrin (release) and runs it. Installs the Debian packages the
# build needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zevrin_install_packages "${ZEVRIN_BUILD_PACKAGES[@]}"

# The program and what it reads beside it. The tests are the test
# command's, which turns them back on in the same build directory.
cmake --preset release -DZEVRIN_TESTS=OFF >/dev/null
cmake --build --preset release --target Zevrin
exec build/bin/Zevrin "$@"
