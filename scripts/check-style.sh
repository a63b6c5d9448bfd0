#!/usr/bin/env bash
# Checks that need no build: formatting, that every public header compiles
# on its own, and that the outside libraries stay inside the platform
# machinery.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0
sources=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' | sort)

# Formatting, with the pinned clang-format.
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "clang-format-14 is missing" >&2
    exit 1
fi
if ! echo "$sources" | xargs "$format" --dry-run -Werror 2>/tmp/zevrin-format.$$; then
    head -40 /tmp/zevrin-format.$$ >&2
    echo "formatting: run $format -i on the files above" >&2
    failed=1
fi
rm -f /tmp/zevrin-format.$$

# Outside library headers: only .cpp files and internal headers of the
# folders that own each library may include them.
library_includes='#\s*include\s*[<"](SDL2?/|SDL[_a-z]*\.h|ft2build\.h|freetype/|fontconfig/|X11/|tiff[a-z]*\.h|webp/|png\.h)'
while IFS= read -r file; do
    [ -n "$file" ] || continue
    case "$file" in
    platform/display/*.cpp | platform/display/*.h | platform/text/*.cpp | platform/text/*.h) ;;
    platform/translation/*.cpp | platform/media/*.cpp) ;;
    tests/* | bench/* | fuzz/*) ;;
    *)
        echo "$file: includes an outside library's header outside the platform machinery" >&2
        failed=1
        ;;
    esac
done < <(echo "$sources" | xargs grep -lE "$library_includes" || true)

# Every public header compiles on its own.
compiler=${CXX:-c++}
public_headers=$(echo "$sources" | grep -E '^(platform|foundation|imaging|framework|app)/.*\.h$' \
    | grep -vE '^platform/(display|text)/|/detail/|Private\.h$' || true)
for header in $public_headers; do
    if ! echo "#include \"$header\"" | "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -I. -x c++ - 2>/tmp/zevrin-header.$$; then
        echo "$header does not compile on its own:" >&2
        head -10 /tmp/zevrin-header.$$ >&2
        failed=1
    fi
done
rm -f /tmp/zevrin-header.$$

# Each umbrella header includes every public header of its layer.
for umbrella in platform/Platform.h foundation/Foundation.h imaging/Imaging.h framework/Framework.h; do
    layer=${umbrella%%/*}
    for header in $(echo "$public_headers" | grep "^$layer/"); do
        [ "$header" = "$umbrella" ] && continue
        if ! grep -q "#include \"$header\"" "$umbrella"; then
            echo "$umbrella does not include $header" >&2
            failed=1
        fi
    done
done

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "style checks passed"
