#!/usr/bin/env bash
# Runs one end-to-end scenario: setup.exe driven by the UI driver under Wine.
#   run-scenario.sh BUILD_DIR SCENARIO.ui OUT_DIR [SETUP.exe]
# The scenario gets SETUP (the build's setup.exe, or the SETUP.exe given), SETUP_DAMAGED,
# SETUP_NOSPACE, SETUP_HOSTILE, SETUP_MANY, SETUP_EMPTY, SETUP_VENDOR, SETUP_VENDOR_USER,
# SETUP_LAB10 and SETUP_LAB11 (the setup executables), ARCHIVE, DAMAGED_ARCHIVE,
# OVERSIZE_ARCHIVE, HOSTILE_ARCHIVE, MANY_ARCHIVE, VENDOR_ARCHIVE, LAB10_ARCHIVE and
# LAB11_ARCHIVE (the archives they carry)
# and OUT, all as Windows paths. A "# screen: DPI WxH" line runs it on a screen of that
# resolution and size. It prepares what the scenario names in its "# needs:" line:
#   workdir    a folder z:\...\setup-cwd with sub-folders Apps\Tools and Data, passed as WORK
#              (lower case, as the window shows it) and WORKDIR
#   qdrive     drive q: mapped to a folder that the scenario may remove (QDIR)
#   rdrive     drive r: the same (RDIR)
#   smalldrive drive t: mapped to a 1 MiB file system (made in a mount namespace of the
#              scenario's own; where none can be made the scenario is skipped, exit 77)
#   fulldrive  drive t: as smalldrive, with its folder t:\Quillon a 48 KiB file system of its
#              own (as a volume mounted in a folder): the drive's free space, which the setup
#              checks, has room for every entry, but the folder fills up while QUILLON.EXE
#              is written (a mount namespace too; skipped, exit 77, where none can be made)
#   planted    a folder z:\...\Downloads, passed as DOWNLOADS, that holds a copy of
#              setup.exe, marker libraries under each name of the scenario's
#              "# planted: NAME..." lines, a marker notepad.exe, and unprotected.exe (the
#              control); each marker, when loaded or run, writes NAME.ran beside itself.
#              PLANTED holds the library names
#   layout     afterwards, check_layout.py checks the screenshots against the layout
#   lnkinfo    afterwards, OUT\Quillon.lnk (or the file of a "# lnkinfo-file: NAME" line) is
#              read with lnkinfo (liblnk-utils) and its fields compared with the scenario's
#              "# lnkinfo: FIELD: VALUE" lines
#   vendor     afterwards, check_vendor_layout.py checks the vendor's welcome screenshot
#   carried    the files of the build's setup.exe's archive, extracted by the build machine's
#              kirv into a folder of the scratch space, passed as CARRIED (expect-same-tree
#              compares an installed folder with it)
#   compare    afterwards (also when the scenario failed), the archive that the scenario
#              saved as OUT\archive.kirv is extracted with the build machine's kirv and
#              compared (diff -r) with the folder named in OUT\destination.txt (the walk
#              command writes both); with the uninstaller saved as OUT\uninstaller.exe,
#              the folder holds it as Uninstall.exe besides
# Screenshots (BMP) are also written as PNG beside them, and the checks read their pixels,
# with ImageMagick's convert: KIRV_CONVERT (as the build found it), or else the first
# convert that says it is ImageMagick's, /usr/bin's first (Debian: imagemagick).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
needs=$(sed -n 's/^# needs: *//p' "$2")
# "# screen: DPI WxH": the scenario runs on a screen of that resolution and size, in a Wine
# prefix of its own (support/wine-gui.sh).
screen_line=$(sed -n 's/^# screen: *//p' "$2")
if [ -n "$screen_line" ]; then
    read -r KIRV_GUI_DPI KIRV_GUI_SCREEN <<<"$screen_line"
    export KIRV_GUI_DPI KIRV_GUI_SCREEN
fi

if [ -z "${KIRV_CONVERT:-}" ]; then
    for candidate in /usr/bin/convert $(type -ap convert); do
        if "$candidate" -version 2>/dev/null | grep -q ImageMagick; then KIRV_CONVERT=$candidate; break; fi
    done
fi
if [ -z "${KIRV_CONVERT:-}" ]; then
    echo "run-scenario.sh: ImageMagick's convert not found (Debian: apt-get install imagemagick)" >&2
    exit 1
fi
export KIRV_CONVERT

if [[ " $needs " == *" smalldrive "* || " $needs " == *" fulldrive "* ]] && [ -z "${KIRV_SCENARIO_MOUNT_NS:-}" ]; then
    if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
        KIRV_SCENARIO_MOUNT_NS=1 exec unshare -m --propagation private bash "$0" "$@"
    fi
    echo "run-scenario.sh: a small drive needs a mount namespace of its own (root): skipped" >&2
    exit 77
fi

build_dir=$(cd "$1" && pwd)
scenario=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3
setup=$build_dir/app/setup.exe
if [ $# -ge 4 ]; then
    [ -f "$4" ] || { echo "run-scenario.sh: no setup $4" >&2; exit 2; }
    setup=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d "$build_dir/gui-scenario.XXXXXX")
cleanup_scratch() {
    if mountpoint -q "$scratch/small/Quillon" 2>/dev/null; then umount -l "$scratch/small/Quillon"; fi
    if mountpoint -q "$scratch/small" 2>/dev/null; then umount -l "$scratch/small"; fi
    rm -rf "$scratch"
}
trap cleanup_scratch EXIT

# The Windows name of a path: Wine's drive z: is the root. (Not winepath: the first Wine
# command starts the Wine server, which reads the drive mappings once, and q: must be
# mapped before that.)
win() { local p=$1; echo "Z:${p//\//\\}"; }

body() {
    local args=(SETUP="$(win "$setup")"
                SETUP_DAMAGED="$(win "$build_dir/tests/setup/setup_damaged.exe")"
                SETUP_NOSPACE="$(win "$build_dir/tests/setup/setup_nospace.exe")"
                SETUP_HOSTILE="$(win "$build_dir/tests/setup/setup_hostile.exe")"
                SETUP_MANY="$(win "$build_dir/tests/setup/setup_many.exe")"
                SETUP_EMPTY="$(win "$build_dir/tests/setup/setup_empty.exe")"
                SETUP_VENDOR="$(win "$build_dir/tests/setup/setup_vendor.exe")"
                SETUP_VENDOR_USER="$(win "$build_dir/tests/setup/setup_vendor_user.exe")"
                SETUP_LAB10="$(win "$build_dir/tests/setup/setup_lab10.exe")"
                SETUP_LAB11="$(win "$build_dir/tests/setup/setup_lab11.exe")"
                VENDOR_ARCHIVE="$(win "$build_dir/tests/setup/vendor/acme.kirv")"
                LAB10_ARCHIVE="$(win "$build_dir/tests/setup/vendor/lab-1.0.kirv")"
                LAB11_ARCHIVE="$(win "$build_dir/tests/setup/vendor/lab-1.1.kirv")"
                MANY_ARCHIVE="$(win "$build_dir/tests/setup/payloads/many.kirv")"
                ARCHIVE="$(win "$build_dir/product/payload.kirv")"
                DAMAGED_ARCHIVE="$(win "$build_dir/tests/setup/payloads/damaged.kirv")"
                OVERSIZE_ARCHIVE="$(win "$build_dir/tests/setup/payloads/oversize.kirv")"
                HOSTILE_ARCHIVE="$(win "$build_dir/tests/setup/payloads/hostile.kirv")"
                OUT="$(win "$out")")
    local drives=()
    # (No earlier run's installed folder or archive is compared.)
    rm -f "$out/destination.txt" "$out/archive.kirv" "$out/uninstaller.exe" "$out/compare.txt"
    if [[ " $needs " == *" workdir "* ]]; then
        mkdir -p "$scratch/setup-cwd/Apps/Tools" "$scratch/setup-cwd/Data"
        local w
        w=$(win "$scratch/setup-cwd")
        args+=(WORKDIR="$w" WORK="${w,,}")
    fi
    local letter
    for letter in q r; do
        if [[ " $needs " == *" ${letter}drive "* ]]; then
            mkdir -p "$scratch/${letter}drive"
            args+=("${letter^^}DIR=$(win "$scratch/${letter}drive")")
            ln -sfn "$scratch/${letter}drive" "$WINEPREFIX/dosdevices/${letter}:"
            drives+=("${letter}:")
        fi
    done
    if [[ " $needs " == *" smalldrive "* || " $needs " == *" fulldrive "* ]]; then
        mkdir -p "$scratch/small"
        mount -t tmpfs -o size=1m kirv-small "$scratch/small"
        ln -sfn "$scratch/small" "$WINEPREFIX/dosdevices/t:"
        drives+=(t:)
    fi
    if [[ " $needs " == *" fulldrive "* ]]; then
        mkdir -p "$scratch/small/Quillon"
        mount -t tmpfs -o size=48k kirv-full "$scratch/small/Quillon"
    fi
    if [[ " $needs " == *" carried "* ]]; then
        mkdir -p "$scratch/setup-files"
        "$build_dir/host-kirv/tools/kirv/kirv" extract -C "$scratch/setup-files" "$build_dir/product/payload.kirv" >/dev/null ||
            { echo "run-scenario.sh: kirv could not extract the setup's archive" >&2; return 1; }
        args+=(CARRIED="$(win "$scratch/setup-files")")
    fi
    if [[ " $needs " == *" planted "* ]]; then
        local downloads=$scratch/Downloads name
        mkdir -p "$downloads"
        cp "$build_dir/app/setup.exe" "$downloads/setup.exe"
        cp "$build_dir/tests/setup/kirv_unprotected_probe.exe" "$downloads/unprotected.exe"
        cp "$build_dir/tests/setup/kirv_marker_program.exe" "$downloads/notepad.exe"
        local planted
        planted=$(sed -n 's/^# planted: *//p' "$scenario" | tr '\n' ' ')
        for name in $planted; do
            cp "$build_dir/tests/setup/kirv_planted_marker.dll" "$downloads/$name"
        done
        args+=(DOWNLOADS="$(win "$downloads")" PLANTED="$planted")
    fi
    # No scenario sees the Apps & features entries of an earlier one: the entries of the
    # test setups (the sample's id and the vendors' of vendor/) are removed, in both roots,
    # by one regedit run (once the drives are mapped: it starts the Wine server).
    local entries=$scratch/entries.reg id root
    echo REGEDIT4 >"$entries"
    for id in Quillon QuillonSigned AcmePhotoStudioProfessional Acme.PhotoLite Acme.PhotoLab; do
        for root in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
            printf '[-%s\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s]\n' "$root" "$id" >>"$entries"
        done
    done
    wine regedit /S "$(win "$entries")"
    local rc=0
    wine "$build_dir/tests/setup/uidriver.exe" "$(win "$scenario")" "${args[@]}" || rc=$?
    local d
    for d in "${drives[@]}"; do rm -f "$WINEPREFIX/dosdevices/$d"; done
    if [[ " $needs " == *" compare "* ]] && ! compare_installed && [ $rc -eq 0 ]; then rc=1; fi
    [ $rc -eq 0 ] || { to_png; return $rc; }
    if [[ " $needs " == *" layout "* ]]; then
        python3 "$here/check_layout.py" "$out" || return 1
    fi
    if [[ " $needs " == *" lnkinfo "* ]]; then
        local lnk
        lnk=$(sed -n 's/^# lnkinfo-file: *//p' "$scenario")
        python3 "$here/check_lnkinfo.py" "$scenario" "$out/${lnk:-Quillon.lnk}" || return 1
    fi
    if [[ " $needs " == *" vendor "* ]]; then
        python3 "$here/check_vendor_layout.py" "$out" || return 1
    fi
    to_png
}

# The screenshots also as PNG (kept when the scenario fails, for a look at what went wrong).
to_png() {
    local bmp
    for bmp in "$out"/*.bmp; do
        [ -e "$bmp" ] && "$KIRV_CONVERT" "$bmp" "${bmp%.bmp}.png"
    done
    return 0
}

# What the setup installed (the folder in OUT/destination.txt) against what it carries
# (OUT/archive.kirv, extracted by the build machine's kirv): the same files, the same bytes,
# and beside them the install record (Uninstall.dat).
compare_installed() {
    if [ ! -f "$out/destination.txt" ] || [ ! -f "$out/archive.kirv" ]; then
        echo "compare: the scenario named no installed folder or archive" >&2
        return 1
    fi
    local destination installed carried=$scratch/carried rc=0
    destination=$(cat "$out/destination.txt")
    installed=$(winepath -u "$destination" 2>/dev/null)
    # (Of a damaged archive kirv extracts the entries that check out and names the others.)
    if ! "$build_dir/host-kirv/tools/kirv/kirv" extract -C "$carried" "$out/archive.kirv" >/dev/null; then
        echo "compare: kirv could not extract every entry of the archive that the setup carries"
        rc=1
    fi
    mkdir -p "$carried"
    local files also=
    files=$(find "$carried" -type f | wc -l)
    if [ ! -f "$installed/Uninstall.dat" ]; then
        echo "compare: $destination holds no install record (Uninstall.dat)"
        rc=1
    fi
    # The uninstaller that the setup leaves beside the files it installs.
    if [ -f "$out/uninstaller.exe" ]; then
        cp "$out/uninstaller.exe" "$carried/Uninstall.exe"
        also=" and the uninstaller it carries as Uninstall.exe"
    fi
    if diff -r -x Uninstall.dat "$carried" "$installed" >"$out/compare.txt" 2>&1; then
        echo "compare: $destination holds the $files files extracted from the setup's archive$also, byte for byte, and the install record"
        return $rc
    fi
    echo "compare: $destination differs from the $files files extracted from the setup's archive$also:"
    sed -e "s|$carried|carried|g" -e "s|$installed|installed|g" "$out/compare.txt"
    return 1
}

export -f body win compare_installed to_png
export build_dir scenario out scratch needs here setup
"$here/../support/wine-gui.sh" "$build_dir" bash -c body
