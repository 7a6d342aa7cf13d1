#!/usr/bin/env bash
# The window program's command line: --help and --version answer without a display and
# open no window; a refused --seed prints one line naming it and exits with code 2 before
# any window is opened (without a display, opening one would end otherwise); a good seed,
# --graph and any other argument start the window (the test sees it still running after a
# few seconds).
# Usage: window_arguments.sh PROGRAM
set -euo pipefail
program=$1
failures=0

# arguments | display platform ("" for none) | exit code | what the output must contain
cases=(
    "--help||0|^Usage: kelvane \[options\]"
    "-h||0|--version +show the version"
    "--version||0|^kelvane [0-9]+\.[0-9]+\.[0-9]+$"
    "-platform offscreen --version|offscreen|0|^kelvane [0-9]"
    "--help||0|--seed N +place the first population"
    "--bogus|offscreen|124|"
    "field.csv|offscreen|124|"
    "--seed 0|offscreen|124|"
    "--seed=4294967295 --graph|offscreen|124|"
    "--seed 42 --bogus field.csv|offscreen|124|"
    "--seed x||2|^kelvane: --seed takes a whole number from 0 to 4294967295, not 'x'$"
    "--seed -1||2|^kelvane: --seed takes .*, not '-1'$"
    "--seed 4294967296||2|^kelvane: --seed takes .*, not '4294967296'$"
    "--seed=||2|^kelvane: --seed takes .*, not ''$"
    "--seed 12x||2|^kelvane: --seed takes .*, not '12x'$"
    "--seed|offscreen|2|^kelvane: --seed needs a value: a whole number from 0 to 4294967295$"
    "--seed 1 --seed 2||2|^kelvane: --seed is given 2 times; give it once$"
)
for case in "${cases[@]}"; do
    IFS='|' read -r arguments platform expected pattern <<< "$case"
    # A window that starts runs until it is closed: 124 is timeout's code for "still running".
    limit=20
    [ "$expected" -eq 124 ] && limit=3
    platform_env=(-u QT_QPA_PLATFORM)
    [ -z "$platform" ] || platform_env=(QT_QPA_PLATFORM="$platform")
    # shellcheck disable=SC2086  # the arguments are words
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY "${platform_env[@]}" \
        timeout "$limit" "$program" $arguments 2>&1) && status=0 || status=$?
    # A refusal is the one line on standard error.
    lines=$(grep -c . <<< "$output" || true)
    if [ "$status" -ne "$expected" ] || ! grep -qE -- "$pattern" <<< "$output" ||
        { [ "$expected" -eq 2 ] && [ "$lines" -ne 1 ]; }; then
        echo "FAIL: kelvane $arguments: exit $status (expected $expected), output:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "kelvane's command line as expected"
