#!/usr/bin/env bash
# The window program's command line: --help and --version answer without a display and
# open no window; a refused --seed prints one line naming it and exits with code 2 before
# any window is opened (without a display, opening one would end otherwise); a good seed,
# --graph and --zoom start the window (the test sees it still running after a few seconds);
# an unknown option or a stray word left after Qt has taken its own options is refused with
# one line and exit code 2.
# Usage: window_arguments.sh PROGRAM
set -euo pipefail
program=$1
failures=0
# Qt warns on standard error without a runtime folder; a refusal must be the only line.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

# arguments | display platform ("" for none) | exit code | what the output must contain
cases=(
    "--help||0|^Usage: kelvane \[options\]"
    "-h||0|--version +show the version"
    "--version||0|^kelvane [0-9]+\.[0-9]+\.[0-9]+$"
    "-platform offscreen --version|offscreen|0|^kelvane [0-9]"
    "--help||0|--seed N +place the first population"
    "--help||0|--zoom N +draw the windows"
    "--help||0|Ctrl\+G opens the graph again"
    "--bogus|offscreen|2|^kelvane: unknown option '--bogus' \(see kelvane --help\)$"
    "--sed 5|offscreen|2|^kelvane: unknown option '--sed'"
    "-bogus|offscreen|2|^kelvane: unknown option '-bogus'"
    "field.csv|offscreen|2|^kelvane: unexpected argument 'field.csv'"
    "--seed 42 --bogus field.csv|offscreen|2|^kelvane: unknown option '--bogus'"
    "-style fusion --seed 0|offscreen|124|"
    "--seed=4294967295 --graph|offscreen|124|"
    "--zoom 2 --graph|offscreen|124|"
    "--zoom=4|offscreen|124|"
    "--zoom 0||2|^kelvane: --zoom takes a whole number from 1 to 4, not '0'$"
    "--zoom 5||2|^kelvane: --zoom takes .*, not '5'$"
    "--zoom 1.5||2|^kelvane: --zoom takes .*, not '1.5'$"
    "--zoom 2 --zoom 2||2|^kelvane: --zoom is given 2 times; give it once$"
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
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY "${platform_env[@]}" XDG_RUNTIME_DIR="$runtime" \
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
