#!/usr/bin/env bash
# Checks a package file of the shared MIME database the way the desktop
# reads it: update-mime-database compiles it into a database of its own
# without a word of warning, and the compiled database has, for every type
# the file declares, the type's own file with its comment, each glob
# pattern in globs2, and each string match of its magic with the bytes its
# escapes stand for.
#
#   bash check_mime_package.sh PACKAGE.xml
set -euo pipefail
package=$1
work=$(mktemp -d /tmp/zevrin-mime.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
cp "$package" "$work/mime/packages/"

# In the search path, or it says that it is not.
said=$(XDG_DATA_HOME=$work update-mime-database "$work/mime" 2>&1)
[ -z "$said" ] || { echo "update-mime-database: $said" >&2; exit 1; }

hex() { od -An -tx1 -v | tr -d ' \n'; }
magic=$(hex <"$work/mime/magic")
types=$(grep -o '<mime-type type="[^"]*"' "$package" | sed 's/.*type="//; s/"$//')
[ -n "$types" ] || { echo "$package declares no type" >&2; exit 1; }
checked=0
for type in $types; do
    compiled=$work/mime/$type.xml
    grep -q "<comment>" "$compiled" || { echo "$type: no comment in $compiled" >&2; exit 1; }
    # The declaration of this type only: from its element to its end.
    declaration=$(sed -n "\|<mime-type type=\"$type\"|,\|</mime-type>|p" "$package")
    for pattern in $(echo "$declaration" | grep -o '<glob pattern="[^"]*"' | sed 's/.*pattern="//; s/"$//'); do
        grep -qxF "50:$type:$pattern" "$work/mime/globs2" || { echo "$type: $pattern not in globs2" >&2; exit 1; }
        checked=$((checked + 1))
    done
    if echo "$declaration" | grep -q '<magic'; then
        grep -aqF ":$type]" "$work/mime/magic" || { echo "$type: no magic section" >&2; exit 1; }
    fi
    while IFS= read -r value; do
        [ -n "$value" ] || continue
        [[ $magic == *"$(printf '%b' "$value" | hex)"* ]] || { echo "$type: the magic bytes of '$value' not compiled" >&2; exit 1; }
        checked=$((checked + 1))
    done < <(echo "$declaration" | grep -o '<match type="string"[^>]*value="[^"]*"' | sed 's/.*value="//; s/"$//')
done
echo "$package: $(echo "$types" | wc -w) types, $checked globs and magic strings compiled"
