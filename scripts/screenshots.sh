#!/usr/bin/env bash
# Makes README's pictures from the real programs, into docs/:
#   - kelvane-window.png: the window during a run, on a private Xvfb display;
#   - population-graph.png: the window with the population graph beside it (kelvane --graph)
#     after a run, on a display wide enough for both;
#   - example-plot.png: a run of kelvane-batch plotted over time and as a phase plot.
# Uses the programs of the build folder (default build/), brought up to date first.
# Usage: scripts/screenshots.sh [BUILD_DIR]
source "$(dirname "$0")/setup.sh"
build=${1:-build}
docs=$PWD/docs
mkdir -p "$docs"

kelvane_install_missing "${KELVANE_BUILD_PACKAGES[@]}" xvfb xdotool x11-utils imagemagick
kelvane_build_targets "$build" kelvane kelvane-batch
screens=$(mktemp -d)
source tests/e2e/xserver.sh
require_tools Xvfb xdotool xwininfo import
trap 'cleanup; rm -rf "$screens"' EXIT

# The window: the default population, a run started with F2 and caught a moment later,
# while fish and sharks have spread into their waves.
start_display 180
"$build/app/kelvane" > "$screens/program.log" 2>&1 &
app_pid=$!
window=$(await_kelvane_window)
[ -n "$window" ] || fail "no window titled Kelvane"
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key F2
sleep 3
import -window "$window" "$screens/window.png"
xdotool key F2 Escape
wait "$app_pid" || true
app_pid=
convert "$screens/window.png" -strip "$docs/kelvane-window.png"

# The graph: a run of a known seed, stopped after a few cycles of the populations.
kill "$xvfb_pid"
wait "$xvfb_pid" 2> /dev/null || true
start_display 181 1920x1080
"$build/app/kelvane" --seed 42 --graph > "$screens/graph.log" 2>&1 &
app_pid=$!
window=$(await_kelvane_window)
[ -n "$window" ] || fail "no window titled Kelvane"
graph=
for _ in $(seq 100); do
    graph=$(xdotool search --onlyvisible --name '^Kelvane: population graph$' 2> /dev/null | head -n 1)
    [ -n "$graph" ] && break
    sleep 0.1
done
[ -n "$graph" ] || fail "no population graph"
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key F2
sleep 6
xdotool key F2
sleep 0.5
# Both windows, side by side as they stand, cut from the screen.
place() {  # place WINDOW: "LEFT TOP RIGHT BOTTOM"
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                             /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, x + w, y + h}'
}
read -r main_left main_top main_right main_bottom < <(place "$window")
read -r graph_left graph_top graph_right graph_bottom < <(place "$graph")
left=$((main_left < graph_left ? main_left : graph_left))
top=$((main_top < graph_top ? main_top : graph_top))
right=$((main_right > graph_right ? main_right : graph_right))
bottom=$((main_bottom > graph_bottom ? main_bottom : graph_bottom))
import -window root "$screens/screen.png"
xdotool key Escape
wait "$app_pid" || true
app_pid=
convert "$screens/screen.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    -strip "$docs/population-graph.png"

# The plot: one run at the defaults, long enough for several cycles of the populations.
"$build/batch/kelvane-batch" --seed 42 --chronons 2000 --quiet --plot "$screens/plot.png" \
    > /dev/null 2>&1
convert "$screens/plot.png" -strip "$docs/example-plot.png"
echo "wrote $docs/kelvane-window.png, $docs/population-graph.png and $docs/example-plot.png"
