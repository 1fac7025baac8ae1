#!/usr/bin/env bash
# Runs one end-to-end scenario: setup.exe driven by the UI driver under Wine.
#   run-scenario.sh BUILD_DIR SCENARIO.ui OUT_DIR
# It prepares what the scenario names in its "# needs:" line:
#   workdir   a folder z:\...\setup-cwd with sub-folders Apps\Tools and Data, passed as WORK
#             (lower case, as the window shows it) and WORKDIR
#   qdrive    drive q: mapped to a folder that the scenario may remove (QDIR)
#   layout    afterwards, check_layout.py checks the screenshots against the layout
# Screenshots (BMP) are also written as PNG beside them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$1" && pwd)
scenario=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d "$build_dir/gui-scenario.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

needs=$(sed -n 's/^# needs: *//p' "$scenario")
# The Windows name of a path: Wine's drive z: is the root. (Not winepath: the first Wine
# command starts the Wine server, which reads the drive mappings once, and q: must be
# mapped before that.)
win() { local p=$1; echo "Z:${p//\//\\}"; }

body() {
    local args=(SETUP="$(win "$build_dir/app/setup.exe")" OUT="$(win "$out")")
    if [[ " $needs " == *" workdir "* ]]; then
        mkdir -p "$scratch/setup-cwd/Apps/Tools" "$scratch/setup-cwd/Data"
        local w
        w=$(win "$scratch/setup-cwd")
        args+=(WORKDIR="$w" WORK="${w,,}")
    fi
    if [[ " $needs " == *" qdrive "* ]]; then
        mkdir -p "$scratch/qdrive"
        args+=(QDIR="$(win "$scratch/qdrive")")
        ln -sfn "$scratch/qdrive" "$WINEPREFIX/dosdevices/q:"
    fi
    local rc=0
    wine "$build_dir/tests/gui/uidriver.exe" "$(win "$scenario")" "${args[@]}" || rc=$?
    rm -f "$WINEPREFIX/dosdevices/q:"
    [ $rc -eq 0 ] || return $rc
    if [[ " $needs " == *" layout "* ]]; then
        python3 "$here/check_layout.py" "$out" || return 1
    fi
    local bmp
    for bmp in "$out"/*.bmp; do
        [ -e "$bmp" ] && python3 "$here/bmp2png.py" "$bmp"
    done
    return 0
}

export -f body win
export build_dir scenario out scratch needs here
"$here/wine-gui.sh" "$build_dir" bash -c body
