#!/usr/bin/env bash
# Makes the pictures of docs/guide.md again, into docs/images/: starts the
# demo server and the window under a virtual X display (Xvfb), presses a few
# keys and buttons with xdotool and takes each picture with ImageMagick's
# import. The window gets a settings folder of its own, so the operator's
# settings are not touched. Needs a build (default build).
#   scripts/screenshots.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != --in-display ]; then
    bash scripts/setup.sh xvfb xauth imagemagick xdotool
    build=${1:-build}
    cmake --build "$build" --target fareprobe fareprobe-server
    exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" --in-display "$build"
fi
build=$2
out=docs/images
mkdir -p "$out"
work=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# The demo server on a free port.
"$build"/server/fareprobe-server --port 0 2>"$work/server.log" &
pids+=($!)
for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the demo server did not start"; exit 1; }

# A first start's settings, pointed at that server.
mkdir -p "$work/config/Skytramper" && chmod 700 "$work"
cat >"$work/config/Skytramper/fareprobe.conf" <<SETTINGS
[ServerSettings]
ServerIP=127.0.0.1
Port=$port
Departure=FRA
Arrival=JFK
DepDate=15052026
RTDepDate=7
Airline1=LH
SETTINGS

XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work "$build"/fareprobe &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Fare Probe$' | head -n1)
xdotool windowmove --sync "$window" 0 0
eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT

# Clicks a point given in the window's dialog units (377 x 287).
click() {
    xdotool mousemove --window "$window" $(($1 * WIDTH / 377)) $(($2 * HEIGHT / 287)) \
        click "${3:-1}"
    sleep 0.5
}
key() {
    xdotool key --clearmodifiers "$@"
    sleep 1
}
shoot() {
    import -window "$1" "$out/$2"
    echo "$out/$2"
}
# The screen from its corner to the bottom-right of what is not black: the
# window with a menu or a dialog on top.
shoot_screen() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -trim +repage "$out/$1"
    echo "$out/$1"
}

xdotool windowfocus --sync "$window"
shoot "$window" start.png

# Connect, then a request typed into the message field in "~" notation and
# sent with "Send Message".
click 272 21
click 150 272
key ctrl+a
xdotool type --delay 30 '##GETAIRPORTS~FILTER=NEW~~'
click 341 272
shoot "$window" console.png

# Flight query.
click 341 14
shoot "$window" window.png

# The result list's menu on its second line, then its byte view, closed
# again with its Close button.
click 60 212
click 60 212 3
shoot_screen resultmenu.png
key b
bytes=$(timeout 10 xdotool search --sync --onlyvisible --name '^Bytes of line' | head -n1)
shoot "$bytes" byteview.png
eval "$(xdotool getwindowgeometry --shell "$bytes" | sed 's/^/BYTES_/')"
xdotool mousemove --window "$bytes" $((BYTES_WIDTH - 50)) $((BYTES_HEIGHT - 25)) click 1
sleep 0.5

# Find in the list.
click 60 212
key ctrl+f
xdotool type --delay 50 'JFK@LH@Y@ADT@15052026@RT@9'
key Return
shoot "$window" find.png

# The exchange log's window, the flight query's entry (the third row)
# selected.
click 60 212
key ctrl+l
exchanges=$(timeout 10 xdotool search --sync --onlyvisible --name '^Exchanges$' | head -n1)
xdotool windowmove --sync "$exchanges" 0 0
xdotool mousemove --window "$exchanges" 300 88 click 1
sleep 1
shoot "$exchanges" exchanges.png
