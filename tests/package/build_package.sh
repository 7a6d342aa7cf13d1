#!/usr/bin/env bash
# Makes the Debian package from the build folder, as README says, into a fresh folder.
# Usage: build_package.sh CPACK CPACK_CONFIG OUTPUT_DIR
set -euo pipefail
cpack=$1
config=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$config" -B "$out"
debs=("$out"/kelvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package in $out" >&2; exit 1; }
dpkg-deb --info "${debs[0]}"
dpkg-deb --contents "${debs[0]}"
