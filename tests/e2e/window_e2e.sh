#!/usr/bin/env bash
# Starts the program on a private Xvfb display, finds its window by title, sends real
# keys and reads screenshots as a user would see them:
#   - the window's size, fixed, and its icon;
#   - 2592 blue and 155 dark-red cells in the first picture (default settings);
#   - a picture that changes after the steps of Space;
#   - the error box (a second window titled "Kelvane") for a refused delay;
#   - a clean exit with code 0 on Esc.
# Usage: window_e2e.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

program=$1
screens=${2:-$(mktemp -d)}
mkdir -p "$screens"

source "$(dirname "$0")/xserver.sh"
require_tools Xvfb xdotool xwininfo xprop import convert compare
start_display 90

start_kelvane window "$screens/program.log" 100
read_geometry "$window"
echo "window at $left,$top, $width x $height"
[ "$width" -eq 771 ] || fail "window width $width, expected 771"
menu=$((height - 550))
[ "$menu" -gt 0 ] && [ "$menu" -lt 60 ] ||
    fail "window height $height: not a 550 pixel client area below a menu bar"

# Not resizable, and showing the program's 64 x 64 icon.
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: $width by $height" <<< "$hints" &&
    grep -q "maximum size: $width by $height" <<< "$hints" || fail "the window can be resized"
icon=$(xprop -id "$window" _NET_WM_ICON)
grep -q "Icon (64 x 64)" <<< "$icon" || fail "no 64 x 64 window icon"

# The field: 72 x 72 cells of 7 pixels from (32, 23) of the drawing area, which starts
# below the menu bar. shot NAME takes a screenshot; field NAME crops the field from it.
shot() { import -window root "$screens/$1.png"; }
field() {
    convert "$screens/$1.png" -crop "505x505+$((left + 32))+$((top + menu + 23))" +repage \
        "$screens/$1-field.png"
}
# Counts the cell fills of one colour (#RRGGBB) at the centre pixel of every cell.
count_cells() {
    convert "$screens/$1-field.png" txt:- |
        awk -F'[,: ]+' -v colour="$2" '
            NR > 1 && $1 % 7 == 3 && $2 % 7 == 3 && index($0, colour) { n++ }
            END { print n + 0 }'
}

xdotool windowfocus --sync "$window"

# Polls: a loaded machine may take a moment to draw.
retry() {
    for _ in $(seq 40); do
        "$@" && return 0
        sleep 0.25
    done
    return 1
}
first_picture_complete() {
    shot first
    field first
    blue=$(count_cells first "#4040FF")
    red=$(count_cells first "#D00000")
    [ "$blue" -eq 2592 ] && [ "$red" -eq 155 ]
}
blue=0
red=0
retry first_picture_complete || true
echo "first picture: $blue blue cells, $red dark-red cells"
[ "$blue" -eq 2592 ] || fail "$blue blue cells, expected 2592"
[ "$red" -eq 155 ] || fail "$red dark-red cells, expected 155"

# Number of pixels in which two field pictures differ (the files themselves differ anyway).
differing_pixels() { compare -metric AE "$screens/$1-field.png" "$screens/$2-field.png" null: 2>&1 || true; }
picture_changed() {  # picture_changed BEFORE AFTER
    shot "$2"
    field "$2"
    [ "$(differing_pixels "$1" "$2")" != 0 ]
}

# A single step shows the chronon before it; the second shows the computed one.
xdotool key space
sleep 0.3
xdotool key space
retry picture_changed first stepped || fail "the picture did not change after two steps"

# F2 runs, F2 stops.
xdotool key F2
sleep 1
xdotool key F2
retry picture_changed stepped ran || fail "the picture did not change during a run"

# A refused delay: click into the delay edit, select its text and type a letter.
xdotool mousemove "$((left + 569 + 112 + 20))" "$((top + menu + 328 + 11))" click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 50 x
boxes=0
for _ in $(seq 50); do
    boxes=$(kelvane_windows | wc -l)
    [ "$boxes" -ge 2 ] && break
    sleep 0.1
done
sleep 0.3
shot error-box
[ "$boxes" -eq 2 ] || fail "no error box for the refused delay ($boxes windows)"
box=$(kelvane_windows | grep -v "^$window\$" | head -n 1)
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 50); do
    [ "$(kelvane_windows | wc -l)" -eq 1 ] && break
    sleep 0.1
done
[ "$(kelvane_windows | wc -l)" -eq 1 ] || fail "the error box did not close"

# Esc closes the window and ends the program with code 0.
xdotool windowfocus --sync "$window"
xdotool key Escape
status=0
for _ in $(seq 100); do
    kill -0 "$app_pid" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2> /dev/null && fail "the program did not end on Esc"
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit code $status"
echo "PASS"
