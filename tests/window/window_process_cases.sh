#!/usr/bin/env bash
# How the window's process ends during a run: by SIGTERM, SIGHUP or SIGINT it stops the run and
# quits with 128 + the signal; when its X display goes away Qt ends it. Either way the previous
# MORVA.SLU stays as it was and no temporary file is left.
# Usage: window_process_cases.sh WINDOW_PROCESS CASE WORK; exit 77 means skipped.
set -u
program=$1 name=$2 work=$3
previous=$'previous result\r\n'
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work/data"
printf '%s' "$previous" > "$work/data/MORVA.SLU"
# Runs for hours: a run to end from outside. Lengths a hair over a whole number make the forecast
# an estimate whose window, shrunk by the rounding margin, holds no pattern: its proven lower bound
# is 0, so the disk guard lets the run start writing.
p=1.0000000001
printf '1,100,10,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n' $p $p $p $p $p $p $p $p $p $p \
    > "$work/data/TRAVONIK.CSV"
export XDG_RUNTIME_DIR="$work/runtime"

source "$(dirname "$0")/../support/temporary_files.sh"
wait_for_temporary() { wait_for_temporary_in "$work/data" "$1"; }

wait_for_end() {  # pid; sets status
    for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$1" 2>/dev/null; then
        kill -KILL "$1"
        fail "the window did not end"
    fi
    wait "$1"
    status=$?
}

case $name in
sigterm | sighup | sigint | sigterm-at-question)
    # The run writes, unasked; or it waits at the question of a run that writes much, its
    # temporary file made and the header in it.
    ask=no
    [ "$name" = sigterm-at-question ] && ask=yes
    signal=${name#sig}
    signal=${signal%-at-question}
    signal=${signal^^}
    (trap '' XFSZ; ulimit -f 1048576; QT_QPA_PLATFORM=offscreen exec "$program" "$work/data" "$ask") \
        > "$work.out" 2>&1 &
    pid=$!
    wait_for_temporary "$pid" || fail "the run did not start writing: $(cat "$work.out")"
    [ "$ask" = yes ] && sleep 0.5  # the question open by now
    kill -s "$signal" "$pid"
    wait_for_end "$pid"
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" = "$expected" ] || fail "exit status $status, expected $expected: $(cat "$work.out")"
    ;;
display-lost)
    if ! command -v Xvfb > /dev/null; then
        echo "SKIP: no Xvfb"
        exit 77
    fi
    # A free display of our own (the screenshot test may run another Xvfb).
    n=$((100 + RANDOM % 800))
    while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    display=:$n
    Xvfb "$display" -screen 0 640x480x24 -nolisten tcp > "$work.xvfb" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
    (trap '' XFSZ; ulimit -f 1048576; DISPLAY=$display QT_QPA_PLATFORM=xcb exec "$program" "$work/data" no) \
        > "$work.out" 2>&1 &
    pid=$!
    wait_for_temporary "$pid" || fail "the run did not start writing: $(cat "$work.out")"
    kill -TERM "$xvfb"
    wait "$xvfb" 2> /dev/null
    wait_for_end "$pid"
    [ "$status" != 0 ] || fail "the window went on without its display"
    ;;
*)
    echo "unknown case $name"
    exit 2
    ;;
esac

[ "$(cat "$work/data/MORVA.SLU"; echo .)" = "$previous." ] || fail "MORVA.SLU was changed"
leftovers=$(leftovers_in "$work/data")
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"
[ $failed = 0 ] && echo "ok"
exit $failed
