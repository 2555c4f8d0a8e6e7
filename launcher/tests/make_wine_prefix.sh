#!/bin/sh
# Makes a Wine prefix in which RPG Maker XP keeps three projects, without Wine itself: the
# prefix's user.reg names the projects folder, dosdevices/c: links to drive_c as Wine sets it up.
#
#   launcher/tests/make_wine_prefix.sh /tmp/rpgxp-prefix
#   WINEPREFIX=/tmp/rpgxp-prefix build/bin/corvenna
#
# corvenna then lists "Dragon Quest "Remix"", "Forest #2" and "gamma"; "beta" (no Game.exe),
# ".hidden" and "rxonly" (only Game.rxproj) are left out.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 PREFIX_FOLDER" >&2
    exit 2
fi
prefix=$1
if [ -e "$prefix/user.reg" ]; then
    echo "$prefix already holds a Wine prefix; choose a new folder" >&2
    exit 1
fi

# The registry names the folder in other letter cases than the disk, as Windows allows.
projects="$prefix/drive_c/users/player/Documents/RPGXP"
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/windows" "$projects"
ln -s ../drive_c "$prefix/dosdevices/c:"

cat > "$prefix/user.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Enterbrain\\RPGXP] 1797079310
#time=1da4b6f2c3d1e00
"BaseLocation"="C:\\Users\\Player\\Documents\\RPGXP"
"Language"=dword:00000009

[Software\\Wine] 1797079300
#time=1da4b6f2c3d1e00
"Version"="win10"
REG

project() {
    mkdir -p "$projects/$1"
    shift
    for file in "$@"; do
        printf 'placeholder\n' > "$projects/${file}"
    done
}
project "gamma" "gamma/Game.exe" "gamma/Game.rxproj"
project "beta"
project "Forest #2" "Forest #2/Game.exe" "Forest #2/Game.rxproj"
project 'Dragon Quest "Remix"' 'Dragon Quest "Remix"/Game.exe' 'Dragon Quest "Remix"/Game.rxproj'
project ".hidden" ".hidden/Game.exe"
project "rxonly" "rxonly/Game.rxproj"

echo "Wine prefix ready: WINEPREFIX=$prefix"
