#!/usr/bin/env bash
# The count labels as a user sees them during runs at full speed (delay 0), at step width
# 1 and 100, on a private Xvfb display without and with a window manager (openbox):
# screenshots taken while the run goes on must show every label painted (its area differs
# from the empty panel beside it) and the chronon, fish and shark numbers changing from
# one screenshot to the next.
# Usage: labels_e2e.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

program=$1
screens=${2:-$(mktemp -d)}
mkdir -p "$screens"

source "$(dirname "$0")/xserver.sh"
require_tools Xvfb xdotool xwininfo import convert
start_display 150

samples=20
# The four labels (Label7, Label5, Label1, Label2) stand 24 pixels apart from (16, 16) of
# the side panel, 14 high: a strip of four 24-pixel bands holds one each. A band of the
# empty panel is a single light grey; a painted label has dark text pixels in it.
labels=(chronons field fish sharks)
band=24
strip_width=160

# shot NAME: the strip of the labels in a screenshot, taken while the run goes on.
shot() {
    import -window root -crop "${strip_width}x$((4 * band))+$((left + 569 + 16))+$((top + menu + 14))" \
        +repage "$screens/$1.png"
}
# bands NAME: for each band, its darkest grey (0 black .. 1 white) and a checksum of its
# pixels, so that equal numbers give equal lines.
bands() {
    convert "$screens/$1.png" -crop "${strip_width}x$band" +repage -colorspace Gray \
        -format '%[fx:minima] %#\n' info:
}

start_program() {  # start_program CASE
    start_kelvane "$1" "$screens/program-$1.log" 100
    xdotool windowfocus --sync "$window"
    # The frame may still move once a window manager has framed it.
    sleep 1
    read_geometry "$window"
    menu=$((height - 550))
}
click() {  # click X Y: in the side panel
    xdotool mousemove "$((left + 569 + $1))" "$((top + menu + $2))" click 1
}

# sample_run CASE: starts a run with F2, takes the screenshots, stops it and checks them.
sample_run() {
    local case=$1 i
    xdotool key F2
    sleep 0.5
    for i in $(seq "$samples"); do
        shot "$case-$i"
    done
    xdotool key F2
    : > "$screens/$case.bands"
    for i in $(seq "$samples"); do
        bands "$case-$i" | paste -d' ' <(printf '%s\n' "${labels[@]}") - >> "$screens/$case.bands"
    done
    local name darkest distinct
    for name in "${labels[@]}"; do
        darkest=$(awk -v n="$name" '$1 == n && $2 > m {m = $2} END {print m + 0}' "$screens/$case.bands")
        awk -v n="$name" '$1 == n && $2 >= 0.5 {exit 1}' "$screens/$case.bands" ||
            fail "$case: the $name label is blank in a screenshot (see $screens/$case.bands)"
        distinct=$(awk -v n="$name" '$1 == n {print $3}' "$screens/$case.bands" | sort -u | wc -l)
        echo "$case: $name painted in all $samples screenshots (its palest darkest pixel:" \
            "$darkest), $distinct different pictures"
        if [ "$name" = field ]; then
            [ "$distinct" -eq 1 ] || fail "$case: the field size label changes ($distinct pictures)"
        else
            [ "$distinct" -ge 3 ] || fail "$case: the $name label shows $distinct different numbers"
        fi
    done
}

check_runs() {  # check_runs CASE
    start_program "$1"
    click $((16 + 8)) $((296 + 8))  # "Stop at extinction" off: the runs go on
    sample_run "$1-step1"
    click $((112 + 20)) $((360 + 11))  # the step width edit
    xdotool key ctrl+a
    xdotool type --delay 50 100
    sample_run "$1-step100"
    xdotool key Escape
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.1
    done
    wait "$app_pid" || fail "$1: the program did not end cleanly on Esc"
    app_pid=
}

check_runs bare
if command -v openbox > /dev/null; then
    start_window_manager
    check_runs openbox
fi
echo "PASS"
