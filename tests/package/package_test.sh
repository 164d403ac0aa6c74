#!/bin/sh
# Builds the Debian package from the build tree (no rebuild: cpack installs
# what is built), unpacks it with dpkg -x into a scratch root and runs the
# command-line programs and the window program's --version from there.
#
#   package_test.sh BUILD_DIR CPACK VERSION TEST_DATA
set -eu
build=$1 cpack=$2 version=$3 data=$4
scratch=$build/package-test
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "package_test: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$scratch/out/orvtamo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$scratch/out")"

# The control file: the libraries found in the programs, the font named.
dpkg-deb -I "$deb" >"$scratch/info"
depends=$(sed -n 's/^ Depends: //p' "$scratch/info")
for need in libc6 libqt6widgets6 libqt6charts6 libsqlite3-0 fonts-ipafont-gothic qt6-translations-l10n; do
    echo "$depends" | grep -q "\b$need\b" || fail "Depends lacks $need: $depends"
done
grep -q '^ Maintainer: OrvTamo developers <.*@.*>$' "$scratch/info" || fail "no maintainer"
grep -q '^ Description: ..*' "$scratch/info" || fail "no description"

root=$scratch/root
dpkg -x "$deb" "$root"
for f in bin/orvtamo bin/orvtamo-report bin/orvtamo-sql bin/orvtamo-remind \
         share/man/man1/orvtamo.1 share/man/man1/orvtamo-report.1 share/man/man1/orvtamo-sql.1 \
         share/man/man1/orvtamo-remind.1 \
         lib/systemd/user/orvtamo-remind.service lib/systemd/user/orvtamo-remind.timer \
         share/applications/orvtamo.desktop share/icons/hicolor/scalable/apps/orvtamo.svg \
         share/metainfo/example.orvtamo.orvtamo.metainfo.xml share/doc/orvtamo/copyright; do
    [ -f "$root/usr/$f" ] || fail "/usr/$f missing"
done
grep -q "GPL-3.0-or-later" "$root/usr/share/doc/orvtamo/copyright" || fail "the copyright file names no licence"
# The reminder's units run the installed program, daily at 20:00.
grep -qx 'ExecStart=/usr/bin/orvtamo-remind' "$root/usr/lib/systemd/user/orvtamo-remind.service" ||
    fail "orvtamo-remind.service: $(grep ExecStart "$root/usr/lib/systemd/user/orvtamo-remind.service")"
grep -qx 'OnCalendar=\*-\*-\* 20:00:00' "$root/usr/lib/systemd/user/orvtamo-remind.timer" ||
    fail "orvtamo-remind.timer is not at 20:00"

bin=$root/usr/bin
# Run from a copy of the fixture in the scratch folder (the programs never
# write the database, but they are not trusted with the source tree here).
cp "$data/basic.db" "$scratch/basic.db"
"$bin/orvtamo-report" --help >"$scratch/help.txt" || fail "orvtamo-report --help failed"
grep -q -- "--database" "$scratch/help.txt" || fail "orvtamo-report --help names no --database"
grep -q -- "^       orvtamo-report --today " "$scratch/help.txt" || fail "orvtamo-report --help: no --today form"
grep -qx -- "Exit status: 0 success; 1 failure (the database, the analysis, an output or the" "$scratch/help.txt" ||
    fail "orvtamo-report --help: no exit statuses"
grep -q -- "settings file); 2 usage error; 3 with --today: the daily goal is not met yet.$" "$scratch/help.txt" ||
    fail "orvtamo-report --help: exit statuses 2 and 3 missing"
"$bin/orvtamo" --version | grep -qx "orvtamo $version" || fail "orvtamo --version"
"$bin/orvtamo-remind" --version | grep -qx "orvtamo-remind $version" || fail "orvtamo-remind --version"
users=$("$bin/orvtamo-sql" "$scratch/basic.db" "SELECT uid, name FROM user_info ORDER BY uid")
[ "$users" = "$(printf '1\t山田太郎\n2\tsuzuki\n3\tSuzuki Hanako')" ] || fail "orvtamo-sql gave: $users"
"$bin/orvtamo-report" --database "$scratch/basic.db" --uid 1 --from @1141657200 --to @1143471599 --crlf \
    >"$scratch/report.txt" || fail "orvtamo-report failed"
cmp "$scratch/report.txt" "$data/reports/basic-01.txt" || fail "orvtamo-report's report differs from basic-01"
# The chart plug-in is found where the package puts it, and draws with no display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/orvtamo-report" --database "$scratch/basic.db" \
    --uid 1 --from @1141657200 --to @1143471599 --chart "$scratch/chart.png" >/dev/null ||
    fail "orvtamo-report --chart failed"
[ "$(head -c 4 "$scratch/chart.png" | tail -c 3)" = PNG ] || fail "--chart wrote no PNG"

# An installed program keeps its settings in $XDG_CONFIG_HOME/orvtamo/ and
# writes nothing beside itself, although this unpacked root is writable (as
# /usr is to root).  The window runs offscreen and is closed by SIGTERM, as
# by its close box: it saves its settings then.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" WINEPREFIX="$scratch/wine"
mkdir -p "$HOME" "$WINEPREFIX"
ini=$XDG_CONFIG_HOME/orvtamo/option.ini
# Each run writes its own files, made empty before it starts: the shell opens
# the background job's redirections only when the job gets to run, so the
# line a window printed earlier must not be there to be read as this one's
# (the signal would then come before the window catches it).
run_window() {
    out=$scratch/window-$1.out err=$scratch/window-$1.err
    : >"$out"
    QT_QPA_PLATFORM=offscreen "$bin/orvtamo" --database "$scratch/basic.db" >>"$out" 2>"$err" &
    pid=$!
    tries=0
    until grep -q "last-section : /" "$out"; do
        kill -0 "$pid" 2>/dev/null || fail "the window ended early: $(cat "$err")"
        tries=$((tries + 1))
        [ "$tries" -le 600 ] || { kill -KILL "$pid"; fail "the window did not open"; }
        sleep 0.1
    done
    kill -TERM "$pid"
    wait "$pid" || fail "the window ($1) exited with status $?: $(cat "$err")"
}
run_window first
grep -q '^clipboard-copytime-history9=-1$' "$ini" || fail "the window saved no settings in $ini"
"$bin/orvtamo-report" --database "$scratch/basic.db" --uid 1 --from @1141657200 --to @1143471599 \
    --record-copy >/dev/null || fail "orvtamo-report --record-copy failed"
grep -q '^clipboard-copytime-history0=1143471599$' "$ini" || fail "--record-copy did not record in $ini"
run_window second
grep -q '^clipboard-copytime-history0=1143471599$' "$ini" || fail "the window lost the recorded entry"
[ "$(ls "$bin")" = "$(printf 'orvtamo\norvtamo-remind\norvtamo-report\norvtamo-sql')" ] ||
    fail "written beside the programs: $(ls "$bin")"

# The installed tree as software centres read it: metainfo, desktop entry, icon.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
echo "package_test: $deb"
