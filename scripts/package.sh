#!/usr/bin/env bash
# Builds the Debian packages zevrin and libzevrin-dev with CPack into
# build-package/packages/ and checks them: lintian reports no errors, the
# desktop entries pass desktop-file-validate and the AppStream metainfo
# appstreamcli validate --no-net. As root it then installs both packages
# with apt-get, runs /usr/bin/Zevrin under Xvfb from a folder of its own
# (first-run dialog, flight, click), checks the studio beside it and its
# recipe type in the MIME database, builds and runs examples/hello against
# the installed framework, and purges both, checking that no file of them
# is left behind.
#
#   bash scripts/package.sh               build, check, install check
#   bash scripts/package.sh --no-install  build and check only
#
# Installs the Debian packages it needs when they are missing (as root;
# otherwise it prints the apt-get line). A tree with uncommitted changes
# gives packages versioned <version>~dirty.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

install_check=1
for argument in "$@"; do
    case $argument in
    --no-install) install_check=0 ;;
    *)
        echo "usage: bash scripts/package.sh [--no-install]" >&2
        exit 2
        ;;
    esac
done
packages_needed=("${ZEVRIN_BUILD_PACKAGES[@]}" "${ZEVRIN_PACKAGE_PACKAGES[@]}")
if [ "$install_check" -eq 1 ]; then
    packages_needed+=(xvfb xdotool imagemagick x11-utils)
fi
zevrin_install_packages "${packages_needed[@]}"

root=$(pwd)
build=$root/build-package
out=$build/packages

# Debian's build flags, hardening included; the preprocessor's go with the
# compiler's, which is where CMake takes them from.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake --preset package \
    -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" \
    -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build --preset package -j "$(nproc)"
rm -rf "$out"
(cd "$build" && cpack --config CPackConfig.cmake >/dev/null)

program_deb=$(ls "$out"/zevrin_*.deb)
dev_deb=$(ls "$out"/libzevrin-dev_*.deb)
for deb in "$program_deb" "$dev_deb"; do
    echo "=== $(basename "$deb")"
    dpkg-deb --field "$deb" Package Version Depends
done

echo "=== lintian"
lintian --fail-on error --display-info "$program_deb" "$dev_deb"

echo "=== desktop files"
contents=$(mktemp -d /tmp/zevrin-package.XXXXXX)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$program_deb" "$contents"
entries=("$contents"/usr/share/applications/*.desktop)
metainfo=("$contents"/usr/share/metainfo/*.metainfo.xml)
[ -f "${entries[0]}" ] || { echo "no desktop entry in $program_deb" >&2; exit 1; }
[ -f "${metainfo[0]}" ] || { echo "no AppStream metainfo in $program_deb" >&2; exit 1; }
desktop-file-validate "${entries[@]}"
appstreamcli validate --no-net "${metainfo[@]}"
echo "desktop files valid: ${#entries[@]} entries, ${#metainfo[@]} metainfo files"

if [ "$install_check" -eq 0 ]; then
    echo "packages: $(basename "$program_deb") $(basename "$dev_deb") (install check skipped)"
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "the install check needs root: run it as root, or pass --no-install" >&2
    exit 1
fi
for package in zevrin libzevrin-dev; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed"; then
        echo "$package is installed already; the install check needs a machine without it" >&2
        exit 1
    fi
done

# Every path of the packages that is not there before must be gone after
# the purge; directories the system already had stay.
listing=$contents/listing
(dpkg-deb --fsys-tarfile "$program_deb" | tar -t; dpkg-deb --fsys-tarfile "$dev_deb" | tar -t) \
    | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' | sort -u >"$listing"
before=$contents/before
while IFS= read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then
        echo "$path"
    fi
done <"$listing" >"$before"

purge()
{
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zevrin libzevrin-dev >/dev/null
}
echo "=== apt-get install"
export DEBIAN_FRONTEND=noninteractive
(cd "$out" && apt-get install -y -qq "./$(basename "$program_deb")" "./$(basename "$dev_deb")" >/dev/null)
trap 'purge || true; rm -rf "$contents"' EXIT
dpkg-query -W -f='${Package} ${Version} ${Status}\n' zevrin libzevrin-dev

echo "=== the installed program under Xvfb"
bash tests/e2e/installed_zevrin.sh /usr/bin/Zevrin

echo "=== the installed screensaver module"
version=$(dpkg-deb --field "$program_deb" Version)
saver=/usr/libexec/xscreensaver/zevrin
said=$("$saver" --version)
[ "$said" = "zevrin-saver ${version%~dirty}" ] || { echo "$saver --version says '$said', the package is $version" >&2; exit 1; }
[ -f /usr/share/xscreensaver/config/zevrin.xml ] || { echo "no xscreensaver description" >&2; exit 1; }
echo "$saver: $said"

echo "=== the installed studio"
studio=$(readlink -f /usr/bin/ZevrinStudio)
program_dir=$(dirname "$(readlink -f /usr/bin/Zevrin)")
[ -x "$studio" ] && [ "$(dirname "$studio")" = "$program_dir" ] \
    || { echo "/usr/bin/ZevrinStudio is not a program beside the flight in $program_dir" >&2; exit 1; }
[ -f "$program_dir/data/image-saved.wav" ] || { echo "no image-saved.wav in $program_dir/data" >&2; exit 1; }
# The shared MIME database's trigger has compiled the recipe type in.
recipe_glob="application/x-zevrin-recipe:*.zrecipe"
grep -qF "$recipe_glob" /usr/share/mime/globs2 || { echo "the MIME database has no $recipe_glob" >&2; exit 1; }
echo "$studio, recipe files typed by the MIME database"

echo "=== examples/hello against the installed framework"
hello=$contents/hello
cmake -S examples/hello -B "$hello" -G Ninja >/dev/null
cmake --build "$hello" >/dev/null
grep -q -- "-isystem /usr/include/zevrin" "$hello/build.ninja" || { echo "hello did not use /usr/include/zevrin" >&2; exit 1; }
bash tests/examples/run_hello.sh "$hello/hello" "$contents/hello-run"

echo "=== apt-get purge"
purge
trap 'rm -rf "$contents"' EXIT
left=$(comm -23 "$listing" "$before" | while IFS= read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then
        echo "$path"
    fi
done)
if grep -qF "$recipe_glob" /usr/share/mime/globs2; then
    left="$left${left:+$'\n'}the recipe type in /usr/share/mime/globs2"
fi
if [ -n "$left" ]; then
    echo "left behind after the purge:" >&2
    echo "$left" >&2
    exit 1
fi
if dpkg-query -W -f='${Status}' zevrin libzevrin-dev 2>/dev/null | grep -q "installed"; then
    echo "still installed after the purge" >&2
    exit 1
fi
echo "purged: none of the $(comm -23 "$listing" "$before" | wc -l) paths the packages added is left"
echo "packages: $(basename "$program_deb") $(basename "$dev_deb")"
