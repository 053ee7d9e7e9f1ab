#!/bin/sh
# The standalone app, given no audio device (ALSA without its configuration and a JACK server that
# does not exist, so even a machine with a sound card offers none), starts on a display of its own,
# keeps running, and says in its window title and its log that no device is available.
# Argument: the built app.
set -eu
app=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
: >"$work/empty-alsa.conf"

timeout 120 xvfb-run -a sh -c '
    app=$1 work=$2
    HOME=$work/home ALSA_CONFIG_PATH=$work/empty-alsa.conf JACK_DEFAULT_SERVER=korvane-no-such-server \
        "$app" >"$work/log" 2>&1 &
    pid=$!
    title=""
    seconds=0
    while [ "$seconds" -lt 10 ]; do
        sleep 1
        seconds=$((seconds + 1))
        kill -0 "$pid" 2>/dev/null || break
        title=$(xwininfo -root -tree | sed -n "s/^ *0x[0-9a-f]* \"\(Korvane[^\"]*\)\".*/\1/p" | head -n 1)
        [ -n "$title" ] && [ "$seconds" -ge 4 ] && break
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        { wait "$pid"; } 2>/dev/null || true
        echo "running after $seconds s, window: \"$title\"" >"$work/result"
    else
        wait "$pid" && status=0 || status=$?
        echo "exited with status $status" >"$work/result"
    fi
    echo "$title" >"$work/title"
' sh "$app" "$work"

cat "$work/result"
fail=0
grep -q '^running after' "$work/result" || fail=1
if [ "$(cat "$work/title")" != "Korvane - no audio device" ]; then
    echo "window title is \"$(cat "$work/title")\", not \"Korvane - no audio device\""
    fail=1
fi
if ! grep -q 'No audio device is available' "$work/log"; then
    echo "the log does not say that no audio device is available"
    fail=1
fi
if [ "$fail" -ne 0 ]; then
    echo "--- the app's output:"
    cat "$work/log"
fi
exit "$fail"
