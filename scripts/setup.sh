# Sourced by the other scripts: installs the Debian packages that are missing and
# configures the build folder. Quick when everything is already there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

KELVANE_PACKAGES=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev libcli11-dev
                  qt6-base-dev
                  fonts-dejavu-core xvfb xdotool x11-utils imagemagick
                  clang libclang-rt-14-dev libx11-dev clang-format git
                  pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas
                  help2man gzip dpkg-dev file lintian appstream desktop-file-utils librsvg2-bin
                  slurm-wlm munge parallel)

kelvane_install_missing() {
    local missing=()
    for package in "${KELVANE_PACKAGES[@]}"; do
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

kelvane_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
    cmake --build "$dir" -j "$(nproc)"
}
