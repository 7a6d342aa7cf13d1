#!/usr/bin/env bash
# The window program's command line: --help and --version answer without a display and
# open no window; anything else but Qt's own options is refused with exit code 2 and a
# message naming it, before a window opens.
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
    "--bogus|offscreen|2|^kelvane: Unknown option 'bogus'"
    "-platform offscreen --fullscreen|offscreen|2|Unknown option 'fullscreen'"
    "field.csv|offscreen|2|^kelvane: unexpected argument 'field.csv'"
)
for case in "${cases[@]}"; do
    IFS='|' read -r arguments platform expected pattern <<< "$case"
    # shellcheck disable=SC2086  # the arguments are words
    if [ -n "$platform" ]; then
        output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" \
            timeout 20 "$program" $arguments 2>&1) && status=0 || status=$?
    else
        output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            timeout 20 "$program" $arguments 2>&1) && status=0 || status=$?
    fi
    if [ "$status" -ne "$expected" ] || ! grep -qE -- "$pattern" <<< "$output"; then
        echo "FAIL: kelvane $arguments: exit $status (expected $expected), output:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "kelvane's command line as expected"
