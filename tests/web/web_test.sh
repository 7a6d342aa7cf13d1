#!/usr/bin/env bash
# The page's tests: builds the page into PAGE_BUILD, installs the tests' npm packages and
# runs page.test.mjs against BATCH; the screenshots land in OUT.
#
#   web_test.sh PAGE_BUILD BATCH OUT
set -euo pipefail
page_build=$(realpath -m "$1")
batch=$(realpath "$2")
out=$(realpath -m "$3")
source "$(dirname "$0")/../../scripts/setup.sh"  # and into the repository's root

for tool in emcmake node npm /usr/bin/chromium; do
    if ! command -v "$tool" > /dev/null; then
        echo "web_test.sh: skipped: $tool is missing (./scripts/test.sh installs it)"
        exit 77
    fi
done
kelvane_install_browser_test_packages
./scripts/web.sh --single-file --build-dir "$page_build"
mkdir -p "$out"
KELVANE_PAGE="$page_build/page" KELVANE_BATCH="$batch" KELVANE_WEB_OUT="$out" \
    node --test tests/web/page.test.mjs
