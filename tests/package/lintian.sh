#!/usr/bin/env bash
# Debian's package checker finds no errors in the package (warnings are shown).
# Usage: lintian.sh OUTPUT_DIR
set -euo pipefail
command -v lintian > /dev/null || { echo "SKIP: lintian is not installed"; exit 77; }
lintian --fail-on error --display-info --tag-display-limit 0 "$1"/kelvane_*.deb
echo "lintian: no errors"
