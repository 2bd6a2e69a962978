#!/usr/bin/env bash
# The installed search window under wine and Xvfb: started on the example bar list (from the
# deploy folder, as installed), its button clicked with the X mouse, and the MORVA.SLU it writes
# compared with the Linux build's; a picture of it in OUT_DIR/windows-search-window.png.
# Usage: search_window.sh DEPLOY_DIR LINUX_REBARCUT SOURCE_DIR WORK_DIR OUT_DIR
set -euo pipefail
deploy=$1 linux=$2 source=$3 work=$4 out=$5
fail() { echo "search_window: $*" >&2; exit 1; }
[ -x "$linux" ] || { echo "search_window: no Linux build at $linux to compare with" >&2; exit 77; }
rm -rf "$work" && mkdir -p "$work/windows" "$work/linux" "$out"
cp "$source/examples/TRAVONIK.CSV" "$work/windows/"
cp "$source/examples/TRAVONIK.CSV" "$work/linux/"
"$linux" --data-dir "$work/linux" --quiet
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
wineboot -i > /dev/null 2>&1 || true
wineserver -w

"$source/scripts/with-xvfb" "-screen 0 800x600x24 -dpi 96" bash -c '
    set -u
    deploy=$1 work=$2 out=$3
    wine "$deploy/rebarcut-gui.exe" --data-dir "$work/windows" > "$work/gui.log" 2>&1 &
    id=""
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "裁切組合" 2> /dev/null | head -n 1) && [ -n "$id" ] && break
        sleep 0.2
    done
    [ -n "$id" ] || { echo "no window came up: $(cat "$work/gui.log")"; wineserver -k; exit 1; }
    sleep 1
    import -window root "$out/windows-search-window-before.png"
    # The button (Command1) is at 16, 152, 265 x 57 in the window.
    xdotool mousemove --window "$id" 148 180 click 1
    for _ in $(seq 300); do [ -f "$work/windows/MORVA.SLU" ] && break; sleep 0.2; done
    sleep 1
    import -window root "$out/windows-search-window.png"
    wineserver -k
    [ -f "$work/windows/MORVA.SLU" ] || { echo "the click wrote no MORVA.SLU"; exit 1; }
' _ "$deploy" "$work" "$out" || fail "the window under wine did not run"
cmp "$work/windows/MORVA.SLU" "$work/linux/MORVA.SLU" || fail "MORVA.SLU differs from the Linux build's"
echo "search_window: clicked under wine; MORVA.SLU as on Linux; $out/windows-search-window.png"
