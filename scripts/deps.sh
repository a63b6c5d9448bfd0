# Debian packages the build, the tests, the packaging and the benchmarks
# need, and one function that installs whichever of them are missing.
# Sourced by the set-up scripts.

ZEVRIN_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev
    libfreetype-dev libfontconfig-dev fonts-dejavu-core
    libx11-dev libxext-dev
    libtiff-dev libwebp-dev
    shared-mime-info hicolor-icon-theme
)
ZEVRIN_TEST_PACKAGES=(
    libgtest-dev libgmock-dev
    clang libclang-rt-14-dev clang-format-14
    xvfb xdotool imagemagick x11-utils libxss-dev xclip
    flac vorbis-tools
    desktop-file-utils appstream man-db
)
# Wanted by one end-to-end test (the screensaver module under the real
# daemon), which is skipped when they cannot be installed.
ZEVRIN_OPTIONAL_TEST_PACKAGES=(
    xscreensaver
)
ZEVRIN_PACKAGE_PACKAGES=(
    dpkg-dev file lintian desktop-file-utils appstream man-db
)
ZEVRIN_BENCH_PACKAGES=(
    libbenchmark-dev libpixman-1-dev libopencv-dev libimagequant-dev libpng-dev
)

# zevrin_install_packages PACKAGE... installs the packages that dpkg does not
# list as installed. As root it runs apt-get; otherwise it says what to run.
zevrin_install_packages()
{
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them as root: apt-get install ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || return 1
}
