#!/usr/bin/env bash
# Installs the Debian package system-wide as a user would (apt-get install ./kelvane_*.deb),
# uses what it installed, and removes it again with every package apt-get pulled in, so
# that the machine's packages are as before. Needs root (or sudo without a password).
#   - the Depends field names the package of every library the programs link;
#   - the installed kelvane-batch prints its version and makes the same run as the build;
#   - the system's python3 imports the Python module, where the package has one;
#   - the installed kelvane opens its window with its 64 x 64 icon on an X server and
#     ends on Esc; the desktop entry, the icons and the manual pages are in place.
# Refuses to run (fails) where kelvane is installed already, rather than replace it.
# Usage: package_install.sh OUTPUT_DIR BUILT_KELVANE_BATCH
set -euo pipefail

out=$(realpath "$1")
built_batch=$2
screens=$out/screens
mkdir -p "$screens"

source "$(dirname "$0")/../e2e/xserver.sh"
require_tools apt-get dpkg-query Xvfb xdotool xwininfo xprop readelf ldd
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2> /dev/null || { echo "SKIP: needs root or sudo without a password"; exit 77; }
    sudo=(sudo -n)
fi
apt_get() {
    # Waits for the package database where another apt-get or dpkg holds it.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q \
        -o DPkg::Lock::Timeout=600 "$@"
}
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }

deb=$(realpath "$out"/kelvane_*.deb)
dpkg-query -W -f='${Status}' kelvane 2> /dev/null | grep -q "install ok installed" &&
    fail "kelvane is installed on this machine already; remove it first (apt-get purge kelvane)"

before=$out/packages-before
installed_packages > "$before"
remove_package() {
    # kelvane and whatever came with it; then the list must match the one from before.
    local added
    added=$(comm -13 "$before" <(installed_packages) | tr '\n' ' ')
    if [ -n "$added" ]; then
        echo "removing: $added"
        # shellcheck disable=SC2086  # one word per package
        apt_get purge $added > "$out/remove.log" 2>&1 || { cat "$out/remove.log"; return 1; }
    fi
    if ! cmp -s "$before" <(installed_packages); then
        echo "FAIL: the machine's packages differ from before:" >&2
        diff "$before" <(installed_packages) >&2 || true
        return 1
    fi
}
trap 'status=$?; cleanup; remove_package || status=1; exit $status' EXIT

apt_get install "$deb" > "$out/install.log" 2>&1 || { cat "$out/install.log"; fail "apt-get install failed"; }
echo "installed: $(comm -13 "$before" <(installed_packages) | tr '\n' ' ')"

# Every library the programs link comes from a package the Depends field names.
depends=$(dpkg-query -W -f='${Depends}' kelvane)
echo "Depends: $depends"
depends_names=$(tr ',|' '\n\n' <<< "$depends" | awk 'NF {print $1}')
owner() {  # the package that owns a library path, with or without merged /usr's prefix
    local path=$1
    dpkg-query -S "$path" 2> /dev/null || dpkg-query -S "${path#/usr}" 2> /dev/null ||
        dpkg-query -S "/usr$path" 2> /dev/null || true
}
for program in /usr/bin/kelvane /usr/bin/kelvane-batch; do
    [ -x "$program" ] || fail "$program is not installed"
    libraries=$(ldd "$program")
    for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(awk -v lib="$soname" '$1 == lib {print $3}' <<< "$libraries")
        [ -n "$path" ] && [ "$path" != "not" ] || fail "$program: $soname is not found"
        package=$(owner "$path" | head -n 1 | cut -d: -f1)
        [ -n "$package" ] || fail "$program: no package owns $path"
        grep -qxF "$package" <<< "$depends_names" ||
            fail "$program needs $soname from $package, which Depends does not name"
    done
done

# The batch runner, as installed, makes the same run as the one built here.
[ "$(/usr/bin/kelvane-batch --version)" = "$("$built_batch" --version)" ] ||
    fail "kelvane-batch --version: $(/usr/bin/kelvane-batch --version)"
/usr/bin/kelvane-batch --seed 12345 --chronons 50 > "$out/installed.csv" 2> /dev/null
"$built_batch" --seed 12345 --chronons 50 > "$out/built.csv" 2> /dev/null
[ "$(head -n 1 "$out/installed.csv")" = "chronon,fish,sharks" ] &&
    [ "$(wc -l < "$out/installed.csv")" -eq 51 ] || fail "the installed run printed no table"
cmp "$out/installed.csv" "$out/built.csv" || fail "the installed run differs from the built one"
grep -q "^kelvane " <<< "$(/usr/bin/kelvane --version)" || fail "kelvane --version"

# What the desktop and man read.
desktop=$(dpkg-query -L kelvane | grep '^/usr/share/applications/.*\.desktop$') ||
    fail "no desktop entry installed"
grep -q '^Exec=kelvane$' "$desktop" || fail "$desktop does not start kelvane"
for size in 16 22 24 32 48 64 128 256; do
    [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/kelvane.png" ] || fail "no $size x $size icon"
done
for page in kelvane kelvane-batch; do
    grep -q '^\.SH OPTIONS' <<< "$(zcat "/usr/share/man/man1/$page.1.gz")" || fail "no manual page $page"
done

# The Python module, where the package has one: the system's python3 finds it.
if grep -q '^/usr/lib/python3/dist-packages/kelvane' <<< "$(dpkg-query -L kelvane)"; then
    (cd / && env -u PYTHONPATH /usr/bin/python3 -c 'import kelvane; print("python module:", kelvane.__file__)') ||
        fail "python3 cannot import the installed module"
fi

# The installed window on an X server: its title, its icon, and Esc ends it.
start_display 150
cd "$out"  # the program's working folder: nothing of the source tree
/usr/bin/kelvane > "$screens/program.log" 2>&1 &
app_pid=$!
window=$(await_kelvane_window)
[ -n "$window" ] || fail "the installed kelvane opened no window titled Kelvane"
# (grep on a captured copy: grep -q in a pipe would end xprop early, and pipefail fail it)
icon=$(xprop -id "$window" _NET_WM_ICON 2>&1 || true)
if ! grep -q "Icon (64 x 64)" <<< "$icon"; then
    xprop -id "$window" > "$screens/xprop.log" 2>&1 || true
    fail "the installed kelvane's window has no 64 x 64 icon (its properties: $screens/xprop.log)"
fi
grep -q '"kelvane"' <<< "$(xprop -id "$window" WM_CLASS)" || fail "the window's class is not kelvane"
xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 50); do
    kill -0 "$app_pid" 2> /dev/null || break
    sleep 0.1
done
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the installed kelvane ended with code $status"
echo "installed package: programs run, window with icon, desktop entry, icons, manual pages"
