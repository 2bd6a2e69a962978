#!/usr/bin/env bash
# The plan window driven as a user drives it, with the mouse and the keys (xdotool) and a
# spreadsheet's clipboard (xclip), under Xvfb with a window manager, on an order of 200 rows:
# - four rows pasted onto one cell of row 2 replace row 2 only and insert three, every other row
#   kept; Ctrl+Z and Ctrl+S then write the file back to its own bytes;
# - a cell made invalid and Ctrl+S write the text as typed, and the window lists the problem;
#   two such are listed at once, a click on one goes to its cell, and a fixed one goes;
# - at 1600 x 1000 the order table shows at least 25 rows.
# Pictures for a person to look at: OUT_DIR/plan-window-keys-*.png.
# Usage: plan_window_keys_cases.sh PLAN_WINDOW_KEYS WORK OUT_DIR; exit 77 means skipped.
set -u
program=$1 work=$2 out=$3
for tool in Xvfb xdotool xclip jwm import; do
    command -v $tool >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work/data" "$out"

# 200 rows of an order, with a header, a size and a remark column, as a spreadsheet writes them.
awk 'BEGIN {
    printf "\xEF\xBB\xBF長度,數量,編號,號數,備註\r\n"
    for (r = 1; r <= 200; r++) printf "%d,%d,M%d,D13,%s\r\n", 1000 + 10 * r, r % 9 + 1, r, (r % 4 ? "二樓" : "")
}' > "$work/data/ORDER.CSV"
printf '長度\r\n12000\r\n9000\r\n' > "$work/data/STOCK.CSV"
cp "$work/data/ORDER.CSV" "$work/original.csv"
printf '6000\t2\tP1\tD13\r\n6100\t3\tP2\tD13\r\n6200\t4\tP3\tD13\r\n6300\t5\tP4\tD13\r\n' \
    > "$work/clipboard.txt"

export work program out
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
with_xvfb=$(cd "$(dirname "$0")/../.." && pwd)/scripts/with-xvfb
QT_QPA_PLATFORM=xcb "$with_xvfb" "-screen 0 1700x1100x24 -dpi 96" bash -c '
set -u
failed=0
fail() { echo "FAIL: $*"; failed=1; }
info=$work/info.txt
jwm >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break; sleep 0.1; done
"$program" "$work/data" "$info" > "$work/window.out" 2>&1 &
window=$!
wid=$(timeout 20 xdotool search --sync --name "鋼筋下料計畫" | head -1)
[ -n "$wid" ] || { echo "FAIL: no window: $(cat "$work/window.out")"; kill $window $wm; exit 1; }
xdotool windowmove --sync "$wid" 0 0
xdotool windowsize --sync "$wid" 1600 1000
xdotool windowactivate --sync "$wid"
sleep 1
# A line of the window'"'"'s info, the second field on (cell 2 1 -> "X Y").
said() { grep -m1 "^$1 " "$info" | cut -d" " -f$(( $(echo "$1" | wc -w) + 1 ))-; }
click_cell() {  # row column
    local at
    at=$(said "cell $1 $2")
    [ -n "$at" ] || { fail "no cell $1 $2 in sight"; return 1; }
    xdotool mousemove ${at% *} ${at#* } click 1
    sleep 0.3
}
# Waits up to 10 seconds for a command to succeed, so that a loaded machine is no failure.
wait_until() {
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    return 1
}
problems_are() { [ "$(grep -c "^problem " "$info")" = "$1" ]; }
current_is() { [ "$(said current)" = "$1 $2" ]; }
rows_enough() { [ "$(said rows_visible)" -ge 25 ] 2>/dev/null; }
file_is_not() { [ "$(stat -c "%i %y" "$work/data/ORDER.CSV")" != "$1" ]; }
save() {  # waits for ORDER.CSV to be replaced
    local before
    before=$(stat -c "%i %y" "$work/data/ORDER.CSV")
    xdotool key --clearmodifiers ctrl+s
    wait_until file_is_not "$before" || fail "Ctrl+S wrote nothing"
    sleep 0.2
}

wait_until rows_enough
rows=$(said rows_visible)
[ "${rows:-0}" -ge 25 ] || fail "the order table shows ${rows:-no} rows at 1600 x 1000"
echo "rows in sight at 1600 x 1000: $rows"

# The clipboard as a spreadsheet leaves it; xclip serves it until it is ended.
xclip -quiet -selection clipboard -i "$work/clipboard.txt" 2>/dev/null &
clip=$!
sleep 0.3
click_cell 2 1
xdotool key --clearmodifiers ctrl+v
wait_until grep -q "^status 貼上 4 列，插入 3 列" "$info" || fail "status after the paste: $(said status)"
import -window root -crop 1600x1000+0+0 "$out/plan-window-keys-pasted.png"
save
cp "$work/data/ORDER.CSV" "$work/pasted.csv"
python3 - "$work/original.csv" "$work/pasted.csv" <<PY || fail "the paste did not keep every other row"
import sys
original = open(sys.argv[1], "rb").read().decode("utf-8-sig").split("\r\n")
saved = open(sys.argv[2], "rb").read().decode("utf-8-sig").split("\r\n")
pasted = ["6000,2,P1,D13,", "6100,3,P2,D13,", "6200,4,P3,D13,", "6300,5,P4,D13,"]
# Row 2 (line 3 with the header) keeps its remark; the inserted rows have none, and every row
# is as wide as the header, as the file was.
pasted[0] += original[2].split(",")[4]
expected = original[:2] + pasted + original[3:]
if saved != expected:
    for i, (a, b) in enumerate(zip(saved, expected)):
        if a != b:
            print("line", i + 1, "saved", repr(a), "expected", repr(b))
            break
    print(len(saved), "lines saved,", len(expected), "expected")
    sys.exit(1)
PY
xdotool key --clearmodifiers ctrl+z
sleep 0.3
save
cmp -s "$work/original.csv" "$work/data/ORDER.CSV" || fail "Ctrl+Z and Ctrl+S did not give the file back"

# A quantity made invalid: saved as typed, listed, not lost.
click_cell 6 2
xdotool key --clearmodifiers F2 ctrl+a
xdotool type --delay 50 "6x"
xdotool key --clearmodifiers Return
sleep 0.3
save
sed -n 7p "$work/data/ORDER.CSV" | grep -q "^1060,6x,M6,D13,二樓" ||
    fail "row 6 saved as $(sed -n 7p "$work/data/ORDER.CSV")"
wait_until grep -q "^problem 訂單第 6 列「數量」：「6x」" "$info" ||
    fail "no problem listed: $(grep problem "$info")"
# A second one: both listed at once, each a click away from its cell.
click_cell 9 1
xdotool key --clearmodifiers F2 ctrl+a
xdotool type --delay 50 "1,090"
xdotool key --clearmodifiers Return
sleep 0.3
save
wait_until problems_are 2 || fail "not both problems listed: $(grep "^problem " "$info")"
grep "^problem " "$info"
at=$(said "problem_at 1")
xdotool mousemove ${at% *} ${at#* } click 1
wait_until current_is 6 2 || fail "a click on the first problem went to $(said current)"
import -window root -crop 1600x1000+0+0 "$out/plan-window-keys-problem.png"
# Fixed, it goes from the list.
click_cell 6 2
xdotool key --clearmodifiers F2 ctrl+a
xdotool type --delay 50 "6"
xdotool key --clearmodifiers Return
wait_until problems_are 1 || fail "the fixed problem is still listed"

kill $clip 2>/dev/null
kill -TERM $window
wait $window 2>/dev/null
kill $wm
exit $failed'
