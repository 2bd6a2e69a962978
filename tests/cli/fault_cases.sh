#!/usr/bin/env bash
# Faults that a case folder cannot describe: huge bar lists, a read-only folder, a write that
# fails midway, a run stopped by a signal. Each failure leaves the previous solution file exactly
# as it was, and no case leaves a temporary file behind. Usage: fault_cases.sh REBARCUT CASE WORK; exit 77 means skipped.
set -u
rebarcut=$1 name=$2 work=$3
previous=$'previous result\r\n'
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work"
printf '%s' "$previous" > "$work/MORVA.SLU"

# Runs rebarcut on the work folder with the given prefix command; sets status.
run() {
    "$@" "$rebarcut" --data-dir "$work" > "$work.stdout" 2> "$work.stderr"
    status=$?
}

expect_failure() {  # exit status, a line that standard error must hold
    [ "$status" = "$1" ] || fail "exit status $status, expected $1"
    grep -qF -- "$2" "$work.stderr" || fail "standard error lacks: $2"$'\n'"it holds: $(cat "$work.stderr")"
}

expect_previous_file() {
    [ "$(cat "$work/MORVA.SLU"; echo .)" = "$previous." ] || fail "MORVA.SLU was changed"
}

source "$(dirname "$0")/../support/temporary_files.sh"
source "$(dirname "$0")/../support/memory_limits.sh"
wait_for_temporary() { wait_for_temporary_in "$work" "$1"; }

# Ten pieces a hair over 1 in a stock of 100: about 4e12 valid patterns, far more than any run
# finishes. Lengths a hair over a whole number make the forecast an estimate whose window, shrunk
# by the rounding margin, holds no pattern: its proven lower bound is 0, so the disk guard lets the
# run start writing.
write_long_run() {
    local p=1.0000000001
    printf '1,100,10,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n' $p $p $p $p $p $p $p $p $p $p \
        > "$work/TRAVONIK.CSV"
}

stopped_by() {  # signal names (sent in turn), expected exit status
    local signals=($1)
    write_long_run
    # Should the signal be missed, the file size limit keeps the disk safe.
    (trap '' XFSZ; ulimit -f 1048576; exec "$rebarcut" --data-dir "$work") \
        > "$work.stdout" 2> "$work.stderr" &
    pid=$!
    wait_for_temporary "$pid" || fail "the run did not start writing"
    if [ ${#signals[@]} = 1 ]; then
        kill -s "$1" "$pid"
    else
        # Held stopped, the process takes the signals together once continued, and Linux then
        # runs their handlers highest number first (each frame is set up on top of the last);
        # so they are sent in that order, and the first sent is the first handled.
        kill -STOP "$pid"
        for _ in $(seq 200); do
            [ "$(awk '{print $3}' "/proc/$pid/stat")" = T ] && break
            sleep 0.01
        done
        for signal in "${signals[@]}"; do kill -s "$signal" "$pid"; done
        kill -CONT "$pid"
    fi
    for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "the run did not stop after SIG$1"
    fi
    wait "$pid"
    status=$?
    expect_failure "$2" "rebarcut: the run was stopped; the solution file was left as it was"
    expect_previous_file
}

# Starts rebarcut in the background with the given arguments after --data-dir, standard input
# from $input (default: nothing); sets pid.
start() {
    "$rebarcut" --data-dir "$work" "$@" < "${input:-/dev/null}" > "$work.stdout" 2> "$work.stderr" &
    pid=$!
}

# Waits up to 10 s for the run started last to end; sets status, or fails and kills it.
finish() {
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "the run did not end: $1"
    fi
    wait "$pid"
    status=$?
}

# Waits until process $1 has its handler for signal $2 in place: under a loaded machine or the
# sanitizers, start-up can take longer than any fixed pause, and a signal sent before the handler
# would end the process by default.
wait_for_handler() {  # pid, signal name
    local number bits
    number=$(kill -l "$2")
    for _ in $(seq 200); do
        bits=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
        [ -n "$bits" ] || return 1
        (( (16#$bits >> (number - 1)) & 1 )) && return 0
        sleep 0.05
    done
    return 1
}

# A run that waits for a partner that never comes, stopped by signal $1 after a moment.
stop_a_wait() {  # signal, expected status, what the run waits for, arguments
    local signal=$1 expected=$2 what=$3
    shift 3
    start "$@"
    sleep 0.3
    kill -0 "$pid" 2>/dev/null || fail "the run did not wait for $what"
    wait_for_handler "$pid" "$signal" || fail "the run never took SIG$signal"
    kill -s "$signal" "$pid"
    finish "it ignored SIG$signal while waiting for $what"
    expect_failure "$expected" "rebarcut: the run was stopped; the solution file was left as it was"
    expect_previous_file
}

# Runs rebarcut and checks that its peak memory stays far below the bar list's 100 MB.
check_memory() {
    if [ -x /usr/bin/time ]; then
        run /usr/bin/time -o "$work.rss" -f %M
        rss_kb=$(tail -1 "$work.rss")
        # A build with sanitizers needs some tens of MB of its own.
        [ "$rss_kb" -lt 65536 ] || fail "peak memory $rss_kb KB for a 100 MB bar list"
    else
        run
    fi
}


# The plan's files: an order that keeps the solver thinking for its whole time limit (sixty
# scattered lengths, the minimal standard generator from 3; stock that costs more than its
# length), and old plan files that every failure must leave as they were.
previous_plan=$'previous plan\r\n'
write_thinking_order() {
    awk 'BEGIN { x = 3; for (i = 0; i < 60; i++) {
            x = (x * 48271) % 2147483647; l = 700 + x % 4501;
            x = (x * 48271) % 2147483647; q = 1 + x % 40;
            printf "%d,%d,M%d\n", l, q, i } }' > "$work/ORDER.CSV"
    printf '12000\n9000,,9100\n6000,,6150\n' > "$work/STOCK.CSV"
}
# 3000 rows, so that PLAN.CSV (a line per pattern and row) is 160 KB, more than a pipe holds,
# and PLAN.HTML 3.3 MB.
# 3000 rows whose report runs to megabytes. The runs that need the whole report written (the
# printed pages end at the time limit) give it a limit that leaves the time, with --gap 100 to
# end the solve at its first plan.
write_large_order() {
    awk 'BEGIN { x = 7; for (i = 0; i < 3000; i++) {
            x = (x * 48271) % 2147483647; l = 700 + x % 4501;
            x = (x * 48271) % 2147483647; q = 1 + x % 5;
            printf "%d,%d,M%d\n", l, q, i } }' > "$work/ORDER.CSV"
    printf '12000\n' > "$work/STOCK.CSV"
}
write_old_plan() {
    printf '%s' "$previous_plan" > "$work/PLAN.CSV"
    printf '%s' "$previous_plan" > "$work/PLAN.HTML"
}
expect_old_plan() {
    local f
    for f in PLAN.CSV PLAN.HTML; do
        [ -p "$work/$f" ] && continue
        [ "$(cat "$work/$f"; echo .)" = "$previous_plan." ] || fail "$f was changed${1:+ ($1)}"
    done
}
expect_plan_stopped() {  # exit status
    expect_failure "$1" "rebarcut: the plan was stopped; the plan files were left as they were"
    expect_old_plan
}
# Starts `rebarcut plan` in the background on the work folder; sets pid.
start_plan() {
    "$rebarcut" plan --data-dir "$work" "$@" < /dev/null > "$work.stdout" 2> "$work.stderr" &
    pid=$!
}
# A plan that waits (or thinks), stopped by signal $1 after a moment.
stop_a_plan() {  # signal, expected status, what the plan waits for, arguments
    local signal=$1 expected=$2 what=$3
    shift 3
    start_plan "$@"
    sleep 0.3
    kill -0 "$pid" 2>/dev/null || fail "the plan did not wait for $what: $(cat "$work.stderr")"
    wait_for_handler "$pid" "$signal" || fail "the plan never took SIG$signal"
    kill -s "$signal" "$pid"
    finish "it ignored SIG$signal while waiting for $what"
    expect_plan_stopped "$expected"
}

# Whether the library that makes file calls fail on demand can be preloaded: not into a
# sanitizer's build, whose runtime must come first.
with_file_call_faults() {
    if [ -z "${REBARCUT_FILE_CALL_FAULTS:-}" ] || ldd "$rebarcut" 2> /dev/null | grep -q 'libasan'; then
        echo "SKIP: no file call faults to preload here"
        return 1
    fi
}

case $name in
huge-field)
    # 100 MB of digits as the first stock length: read in chunks and cut at the field limit, so it
    # fails with a clear message and memory stays flat.
    { printf '1,'; head -c 100000000 /dev/zero | tr '\0' 7; printf ',1,3\n'; } > "$work/TRAVONIK.CSV"
    check_memory
    expect_failure 1 "TRAVONIK.CSV:1:3: \"7777777777777777777777777777777777777777...\" is too long to be a number"
    expect_previous_file
    rm -f "$work/TRAVONIK.CSV"
    ;;
huge-gap)
    # 100 MB of separators before the fields: all of it is read, a chunk at a time.
    { head -c 100000000 /dev/zero | tr '\0' ,; printf '\r\n2,10,7,2,3,4\r\n'; } > "$work/TRAVONIK.CSV"
    check_memory
    [ "$status" = 0 ] || fail "exit status $status, expected 0: $(cat "$work.stderr")"
    grep -qF "有效裁切組合數目 5 " "$work.stdout" || fail "standard output: $(cat "$work.stdout")"
    cmp -s "$work/MORVA.SLU" "$(dirname "$0")/cases/worked-example/expect/MORVA.SLU" ||
        fail "MORVA.SLU is not that of the worked example"
    rm -f "$work/TRAVONIK.CSV"
    ;;
read-only-folder)
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    chmod 0555 "$work"
    prefix=()
    if [ "$(id -u)" = 0 ]; then
        # Root ignores permission bits; without CAP_DAC_OVERRIDE it obeys them like anyone.
        caps=--bounding-set=-dac_override,-dac_read_search
        if ! setpriv "$caps" -- true 2> /dev/null; then
            chmod 0755 "$work"
            echo "SKIP: running as root and setpriv cannot drop CAP_DAC_OVERRIDE here"
            exit 77
        fi
        prefix=(setpriv "$caps" --)
    fi
    run "${prefix[@]}"
    chmod 0755 "$work"
    expect_failure 1 "rebarcut: $work/MORVA.SLU: cannot write: Permission denied"
    expect_previous_file
    ;;
write-fails-midway)
    # About 330 KB of solution lines; the file size limit makes write() fail with EFBIG at 64 KiB.
    printf '1,100,4,1,2,3,4\n' > "$work/TRAVONIK.CSV"
    run bash -c 'trap "" XFSZ; ulimit -f 64; exec "$@"' limit
    expect_failure 1 "rebarcut: $work/MORVA.SLU: cannot write: File too large"
    expect_previous_file
    ;;
sigint) stopped_by INT 130 ;;
sigterm) stopped_by TERM 143 ;;
sighup) stopped_by HUP 129 ;;
first-stop-decides)
    # Three stops at once: the first one names the exit status, not the last.
    stopped_by "TERM INT HUP" 143
    ;;
stdout-full)
    # The counts are the result: standard output that cannot take them is a failure.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    for json in --json "" --forecast; do
        "$rebarcut" --data-dir "$work" $json > /dev/full 2> "$work.stderr"
        status=$?
        expect_failure 1 "rebarcut: standard output: cannot write: No space left on device"
    done
    rm -f "$work/TRAVONIK.CSV" "$work/MORVA.SLU"
    ;;
fifo-bars-no-writer)
    # A named pipe as the bar list, with nobody writing: the open and the read wait, stoppably.
    mkfifo "$work/TRAVONIK.CSV"
    stop_a_wait INT 130 "a writer"
    # A writer that comes gives the bar list.
    start
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    finish "it did not read the pipe"
    [ "$status" = 0 ] || fail "exit status $status with a pipe: $(cat "$work.stderr")"
    cmp -s "$work/MORVA.SLU" "$(dirname "$0")/cases/worked-example/expect/MORVA.SLU" ||
        fail "MORVA.SLU is not that of the worked example"
    rm -f "$work/TRAVONIK.CSV" "$work/MORVA.SLU"
    ;;
stdin-no-data)
    # --bars /dev/stdin from a pipe that stays open and empty: this script holds its other end.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    mkfifo "$work/in.pipe"
    exec 3<> "$work/in.pipe"
    input="$work/in.pipe" stop_a_wait TERM 143 "standard input" --bars /dev/stdin
    exec 3>&-
    rm -f "$work/TRAVONIK.CSV" "$work/in.pipe"
    ;;
terminal-bars)
    # --bars /dev/stdin from a terminal nobody types into: the read waits, stoppably.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    python3 - "$rebarcut" "$work" > "$work.py" 2>&1 <<'PYTHON'
import os, pty, signal, subprocess, sys, time
rebarcut, work = sys.argv[1], sys.argv[2]
main, terminal = pty.openpty()
with open(work + ".stderr", "wb") as err:
    run = subprocess.Popen([rebarcut, "--data-dir", work, "--bars", "/dev/stdin"],
                           stdin=terminal, stdout=subprocess.DEVNULL, stderr=err)
    time.sleep(0.3)
    # Signal only once the handler is in place; start-up may be slow under load.
    for _ in range(200):
        if run.poll() is not None:
            sys.exit("the run did not wait for the terminal")
        with open("/proc/%d/status" % run.pid) as status:
            caught = next(l for l in status if l.startswith("SigCgt:")).split()[1]
        if int(caught, 16) >> (signal.SIGINT - 1) & 1:
            break
        time.sleep(0.05)
    run.send_signal(signal.SIGINT)
    try:
        sys.exit(0 if run.wait(timeout=10) == 130 else "exit status %d" % run.returncode)
    except subprocess.TimeoutExpired:
        run.kill()
        sys.exit("the run ignored SIGINT while reading the terminal")
PYTHON
    [ $? = 0 ] || fail "$(cat "$work.py")"
    grep -qF "rebarcut: the run was stopped" "$work.stderr" || fail "standard error: $(cat "$work.stderr")"
    expect_previous_file
    rm -f "$work/TRAVONIK.CSV"
    ;;
fifo-out-no-reader)
    # A named pipe as the solution file, with nobody reading: the open waits, stoppably.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    mkfifo "$work/out.pipe"
    stop_a_wait HUP 129 "a reader" --out "$work/out.pipe"
    # A reader that comes gets the solution lines.
    start --out "$work/out.pipe" --quiet
    cat "$work/out.pipe" > "$work/from-pipe"
    finish "it did not write the pipe"
    [ "$status" = 0 ] || fail "exit status $status with a pipe: $(cat "$work.stderr")"
    cmp -s "$work/from-pipe" "$(dirname "$0")/cases/worked-example/expect/MORVA.SLU" ||
        fail "the pipe did not carry the worked example's solution"
    rm -f "$work/TRAVONIK.CSV" "$work/out.pipe" "$work/from-pipe"
    ;;
out-stdout)
    # --out /dev/stdout: into a pipe, and appended to a log, as a shell user means it.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    solution="$(dirname "$0")/cases/worked-example/expect/MORVA.SLU"
    "$rebarcut" --data-dir "$work" --out /dev/stdout --quiet 2> "$work.stderr" | cat > "$work.piped"
    cmp -s "$work.piped" "$solution" || fail "the pipe got: $(head -c 300 "$work.piped")"
    printf 'earlier line\n' > "$work.log"
    "$rebarcut" --data-dir "$work" --out /dev/stdout >> "$work.log" 2> "$work.stderr"
    { printf 'earlier line\n'; cat "$solution"; printf '%s\n' "總體裁切組合數目 18 " \
        "目前計算組合數目 18 " "有效裁切組合數目 5 "; } > "$work.log-expected"
    cmp -s "$work.log" "$work.log-expected" || fail "the log holds: $(cat "$work.log")"
    rm -f "$work/TRAVONIK.CSV"
    ;;
long-name)
    # A solution file name of 248 bytes: its temporary file must still fit the name limit.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    long=$(printf 'n%.0s' $(seq 248))
    printf 'old\n' > "$work/$long"
    "$rebarcut" --data-dir "$work" --out "$work/$long" --quiet 2> "$work.stderr"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status: $(cat "$work.stderr")"
    cmp -s "$work/$long" "$(dirname "$0")/cases/worked-example/expect/MORVA.SLU" ||
        fail "the long-named file is not the worked example's solution"
    rm -f "$work/TRAVONIK.CSV" "$work/$long"
    ;;
killed-run)
    # kill -9 cannot be caught: the temporary file has no name until it is complete, so nothing
    # is left. Files named as temporary files once were, old and unlocked, are not ours: a run
    # removes none of them.
    lookalikes=(.MORVA.SLU.rebarcut.aB3dE9 .rebarcut.config .rebarcut.backup
                .ORDER.CSV.rebarcut.v2plan .OTHER.rebarcut.InPrg0)
    for f in "${lookalikes[@]}"; do
        printf 'keep\n' > "$work/$f"
        touch -d '1 minute ago' "$work/$f"
    done
    write_long_run
    (trap '' XFSZ; ulimit -f 1048576; exec "$rebarcut" --data-dir "$work") > /dev/null 2>&1 &
    pid=$!
    wait_for_temporary "$pid" || fail "the run did not start writing"
    kill -KILL "$pid"
    wait "$pid" 2> /dev/null
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    run
    [ "$status" = 0 ] || fail "exit status $status: $(cat "$work.stderr")"
    for f in "${lookalikes[@]}"; do
        [ -e "$work/$f" ] || fail "a run removed $f, which is not ours"
        rm -f "$work/$f"
    done
    rm -f "$work/TRAVONIK.CSV" "$work/MORVA.SLU"
    ;;
link-into-read-only-folder)
    # MORVA.SLU links into a folder that cannot be written: the message names that folder.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    mkdir "$work/locked"
    printf '%s' "$previous" > "$work/locked/result.slu"
    rm "$work/MORVA.SLU"
    ln -s locked/result.slu "$work/MORVA.SLU"
    chmod 0555 "$work/locked"
    prefix=()
    if [ "$(id -u)" = 0 ]; then
        caps=--bounding-set=-dac_override,-dac_read_search
        if ! setpriv "$caps" -- true 2> /dev/null; then
            chmod 0755 "$work/locked"
            echo "SKIP: running as root and setpriv cannot drop CAP_DAC_OVERRIDE here"
            exit 77
        fi
        prefix=(setpriv "$caps" --)
    fi
    run "${prefix[@]}"
    chmod 0755 "$work/locked"
    expect_failure 1 "rebarcut: $work/MORVA.SLU: cannot write in folder $work/locked: Permission denied"
    [ "$(cat "$work/locked/result.slu"; echo .)" = "$previous." ] || fail "the linked file was changed"
    ;;
file-size-limit)
    # The default of SIGXFSZ ends the process: the run must fail with a message instead.
    printf '1,100,4,1,2,3,4\n' > "$work/TRAVONIK.CSV"
    run bash -c 'ulimit -f 64; exec "$@"' limit
    expect_failure 1 "rebarcut: $work/MORVA.SLU: cannot write: File too large"
    expect_previous_file
    ;;
cpu-time-limit)
    # The CPU time limit's SIGXCPU ends the process by default: the run stops instead. Written
    # into /dev/null, so that no file size limit can come first.
    write_long_run
    bash -c 'ulimit -S -t 1; exec "$@"' limit "$rebarcut" --data-dir "$work" --out /dev/null \
        > "$work.stdout" 2> "$work.stderr"
    status=$?
    expect_failure 152 "rebarcut: the run was stopped; the solution file was left as it was"
    expect_previous_file
    ;;
json-not-utf8)
    # A solution file path that is not UTF-8: the JSON is still valid, strictly parsed, and the
    # path's exact bytes come back from solution_file_hex.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    out=$(printf '%s/caf\xe9 \xff\xfe "\\.slu' "$work")
    "$rebarcut" --data-dir "$work" --out "$out" --json > "$work.stdout" 2> "$work.stderr"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status: $(cat "$work.stderr")"
    OUT="$out" python3 -c '
import json, os, sys
text = open(sys.argv[1], "rb").read().decode("utf-8")  # strict: fails on a byte that is not UTF-8
data = json.loads(text)
path = os.environb[b"OUT"]
assert data["solution_file"] == path.decode("utf-8", "replace"), data["solution_file"]
assert bytes.fromhex(data["solution_file_hex"]) == path, data["solution_file_hex"]
assert data["valid"] == 5
' "$work.stdout" || fail "standard output: $(cat "$work.stdout")"
    # A UTF-8 path has no hexadecimal copy.
    "$rebarcut" --data-dir "$work" --json > "$work.stdout" 2> "$work.stderr"
    grep -q solution_file_hex "$work.stdout" && fail "a UTF-8 path got a hexadecimal copy"
    rm -f "$work/TRAVONIK.CSV" "$out" "$work/MORVA.SLU"
    ;;
memory-limits)
    # Under every address space limit at which the program starts at all, a run completes or
    # fails with words (no memory, no thread): never an abort, never a C++ exception's name.
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    started=0 no_memory=0 no_thread=0
    help_args=(--help) run_args=(--data-dir "$work" --quiet)
    write_previous() { printf '%s' "$previous" > "$work/MORVA.SLU"; }
    for stack in 128 8192; do
        sweep_memory_limits $stack 300 12000 "rebarcut: there is not enough memory for the run" \
            "rebarcut: cannot start the search: " write_previous expect_previous_file
    done
    expect_both_failures_seen
    rm -f "$work/TRAVONIK.CSV"
    ;;
plan-signals)
    # Every stop signal, SIGXCPU too, stops a plan that thinks: 128 + the signal, old files kept.
    write_thinking_order
    for pair in INT:130 TERM:143 HUP:129 XCPU:152; do
        write_old_plan
        stop_a_plan "${pair%:*}" "${pair#*:}" "the solver" --time-limit 20
    done
    ;;
plan-fifo-inputs)
    # ORDER.CSV, STOCK.CSV, TRAVONIK.CSV or PLAN.INI a named pipe with no writer: the open and the read
    # wait, and a stop ends the wait.
    write_thinking_order
    printf '2,12000,9000,2,3,4\n' > "$work/TRAVONIK.CSV"
    for input in ORDER.CSV STOCK.CSV TRAVONIK.CSV PLAN.INI; do
        write_thinking_order
        [ "$input" = TRAVONIK.CSV ] && rm "$work/STOCK.CSV"
        rm -f "$work/$input"
        mkfifo "$work/$input"
        write_old_plan
        stop_a_plan TERM 143 "a writer of $input" --time-limit 1
        rm -f "$work/$input"
    done
    printf '2,12000,9000,2,3,4\n' > "$work/TRAVONIK.CSV"
    # A writer that comes gives the order.
    write_thinking_order
    mv "$work/ORDER.CSV" "$work/order.txt"
    mkfifo "$work/ORDER.CSV"
    start_plan --time-limit 0.2 --quiet
    cat "$work/order.txt" > "$work/ORDER.CSV"
    finish "it did not read the pipe"
    [ "$status" = 0 ] || fail "exit status $status with a pipe: $(cat "$work.stderr")"
    rm -f "$work/ORDER.CSV" "$work/order.txt" "$work/STOCK.CSV" "$work/TRAVONIK.CSV" \
        "$work/PLAN.CSV" "$work/PLAN.HTML"
    ;;
plan-fifo-outputs)
    # PLAN.CSV or PLAN.HTML a named pipe with no reader: the plan waits to write, and a stop ends
    # the wait; the other file stays as it was.
    for output in PLAN.CSV PLAN.HTML; do
        write_thinking_order
        write_old_plan
        rm -f "$work/$output"
        mkfifo "$work/$output"
        stop_a_plan TERM 143 "a reader of $output" --time-limit 0.3
        rm -f "$work/$output"
    done
    # A reader that never reads: the plan waits with the pipe full, and a stop ends the wait.
    write_large_order
    for output in PLAN.CSV PLAN.HTML; do
        write_old_plan
        rm -f "$work/$output"
        mkfifo "$work/$output"
        exec 3<> "$work/$output"
        start_plan --time-limit 5 --gap 100
        for _ in $(seq 400); do
            # Open twice: by the plan, and by the descriptor it inherits from this script.
            [ "$(readlink /proc/$pid/fd/* 2> /dev/null | grep -cxF "$work/$output")" = 2 ] && break
            kill -0 "$pid" 2> /dev/null || break
            sleep 0.05
        done
        sleep 0.2
        kill -0 "$pid" 2>/dev/null || fail "the plan did not wait for $output to be read"
        kill -TERM "$pid"
        finish "it ignored SIGTERM while waiting for $output to be read"
        expect_plan_stopped 143
        exec 3>&-
        rm -f "$work/$output"
    done
    rm -f "$work"/*
    ;;
plan-second-rename-fails)
    # PLAN.HTML immutable: its rename fails after PLAN.CSV's, which must be put back.
    write_thinking_order
    write_old_plan
    if ! chattr +i "$work/PLAN.HTML" 2> /dev/null; then
        echo "SKIP: chattr +i is not possible here (not root, or a file system without it)"
        rm -f "$work"/*
        exit 77
    fi
    "$rebarcut" plan --data-dir "$work" --time-limit 0.2 > "$work.stdout" 2> "$work.stderr"
    status=$?
    chattr -i "$work/PLAN.HTML"
    expect_failure 1 "rebarcut: $work/PLAN.HTML: cannot write: Operation not permitted"
    expect_old_plan
    rm -f "$work/ORDER.CSV" "$work/STOCK.CSV" "$work/PLAN.CSV" "$work/PLAN.HTML"
    ;;
plan-killed)
    # SIGKILL while PLAN.CSV is written and the report waits for its pipe to be read: nothing
    # temporary is left.
    write_large_order
    write_old_plan
    rm "$work/PLAN.HTML"
    mkfifo "$work/PLAN.HTML"
    exec 3<> "$work/PLAN.HTML"
    start_plan --time-limit 5 --gap 100
    wait_for_temporary "$pid" || fail "the plan did not start writing"
    kill -KILL "$pid"
    wait "$pid" 2> /dev/null
    exec 3>&-
    rm "$work/PLAN.HTML"
    left=$(leftovers_in "$work")
    [ -z "$left" ] || fail "kill -9 left: $left"
    rm -f $left
    # SIGKILL at any moment of a plan that writes 3.4 MB: the two files are both old or both new,
    # and nothing temporary is left.
    # The gap ends the solve at once; the long limit keeps the pages whole however slow the build,
    # as a page cut short at the limit would differ from run to run.
    "$rebarcut" plan --data-dir "$work" --time-limit 60 --gap 100 --quiet || fail "the plan failed"
    cp "$work/PLAN.CSV" "$work.new-csv"
    cp "$work/PLAN.HTML" "$work.new-html"
    start_ns=$(date +%s%N)
    "$rebarcut" plan --data-dir "$work" --time-limit 60 --gap 100 --quiet
    took_ms=$((($(date +%s%N) - start_ns) / 1000000))
    mixed=0
    for i in $(seq 12); do
        write_old_plan
        start_plan --time-limit 60 --gap 100 --quiet
        sleep "$(awk -v t="$took_ms" -v i="$i" 'BEGIN { srand(i); printf "%.3f", rand() * t / 1000 }')"
        kill -KILL "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
        csv=old html=old
        cmp -s "$work/PLAN.CSV" "$work.new-csv" && csv=new
        cmp -s "$work/PLAN.HTML" "$work.new-html" && html=new
        [ "$csv" = "$html" ] || mixed=$((mixed + 1))
        left=$(leftovers_in "$work")
        [ -z "$left" ] || fail "kill $i left: $left"
        rm -f $left
    done
    [ $mixed = 0 ] || fail "$mixed of 12 kills left one plan file new and the other old"
    rm -f "$work"/* "$work.new-csv" "$work.new-html"
    ;;
plan-memory-limits)
    # Under every address space limit at which the program starts at all, a plan completes or
    # fails with words (no memory, no thread): never an abort or a crash (CBC's zero-half cuts
    # crashed on a failed allocation).
    mkdir -p "$work/data"
    cp "$(dirname "$0")/../../examples/ORDER.CSV" "$(dirname "$0")/../../examples/STOCK.CSV" "$work/data/"
    started=0 no_memory=0 no_thread=0
    help_args=(plan --help) run_args=(plan --data-dir "$work/data" --time-limit 0.5 --quiet)
    sweep_memory_limits "" 4000 160000 "rebarcut: there is not enough memory for the plan" \
        "rebarcut: cannot start the plan: " : :
    rm -rf "$work/data"
    expect_both_failures_seen
    ;;
plan-time-limit)
    # Finite seconds from 0 to a week; anything else is a usage error with a short message.
    write_thinking_order
    write_old_plan
    for limit in 1e10 604801 nan inf -1 1e309 0x10 ' 5' ''; do
        "$rebarcut" plan --data-dir "$work" --time-limit "$limit" > "$work.stdout" 2> "$work.stderr"
        status=$?
        [ "$status" = 2 ] || fail "--time-limit '$limit': exit status $status"
        [ "$(wc -c < "$work.stderr")" -lt 200 ] || fail "--time-limit '$limit': $(head -c 300 "$work.stderr")"
        expect_old_plan "--time-limit '$limit'"
    done
    "$rebarcut" plan --data-dir "$work" --time-limit 0.2 --quiet 2> "$work.stderr" ||
        fail "--time-limit 0.2: $(cat "$work.stderr")"
    rm -f "$work"/*
    ;;
outputs-overlap-inputs)
    # An output that is an input, or the other output, is a usage error; nothing is written.
    write_thinking_order
    printf '2,10,7,2,3,4\n' > "$work/TRAVONIK.CSV"
    ln -s ORDER.CSV "$work/order-link"
    ln "$work/STOCK.CSV" "$work/stock-hard-link"
    printf 'kerf = 0\n' > "$work/PLAN.INI"
    ln -s PLAN.INI "$work/settings-link"
    ln -s OFFCUTS.CSV "$work/offcuts-link"
    cp "$work/PLAN.INI" "$work.settings"
    cp "$work/ORDER.CSV" "$work.order"
    cp "$work/STOCK.CSV" "$work.stock"
    cp "$work/TRAVONIK.CSV" "$work.bars"
    while IFS='|' read -r -a args; do
        write_old_plan
        printf '%s' "$previous" > "$work/MORVA.SLU"
        "$rebarcut" "${args[@]//@/$work}" > "$work.stdout" 2> "$work.stderr"
        status=$?
        [ "$status" = 2 ] || fail "${args[*]}: exit status $status"
        grep -qF "the same file as" "$work.stderr" || fail "${args[*]}: $(cat "$work.stderr")"
        cmp -s "$work/ORDER.CSV" "$work.order" || fail "${args[*]}: ORDER.CSV was replaced"
        cmp -s "$work/STOCK.CSV" "$work.stock" || fail "${args[*]}: STOCK.CSV was replaced"
        cmp -s "$work/TRAVONIK.CSV" "$work.bars" || fail "${args[*]}: TRAVONIK.CSV was replaced"
        expect_old_plan "${args[*]}"
        expect_previous_file
    done <<'CASES'
plan|--data-dir|@|--plan|@/ORDER.CSV
plan|--data-dir|@|--report|@/STOCK.CSV
plan|--data-dir|@|--plan|@/order-link
plan|--data-dir|@|--report|@/stock-hard-link
plan|--data-dir|@|--plan|@/X|--report|@/X
plan|--data-dir|@|--plan|@/X|--report|@/./X
plan|--data-dir|@|--stock|@/TRAVONIK.CSV|--plan|@/TRAVONIK.CSV
plan|--data-dir|@|--plan|@/PLAN.INI
plan|--data-dir|@|--report|@/settings-link
plan|--data-dir|@|--offcut|500|--report|@/offcuts-link
--data-dir|@|--out|@/TRAVONIK.CSV
CASES
    [ -e "$work/X" ] && fail "an output was written"
    [ -e "$work/OFFCUTS.CSV" ] && fail "OFFCUTS.CSV was written"
    cmp -s "$work/PLAN.INI" "$work.settings" || fail "PLAN.INI was replaced"
    rm -f "$work"/* "$work.order" "$work.stock" "$work.bars" "$work.settings"
    ;;
case-insensitive-folder)
    # exFAT through FUSE: each spelling of a name has an inode of its own, so an output spelled
    # otherwise than an input must be found by its name folded. The old plan is kept (no
    # exchange of names, no hard links there) while the set is replaced.
    if ! command -v mkfs.exfat > /dev/null || ! command -v mount.exfat-fuse > /dev/null ||
        [ ! -e /dev/fuse ] || [ "$(id -u)" != 0 ]; then
        echo "SKIP: no exFAT through FUSE here (root, /dev/fuse, exfatprogs, exfat-fuse)"
        exit 77
    fi
    truncate -s 32M "$work.img" && mkfs.exfat "$work.img" > /dev/null 2>&1
    device=$(losetup -f --show "$work.img" 2> /dev/null)
    mkdir -p "$work/disk"
    if [ -z "$device" ] || ! mount.exfat-fuse "$device" "$work/disk" > /dev/null 2>&1; then
        [ -n "$device" ] && losetup -d "$device"
        rm -rf "$work.img" "$work/disk"
        echo "SKIP: cannot mount an exFAT image here"
        exit 77
    fi
    disk=$work/disk
    write_thinking_order
    mv "$work/ORDER.CSV" "$work/STOCK.CSV" "$disk/"
    printf 'time-limit = 0.2\n' > "$disk/PLAN.INI"
    cp "$disk/STOCK.CSV" "$disk/OFFCUTS.CSV"
    (cd "$disk" && md5sum ORDER.CSV STOCK.CSV OFFCUTS.CSV PLAN.INI) > "$work.sums"
    for args in "--plan|@/order.csv" "--report|@/Stock.Csv" "--plan|@/plan.ini" \
        "--stock|@/offcuts.csv|--offcut|500" "--plan|@/x.csv|--report|@/X.CSV"; do
        IFS='|' read -r -a a <<< "$args"
        "$rebarcut" plan --data-dir "$disk" "${a[@]//@/$disk}" > "$work.stdout" 2> "$work.stderr"
        status=$?
        [ "$status" = 2 ] || fail "$args: exit status $status: $(cat "$work.stderr")"
        grep -qF "the same file as" "$work.stderr" || fail "$args: $(cat "$work.stderr")"
        (cd "$disk" && md5sum -c --quiet "$work.sums" > /dev/null 2>&1) || fail "$args: an input was replaced"
    done
    "$rebarcut" plan --data-dir "$disk" --quiet 2> "$work.stderr" || fail "a plan failed: $(cat "$work.stderr")"
    [ -s "$disk/PLAN.CSV" ] && [ -s "$disk/PLAN.HTML" ] || fail "the plan files were not written"
    # Over old files, which are kept by a copy until both new ones are in place.
    printf '%s' "$previous_plan" > "$disk/PLAN.CSV"
    printf '%s' "$previous_plan" > "$disk/PLAN.HTML"
    "$rebarcut" plan --data-dir "$disk" --quiet 2> "$work.stderr" || fail "a plan failed: $(cat "$work.stderr")"
    [ "$(cat "$disk/PLAN.CSV")" != "$previous_plan" ] || fail "PLAN.CSV was not replaced"
    [ "$(cat "$disk/PLAN.HTML")" != "$previous_plan" ] || fail "PLAN.HTML was not replaced"
    left=$(leftovers_in "$disk")
    [ -z "$left" ] || fail "left behind: $left"
    umount "$disk" 2> /dev/null || umount -l "$disk"
    losetup -d "$device" 2> /dev/null
    rm -rf "$work.img" "$disk" "$work.sums"
    rm -f "$work"/*
    ;;
plan-old-copy-not-removed)
    # The old PLAN.CSV's hidden name cannot be removed once the new files are in place: the run
    # says so and fails, rather than end well and leave it.
    with_file_call_faults || exit 77
    cp "$(dirname "$0")/../../examples/ORDER.CSV" "$(dirname "$0")/../../examples/STOCK.CSV" "$work/"
    write_old_plan
    REBARCUT_TEST_FAIL_UNLINK=.PLAN.CSV.rebarcut. LD_PRELOAD=$REBARCUT_FILE_CALL_FAULTS \
        "$rebarcut" plan --data-dir "$work" --time-limit 0.2 --quiet > "$work.stdout" 2> "$work.stderr"
    status=$?
    expect_failure 1 "which could not be removed: Input/output error"
    [ "$(cat "$work/PLAN.CSV")" != "$previous_plan" ] || fail "PLAN.CSV is the old one"
    left=$(leftovers_in "$work")
    [ "$(echo "$left" | wc -w)" = 1 ] || fail "left: $left"
    grep -qF "$(basename "$left")" "$work.stderr" || fail "the message does not name $left"
    rm -f "$work"/* $left
    ;;
plan-runs-together)
    # Two plans started together, their commits meeting: neither leaves a copy of the other's
    # files. The exchange of names waits, so that each looks at the old file before the other
    # has replaced it.
    with_file_call_faults || exit 77
    cp "$(dirname "$0")/../../examples/ORDER.CSV" "$(dirname "$0")/../../examples/STOCK.CSV" "$work/"
    for i in 1 2 3 4; do
        write_old_plan
        for run in a b; do
            REBARCUT_TEST_SLOW_EXCHANGE_MS=400 LD_PRELOAD=$REBARCUT_FILE_CALL_FAULTS \
                "$rebarcut" plan --data-dir "$work" --time-limit 0.1 --quiet 2> "$work.stderr-$run" &
            eval "pid_$run=$!"
        done
        wait "$pid_a" || fail "run $i a: $(cat "$work.stderr-a")"
        wait "$pid_b" || fail "run $i b: $(cat "$work.stderr-b")"
        left=$(leftovers_in "$work")
        [ -z "$left" ] || fail "runs $i left: $left"
        rm -f $left
    done
    rm -f "$work"/* "$work.stderr-a" "$work.stderr-b"
    ;;
plan-disk-too-small)
    # A disk that cannot hold the plan's files: refused before they are written, the old ones
    # kept, as the search's guard refuses its solution file.
    mkdir -p "$work/disk"
    if ! mount -t tmpfs -o size=2m tmpfs "$work/disk" 2> /dev/null; then
        echo "SKIP: cannot mount a small file system here (not root)"
        exit 77
    fi
    write_large_order
    mv "$work/ORDER.CSV" "$work/STOCK.CSV" "$work/disk/"
    printf '%s' "$previous_plan" > "$work/disk/PLAN.CSV"
    printf '%s' "$previous_plan" > "$work/disk/PLAN.HTML"
    "$rebarcut" plan --data-dir "$work/disk" --time-limit 5 --gap 100 --quiet > "$work.stdout" 2> "$work.stderr"
    status=$?
    expect_failure 1 "disk/PLAN.CSV: the plan's files on this disk would take "
    grep -qF "; the disk has 2.0 MB free" "$work.stderr" || fail "the free space is not named: $(cat "$work.stderr")"
    for f in PLAN.CSV PLAN.HTML; do
        [ "$(cat "$work/disk/$f"; echo .)" = "$previous_plan." ] || fail "$f was changed"
    done
    left=$(leftovers_in "$work/disk")
    [ -z "$left" ] || fail "left: $left"
    umount "$work/disk"
    rmdir "$work/disk"
    ;;
plan-stdout-outputs)
    # The plan's files named after standard output reach it, though the libraries' prints are
    # sent to /dev/null while the plan is made.
    cp "$(dirname "$0")/../../examples/ORDER.CSV" "$(dirname "$0")/../../examples/STOCK.CSV" "$work/"
    "$rebarcut" plan --data-dir "$work" --time-limit 0.2 --quiet 2> "$work.stderr" ||
        fail "the plan failed: $(cat "$work.stderr")"
    header=$(head -1 "$work/PLAN.CSV")
    for output in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
        "$rebarcut" plan --data-dir "$work" --time-limit 0.2 --quiet --plan "$output" \
            2> "$work.stderr" | cat > "$work.piped"
        [ "$(head -1 "$work.piped")" = "$header" ] || fail "--plan $output wrote: $(head -c 200 "$work.piped")"
        "$rebarcut" plan --data-dir "$work" --time-limit 0.2 --quiet --report "$output" \
            2> "$work.stderr" > "$work.log"
        grep -qF '</html>' "$work.log" || fail "--report $output wrote: $(head -c 200 "$work.log")"
        # Titled by the data folder, not by the folder of the path written (/dev/fd is no job).
        grep -qF "<title>$(basename "$work") " "$work.log" ||
            fail "--report $output is titled: $(grep -o '<title>[^<]*' "$work.log")"
    done
    # An order's own title line titles it, wherever the report goes.
    { printf '\xef\xbb\xbf新北市 A 棟\n'; tail -c +4 "$work/ORDER.CSV"; } > "$work/titled.csv"
    "$rebarcut" plan --data-dir "$work" --order "$work/titled.csv" --time-limit 0.2 --quiet \
        --report /dev/stdout 2> "$work.stderr" > "$work.log"
    grep -qF '<title>新北市 A 棟 ' "$work.log" ||
        fail "a titled order's report is titled: $(grep -o '<title>[^<]*' "$work.log") $(cat "$work.stderr")"
    rm -f "$work"/* "$work.piped" "$work.log"
    ;;
plan-empty-values)
    # An empty file name is a usage error, in every spelling.
    write_thinking_order
    write_old_plan
    for args in "--plan=" "--plan|" "--report=" "--order|" "--stock=" "--data-dir|" "--kerf="; do
        IFS='|' read -r -a a <<< "$args"
        [ "${args: -1}" = '|' ] && a+=("")
        "$rebarcut" plan --data-dir "$work" --quiet "${a[@]}" > "$work.stdout" 2> "$work.stderr"
        status=$?
        [ "$status" = 2 ] || fail "$args: exit status $status"
        grep -qF "the value is empty" "$work.stderr" || fail "$args: $(cat "$work.stderr")"
        expect_old_plan "$args"
    done
    rm -f "$work"/*
    ;;
plan-stdout-full)
    # The summary is the plan's result: standard output that cannot take it is a failure.
    write_thinking_order
    for json in --json ""; do
        "$rebarcut" plan --data-dir "$work" --time-limit 0.2 $json > /dev/full 2> "$work.stderr"
        status=$?
        expect_failure 1 "rebarcut: standard output: cannot write: No space left on device"
    done
    rm -f "$work"/*
    ;;
plan-json-not-utf8)
    # A data folder whose name is not UTF-8: the JSON is still valid UTF-8, and the paths' exact
    # bytes come back from plan_file_hex and report_file_hex.
    folder=$(printf '%s/caf\xe9 \xff' "$work")
    mkdir "$folder"
    printf '6000,4,B6\n' > "$folder/ORDER.CSV"
    printf '12000\n' > "$folder/STOCK.CSV"
    "$rebarcut" plan --data-dir "$folder" --json > "$work.stdout" 2> "$work.stderr"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status: $(cat "$work.stderr")"
    FOLDER="$folder" python3 -c '
import json, os, sys
data = json.loads(open(sys.argv[1], "rb").read().decode("utf-8"))  # strict UTF-8
folder = os.environb[b"FOLDER"]
for key, name in (("plan_file", b"PLAN.CSV"), ("report_file", b"PLAN.HTML")):
    path = folder + b"/" + name
    assert data[key] == path.decode("utf-8", "replace"), data[key]
    assert bytes.fromhex(data[key + "_hex"]) == path, data[key + "_hex"]
assert data["bars"] == 2
' "$work.stdout" || fail "standard output: $(cat "$work.stdout")"
    rm -rf "$folder"
    ;;
disk-exactly-full)
    # A disk with exactly the room of the solution file: the run fits, so it must not be refused
    # for the block its own header already holds.
    mkdir -p "$work/disk"
    if ! mount -t tmpfs -o size=2m tmpfs "$work/disk" 2> /dev/null; then
        echo "SKIP: cannot mount a small file system here (not root)"
        exit 77
    fi
    printf '2,10,7,2,3,4\n' > "$work/disk/TRAVONIK.CSV"
    expected=$(dirname "$0")/cases/worked-example/expect/MORVA.SLU
    size=$(wc -c < "$expected")
    block=$(stat -f -c %S "$work/disk")
    # Fill the disk until the free space is the file's size rounded up to whole blocks.
    free=$(($(stat -f -c %a "$work/disk") * block))
    need=$(((size + block - 1) / block * block))
    head -c $((free - need)) /dev/zero > "$work/disk/filler"
    "$rebarcut" --data-dir "$work/disk" --quiet > "$work.stdout" 2> "$work.stderr"
    status=$?
    [ "$status" = 0 ] || fail "exit status $status: $(cat "$work.stderr")"
    cmp -s "$work/disk/MORVA.SLU" "$expected" || fail "MORVA.SLU is not the worked example's"
    umount "$work/disk"
    rmdir "$work/disk"
    ;;
*)
    echo "unknown case $name"
    exit 2
    ;;
esac

leftovers=$(leftovers_in "$work")
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"
[ $failed = 0 ] && echo "ok"
exit $failed
