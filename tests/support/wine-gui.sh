#!/usr/bin/env bash
# Runs a command for the window tests: with its own virtual X display (Xvfb, a free
# display number) and the build folder's window-test Wine prefix, which is made on
# first use: a 1024 x 768 Wine desktop, Wine's own fonts, "Times New Roman" drawn with
# its metric twin Liberation Serif. Runs are serialised on the prefix.
#
#   wine-gui.sh BUILD_DIR COMMAND [ARGS...]
# The command sees DISPLAY and WINEPREFIX set. With KIRV_GUI_USE_DISPLAY=1 and a DISPLAY,
# that display is used instead of a virtual one (a person watching the window).
# KIRV_GUI_DPI=N (default 96) runs on a screen of N pixels per inch, with a prefix of its
# own whose LogPixels is N (wineprefix-gui-dpiN), and KIRV_GUI_SCREEN=WxH (default
# 1024x768) gives the screen's and the Wine desktop's size.
set -u
build_dir=$(cd "$1" && pwd)
shift
dpi=${KIRV_GUI_DPI:-96}
screen=${KIRV_GUI_SCREEN:-1024x768}
default_prefix=$build_dir/wineprefix-gui
[ "$dpi" = 96 ] || default_prefix=$build_dir/wineprefix-gui-dpi$dpi
export WINEPREFIX=${KIRV_GUI_PREFIX:-$default_prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers; and no menu entries on the host for the shortcuts that
# the setup makes in the Start Menu (Wine's menu builder would write them).
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

exec 9>"$WINEPREFIX.lock"
flock 9

if [ ! -f "$WINEPREFIX/.kirv-gui-ready" ]; then
    rm -rf "$WINEPREFIX"
    DISPLAY= wineboot -i >/dev/null 2>&1
    DISPLAY= wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    DISPLAY= wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$screen" /f >/dev/null 2>&1
    DISPLAY= wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    DISPLAY= wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' /d 'Liberation Serif' /f \
        >/dev/null 2>&1
    for f in /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon; do
        [ -e "$f" ] && ln -sf "$f" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
    wineserver -w
    touch "$WINEPREFIX/.kirv-gui-ready"
fi

if [ "${KIRV_GUI_USE_DISPLAY:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
    "$@"
    rc=$?
    wineserver -w 2>/dev/null
    exit $rc
fi

# A display of our own: Xvfb picks a free number and writes it to fd 3.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
if [ ! -s "$display_file" ]; then
    echo "wine-gui.sh: Xvfb did not start" >&2
    kill "$xvfb_pid" 2>/dev/null
    exit 1
fi
export DISPLAY=:$(head -1 "$display_file")
rm -f "$display_file"

cleanup() {
    wineserver -k 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

"$@"
