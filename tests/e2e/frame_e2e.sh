#!/usr/bin/env bash
# Where the window opens, on a private Xvfb display: the designed place 241, 47 is that of
# the window's frame. Without a window manager there is no frame and the client area is
# there; under a window manager (openbox) the frame is, and the client area lies inside it
# by the frame's border and title bar (_NET_FRAME_EXTENTS).
# Usage: frame_e2e.sh PROGRAM [LOG_DIR]
set -euo pipefail

program=$1
screens=${2:-$(mktemp -d)}
mkdir -p "$screens"

source "$(dirname "$0")/xserver.sh"
require_tools Xvfb xdotool xwininfo xprop openbox
start_display 130

# client_place WINDOW: the absolute position of the client area, "X Y".
client_place() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                             END {print x, y}'
}
# frame_place WINDOW: the frame's position from the client's and the frame extents
# (left, right, top, bottom), or the client's when the window has no frame.
frame_place() {
    local x y extents left top
    read -r x y < <(client_place "$1")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.*= *//p')
    if [ -z "$extents" ]; then
        echo "$x $y"
        return
    fi
    IFS=', ' read -r left _ top _ <<< "$extents"
    echo "$((x - left)) $((y - top))"
}

# start_program: starts it and waits for its window; sets app_pid and window.
start_program() {
    start_kelvane "$1" "$screens/program-$1.log" 100
}
# Polls: the window moves once, when its frame is known.
placed_at() {  # placed_at WHAT X Y
    local where
    for _ in $(seq 40); do
        where=$("$1" "$window")
        [ "$where" = "$2 $3" ] && return 0
        sleep 0.25
    done
    fail "$1 at $where, expected $2 $3"
}

start_program bare
placed_at client_place 241 47
echo "without a window manager: client area at 241, 47"
stop_kelvane

start_window_manager
start_program framed
for _ in $(seq 40); do
    xprop -id "$window" _NET_FRAME_EXTENTS 2> /dev/null | grep -q "=" && break
    sleep 0.25
done
xprop -id "$window" _NET_FRAME_EXTENTS | grep -q "=" || fail "openbox put no frame around the window"
placed_at frame_place 241 47
read -r x y < <(client_place "$window")
echo "with openbox: frame at 241, 47, client area at $x, $y"
[ "$x $y" != "241 47" ] || fail "the client area, not the frame, is at 241, 47"
stop_kelvane
