# Sourced by the process tests: how a test sees a run's temporary file from outside.

# Whether process $2 holds a file of folder $1 open that is a temporary file of ours: unnamed
# ("#INODE (deleted)", O_TMPFILE) or, where the file system refuses unnamed files, named.
writes_in() {
    local fd target
    for fd in /proc/"$2"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        case $target in "$1"/\#*|"$1"/.*.rebarcut.*) return 0 ;; esac
    done
    return 1
}

# Waits until process $2 writes its temporary file in folder $1, so it is past start-up and
# writing; fails when it ends first or does not get there in 10 s.
wait_for_temporary_in() {
    for _ in $(seq 200); do
        writes_in "$1" "$2" && return 0
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# Temporary files of ours left in folder $1, named as they are named (none ever should be).
leftovers_in() {
    find "$1" -name '.*.rebarcut.*' -o -name '.rebarcut.*'
}
