#!/usr/bin/env bash
# Makes the README's pictures of the windows again: starts a virtual X display
# (Xvfb), runs the program's windows on it with a list of sample pictures and
# a conversion, and takes each window with ImageMagick's `import`, into docs/:
# principal.png (main window), progresso.png (progress window) and
# dialogo_abrir.png (the picture-open dialog, in Portuguese), and one picture
# of each other window.
#   scripts/screenshots.sh [--points=N] [--dark] [--out=DIR] [BUILD_DIR]
# --points sets the program's font size, --dark a dark palette, --out the
# folder of the pictures (default: docs/); BUILD_DIR defaults to build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
look=()
out=$top/docs
while [ $# -gt 0 ]; do
    case "$1" in
        --points=* | --dark) look+=("$1") ;;
        --out=*) out=${1#--out=} ;;
        *) break ;;
    esac
    shift
done
build=${1:-$top/build}
cmake --build "$build" --target quillora_screenshots

# A few pictures to list, an output folder, and settings of their own.
. "$top/scripts/virtual_desktop.sh"
virtual_desktop_start exemplo paisagem praia montanha jardim ponte farol

mkdir -p "$out"
"$build/quillora_screenshots" ${look[@]+"${look[@]}"} "$out" "$work"/fotos/*.bmp
