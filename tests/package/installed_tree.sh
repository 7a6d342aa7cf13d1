#!/usr/bin/env bash
# Installs the build into a scratch folder as a package would (prefix /usr) and checks
# what the desktop and the software centre read there: the desktop entry and the metainfo
# validate, each against the other and the installed files; the icon theme has every
# size; the metainfo's screenshot is a picture of the repository.
# Usage: installed_tree.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail

build=$1
source_dir=$2
app_id=$3

for tool in desktop-file-validate appstreamcli identify; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr > /dev/null

desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
[ -f "$desktop" ] || fail "no desktop entry $desktop"
[ -f "$metainfo" ] || fail "no metainfo $metainfo"
# Hints are advice (two main categories: the entry shows under both); anything else fails.
report=$(desktop-file-validate "$desktop") || fail "the desktop entry does not validate: $report"
grep -v ': hint: ' <<< "$report" | grep . && fail "the desktop entry has warnings"
appstreamcli validate --no-net "$metainfo" || fail "the metainfo does not validate"
# The tree as a whole: the launchable desktop entry is there and agrees with the metainfo.
appstreamcli validate-tree --no-net "$root" || fail "the installed tree does not validate"

# The entry and each of its actions start an installed program; the entry names an icon
# the theme has at every size.
exec_names=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -n "$exec_names" ] || fail "the desktop entry has no Exec line"
for exec_name in $exec_names; do
    [ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
done
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "no $size x $size icon $png"
    [ "$(identify -format '%w x %h' "$png")" = "$size x $size" ] ||
        fail "$png is $(identify -format '%w x %h' "$png"), not $size x $size"
done

# The screenshot the metainfo shows is the README's picture of the window.
screenshot=$(sed -n 's:.*<image>.*/\(docs/[^<]*\)</image>.*:\1:p' "$metainfo")
[ -n "$screenshot" ] || fail "the metainfo shows no screenshot from docs/"
[ -f "$source_dir/$screenshot" ] || fail "the metainfo's screenshot $screenshot is not in the repository"
grep -q "($screenshot)" "$source_dir/README.md" || fail "README does not show $screenshot"

# Every program has its manual page; the license is the package's copyright file.
for program in "$root"/usr/bin/*; do
    name=$(basename "$program")
    [ -f "$root/usr/share/man/man1/$name.1.gz" ] || fail "no manual page for $name"
done
grep -q "Copyright: 2026 The Kelvane developers" "$root/usr/share/doc/kelvane/copyright" ||
    fail "no copyright file"
echo "installed tree: $(find "$root" -type f | wc -l) files, desktop entry and metainfo valid"
