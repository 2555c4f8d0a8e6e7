# A real X display for window tests, to be sourced by a bash script:
#
#   source scripts/lib/display.sh
#   trap display_stop EXIT                    # ends Xvfb and the window manager at the end
#   display_start "$work"                     # Xvfb + window manager; exports DISPLAY
#   win=$(display_wait_window '^My title$')   # a visible top-level window, by its title
#   display_click "$win" 120 40               # a click at client coordinates of that window
#   display_screenshot "$win" shot.png        # the window with its frame, as PNG
#   display_wait_file "$work/result.txt"      # a file that another process writes
#
# Everything waits with a time-out (DISPLAY_TIMEOUT seconds, default 60; a slow machine may
# need that long for a first start of Wine) and fails with a message saying what it waited for.
# display_stop ends the processes that display_start started, by their ids: call it from the
# script's EXIT trap, set before display_start (`trap display_stop EXIT`, or a cleanup function
# that calls it), so that nothing is left running whatever fails. The packages: xvfb, xdotool, x11-utils (xprop, xwininfo), icewm,
# imagemagick (import).
#
# Nothing here knows which programs are tested; the same file serves Linux programs and Windows
# programs run under Wine.

DISPLAY_TIMEOUT=${DISPLAY_TIMEOUT:-60}
display_pids=()
display_dir=

display_fail() {
    echo "display: $*" >&2
    return 1
}

# Waits until the command "$@" succeeds, polling; fails after `timeout` seconds with `what` in
# the message. Usage: display_wait_for SECONDS WHAT COMMAND...
display_wait_for() {
    local timeout=$1 what=$2
    shift 2
    local deadline=$((SECONDS + timeout))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            display_fail "timed out after ${timeout}s waiting for $what"
            return 1
        fi
        sleep 0.2
    done
}

# Starts Xvfb (with -noreset, so that the server survives its last client) on a display number
# that is free, and a window manager (IceWM) on it. `work` is a folder for the display's own
# files (the server's log, the window manager's settings). Sets and exports DISPLAY.
# Usage: display_start WORK_FOLDER [WIDTHxHEIGHTxDEPTH]
display_start() {
    display_dir=$1
    local screen=${2:-1600x1200x24}
    mkdir -p "$display_dir"

    # Xvfb picks the first free display number itself and writes it to the descriptor once it
    # accepts connections: no guessing, no race with other servers on the machine.
    local number_file=$display_dir/display-number
    rm -f "$number_file"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" \
        3>"$number_file" >"$display_dir/xvfb.log" 2>&1 &
    display_pids+=($!)
    local xvfb=$!
    display_wait_for "$DISPLAY_TIMEOUT" "the X server to start (see $display_dir/xvfb.log)" \
        display_number_written "$number_file" "$xvfb" || return 1
    export DISPLAY=":$(head -n 1 "$number_file")"

    # A window manager gives the windows frames, title bars and focus as users see them. IceWM
    # follows what a window asks for (a fixed size, which title-bar buttons), as the common
    # desktops do. It is ready once it has announced itself on the root window.
    export ICEWM_PRIVCFG=$display_dir/icewm
    display_icewm_config "$ICEWM_PRIVCFG"
    icewm >"$display_dir/icewm.log" 2>&1 &
    display_pids+=($!)
    display_wait_for "$DISPLAY_TIMEOUT" "the window manager (see $display_dir/icewm.log)" \
        display_wm_ready || return 1
    # A plain desktop colour behind the windows rather than black.
    convert -size 16x16 xc:'#5a6e8c' "$display_dir/desktop.png" &&
        timeout 30 display -window root "$display_dir/desktop.png" || true
    echo "display: $DISPLAY (Xvfb and IceWM, $screen)"
}

display_wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

display_number_written() {
    local file=$1 pid=$2
    if ! kill -0 "$pid" 2>/dev/null; then
        display_fail "the X server ended: $(tail -n 5 "$display_dir/xvfb.log")"
        exit 1 # nothing can be tested without it
    fi
    [ -s "$file" ] && grep -q '^[0-9][0-9]*$' "$file"
}

# IceWM's settings: no task bar or other desktop furniture, new windows take the focus.
display_icewm_config() {
    mkdir -p "$1"
    cat >"$1/preferences" <<'PREFS'
ShowTaskBar=0
TaskBarAutoHide=0
FocusOnAppRaise=1
RequestFocusOnAppRaise=1
ShowPopupsAbovePointer=0
PREFS
    printf 'Theme="default/default.theme"\n' >"$1/theme"
}

# Ends every process that display_start started, newest first, and waits for each.
display_stop() {
    local i
    for ((i = ${#display_pids[@]} - 1; i >= 0; i--)); do
        kill "${display_pids[i]}" 2>/dev/null || true
        wait "${display_pids[i]}" 2>/dev/null || true
    done
    display_pids=()
}

# Prints the id of the first visible top-level window whose title matches the extended
# regular expression `title`, waiting for it to appear. With `not_id`, that window is skipped
# (to find a second window of the same title, such as a message box).
# Usage: display_wait_window TITLE_REGEX [TIMEOUT] [NOT_ID]
display_wait_window() {
    local title=$1 timeout=${2:-$DISPLAY_TIMEOUT} not_id=${3:-}
    local deadline=$((SECONDS + timeout)) id
    while :; do
        for id in $(xdotool search --onlyvisible --name "$title" 2>/dev/null); do
            if [ "$id" != "$not_id" ] && display_is_mapped "$id"; then
                echo "$id"
                return 0
            fi
        done
        if [ "$SECONDS" -ge "$deadline" ]; then
            display_fail "timed out after ${timeout}s waiting for a window titled /$title/"
            display_list_windows >&2
            return 1
        fi
        sleep 0.2
    done
}

# Waits until no visible window has a title matching `title`.
# Usage: display_wait_window_gone TITLE_REGEX [TIMEOUT]
display_wait_window_gone() {
    local title=$1 timeout=${2:-$DISPLAY_TIMEOUT}
    display_wait_for "$timeout" "the window /$title/ to close" \
        display_no_window "$title"
}

display_no_window() {
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]
}

display_is_mapped() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# True when the window is closed or hidden.
display_is_gone() {
    ! display_is_mapped "$1"
}

# Prints the height of a window's client area, in screen pixels.
display_window_height() {
    xwininfo -id "$1" | awk '/^ *Height:/ { print $2 }'
}

# The titles of the visible windows, for messages.
display_list_windows() {
    local id
    echo "visible windows:"
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        echo "  $id: $(xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# Prints the title of a window.
display_window_title() {
    xdotool getwindowname "$1"
}

# Clicks at (x, y), client coordinates of the window (without its frame), in pixels of the
# screen. `count` 2 is a double click.
# Usage: display_click WINDOW X Y [COUNT] [BUTTON]
display_click() {
    local window=$1 x=$2 y=$3 count=${4:-1} button=${5:-1}
    xdotool mousemove --sync --window "$window" "$x" "$y" || return 1
    # A short pause between the clicks of a double click, well inside the toolkits' interval.
    xdotool click --repeat "$count" --delay 80 "$button"
}

# Types a key (xdotool's names: Return, Escape, ctrl+v...) into the window with the focus.
display_key() {
    xdotool key --clearmodifiers "$@"
}

# Gives a window the focus and raises it.
display_activate() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}

# Writes a PNG of the window with its frame (title bar and borders); without a window, of the
# whole screen.
# Usage: display_screenshot WINDOW|root FILE
display_screenshot() {
    local window=$1 file=$2
    mkdir -p "$(dirname "$file")"
    if [ "$window" = root ]; then
        timeout 30 import -window root "$file"
    else
        timeout 30 import -frame -window "$window" "$file"
    fi
}

# Prints a checksum of the pixels of a rectangle of a window's client area (x, y, width,
# height in screen pixels), to tell whether that part of the window has changed.
# Usage: display_region_hash WINDOW X Y WIDTH HEIGHT
display_region_hash() {
    local window=$1 x=$2 y=$3 width=$4 height=$5
    timeout 30 import -window "$window" -crop "${width}x${height}+${x}+${y}" +repage rgb:- |
        md5sum | cut -d ' ' -f 1
}

# Waits until a rectangle of a window no longer shows what it showed when `before` (a
# display_region_hash) was taken.
# Usage: display_wait_region_change WINDOW X Y WIDTH HEIGHT BEFORE [TIMEOUT]
display_wait_region_change() {
    local window=$1 x=$2 y=$3 width=$4 height=$5 before=$6 timeout=${7:-$DISPLAY_TIMEOUT}
    display_wait_for "$timeout" "a change of the window's area ${width}x${height}+${x}+${y}" \
        display_region_differs "$window" "$x" "$y" "$width" "$height" "$before"
}

display_region_differs() {
    [ "$(display_region_hash "$1" "$2" "$3" "$4" "$5")" != "$6" ]
}

# Waits until a rectangle of a window shows again what it showed when `hash` was taken.
# Usage: display_wait_region_is WINDOW X Y WIDTH HEIGHT HASH [TIMEOUT]
display_wait_region_is() {
    local window=$1 x=$2 y=$3 width=$4 height=$5 hash=$6 timeout=${7:-$DISPLAY_TIMEOUT}
    display_wait_for "$timeout" "the window's area ${width}x${height}+${x}+${y} to look as before" \
        display_region_matches "$window" "$x" "$y" "$width" "$height" "$hash"
}

display_region_matches() {
    [ "$(display_region_hash "$1" "$2" "$3" "$4" "$5")" = "$6" ]
}

# Waits until a file exists and is not empty.
# Usage: display_wait_file FILE [TIMEOUT]
display_wait_file() {
    local file=$1 timeout=${2:-$DISPLAY_TIMEOUT}
    display_wait_for "$timeout" "the file $file" test -s "$file"
}

# Waits until a child process of this shell has ended and sets display_exit_status to its exit
# status. Call it in the script's own shell (not in $(...)), which started the process.
# Usage: display_wait_exit PID [TIMEOUT]
display_exit_status=
display_wait_exit() {
    local pid=$1 timeout=${2:-$DISPLAY_TIMEOUT}
    display_exit_status=
    display_wait_for "$timeout" "process $pid to end" display_process_gone "$pid" || return 1
    display_exit_status=0
    wait "$pid" || display_exit_status=$?
}

display_process_gone() {
    ! kill -0 "$1" 2>/dev/null
}
