#!/usr/bin/env bash
# Tries the Windows installer as a user would, under Wine, in a Wine prefix of its own:
#
#   scripts/lib/check-windows-installer.sh SETUP.EXE WORK_FOLDER SAMPLE_PROJECT
#
# For each install mode (the current user, silently with /S; all users, with /S /AllUsers):
# installs, checks the files, the Start-menu shortcuts and the entry in "Apps & features",
# converts SAMPLE_PROJECT's chip sets with the installed porteval-cli.exe (which must find
# 2XSAI.EXE beside itself), uninstalls silently with the command the entry names, and checks that
# nothing is left: no file outside the temporary folder and no registry key that was not there
# before. When DISPLAY is set, the installed windows are started too: each must show its window.
# Exits non-zero with a message at the first failure.
set -euo pipefail
setup=$(realpath "$1")
work=$(realpath -m "$2")
sample=$(realpath "$3")

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineserver -p >"$work/wineserver.log" 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot --init >"$work/wineboot.log" 2>&1
user=$(wine cmd /c 'echo %USERNAME%' </dev/null 2>/dev/null | tr -d '\r')
drive_c=$WINEPREFIX/drive_c
# RPG Maker XP's setting and an empty projects folder, as a user of the launcher has them: the
# launcher then shows its window rather than the box that says RPG Maker XP is missing.
mkdir -p "$drive_c/RPGXP"
wine reg add 'HKCU\Software\Enterbrain\RPGXP' /v BaseLocation /t REG_SZ /d 'C:\RPGXP' /f \
    </dev/null >"$work/reg.log" 2>&1

fail() {
    echo "installer check: $*" >&2
    exit 1
}

# Every file of the prefix's C: drive but the temporary folders, and every registry key (the
# prefix's registry files, flushed by ending the Wine server first).
snapshot() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
    (cd "$drive_c" && find . -type f -not -path './users/*/Temp/*' -not -path './windows/temp/*' |
        sort) >"$1.files"
    grep -h '^\[' "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" | sed 's/\] [0-9]*$/]/' |
        sort >"$1.keys"
    wineserver -p >>"$work/wineserver.log" 2>&1 || true
}

# A registry value as `reg query` prints it; empty when the key or value is missing.
reg_value() {
    wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

windows_to_unix() {
    local path=${1//\\//}
    echo "$drive_c/${path#[Cc]:/}"
}

check_mode() {
    local mode=$1 root=$2 menu=$3
    echo "-- install for $mode"
    snapshot "$work/before-$mode"
    # The installer ends when it has installed: wine waits for it.
    wine "$setup" /S "/$mode" </dev/null >"$work/install-$mode.log" 2>&1 ||
        fail "the installer failed ($mode)"

    local key="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\porteval"
    local location uninstall quiet
    location=$(reg_value "$key" InstallLocation)
    quiet=$(reg_value "$key" QuietUninstallString)
    [ -n "$location" ] || fail "no uninstall entry under $key"
    [ "$(reg_value "$key" DisplayName)" = "porteval and corvenna" ] ||
        fail "the entry's DisplayName is not \"porteval and corvenna\""
    local folder
    folder=$(windows_to_unix "$location")
    echo "installed into $location"
    for file in porteval.exe corvenna.exe porteval-cli.exe 2XSAI.EXE README.txt LICENSE.txt \
        uninstall.exe; do
        [ -f "$folder/$file" ] || fail "$file is missing from $location"
    done
    for shortcut in Porteval.lnk Corvenna.lnk; do
        [ -f "$menu/$shortcut" ] || fail "the shortcut $shortcut is missing from $menu"
    done

    # The installed converter finds the tool beside itself and writes nothing into its folder.
    local converted=$work/converted-$mode
    (cd "$work" && wine "$folder/porteval-cli.exe" --project "$sample" --target "$converted" \
        --filter super2xsai --categories ChipSet </dev/null >"$work/convert-$mode.log" 2>&1) ||
        fail "the installed porteval-cli.exe failed: $(tail -n 3 "$work/convert-$mode.log")"
    ls "$converted/ChipSet/"*/"AutoTile n°16.png" >/dev/null ||
        fail "the installed porteval-cli.exe wrote no autotiles"

    if [ -n "${DISPLAY:-}" ]; then
        check_window "$folder/porteval.exe" '^Porteval 1\.0 by Varnock$' 400 253
        check_window "$folder/corvenna.exe" '^Corvenna$' 339 251
    fi

    # The uninstaller copies itself into the temporary folder and goes on from there: the
    # command returns before the work is done, so the folder is watched until it is gone.
    uninstall=${quiet%%.exe\"*}.exe
    uninstall=${uninstall#\"}
    local arguments=${quiet#*.exe\" }
    # shellcheck disable=SC2086 # the entry's arguments are separate words
    wine "$uninstall" $arguments </dev/null >"$work/uninstall-$mode.log" 2>&1 ||
        fail "the uninstaller failed ($mode)"
    local deadline=$((SECONDS + 60))
    while [ -d "$folder" ] || [ -n "$(reg_value "$key" InstallLocation)" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the uninstaller left $location or its entry"
        sleep 0.5
    done
    for shortcut in Porteval.lnk Corvenna.lnk; do
        [ ! -e "$menu/$shortcut" ] || fail "the shortcut $shortcut is left in $menu"
    done

    snapshot "$work/after-$mode"
    local added
    added=$(comm -13 "$work/before-$mode.files" "$work/after-$mode.files")
    [ -z "$added" ] || fail "files left after uninstalling ($mode): $added"
    # Keys that the programs or the installer made and left; the shared parent of every
    # application's uninstall entry may stay, as it does on Windows.
    added=$(comm -13 "$work/before-$mode.keys" "$work/after-$mode.keys" |
        grep -v -F '[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall]' || true)
    [ -z "$added" ] || fail "registry keys left after uninstalling ($mode): $added"
    echo "uninstalled: nothing left"
}

# Starts an installed window program, waits for its window, then closes it.
# Starts an installed window, waits for it and ends it with a click on its "Quit" button at
# (quit_x, quit_y), client coordinates.
check_window() {
    local program=$1 title=$2 quit_x=$3 quit_y=$4
    local here
    here=$(dirname "${BASH_SOURCE[0]}")
    # shellcheck source=display.sh
    . "$here/display.sh"
    wine "$program" </dev/null >"$work/$(basename "$program").log" 2>&1 &
    local pid=$!
    local window
    window=$(display_wait_window "$title" 120) || fail "$(basename "$program") showed no window"
    echo "$(basename "$program") shows its window"
    display_click "$window" "$quit_x" "$quit_y"
    display_wait_exit "$pid" 60 || {
        kill "$pid" 2>/dev/null
        fail "$(basename "$program") did not end after a click on Quit"
    }
}

check_mode CurrentUser HKCU "$drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
check_mode AllUsers HKLM "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
echo "installer check passed"
