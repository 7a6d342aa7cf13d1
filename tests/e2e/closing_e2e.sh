#!/usr/bin/env bash
# Closes the real program in awkward moments, on a private Xvfb display with real keys and
# clicks, and checks that it ends by itself with exit code 0 every time:
#   - Esc, the menu's "Close" and the title bar's close request during a run;
#   - Esc and the close request during a pause of 2147483647^2 ms after a cycle, and Esc
#     followed at once by a click on the start button;
#   - a burst of keys ending in Esc;
#   - with the delay field's error box open, idle and during a run: Esc answers the box
#     and leaves the window open; the close request or Esc after the box ends the program;
#   - with the population graph open (--graph): Esc during a run and the close request on
#     the main window end the program, graph and all;
#   - Esc that closes the "Settings" list leaves the program running, with the keyboard
#     focus back in the edit that had it (typing there shows the delay's error box).
# Usage: closing_e2e.sh PROGRAM CLOSE_REQUEST [SCREENSHOT_DIR]
set -euo pipefail

program=$1
close_request=$2
screens=${3:-$(mktemp -d)}
mkdir -p "$screens"

source "$(dirname "$0")/xserver.sh"
require_tools Xvfb xdotool xwininfo import
start_display 120

window=
left=0
top=0
menu=0
# Starts the program with the options given and waits for its window; sets window, left,
# top and menu.
start() {  # start CASE [OPTION...]
    if ! kill -0 "$xvfb_pid" 2> /dev/null || ! xwininfo -root > /dev/null 2>&1; then
        local status=0
        wait "$xvfb_pid" 2> /dev/null || status=$?
        echo "$1: the X server had gone (status $status); starting another"
        start_display 120
    fi
    start_kelvane "$1" "$screens/$1.log" 300 "${@:2}"
    read_geometry "$window"
    menu=$((height - 550))
    xdotool windowfocus --sync "$window"
    sleep 0.5
}

# The program must end by itself within the given tenths of a second, with code 0.
expect_end() {  # expect_end CASE TENTHS
    for _ in $(seq "$2"); do
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2> /dev/null; then
        import -window root "$screens/$1-hung.png" || true
        fail "$1: the program did not end"
    fi
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "$1: exit code $status"
    echo "$1: ended with code 0"
}

still_running() {  # still_running CASE
    kill -0 "$app_pid" 2> /dev/null || fail "$1: the program ended too early"
}

# Types into the delay edit after selecting its text.
type_delay() {
    xdotool mousemove "$((left + 569 + 112 + 20))" "$((top + menu + 328 + 11))" click 1
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 30 "$1"
}

# Waits for the error box and prints its window id.
error_box() {
    for _ in $(seq 50); do
        local box
        box=$(kelvane_windows | grep -v "^$window\$" | head -n 1)
        if [ -n "$box" ]; then
            echo "$box"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

click_menu_close() {
    xdotool mousemove "$((left + 20))" "$((top + menu / 2))" click 1
}

# During a run.
start esc-run
xdotool key F2
sleep 0.5
xdotool key Escape
expect_end esc-run 50

start menu-close-run
xdotool key F2
sleep 0.5
click_menu_close
expect_end menu-close-run 50

start close-request-run
xdotool key F2
sleep 0.5
"$close_request" "$window"
expect_end close-request-run 50

# During the longest pause: the window still answers within a pause slice.
start esc-pause
type_delay 2147483647
xdotool key F2
sleep 1
xdotool key Escape
expect_end esc-pause 30

start close-request-pause
type_delay 2147483647
xdotool key F2
sleep 1
"$close_request" "$window"
expect_end close-request-pause 30

# Esc and at once a click on "Simulation (F2)": both wait in the queue while the run
# pauses; the click, handled after the close, must not start a run that keeps the
# program alive without its window.
start esc-then-start
type_delay 2147483647
xdotool mousemove "$((left + 569 + 24 + 70))" "$((top + menu + 408 + 12))"
xdotool key F2
sleep 1
xdotool key Escape click 1
expect_end esc-then-start 30

# A burst of keys faster than the program handles them, with Esc at its end: runs
# started and stopped, steps, and typing in the fish percentage, where the focus starts.
# Everything queued is handled and the program ends.
start burst
burst=()
for i in $(seq 60); do
    case $((i % 4)) in
        0) burst+=(F2) ;;
        1) burst+=(space) ;;
        2) burst+=(F2 $((i % 10)) BackSpace) ;;
        3) burst+=(space F2 space) ;;
    esac
done
xdotool key --delay 1 "${burst[@]}" Escape
expect_end burst 100

# With the error box open: Esc answers the box, and the window stays.
for moment in idle run; do
    start "esc-box-$moment"
    [ "$moment" = run ] && xdotool key F2 && sleep 0.3
    type_delay x
    box=$(error_box) || fail "esc-box-$moment: no error box"
    xdotool windowfocus --sync "$box"
    xdotool key Escape
    sleep 0.5
    still_running "esc-box-$moment"
    [ "$(kelvane_windows | wc -l)" -eq 1 ] || fail "esc-box-$moment: the box did not close"
    xdotool windowfocus --sync "$window"
    xdotool key Escape
    expect_end "esc-box-$moment" 50

    # The close request while the box is open: the box is answered, then the program ends,
    # at once or on Esc.
    start "close-request-box-$moment"
    [ "$moment" = run ] && xdotool key F2 && sleep 0.3
    type_delay x
    box=$(error_box) || fail "close-request-box-$moment: no error box"
    "$close_request" "$window"
    sleep 0.5
    still_running "close-request-box-$moment"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    sleep 0.5
    if kill -0 "$app_pid" 2> /dev/null; then
        echo "close-request-box-$moment: the close request was refused while the box was open"
        xdotool windowfocus --sync "$window"
        xdotool key Escape
    fi
    expect_end "close-request-box-$moment" 50
done
# With the population graph open: closing the main window ends the program.
start esc-graph-run --graph
xdotool key F2
sleep 0.5
xdotool key Escape
expect_end esc-graph-run 50

start close-request-graph --graph
sleep 0.3
"$close_request" "$window"
expect_end close-request-graph 50

# Esc closes the "Settings" list and nothing else; the focus is back in the delay edit,
# so that a letter typed there shows the delay's error box.
start esc-settings
type_delay 0
xdotool mousemove "$((left + 75))" "$((top + menu / 2))" click 1
sleep 0.5
import -window root "$screens/esc-settings-open.png" || true
xdotool key Escape
sleep 0.5
still_running esc-settings
xdotool type --delay 30 x
box=$(error_box) || {
    import -window root "$screens/esc-settings-no-box.png" || true
    fail "esc-settings: typing after the list closed reached no edit"
}
xdotool windowfocus --sync "$box"
xdotool key Return
sleep 0.5
xdotool windowfocus --sync "$window"
xdotool key Escape
expect_end esc-settings 50
echo "PASS"
