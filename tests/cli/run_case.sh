#!/usr/bin/env bash
# Runs one command line case (see CMakeLists.txt) and compares what it did with what it expects.
set -u
rebarcut=$1 case=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
for f in "$case"/*; do
    name=$(basename "$f")
    [ "$name" = expect ] || [ "$name" = args ] || [ "$name" = env ] || cp -R "$f" "$work/"
done

args=()
if [ -f "$case/args" ]; then
    while IFS= read -r line; do args+=("${line//@DIR@/$work}"); done < "$case/args"
else
    args=(--data-dir "$work")
fi

# The command speaks the locale's language: English unless the case's env file names another
# (one VAR=value a line).
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=C
if [ -f "$case/env" ]; then
    while IFS= read -r line; do [ -n "$line" ] && export "$line"; done < "$case/env"
fi

"$rebarcut" "${args[@]}" > "$work.stdout" 2> "$work.stderr"
status=$?
failed=0
fail() { echo "FAIL: $*"; failed=1; }

expected_exit=0
[ -f "$case/expect/exit" ] && expected_exit=$(cat "$case/expect/exit")
[ "$status" = "$expected_exit" ] || fail "exit status $status, expected $expected_exit"

if [ -f "$case/expect/stdout" ]; then
    sed "s|@DIR@|$work|g" "$case/expect/stdout" | cmp -s - "$work.stdout" ||
        fail "standard output differs:"$'\n'"$(sed "s|@DIR@|$work|g" "$case/expect/stdout" | diff - "$work.stdout")"
fi
if [ -f "$case/expect/stderr" ]; then
    want=$(sed "s|@DIR@|$work|g" "$case/expect/stderr")
    grep -qF -- "$want" "$work.stderr" || fail "standard error lacks: $want"$'\n'"it holds: $(cat "$work.stderr")"
fi

if [ -f "$case/expect/stdout-has" ]; then
    want=$(sed "s|@DIR@|$work|g" "$case/expect/stdout-has")
    grep -qF -- "$want" "$work.stdout" || fail "standard output lacks: $want"
fi

# Files under expect/ must come out as given; every other input file must stay as it was.
expected_files() { (cd "$case/expect" && find . -type f | sed 's|^\./||') | grep -vxE 'exit|stdout|stderr|stdout-has|files'; }
while IFS= read -r name; do
    cmp -s "$case/expect/$name" "$work/$name" || fail "$name differs from the expected one"
done < <(expected_files)
while IFS= read -r name; do
    [ -e "$case/expect/$name" ] && continue
    cmp -s "$case/$name" "$work/$name" || fail "$name was changed"
done < <(cd "$case" && find . -type f -not -path './expect/*' -not -path ./args -not -path ./env | sed 's|^\./||')
# expect/files: everything the work folder holds afterwards, one path a line, sorted.
if [ -f "$case/expect/files" ]; then
    actual=$(cd "$work" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
    [ "$actual" = "$(cat "$case/expect/files")" ] || fail "the folder holds:"$'\n'"$actual"
fi
leftovers=$(find "$work" -name '.*.??????' | head -3)
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"

[ $failed = 0 ] && echo "ok"
exit $failed
