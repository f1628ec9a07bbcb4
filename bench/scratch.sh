# Sourced by the benchmark scripts: scratch_folder NAME KB makes a folder for
# the pictures and outputs of one run, in memory (/dev/shm) when it has KB
# free (so that the times are the programs', not the disk's), else in /tmp;
# TMPDIR chooses another place. The folder goes when the script ends.
scratch_folder() {
    local name=$1 room_needed_kb=$2 place=${TMPDIR:-}
    if [[ -z $place ]]; then
        place=/tmp
        if [[ -d /dev/shm && -w /dev/shm ]] &&
            (($(df -Pk /dev/shm | awk 'NR == 2 { print $4 }') > room_needed_kb)); then
            place=/dev/shm
        fi
    fi
    work=$(mktemp -d "$place/quillora-$name-XXXXXX")
    trap 'rm -rf "$work"' EXIT
}
