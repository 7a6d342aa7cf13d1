#!/usr/bin/env bash
# Builds the browser page into build/web/page and serves it on 127.0.0.1, printing its
# address (Ctrl-C ends the server):
#
#   ./scripts/web.sh                 build, then serve on a free port
#   ./scripts/web.sh --port 8080     build, then serve on port 8080
#   ./scripts/web.sh --build         only build
#   ./scripts/web.sh --build-dir DIR build into DIR instead of build/web
#   ./scripts/web.sh --single-file   build, and also make the page as one file that runs
#                                    from a folder or a USB stick: DIR/page/kelvane.html
source "$(dirname "$0")/setup.sh"

usage() {
    echo "usage: ./scripts/web.sh [--build] [--single-file] [--port N] [--build-dir DIR]" >&2
    exit 2
}

build_only=false
single_file=false
port=0
dir=build/web
while [ $# -gt 0 ]; do
    case $1 in
        --build) build_only=true ;;
        --single-file)
            build_only=true
            single_file=true
            ;;
        --port)
            [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -le 65535 ] ||
                { echo "web.sh: --port takes a number 0..65535 (0: a free one)" >&2; exit 2; }
            port=$2
            shift
            ;;
        --build-dir)
            [ $# -ge 2 ] || usage
            dir=$2
            shift
            ;;
        *) usage ;;
    esac
    shift
done

kelvane_install_missing "${KELVANE_WEB_PACKAGES[@]}"
# emcmake names the command it runs on stderr; the rest of stderr is cmake's own.
emcmake cmake -S web -B "$dir" -DCMAKE_BUILD_TYPE=Release > /dev/null 2> >(grep -v "^configure: " >&2)
cmake --build "$dir" -j "$(nproc)" > /dev/null
echo "web.sh: the page is in $dir/page"
if $single_file; then
    node web/single-file.mjs "$dir/page" "$dir/plain/single/kelvane-model-single.js" \
        "$dir/page/kelvane.html"
    echo "web.sh: the page as one file is $dir/page/kelvane.html"
fi
if $build_only; then
    exit 0
fi
exec node web/serve.mjs "$dir/page" "$port"
