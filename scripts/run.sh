#!/usr/bin/env bash
# Builds Kelvane and starts the window (the batch runner where the window is not built).
source "$(dirname "$0")/setup.sh"
kelvane_install_missing "${KELVANE_BUILD_PACKAGES[@]}"
kelvane_build build
if [ -x build/app/kelvane ]; then
    exec ./build/app/kelvane "$@"
fi
exec ./build/batch/kelvane-batch "$@"
