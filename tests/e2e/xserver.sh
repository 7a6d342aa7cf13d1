# Sourced by the end-to-end scripts: a private Xvfb display, the program's process, and
# their cleanup. The sourcing script sets `program` (the window's binary) and `screens` (a
# folder for logs) first.

# Skips the test (exit 77) when one of the given tools is missing.
require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

xvfb_pid=
app_pid=
wm_pid=
cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2> /dev/null; then
        kill "$app_pid" 2> /dev/null || true
    fi
    if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2> /dev/null; then
        kill "$wm_pid" 2> /dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
    fi
}
trap cleanup EXIT

# Starts Xvfb on the first display number from FIRST up that nobody uses and waits until
# it answers. The scripts start from different numbers, since CTest may run them at once.
start_display() {  # start_display FIRST [WIDTHxHEIGHT]
    local display=
    for n in $(seq "$1" 250); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            display=$n
            break
        fi
    done
    [ -n "$display" ] || fail "no free X display"
    # -noreset: without it the server resets whenever its last client leaves (a probe, or
    # the program of an earlier case), and a program connecting at that moment fails.
    Xvfb ":$display" -screen 0 "${2:-1280x800}x24" -nolisten tcp -noreset \
        > "$screens/xvfb-$display.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$display"
    for _ in $(seq 100); do
        xwininfo -root > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "Xvfb did not start"
}

# Starts openbox on the display and waits until it has taken the screen.
start_window_manager() {
    openbox > "$screens/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && return 0
        sleep 0.1
    done
}

# Visible top-level windows titled exactly "Kelvane".
kelvane_windows() { xdotool search --onlyvisible --name '^Kelvane$' 2> /dev/null || true; }

# Prints the id of the program's window once it is visible, waiting up to TRIES tenths of
# a second (default 100); prints nothing when none appears in that time.
await_kelvane_window() {  # await_kelvane_window [TRIES]
    local found=
    for _ in $(seq "${1:-100}"); do
        found=$(kelvane_windows | head -n 1)
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}

# Starts the program with the given options, its output in LOG, and waits up to TRIES
# tenths of a second for its window; sets app_pid and window, or fails naming CASE.
start_kelvane() {  # start_kelvane CASE LOG TRIES [OPTION...]
    "$program" "${@:4}" > "$2" 2>&1 &
    app_pid=$!
    window=$(await_kelvane_window "$3")
    [ -n "$window" ] || fail "$1: no window titled Kelvane"
}

# Ends the program started by start_kelvane, whatever state it is in.
stop_kelvane() {
    kill "$app_pid" 2> /dev/null || true
    wait "$app_pid" 2> /dev/null || true
    app_pid=
}

# The client area of a window on the screen: sets left, top, width and height.
read_geometry() {  # read_geometry WINDOW
    local info
    info=$(xwininfo -id "$1")
    left=$(awk '/Absolute upper-left X/ {print $4}' <<< "$info")
    top=$(awk '/Absolute upper-left Y/ {print $4}' <<< "$info")
    width=$(awk '/Width:/ {print $2}' <<< "$info")
    height=$(awk '/Height:/ {print $2}' <<< "$info")
}

unset QT_QPA_PLATFORM
