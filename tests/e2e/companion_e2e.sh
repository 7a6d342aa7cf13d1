#!/usr/bin/env bash
# The population graph beside the main window under a window manager (openbox), on
# private Xvfb displays of three sizes:
#   - at 1920 x 1080 and 1280 x 1024 the two frames do not overlap; at 1024 x 768 the graph
#     leaves the side panel (the main window's right 202 pixels) uncovered;
#   - Space and F2 pressed in the graph step and run the main window;
#   - Esc closes the graph alone, and Ctrl+G in the main window opens it again.
# Usage: companion_e2e.sh PROGRAM [LOG_DIR]
set -euo pipefail

program=$1
screens=${2:-$(mktemp -d)}
mkdir -p "$screens"

source "$(dirname "$0")/xserver.sh"
require_tools Xvfb xdotool xwininfo xprop openbox import convert compare

graph_windows() {
    xdotool search --onlyvisible --name '^Kelvane: population graph$' 2> /dev/null || true
}
# frame WINDOW: "LEFT TOP RIGHT BOTTOM" of its frame (right and bottom exclusive), from the
# client area and the frame extents.
frame() {
    local left top width height extents l=0 r=0 t=0 b=0
    read_geometry "$1"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.*= *//p')
    [ -z "$extents" ] || IFS=', ' read -r l r t b <<< "$extents"
    echo "$((left - l)) $((top - t)) $((left + width + r)) $((top + height + b))"
}
overlap() {  # overlap "L T R B" "L T R B": pixels the two rectangles share
    local a b
    read -r -a a <<< "$1"
    read -r -a b <<< "$2"
    local across=$(( (a[2] < b[2] ? a[2] : b[2]) - (a[0] > b[0] ? a[0] : b[0]) ))
    local down=$(( (a[3] < b[3] ? a[3] : b[3]) - (a[1] > b[1] ? a[1] : b[1]) ))
    [ "$across" -gt 0 ] && [ "$down" -gt 0 ] && echo $((across * down)) || echo 0
}
# Waits until the graph has stopped moving (the window manager frames it after it shows).
settled_graph() {
    local graph last= now
    for _ in $(seq 100); do
        graph=$(graph_windows | head -n 1)
        if [ -n "$graph" ]; then
            now=$(frame "$graph")
            [ "$now" = "$last" ] && echo "$graph" && return 0
            last=$now
        fi
        sleep 0.2
    done
}
stop_all() {
    kill "$app_pid" 2> /dev/null || true
    wait "$app_pid" 2> /dev/null || true
    kill "$wm_pid" 2> /dev/null || true
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
    app_pid= wm_pid= xvfb_pid=
}

# The field of the main window, cropped from a screenshot: it starts 32, 23 into the
# drawing area, which lies below the menu bar (the client area is 550 + menu high).
field_shot() {  # field_shot NAME
    local left top width height
    read_geometry "$window"
    import -window root "$screens/$1.png"
    convert "$screens/$1.png" -crop "505x505+$((left + 32))+$((top + height - 550 + 23))" +repage \
        "$screens/$1-field.png"
}
field_changed() {  # field_changed BEFORE AFTER
    field_shot "$2"
    [ "$(compare -metric AE "$screens/$1-field.png" "$screens/$2-field.png" null: 2>&1 || true)" != 0 ]
}
retry() {
    for _ in $(seq 40); do
        "$@" && return 0
        sleep 0.25
    done
    return 1
}

display=140
for size in 1920x1080 1280x1024 1024x768; do
    start_display "$display" "$size"
    display=$((display + 1))
    start_window_manager
    # A loaded machine may take a while to show a program started on a fresh display.
    start_kelvane "$size" "$screens/program-$size.log" 300 --seed 42 --graph
    graph=$(settled_graph)
    [ -n "$graph" ] || fail "no population graph ($size)"
    sleep 0.5
    main_frame=$(frame "$window")
    graph_frame=$(frame "$graph")
    read -r _ main_top main_right main_bottom <<< "$main_frame"
    panel="$((main_right - 202)) $main_top $main_right $main_bottom"
    echo "$size: main $main_frame, graph $graph_frame"
    import -window root "$screens/$size.png"
    if [ "$size" = 1024x768 ]; then
        [ "$(overlap "$graph_frame" "$panel")" -eq 0 ] ||
            fail "$size: the graph ($graph_frame) covers the side panel ($panel)"
    else
        [ "$(overlap "$graph_frame" "$main_frame")" -eq 0 ] ||
            fail "$size: the graph ($graph_frame) covers the window ($main_frame)"
    fi
    [ "$size" = 1920x1080 ] || { stop_all; continue; }

    # The graph's keys act on the main window.
    field_shot first
    xdotool windowactivate --sync "$graph"
    xdotool key space
    sleep 0.3
    xdotool key space
    retry field_changed first stepped || fail "Space in the graph did not step the window"
    xdotool key F2
    sleep 1
    xdotool key F2
    retry field_changed stepped ran || fail "F2 in the graph did not run the window"

    # Esc closes the graph alone; Ctrl+G in the main window opens it again.
    xdotool key Escape
    for _ in $(seq 40); do
        [ -z "$(graph_windows)" ] && break
        sleep 0.1
    done
    [ -z "$(graph_windows)" ] || fail "Esc did not close the graph"
    kill -0 "$app_pid" 2> /dev/null || fail "Esc in the graph ended the program"
    xdotool windowactivate --sync "$window"
    xdotool key ctrl+g
    graph=$(settled_graph)
    [ -n "$graph" ] || fail "Ctrl+G did not open the graph again"
    [ "$(overlap "$(frame "$graph")" "$(frame "$window")")" -eq 0 ] ||
        fail "the graph opened again over the window"
    stop_all
done
echo "PASS"
