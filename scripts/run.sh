#!/usr/bin/env bash
# Builds Zevrin (release) and runs it. Installs the Debian packages the
# build needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
zevrin_install_packages "${ZEVRIN_BUILD_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release

if [ ! -x build/bin/Zevrin ]; then
    echo "Built the libraries; the Zevrin program itself is not part of the tree yet." >&2
    exit 1
fi
exec build/bin/Zevrin "$@"
