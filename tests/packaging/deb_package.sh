#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks it with lintian (no error, no warning),
# installs it with dpkg into a scratch root of its own (dpkg --root, so the machine's own package
# database is never touched), runs both programs from PATH there as a user would (--help, a
# search, a plan, the window's help without a display), and removes it again, checking nothing is
# left. The scratch root has no libraries of its own, so the programs use the machine's; that the
# machine has what the package depends on is checked from its Depends field instead.
# Usage: deb_package.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR
set -euo pipefail
build=$1 source=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/out"
fail() { echo "deb_package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$scratch/out" -maxdepth 1 -name 'rebarcut_*_amd64.deb')
[ -n "$deb" ] || fail "no rebarcut_<version>_amd64.deb in $scratch/out"
echo "deb_package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# What the package holds.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/rebarcut ./usr/bin/rebarcut-gui ./usr/share/applications/rebarcut-gui.desktop \
    ./usr/share/applications/rebarcut-plan.desktop \
    ./usr/share/icons/hicolor/32x32/apps/rebarcut-gui.png ./usr/share/icons/hicolor/16x16/apps/rebarcut-plan.png \
    ./usr/share/man/man1/rebarcut.1.gz ./usr/share/man/man1/rebarcut-gui.1.gz \
    ./usr/share/doc/rebarcut/copyright ./usr/share/doc/rebarcut/changelog.gz; do
    grep -qxF "$f" <<< "$contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'qt6-translations-l10n' <<< "$depends" || fail "Depends lacks qt6-translations-l10n: $depends"
grep -q 'libqt6widgets6' <<< "$depends" || fail "Depends lacks what dpkg-shlibdeps finds: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = fonts-arphic-ukai ] || fail "Recommends is not the Kai font"

# lintian (as root it says so on standard error; that is no finding).
if command -v lintian > /dev/null; then
    findings=$(lintian --fail-on none "$deb" 2> /dev/null | grep -E '^[EW]: ' || true)
    [ -z "$findings" ] || fail "lintian: $findings"
else
    fail "lintian is not installed (scripts/install-deps installs it)"
fi

# Every dependency is one the machine has, at the version asked.
IFS=',' read -ra alternatives <<< "$depends"
for dep in "${alternatives[@]}"; do
    dep=$(sed 's/^ *//; s/ *$//' <<< "$dep")
    name=${dep%% *}
    have=$(dpkg-query -W -f='${Version}' "$name" 2> /dev/null) || fail "$name is not installed: $dep"
    if [[ $dep =~ \((\>=|\<=|=|\>\>|\<\<)\ ([^\)]+)\) ]]; then
        dpkg --compare-versions "$have" "${BASH_REMATCH[1]/>=/ge}" "${BASH_REMATCH[2]}" ||
            fail "$name $have does not meet $dep"
    fi
done

# A root of its own with an empty package database.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/var/log"
: > "$root/var/lib/dpkg/status"
dpkg=(dpkg --root="$root" --force-depends --force-not-root --log=/dev/null)
"${dpkg[@]}" --install "$deb" > "$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; fail "dpkg --install failed"; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' rebarcut)" = "install ok installed" ] ||
    fail "dpkg does not list rebarcut as installed"

data=$scratch/data
mkdir -p "$data"
cp "$source/examples/TRAVONIK.CSV" "$source/examples/ORDER.CSV" "$source/examples/STOCK.CSV" "$data/"
(
    export PATH=$root/usr/bin:$PATH
    unset DISPLAY WAYLAND_DISPLAY
    [ "$(command -v rebarcut)" = "$root/usr/bin/rebarcut" ] || fail "rebarcut is not found on PATH"
    rebarcut --help | grep -q 'Usage: rebarcut' || fail "rebarcut --help"
    rebarcut --data-dir "$data" > "$scratch/search.out" || fail "the search failed"
    grep -q '有效裁切組合數目 5' "$scratch/search.out" || fail "the search counted: $(cat "$scratch/search.out")"
    [ "$(wc -l < "$data/MORVA.SLU")" -eq 6 ] || fail "MORVA.SLU has not 6 lines"
    rebarcut plan --data-dir "$data" --time-limit 5 > "$scratch/plan.out" || fail "the plan failed"
    grep -q '^proven optimal' "$scratch/plan.out" || fail "the plan: $(cat "$scratch/plan.out")"
    [ -s "$data/PLAN.CSV" ] && [ -s "$data/PLAN.HTML" ] || fail "the plan wrote no PLAN.CSV or PLAN.HTML"
    # The window answers --help without a display (a QApplication would abort without one).
    rebarcut-gui --help > "$scratch/gui-help.out" 2>&1 || fail "rebarcut-gui --help: $(cat "$scratch/gui-help.out")"
    grep -q -- '--plan' "$scratch/gui-help.out" || fail "rebarcut-gui --help: $(cat "$scratch/gui-help.out")"
    zcat "$root/usr/share/man/man1/rebarcut.1.gz" | grep -q '^\.TH REBARCUT 1' ||
        fail "the man page of rebarcut does not read"
) || exit 1

"${dpkg[@]}" --purge rebarcut > "$scratch/remove.log" 2>&1 ||
    { cat "$scratch/remove.log" >&2; fail "dpkg --purge failed"; }
left=$(find "$root/usr" -type f 2> /dev/null || true)
[ -z "$left" ] || fail "files left after removal: $left"
echo "deb_package: installed, ran and removed"
