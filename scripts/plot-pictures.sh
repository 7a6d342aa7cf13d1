#!/usr/bin/env bash
# Draws the plots shown in README.md with the real batch runner, into docs/. Takes a few
# minutes: the long run has 100,000 chronons and the map sweep 900 runs.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
kelvane_install_missing "${KELVANE_BUILD_PACKAGES[@]}"
kelvane_build_targets build kelvane-batch
batch=build/batch/kelvane-batch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs

# One run, and one long enough that every pixel column holds many chronons.
"$batch" --seed 12345 --chronons 2000 -o /dev/null --plot docs/plot-run.png
"$batch" --seed 7 --chronons 100000 --no-stop -o /dev/null --plot docs/plot-long-run.png
# The same run's populations alone, for a paper's single column in 7 pt type.
"$batch" --seed 12345 --chronons 2000 -o /dev/null --plot-dir "$work/figure" \
    --plot-size one-column --font-size 7
cp "$work/figure/populations.png" docs/plot-one-column.png
# README's sweep: a panel per combination and the outcome map. Its tables are kept to show
# that the same plot is drawn again from them.
"$batch" --seed 42 --fish-breed 2:8 --shark-breed 6:14:2 --runs 3 --chronons 2000 --quiet \
    -o "$work/sweep.csv" --summary "$work/summary.csv" --plot "$work/sweep.png"
"$batch" --from "$work/sweep.csv" --summary "$work/summary.csv" --plot docs/plot-sweep.png
# Four parameters: a grid of maps, one per combination of the two not on the maps' axes.
"$batch" --seed 3 --fish-percent 10,50 --shark-percent 1,20 --fasting 1,3,5 --variant2 both \
    --runs 4 --quiet -o /dev/null --plot docs/plot-four-parameters.png
# The statistics of 10 combinations x 50 runs: bands, survival curves and the period maps.
"$batch" --seed 7 --shark-breed 3:7 --fasting 3,4 --runs 50 --chronons 1500 --quiet \
    -o /dev/null --stats "$work/stats.csv" --plot docs/plot-statistics.png
# Past 100 combinations the map alone.
"$batch" --seed 9 --fish-breed 2:31 --shark-breed 2:31 --chronons 400 --quiet -o /dev/null \
    --plot docs/plot-map.png
ls -l docs/plot-*.png
