#!/usr/bin/env bash
# The installer under wine, in a wine prefix of its own (a fresh Windows, no D: drive): a silent
# install (/S) into C:\rebarcut, the Start-menu entries of both windows, the installed program
# run from its own folder with nothing else on its path (a search, and the refusal of the default
# data folder on the missing D: drive), then a silent uninstall that leaves nothing behind.
# Usage: installer.sh SETUP_EXE SOURCE_DIR WORK_DIR
set -euo pipefail
setup=$1 source=$2 work=$3
fail() { echo "installer: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH DISPLAY
wineboot -i > /dev/null 2>&1 || true
wineserver -w

echo "installer: $(basename "$setup"), $(stat -c %s "$setup") bytes"
wine "$setup" /S '/D=C:\rebarcut' > "$work/install.log" 2>&1 || fail "the installer failed: $(cat "$work/install.log")"
wineserver -w
installed=$WINEPREFIX/drive_c/rebarcut
for f in rebarcut.exe rebarcut-gui.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
    plugins/platforms/qwindows.dll translations/qtbase_zh_TW.qm fonts/ukai.ttc qt.conf \
    rebarcut-gui.ico rebarcut-plan.ico uninstall.exe; do
    [ -f "$installed/$f" ] || fail "not installed: $f"
done
menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/rebarcut
for entry in 鋼筋裁切組合計算 鋼筋下料計畫; do
    [ -f "$menu/$entry.lnk" ] || fail "no Start-menu entry $entry: $(ls "$menu" 2>&1)"
done

# The installed program, from its own folder only.
mkdir -p "$work/data"
cp "$source/examples/TRAVONIK.CSV" "$work/data/"
(cd "$work/data" && wine 'C:\rebarcut\rebarcut.exe' --data-dir . > "$work/search.out" 2> "$work/search.err") ||
    fail "the installed search failed: $(cat "$work/search.err")"
grep -q '有效裁切組合數目 5' "$work/search.out" || fail "the installed search printed: $(cat "$work/search.out")"
[ "$(wc -l < "$work/data/MORVA.SLU")" -eq 6 ] || fail "MORVA.SLU has not 6 lines"
status=0
wine 'C:\rebarcut\rebarcut.exe' > "$work/default.out" 2> "$work/default.err" || status=$?
[ "$status" -eq 1 ] || fail "the default data folder on a missing D: drive: status $status"
grep -q 'is on drive D:, which this computer does not have; name the folder of the files with --data-dir' \
    "$work/default.err" || fail "the missing D: drive is not said: $(cat "$work/default.err")"

wine 'C:\rebarcut\uninstall.exe' /S > "$work/uninstall.log" 2>&1 || fail "the uninstaller failed"
wineserver -w
# The uninstaller runs from a copy in the temporary folder; it is done when wine is.
for _ in $(seq 50); do [ -e "$installed" ] || break; sleep 0.2; done
[ ! -e "$installed" ] || fail "left after uninstalling: $(find "$installed")"
[ ! -e "$menu" ] || fail "Start-menu entries left after uninstalling"
[ -f "$work/data/MORVA.SLU" ] || fail "the uninstaller removed the user's data"
echo "installer: installed, ran and uninstalled"
