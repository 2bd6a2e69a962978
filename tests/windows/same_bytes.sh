#!/usr/bin/env bash
# The differential check: the Windows build (under wine) and the Linux build write the same bytes.
# Every case of the command line's case table, the examples (the search in UTF-8 and Big5, the
# plan with offcuts), the realistic bar list (62 MB of MORVA.SLU) and larger bar lists run in
# both; the exit statuses, every file each leaves in its folder (MORVA.SLU, PLAN.CSV,
# OFFCUTS.CSV, PLAN.HTML ...) and standard output must be the same (standard output with the
# path separator \ read as /). Cases that name Linux devices (/dev/...) are Linux's alone. Three
# larger generated orders are compared by their plans' figures (see compare_figures).
# Usage: same_bytes.sh SOURCE_DIR LINUX_REBARCUT WINDOWS_REBARCUT WINE_RUN DLL_DIR WORK_DIR
set -u
source=$1 linux=$2 windows=$3 wine_run=$4 dlls=$5 work=$6
rm -rf "$work" && mkdir -p "$work/linux" "$work/windows" "$work/inputs"
failed=0 compared=0

# Each run works in the same folder, $work/run/NAME, from a copy of $work/inputs/NAME, so that
# the paths it prints and writes are the same on both sides; its folder then goes to
# $work/SIDE/NAME.
# Windows' path separator read as Linux's, also where JSON escapes it; the plan's time taken,
# which no two runs share, left out.
as_linux_paths() { sed -E 's|\\\\|/|g; s|\\|/|g; s/"seconds": [0-9.eE+-]+/"seconds": T/g'; }
without_time() { sed -E 's/"seconds": [0-9.eE+-]+/"seconds": T/g'; }

run() {  # run SIDE NAME ARGS... (@DIR@ in ARGS is the run's folder)
    local side=$1 name=$2
    shift 2
    local dir=$work/run/$name args=() a
    for a in "$@"; do args+=("${a//@DIR@/$dir}"); done
    rm -rf "$dir" && mkdir -p "$work/run" && cp -R "$work/inputs/$name" "$dir"
    if [ "$side" = linux ]; then
        (cd "$dir" && "$linux" "${args[@]}" > "$work/$side/$name.stdout" 2> "$work/$side/$name.stderr")
    else
        local attempt status
        for attempt in 1 2; do
            (cd "$dir" && "$wine_run" "$dlls" "$windows" "${args[@]}" > "$work/$side/$name.stdout" \
                2> "$work/$side/$name.stderr")
            status=$?
            # The program says why whenever it fails; a failure with not a word is wine's own (a
            # process it could not start on a loaded machine, seen once), so that run is repeated
            # once, from a fresh copy of the inputs, and said.
            [ $status != 0 ] && [ ! -s "$work/$side/$name.stdout" ] && [ ! -s "$work/$side/$name.stderr" ] &&
                [ $attempt = 1 ] || break
            echo "RETRIED: $name: wine ended with status $status and not a word"
            rm -rf "$dir" && cp -R "$work/inputs/$name" "$dir"
        done
        (exit $status)
    fi
    echo $? > "$work/$side/$name.exit"
    mv "$dir" "$work/$side/$name"
}

# compare NAME ARGS...: the inputs in $work/inputs/NAME run on both sides.
compare() {
    local name=$1
    shift
    run linux "$name" "$@"
    run windows "$name" "$@"
    compared=$((compared + 1))
    local l=$work/linux/$name w=$work/windows/$name problems=""
    cmp -s "$l.exit" "$w.exit" || problems+=" exit status $(cat "$l.exit") on Linux, $(cat "$w.exit") on Windows;"
    # Paths in what is printed are the same but for the separator.
    cmp -s <(without_time < "$l.stdout") <(as_linux_paths < "$w.stdout") || problems+=" standard output differs;"
    if [ "$(cd "$l" && find . -type f | sort)" != "$(cd "$w" && find . -type f | sort)" ]; then
        problems+=" the folders hold different files: $(cd "$l" && find . -type f | sort | tr '\n' ' ')/ $(cd "$w" && find . -type f | sort | tr '\n' ' ');"
    else
        local f
        while IFS= read -r f; do
            case $f in
                # The printed report names the order's path, with the system's separator.
                *.HTML) as_linux_paths < "$w/$f" | cmp -s "$l/$f" - || problems+=" $f differs;" ;;
                *) cmp -s "$l/$f" "$w/$f" || problems+=" $f differs;" ;;
            esac
        done < <(cd "$l" && find . -type f | sort)
    fi
    if [ -n "$problems" ]; then
        echo "DIFFERS: $name:$problems"
        diff <(without_time < "$l.stdout") <(as_linux_paths < "$w.stdout") | head -n 6
        failed=1
    fi
}

# compare_figures NAME ARGS...: a plan of a larger order on both sides, compared by what any
# optimal plan shares: the exit status, the cost, the lower bound and the proof of each size.
# Which of several plans of equal cost comes out depends on which of the solver's threads finds
# one first, on Linux as on Windows, so their bytes are not compared.
compare_figures() {
    local name=$1
    shift
    run linux "$name" "$@"
    run windows "$name" "$@"
    compared=$((compared + 1))
    local l=$work/linux/$name w=$work/windows/$name
    figures() { grep -E '^ *(cost|lower bound|proven optimal|size )' "$1"; }
    if ! cmp -s "$l.exit" "$w.exit" || ! cmp -s <(figures "$l.stdout") <(figures "$w.stdout"); then
        echo "DIFFERS: $name: the plans' figures"
        diff <(figures "$l.stdout") <(figures "$w.stdout") | head -n 6
        failed=1
    fi
}

# setup NAME FILES...: the inputs of a run.
setup() {
    local name=$1
    shift
    mkdir -p "$work/inputs/$name"
    [ $# -gt 0 ] && cp -R "$@" "$work/inputs/$name/"
    return 0
}

# The case table.
for case_dir in "$source"/tests/cli/cases/*/; do
    name=$(basename "$case_dir")
    args=()
    if [ -f "$case_dir/args" ]; then
        while IFS= read -r line; do args+=("$line"); done < "$case_dir/args"
    else
        args=(--data-dir @DIR@)
    fi
    if printf '%s\n' "${args[@]}" | grep -q '^/dev/\|=/dev/'; then continue; fi
    # The help names the default data folder, which is D:\Qarvel\DATA-EXE on Windows.
    [ "$name" = help ] && continue
    inputs=()
    for f in "$case_dir"*; do
        case $(basename "$f") in expect | args) ;; *) inputs+=("$f") ;; esac
    done
    setup "$name" "${inputs[@]}"
    compare "$name" "${args[@]}"
done

# The examples, and the realistic bar list.
setup search "$source/examples/TRAVONIK.CSV"
compare search --data-dir @DIR@
setup search-big5 "$source/examples/TRAVONIK.CSV"
compare search-big5 --data-dir @DIR@ --encoding big5
setup plan "$source/examples/ORDER.CSV" "$source/examples/STOCK.CSV"
compare plan plan --data-dir @DIR@ --offcut 1000
setup plan-big5 "$source/examples/ORDER.CSV" "$source/examples/STOCK.CSV"
compare plan-big5 plan --data-dir @DIR@ --encoding big5 --json
setup realistic
cp "$source/examples/realistic.csv" "$work/inputs/realistic/TRAVONIK.CSV"
compare realistic --data-dir @DIR@

# Larger bar lists for the search.
setup search-larger
printf '3,12000,9000,6000,10,650,700,950,1200,1500,2300,3100,4250,5600,7000\r\n' > "$work/inputs/search-larger/TRAVONIK.CSV"
compare search-larger --data-dir @DIR@
setup search-larger-big5
cp "$work/inputs/search-larger/TRAVONIK.CSV" "$work/inputs/search-larger-big5/"
compare search-larger-big5 --data-dir @DIR@ --encoding big5

# Larger orders, made the same way each time: sizes of a job, lengths a fabricator cuts.
make_order() {  # make_order ROWS SEED FOLDER
    python3 - "$1" "$2" "$3" << 'PY'
import random, sys
rows, seed, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
r = random.Random(seed)
sizes = ["D10", "D13", "D16", "D19", "D22", "D25"]
with open(folder + "/ORDER.CSV", "w", newline="") as f:
    f.write("長度,數量,編號,號數\r\n")
    for i in range(rows):
        f.write(f"{r.randrange(600, 11500, 50)},{r.randint(1, 40)},M{i + 1},{r.choice(sizes)}\r\n")
with open(folder + "/STOCK.CSV", "w", newline="") as f:
    f.write("長度,可用支數,單價,號數\r\n")
    for s in sizes:
        f.write(f"12000,,1200,{s}\r\n9000,,900,{s}\r\n")
PY
}
for order in "40 1" "120 2" "300 3"; do
    set -- $order
    name=order-$1
    setup "$name"
    make_order "$1" "$2" "$work/inputs/$name"
    compare_figures "$name" plan --data-dir @DIR@ --offcut 1500 --time-limit 60
done

echo "same_bytes: $compared runs compared"
exit $failed
