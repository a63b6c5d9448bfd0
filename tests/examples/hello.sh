#!/usr/bin/env bash
# hello.sh MODE SOURCE BUILD WORK CXX CXXFLAGS LDFLAGS: builds examples/hello
# in WORK, against the framework of BUILD installed into WORK/prefix
# (MODE installed) or with the tree SOURCE added as a subdirectory (MODE
# subdirectory), then runs it headless with run_hello.sh.
set -euo pipefail
mode=$1 source=$2 build=$3 work=$4 cxx=$5 cxxflags=$6 ldflags=$7

rm -rf "$work"
mkdir -p "$work"
configure=(cmake -S "$source/examples/hello" -B "$work/build" -G Ninja
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags")
case $mode in
installed)
    cmake --install "$build" --prefix "$work/prefix" --component development >"$work/install.log"
    # Nothing of the source or build tree may be needed.
    "${configure[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON
    ;;
subdirectory)
    "${configure[@]}" -DZEVRIN_SOURCE_DIR="$source"
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
cmake --build "$work/build"

if [ "$mode" = installed ]; then
    # Imported targets' include directories are system ones.
    grep -qE -- "-isystem $work/prefix/include/zevrin( |$)" "$work/build/build.ninja" \
        || { echo "hello was not compiled against the installed headers" >&2; exit 1; }
    if grep -qE -- "(-I|-isystem )$source( |$)" "$work/build/build.ninja"; then
        echo "hello was compiled against the source tree" >&2
        exit 1
    fi
fi

bash "$(dirname "$0")/run_hello.sh" "$work/build/hello" "$work/run"
echo "hello ($mode) built and ran"
