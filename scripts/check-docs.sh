#!/usr/bin/env bash
# Checks that the documentation in docs/ names only files that exist: every
# relative path in an inline code span (`app/ZevrinView.cpp`, a folder
# `platform/display/`, a word of a command) is looked up from the
# repository's root, every relative link or picture from the page's own
# folder. Fenced code blocks, absolute paths, URLs and variables are not
# looked at.
set -euo pipefail
cd "$(dirname "$0")/.."
docs=(docs/*.md)
# The words of a code span are split, never expanded.
set -f

failed=0
checked=0
for doc in "${docs[@]}"; do
    body=$(awk '/^```/ { fenced = !fenced; next } !fenced' "$doc")
    while IFS= read -r span; do
        for word in $span; do
            word=${word#\"}
            word=${word%\"}
            case $word in
            */*) ;;
            *) continue ;;
            esac
            case $word in
            /* | \$* | -* | *'<'* | *'*'* | *://* | *'::'*) continue ;;
            esac
            checked=$((checked + 1))
            if [ ! -e "$word" ]; then
                echo "$doc names $word, which does not exist" >&2
                failed=1
            fi
        done
    done < <(grep -o '`[^`]*`' <<<"$body" | tr -d '`')
    while IFS= read -r target; do
        target=${target%%#*}
        case $target in
        '' | *://* | mailto:*) continue ;;
        esac
        checked=$((checked + 1))
        if [ ! -e "$(dirname "$doc")/$target" ]; then
            echo "$doc links to $target, which does not exist" >&2
            failed=1
        fi
    done < <(grep -o '](\([^)]*\))' <<<"$body" | sed -e 's/^](//' -e 's/)$//')
done

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "documentation paths exist ($checked checked)"
