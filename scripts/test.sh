#!/usr/bin/env bash
# Builds Kelvane and runs all tests.
source "$(dirname "$0")/setup.sh"
kelvane_install_missing "${KELVANE_BUILD_PACKAGES[@]}" "${KELVANE_TEST_PACKAGES[@]}"
kelvane_build build -DKELVANE_WERROR=ON  # warnings stop the build here
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Not the tests labelled package: they install the Debian package system-wide (.ci/run).
ctest --test-dir build --output-on-failure -j "$(nproc)" -LE '^package$'
