#!/usr/bin/env bash
# The manual page of a program lists exactly the options its --help lists: every option
# word (-x, --word) of the help text appears in the page and the page names none that the
# help text does not. A page written from an older build, or mangled on the way, fails.
# Usage: manual_options.sh PROGRAM PAGE.1.gz
set -euo pipefail

program=$1
page=$2
[ -s "$page" ] || { echo "FAIL: no manual page $page" >&2; exit 1; }

# Option words: a dash or two and a letter, at the start of a word (not the hyphen inside
# "wrap-around").
options() { grep -oE '(^|[][ ,(=])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[][ ,(=]//' | sort -u; }

help_options=$("$program" --help | options)
# The page as text: roff's escaped dashes plain, font changes removed.
page_options=$(zcat "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(aq/'"'"'/g' |
    grep -v '^\.\\"' | options)

[ -n "$help_options" ] || { echo "FAIL: $program --help lists no options" >&2; exit 1; }
missing=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
extra=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
[ -z "$missing" ] || { echo "FAIL: in --help but not in $page:" $missing >&2; exit 1; }
[ -z "$extra" ] || { echo "FAIL: in $page but not in --help:" $extra >&2; exit 1; }
echo "$(basename "$page"): $(echo $help_options)"
