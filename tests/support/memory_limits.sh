# Sourced by the process tests: a program run under every address space limit at which it starts.

# Whether "$rebarcut" "${help_args[@]}" gets as far as its help under a stack of $1 KB ("": as it
# is) and an address space of $2 KB.
starts_under() {
    { bash -c "${1:+ulimit -s $1; }ulimit -v $2; exec \"\$@\"" limit "$rebarcut" "${help_args[@]}" \
        > /dev/null 2>&1; } 2> /dev/null
}

# Runs "$rebarcut" "${run_args[@]}" under every address space limit from the least at which the
# program starts (its libraries differ between builds) up by $3 KB, in steps of $2 KB, with a
# stack of $1 KB ("": as it is). Each run must complete (exit 0) or fail with words: the line $4
# (no memory) or a line starting with $5 (no thread), after which the command $7 checks what it
# left; $6 runs before each run. Right at the edge a run may still fail to start (before main):
# that counts not. Adds to started, no_memory and no_thread; calls fail on anything else.
sweep_memory_limits() {
    local stack=$1 step=$2 span=$3 memory_line=$4 thread_start=$5 before=$6 after_failure=$7
    local low=1000 high=4000000 mid kb status
    starts_under "$stack" $high || return 0
    while [ $((high - low)) -gt 100 ]; do
        mid=$(((low + high) / 2))
        if starts_under "$stack" $mid; then high=$mid; else low=$mid; fi
    done
    for kb in $(seq $high "$step" $((high + span))); do
        $before
        { bash -c "${stack:+ulimit -s $stack; }ulimit -v $kb; exec \"\$@\"" limit "$rebarcut" \
            "${run_args[@]}" > "$work.stdout" 2> "$work.stderr"; } 2> /dev/null
        status=$?
        [ $status = 0 ] || [ $status = 1 ] || starts_under "$stack" $kb || continue
        started=$((started + 1))
        case $status in
        0) ;;
        1)
            if grep -qxF "$memory_line" "$work.stderr"; then
                no_memory=$((no_memory + 1))
            elif grep -qF "$thread_start" "$work.stderr"; then
                no_thread=$((no_thread + 1))
            else
                fail "stack ${stack:-as is} KB, memory $kb KB: $(head -c 300 "$work.stderr")"
            fi
            $after_failure
            ;;
        *) fail "stack ${stack:-as is} KB, memory $kb KB: exit status $status: $(head -c 300 "$work.stderr")" ;;
        esac
    done
}

# After a sweep: skipped when no limit let the program start (a sanitizer build); otherwise some
# limit must have run out of memory and some must have failed to create a thread.
expect_both_failures_seen() {
    if [ $started = 0 ]; then
        echo "SKIP: the program cannot start under an address space limit (a sanitizer build)"
        exit 77
    fi
    [ $no_memory -gt 0 ] || fail "no limit ran out of memory"
    [ $no_thread -gt 0 ] || fail "no limit failed to create the thread"
}
