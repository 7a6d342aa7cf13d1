#!/usr/bin/env bash
# kelvane --zoom 2 on a private Xvfb display: the window is twice as large and its drawing
# area is that of --zoom 1 scaled by 2, every pixel a 2 x 2 block (the same first picture
# of --seed 42 in both).
# Usage: zoom_e2e.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

program=$1
screens=${2:-$(mktemp -d)}
mkdir -p "$screens"

source "$(dirname "$0")/xserver.sh"
require_tools Xvfb xdotool xwininfo import convert compare
start_display 160 1920x1200

# drawing_area ZOOM: starts the program, saves the drawing area (569 x 550 pixels of the
# design, times ZOOM, below the menu bar) as area-ZOOM.png and ends the program.
drawing_area() {
    local zoom=$1 area_top
    start_kelvane "--zoom $zoom" "$screens/program-$zoom.log" 100 --seed 42 --zoom "$zoom"
    read_geometry "$window"
    echo "--zoom $zoom: window $width x $height"
    [ "$width" -eq $((771 * zoom)) ] ||
        fail "--zoom $zoom: window width $width, expected $((771 * zoom))"
    area_top=$((top + height - 550 * zoom))
    # The first picture: 2592 fish cells at --seed 42's default settings; a loaded machine
    # may take a moment to draw it.
    for _ in $(seq 40); do
        import -window root "$screens/zoom-$zoom.png"
        convert "$screens/zoom-$zoom.png" -crop "$((569 * zoom))x$((550 * zoom))+$left+$area_top" \
            +repage "$screens/area-$zoom.png"
        [ "$(convert "$screens/area-$zoom.png" -fill black +opaque '#4040FF' -format '%[fx:mean]' info:)" != 0 ] &&
            break
        sleep 0.25
    done
    stop_kelvane
}

drawing_area 1
drawing_area 2
convert "$screens/area-1.png" -scale 200% "$screens/area-1-scaled.png"
differing=$(compare -metric AE "$screens/area-1-scaled.png" "$screens/area-2.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "--zoom 2 differs from --zoom 1 scaled by 2 in $differing pixels"
echo "PASS"
