#!/usr/bin/env bash
# Builds the Debian packages, unpacks them into an empty root, checks what they hold, checks the
# service unit with systemd-analyze, then runs the installed server as a user without a home on
# a new data folder and signs in to it through the wire protocol (lumo_sign_in_probe, built with
# the packages in build/release).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PROBE="$ROOT/build/release/tests/package/lumo_sign_in_probe"

# /var/tmp, not /tmp: the server runs as another user, and some machines keep /tmp private.
WORK="$(mktemp -d -p /var/tmp lumo-package-test.XXXXXX)"
SERVER_PID=""
cleanup() {
    if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

LUMO_PACKAGES="$WORK/debs" "$ROOT/scripts/package" > "$WORK/package.log" 2>&1 \
    || { cat "$WORK/package.log"; fail "cannot build the packages"; }
[ -x "$PROBE" ] || fail "no $PROBE"
VERSION="$(sed -n 's/^project(Lumo VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"

INSTALLED="$WORK/root"
mkdir -p "$INSTALLED"
for deb in "$WORK"/debs/lumo-*.deb; do
    name="$(dpkg-deb -f "$deb" Package)"
    # Every dependency is a package this Debian knows by that name (the build machine has them all).
    for dep in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/[(|].*//; s/ //g'); do
        dpkg-query -W "$dep" > /dev/null 2>&1 || fail "$name depends on $dep, which is not an installed Debian package"
    done
    dpkg-deb -x "$deb" "$INSTALLED"
    mkdir -p "$WORK/control/$name"
    dpkg-deb -e "$deb" "$WORK/control/$name"
done
[ "$(ls "$WORK"/debs/lumo-*.deb | wc -l)" -eq 2 ] || fail "expected lumo-server and lumo-client"
dpkg-deb -f "$WORK"/debs/lumo-server_*.deb Depends | grep -q 'libqt6core6' || fail "lumo-server lacks its Qt dependency"
dpkg-deb -f "$WORK"/debs/lumo-client_*.deb Depends | grep -q 'qt6-translations-l10n' \
    || fail "lumo-client lacks the Chinese Qt translations"
for script in postinst prerm postrm; do
    sh -n "$WORK/control/lumo-server/$script" || fail "lumo-server $script is not valid sh"
done
grep -qx /etc/default/lumo-server "$WORK/control/lumo-server/conffiles" || fail "/etc/default/lumo-server is no conffile"

for file in usr/bin/LumoServer usr/lib/systemd/system/lumo-server.service etc/default/lumo-server \
    usr/bin/LumoClient usr/lib/lumo-client/LumoClient usr/share/applications/lumo-client.desktop \
    usr/share/icons/hicolor/scalable/apps/lumo-client.svg usr/share/icons/hicolor/128x128/apps/lumo-client.png; do
    [ -e "$INSTALLED/$file" ] || fail "no /$file in the packages"
done
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$INSTALLED/usr/share/applications/lumo-client.desktop"
fi
# The unit names the installed program; systemd-analyze checks the unit and that the program is there.
UNIT="$INSTALLED/usr/lib/systemd/system/lumo-server.service"
sed "s|/usr/bin/LumoServer|$INSTALLED/usr/bin/LumoServer|g" "$UNIT" > "$WORK/lumo-server.service"
SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$WORK/lumo-server.service" > "$WORK/verify.log" 2>&1 \
    || { cat "$WORK/verify.log"; fail "systemd-analyze verify refused the unit"; }
if grep -v "Failed to resolve user 'lumo'\|Failed to resolve group 'lumo'" "$WORK/verify.log" | grep -q .; then
    cat "$WORK/verify.log"
    fail "systemd-analyze verify warned about the unit"
fi

[ "$("$INSTALLED/usr/bin/LumoServer" --version)" = "LumoServer $VERSION" ] || fail "LumoServer --version"
"$INSTALLED/usr/bin/LumoServer" --help | grep -q -- '--backup-dir' || fail "LumoServer --help"
[ "$(HOME="$WORK/home" "$INSTALLED/usr/bin/LumoClient" --version)" = "LumoClient $VERSION" ] \
    || fail "LumoClient --version"

# The installed server as a user without a home (nobody's is /nonexistent), on a new data folder.
chmod 755 "$WORK"
RUN_AS=()
if [ "$(id -u)" -eq 0 ]; then
    RUN_AS=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
    mkdir -p "$WORK/var"
    chown nobody:nogroup "$WORK/var"
else
    mkdir -p "$WORK/var"
fi
# Its own TMPDIR, as the service's private /tmp: the single-instance socket lives there.
mkdir -p "$WORK/var/tmp"
if [ "$(id -u)" -eq 0 ]; then chown nobody:nogroup "$WORK/var/tmp"; fi
ENVIRONMENT=(env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 TMPDIR="$WORK/var/tmp")
DATA="$WORK/var/lumo"
# As the service's first start does: an empty account set whose SYS has a random first password.
"${RUN_AS[@]}" "${ENVIRONMENT[@]}" "$INSTALLED/usr/bin/LumoServer" --init "$DATA" --account-set 001 \
    --account-name 本店帐套 > /dev/null
PASSWORD_FILE="$DATA/initial-password-001.txt"
[ "$(stat -c %a "$PASSWORD_FILE")" = 600 ] || fail "the first password can be read by others"
PASSWORD="$(sed -n 's/.*初始密码：\(.*\)$/\1/p' "$PASSWORD_FILE")"
[ "${#PASSWORD}" -eq 8 ] || fail "no first password in $PASSWORD_FILE"
"${RUN_AS[@]}" "${ENVIRONMENT[@]}" "$INSTALLED/usr/bin/LumoServer" --headless --data "$DATA" --port 0 \
    --backup-dir "$WORK/var/backups" --backup-at off > "$WORK/server.log" 2>&1 &
SERVER_PID=$!
PORT=""
for _ in $(seq 100); do
    PORT="$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$WORK/server.log")"
    [ -n "$PORT" ] && break
    kill -0 "$SERVER_PID" 2>/dev/null || { cat "$WORK/server.log"; fail "the installed server stopped"; }
    sleep 0.1
done
[ -n "$PORT" ] || { cat "$WORK/server.log"; fail "the installed server did not listen"; }
"$PROBE" "127.0.0.1:$PORT" 001 SYS "$PASSWORD" || { cat "$WORK/server.log"; fail "cannot sign in"; }
if "$PROBE" "127.0.0.1:$PORT" 001 SYS > /dev/null 2>&1; then fail "SYS signs in without a password"; fi
kill -TERM "$SERVER_PID"
wait "$SERVER_PID" || { cat "$WORK/server.log"; fail "the installed server did not stop cleanly on SIGTERM"; }
SERVER_PID=""
[ "$(stat -c %U "$DATA/LumoSys.db")" = "$(if [ "$(id -u)" -eq 0 ]; then echo nobody; else id -un; fi)" ] \
    || fail "the data folder does not belong to the server's user"
echo "packages: $(cd "$WORK/debs" && ls lumo-*.deb | tr '\n' ' ')ok"
