#!/usr/bin/env bash
# Peak memory and time of converting very large pictures, where memory that
# grows with the picture would show:
#
#   JPEG -> BMP and BMP -> JPEG of one WIDTH x HEIGHT photo-like picture
#   (default 12000 x 9000) with quillora-convert --jobs 1;
#   two such pictures at once with --jobs 2;
#   the information panel filled with the picture, and its preview
#   (quillora_gui_bench, when built);
#   the plainest banded program doing the same work (bench/plain_convert
#   jpg-bmp-banded and bmp-jpg-banded), the yardstick for time.
#
# Peak memory is the largest resident set (/usr/bin/time %M); each command
# runs --repeat times and the fastest run counts.
#
# Usage: bench/large_convert.sh [--build-dir DIR] [--size WxH] [--repeat N]
#   --build-dir DIR  where quillora-convert, bench/plain_convert and
#                    bench/make_photo are (default: build)
#   --size WxH       the picture's size (default 12000x9000)
#   --repeat N       runs of each command (default 3)
# Pictures and outputs live in memory (/dev/shm) when it has room; set TMPDIR
# to choose another place.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build
size=12000x9000
repeat=3

usage() { sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

while [[ $# -gt 0 ]]; do
    case "$1" in
        --build-dir) build=${2:?--build-dir needs a folder}; shift ;;
        --size) size=${2:?--size needs WxH}; shift ;;
        --repeat) repeat=${2:?--repeat needs a number}; shift ;;
        -h | --help) usage; exit 0 ;;
        *) echo "large_convert.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
[[ $repeat =~ ^[1-9][0-9]*$ && $size =~ ^([1-9][0-9]*)x([1-9][0-9]*)$ ]] || { usage >&2; exit 2; }
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}

build=$(cd "$build" && pwd)
convert_exe=$build/quillora-convert
plain_exe=$build/bench/plain_convert
photo_exe=$build/bench/make_photo
for exe in "$convert_exe" "$plain_exe" "$photo_exe" /usr/bin/time; do
    [[ -x $exe ]] || { echo "large_convert.sh: $exe is missing (build the project first)" >&2; exit 1; }
done

# Two pictures, their BMPs and the outputs of one command at a time.
room_needed_kb=$(((width * height * 4 * 5 + width * height * 2) / 1024 + 65536))
. "$repo/bench/scratch.sh"
scratch_folder large "$room_needed_kb"
cd "$work"
mkdir in out

echo "== making two photo-like pictures of $width x $height in $work"
"$photo_exe" "$width" "$height" in/photo1.jpg
cp in/photo1.jpg in/photo2.jpg
"$convert_exe" --quiet --mode jpg-bmp --jobs 1 --output in in/photo1.jpg in/photo2.jpg
printf 'JPEG %d MB, BMP %d MB\n' $(($(stat -c %s in/photo1.jpg) >> 20)) \
    $(($(stat -c %s in/photo1.bmp) >> 20))

# Runs a command once and keeps, for its label, the fastest wall time, the
# least processor time (user and system: what the work itself costs, whatever
# else the machine runs) and the largest peak memory seen.
declare -A best_time best_cpu peak_kb
labels=()
run_once() {
    local label=$1
    shift
    rm -rf out && mkdir out
    /usr/bin/time -f '%e %U %S %M' -o time.txt "$@" >/dev/null
    read -r seconds user system kb <time.txt
    local used
    used=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
    if [[ -z ${best_time[$label]:-} ]]; then
        labels+=("$label")
        best_time[$label]=$seconds best_cpu[$label]=$used peak_kb[$label]=$kb
        return
    fi
    awk -v a="$seconds" -v b="${best_time[$label]}" 'BEGIN { exit !(a < b) }' &&
        best_time[$label]=$seconds
    awk -v a="$used" -v b="${best_cpu[$label]}" 'BEGIN { exit !(a < b) }' &&
        best_cpu[$label]=$used
    ((kb > peak_kb[$label])) && peak_kb[$label]=$kb
    return 0
}

echo "== $repeat rounds, each command once a round: fastest time, least processor time, peak memory"
# Each round runs every command once, so that what else the machine does
# weighs on all of them alike.
for ((round = 0; round < repeat; round++)); do
    run_once "quillora-convert jpg-bmp --jobs 1" "$convert_exe" --quiet --mode jpg-bmp --jobs 1 \
        --output out in/photo1.jpg
    run_once "plain_convert jpg-bmp-banded" "$plain_exe" jpg-bmp-banded out in/photo1.jpg
    run_once "quillora-convert jpg-bmp --jobs 2, two files" "$convert_exe" --quiet --mode jpg-bmp \
        --jobs 2 --output out in/photo1.jpg in/photo2.jpg
    run_once "quillora-convert bmp-jpg --jobs 1" "$convert_exe" --quiet --mode bmp-jpg --jobs 1 \
        --output out in/photo1.bmp
    run_once "plain_convert bmp-jpg-banded" "$plain_exe" bmp-jpg-banded out in/photo1.bmp
    run_once "quillora-convert bmp-jpg --jobs 2, two files" "$convert_exe" --quiet --mode bmp-jpg \
        --jobs 2 --output out in/photo1.bmp in/photo2.bmp
done
for label in "${labels[@]}"; do
    printf '%-44s %7.2f s %7.2f s cpu %7d MB\n' "$label" "${best_time[$label]}" \
        "${best_cpu[$label]}" $((peak_kb[$label] / 1024))
done

# The window with such a picture: the information panel's fill and the
# preview, each in a process of its own for its peak memory.
gui_bench=$build/bench/quillora_gui_bench
if [[ -x $gui_bench ]]; then
    for name in BM_PanelFillOfPhoto BM_PreviewOfPhoto; do
        QUILLORA_BENCH_PHOTO=$work/in/photo1.jpg /usr/bin/time -f '%M' -o time.txt "$gui_bench" \
            --benchmark_filter="$name" --benchmark_min_time=0.01 --benchmark_format=csv \
            >bench.csv 2>/dev/null
        ms=$(awk -F, '/real_time"/ { print $3 }' bench.csv)
        printf '%-44s %7.2f s %7d MB\n' "$name" "$(awk -v m="$ms" 'BEGIN { print m / 1000 }')" \
            $(($(cat time.txt) / 1024))
    done
else
    echo "note: $gui_bench not found; the window's rows are skipped" >&2
fi
