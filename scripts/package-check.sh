#!/usr/bin/env bash
# Builds the Debian package from an existing build folder, unpacks it into a
# temporary root and checks what an operator gets: the files in their places,
# the declared dependencies, units systemd accepts, and the unpacked program's
# STATUS against the local Firebird server (PELSTROM_FB_* of
# scripts/firebird-start.sh). Also checks that a user who cannot write the
# installed folder gets a data folder of their own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
PL_NAME=package-check
# shellcheck source=scripts/demo-lib.sh
source "$root/scripts/demo-lib.sh"

work="$(mktemp -d /tmp/pelstrom-pacote.XXXXXX)"
chmod 0755 "$work"
data=""
cleanup() {
    pl_echo_stop
    [ -z "$data" ] || pl_drop_database "$data/ADM.FDB"
    [ -z "$data" ] || pl_drop_database "$data/loja/DORLEN.GDB"
    rm -rf "$work"
}
trap cleanup EXIT

fail() { pl_die "$*"; }

build_package() {
    (cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
    package="$(ls "$work"/deb/pelstrom_*.deb)"
    dpkg-deb -x "$package" "$work/root"
    dpkg-deb -e "$package" "$work/control"
}

check_files() {
    local f
    for f in usr/lib/pelstrom/pelstrom usr/lib/pelstrom/Pelstrom.ini usr/bin/pelstrom \
        usr/share/applications/pelstrom.desktop usr/share/icons/hicolor/scalable/apps/pelstrom.svg \
        usr/lib/systemd/system/pelstrom.service usr/lib/systemd/system/pelstrom.timer; do
        [ -e "$work/root/$f" ] || fail "the package lacks /$f"
    done
    [ "$(readlink "$work/root/usr/bin/pelstrom")" = "../lib/pelstrom/pelstrom" ] || fail "/usr/bin/pelstrom is not a link to the program"
    grep -q '^ExecStart=/usr/bin/pelstrom A$' "$work/root/usr/lib/systemd/system/pelstrom.service" \
        || fail "the service does not run /usr/bin/pelstrom A"
    grep -q '^User=pelstrom$' "$work/root/usr/lib/systemd/system/pelstrom.service" || fail "the service runs as root"
    grep -Eq '^Depends:.*libfbclient2' "$work/control/control" || fail "the package does not depend on libfbclient2"
    grep -Eq '^Depends:.*libqt6core6' "$work/control/control" || fail "the package does not declare its Qt libraries"
}

check_units() {
    local out
    # The units name /usr/bin/pelstrom, which only exists once installed.
    out="$(systemd-analyze verify "$work/root/usr/lib/systemd/system/pelstrom.timer" \
        "$work/root/usr/lib/systemd/system/pelstrom.service" 2>&1 | grep -v 'is not executable\|No such file or directory' || true)"
    [ -z "$out" ] || fail "systemd-analyze: $out"
}

prepare_store() {
    data="$(pl_choose_data_folder "$work/dados" /var/lib/firebird/3.0/data/pelstrom-pacote)"
    pl_create_admin_database "$data/ADM.FDB"
    pl_create_store_database "$data/loja" "2026.01"
    { pl_admin_script_sql 2026.01 S "2026-01-05 09:00" "create table T (Id integer)"; echo "commit;"; } \
        | pl_isql "$data/ADM.FDB" >/dev/null
    pl_echo_start "$work/echo.log"
    mkdir -p "$work/pasta"
    pl_write_ini "$work/pasta" "$data/ADM.FDB" "$work/pasta/Dorlen" "$PL_ECHO_URL"
    pl_write_cfg "$work/pasta" "Loja Pacote" "$data/loja"
}

check_status() {
    local rc=0 before
    before="$(sha256sum <"$work/pasta/PelstromCfg.xml")"
    PELSTROM_PASTA="$work/pasta" timeout 120 "$work/root/usr/bin/pelstrom" STATUS >"$work/status.txt" 2>&1 || rc=$?
    cat "$work/status.txt"
    [ "$rc" -eq 0 ] || fail "STATUS of the unpacked program ended with $rc"
    grep -q "Loja Pacote" "$work/status.txt" || fail "STATUS does not name the store"
    rc=0
    PELSTROM_PASTA="$work/pasta" timeout 120 "$work/root/usr/bin/pelstrom" STATUS JSON >"$work/status.json" || rc=$?
    [ "$rc" -eq 0 ] || fail "STATUS JSON ended with $rc"
    python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/status.json" || fail "STATUS JSON is not JSON"
    grep -q "Loja Pacote" "$work/status.json" || fail "STATUS JSON does not name the store"
    [ "$(sha256sum <"$work/pasta/PelstromCfg.xml")" = "$before" ] || fail "STATUS changed PelstromCfg.xml"
}

# A user who cannot write /usr/lib/pelstrom works in ~/.local/share/pelstrom,
# starting from the installed settings, readable by that user only.
check_user_folder() {
    local home="$work/casa"
    mkdir -p "$home"
    chown nobody "$home"
    setpriv --reuid=nobody --regid=nogroup --clear-groups env -u PELSTROM_PASTA HOME="$home" XDG_DATA_HOME= \
        timeout 60 "$work/root/usr/bin/pelstrom" STATUS >/dev/null 2>&1 || true
    local ini="$home/.local/share/pelstrom/Pelstrom.ini"
    [ -f "$ini" ] || fail "no settings were placed in the user's data folder"
    cmp -s "$ini" "$work/root/usr/lib/pelstrom/Pelstrom.ini" || fail "the user's settings differ from the installed ones"
    [ "$(stat -c %a "$ini")" = 600 ] || fail "the user's settings are readable by others"
}

if [ -z "${PELSTROM_FB_HOST:-}" ]; then
    # shellcheck source=scripts/firebird-start.sh
    source "$root/scripts/firebird-start.sh" >/dev/null || fail "the Firebird server did not start"
fi
build_package
check_files
check_units
prepare_store
check_status
if [ "$(id -u)" -eq 0 ]; then
    check_user_folder
fi
echo "package-check: $(basename "$package") installs, and its program answers STATUS"
