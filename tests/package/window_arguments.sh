#!/usr/bin/env bash
# The window program's command line: --help and --version answer without a display and
# open no window; any other argument is ignored and the window starts as always (the test
# sees it still running after a few seconds).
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
    "--bogus|offscreen|124|"
    "field.csv|offscreen|124|"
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
    if [ "$status" -ne "$expected" ] || ! grep -qE -- "$pattern" <<< "$output"; then
        echo "FAIL: kelvane $arguments: exit $status (expected $expected), output:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "kelvane's command line as expected"
