# Sourced by the scripts that run the program's windows on a virtual X
# display: a work folder removed on exit, pictures to list, settings of their
# own, and Xvfb on the first free display number from :90 on.
#   virtual_desktop_start PREFIX NAME...   sets $work and exports DISPLAY;
#   $work/fotos holds a copy of the sample picture as NAME.bmp for each NAME,
#   $work/convertidas is the output folder, and the settings in
#   XDG_CONFIG_HOME=$work/config name both.

virtual_desktop_start() {
    work=$(mktemp -d "/tmp/$1.XXXXXX")
    xvfb_pid=
    trap virtual_desktop_stop EXIT

    mkdir -p "$work/fotos" "$work/convertidas" "$work/config/Quillora"
    local name
    for name in "${@:2}"; do
        cp "$top/samples/paisagem.bmp" "$work/fotos/$name.bmp"
    done
    cat > "$work/config/Quillora/Config.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Quillora\\Config]
"DirSalvar"="$work/convertidas"
"DirBuscar"="$work/fotos"
REG

    local display=90
    while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp &
    xvfb_pid=$!
    for _ in $(seq 50); do
        xdpyinfo -display ":$display" >/dev/null 2>&1 && break
        sleep 0.1
    done
    export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8
}

virtual_desktop_stop() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
