# Sourced by the other scripts: installs the Debian packages that are missing and
# configures the build folder. Quick when everything is already there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# What building every part needs (the window, the batch runner, the Python module, the
# manual pages, the tests and benchmarks), and what only running the tests needs: an X
# server and its tools, the independent checkers (scipy, statsmodels, R's survival and lhs),
# the Python package's tools (venv, build, Dask, Sphinx), the package checks, and a cluster
# engine (slurm-wlm and munge, whose daemons the tests start and stop themselves).
KELVANE_BUILD_PACKAGES=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev libcli11-dev
                        qt6-base-dev qt6-svg-dev libcairo2-dev fonts-dejavu-core libx11-dev
                        pybind11-dev python3-dev python3-numpy help2man gzip
                        zlib1g-dev libzstd-dev libhdf5-dev libgif-dev libvpx-dev libwebm-dev
                        libkissfft-dev libboost-math-dev libboost-random-dev nlohmann-json3-dev)
KELVANE_TEST_PACKAGES=(xvfb xdotool x11-utils imagemagick openbox
                       clang libclang-rt-dev clang-format git
                       python3-pytest python3-pandas python3-scipy python3-statsmodels
                       python3-h5py python3-matplotlib python3-tqdm jupyter-nbconvert
                       python3-ipykernel python3-zstandard zstd ffmpeg faketime
                       python3-venv python3-build python3-distributed python3-sphinx python3-nbsphinx pandoc
                       dpkg-dev file lintian appstream desktop-file-utils
                       slurm-wlm munge parallel r-cran-lhs r-cran-survival poppler-utils)
# The browser page and its tests: emscripten builds the page, Debian's chromium shows it and
# node drives it through playwright-core (npm, tests/web/package-lock.json). A Node.js from
# elsewhere brings its own npm, which Debian's npm package would conflict with.
KELVANE_WEB_PACKAGES=(emscripten)
KELVANE_TEST_PACKAGES+=("${KELVANE_WEB_PACKAGES[@]}" chromium)
command -v npm > /dev/null || KELVANE_TEST_PACKAGES+=(nodejs npm)

kelvane_install_missing() {  # kelvane_install_missing PACKAGE...
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
}

kelvane_build() {  # kelvane_build DIR [CMAKE_OPTION...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
    cmake --build "$dir" -j "$(nproc)"
}

kelvane_build_targets() {  # kelvane_build_targets DIR TARGET...: only these, up to date
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$dir" -j "$(nproc)" --target "$@" > /dev/null
}

kelvane_install_npm_test_packages() {  # kelvane_install_npm_test_packages DIR: as locked
    # Nothing to fetch while the installed packages are newer than the lock file.
    [ "$1/node_modules/.package-lock.json" -nt "$1/package-lock.json" ] && return 0
    (cd "$1" && npm ci --no-audit --no-fund --loglevel=error)
}

kelvane_install_browser_test_packages() {  # the npm packages of tests/web
    kelvane_install_npm_test_packages tests/web
}
