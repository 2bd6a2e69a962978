#!/usr/bin/env bash
# How the plan window's process ends while the solver thinks: SIGTERM, SIGHUP or SIGINT stops the
# run and quits with 128 + the signal; the previous PLAN.CSV and PLAN.HTML stay as they were and
# no temporary file is left.
# Usage: plan_window_process_cases.sh PLAN_WINDOW_PROCESS CASE WORK
set -u
program=$1 name=$2 work=$3
previous=$'previous plan\r\n'
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work/data"
printf '%s' "$previous" > "$work/data/PLAN.CSV"
printf '%s' "$previous" > "$work/data/PLAN.HTML"
# Sixty scattered lengths (the minimal standard generator from 3) and stock that costs more than
# its length: the solver thinks until its time limit of 10 seconds.
awk 'BEGIN { x = 3; for (i = 0; i < 60; i++) {
        x = (x * 48271) % 2147483647; l = 700 + x % 4501;
        x = (x * 48271) % 2147483647; q = 1 + x % 40;
        printf "%d,%d,M%d\n", l, q, i } }' > "$work/data/ORDER.CSV"
printf '12000\n9000,,9100\n6000,,6150\n' > "$work/data/STOCK.CSV"
export XDG_RUNTIME_DIR="$work/runtime"

case $name in
sigterm | sighup | sigint) ;;
sigterm-fifo-plan | sigterm-fifo-report)
    # The plan file (or the report) a named pipe that nobody reads: the run waits to write it,
    # and the stop must end that wait.
    [ $name = sigterm-fifo-plan ] && pipe=PLAN.CSV || pipe=PLAN.HTML
    rm "$work/data/$pipe"
    mkfifo "$work/data/$pipe"
    # Thinks a moment only, so that the signal finds it waiting for a reader.
    printf '6000,4,B6\n' > "$work/data/ORDER.CSV"
    printf '12000\n' > "$work/data/STOCK.CSV"
    ;;
*)
    echo "unknown case $name"
    exit 2
    ;;
esac
signal=${name#sig}
signal=${signal%%-*}
signal=${signal^^}
QT_QPA_PLATFORM=offscreen "$program" "$work/data" > "$work.out" 2>&1 &
pid=$!
# The window saves the order, with its header, before the run starts; then give it a moment.
for _ in $(seq 200); do
    grep -q '長度' "$work/data/ORDER.CSV" 2>/dev/null && break
    sleep 0.05
done
grep -q '長度' "$work/data/ORDER.CSV" || fail "the window did not save the order: $(cat "$work.out")"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the run ended before the signal: $(cat "$work.out")"
kill -s "$signal" "$pid"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "the window did not end"
fi
wait "$pid"
status=$?
expected=$((128 + $(kill -l "$signal")))
[ "$status" = "$expected" ] || fail "exit status $status, expected $expected: $(cat "$work.out")"
grep -q "the window quit with $expected" "$work.out" || fail "the signal killed the window: $(cat "$work.out")"

for file in PLAN.CSV PLAN.HTML; do
    [ -p "$work/data/$file" ] && continue
    [ "$(cat "$work/data/$file"; echo .)" = "$previous." ] || fail "$file was changed"
done
left=$(ls -A "$work/data" | grep -v -x -e ORDER.CSV -e STOCK.CSV -e PLAN.CSV -e PLAN.HTML)
[ -z "$left" ] || fail "left behind: $left"
exit $failed
