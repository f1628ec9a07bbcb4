#!/usr/bin/env bash
# Reads the program's windows as a screen reader does: starts a virtual X
# display (Xvfb) and a private D-Bus session with the accessibility bus, runs
# the program with Qt's accessibility on, opens the main window, the options
# dialog, the icon dialog, the selection dialog and the progress window from
# the keyboard, and prints every focusable control's role and name
# (scripts/atspi_walk.py). The error window, the last-resort report of a
# failure nothing a user does leads to, is read by the window tests instead
# (tests/app/accessible_names_gui.cpp).
#   scripts/atspi_walk.sh [BUILD_DIR]     (default: build)
# Needs the packages of `scripts/setup.sh --a11y` (for the system's python).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
cmake --build "$build" --target quillora

# Enough pictures for the directory search that the conversion lasts while
# its window is read.
. "$top/scripts/virtual_desktop.sh"
virtual_desktop_start leitura $(seq -f foto%g 150)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# One session bus for the program and the reader; it starts the
# accessibility bus and its registry when they are first asked for.
build=$build top=$top work=$work dbus-run-session -- bash -c '
    read_program() {
        XDG_CONFIG_HOME=$1 "$build/quillora" &
        local program=$!
        /usr/bin/python3 "$top/scripts/atspi_walk.py" quillora "${@:2}"
        local status=$?
        kill "$program" 2>/dev/null
        wait "$program" 2>/dev/null
        return $status
    }
    read_program "$XDG_CONFIG_HOME"
'
