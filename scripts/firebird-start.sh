#!/usr/bin/env bash
# Starts the local Firebird 3 server for the tests: SYSDBA with a known
# password, listening on loopback only, run as the firebird user.
# Sourced by scripts/test.sh (exports PELSTROM_FB_*); also runs on its own.
# Installs nothing (scripts/install-deps.sh does) and is safe to re-run.
#
# Overrides: PELSTROM_FB_PASSWORD (default masterkey), PELSTROM_FB_PORT (3050).

_pelstrom_fb_start() {
    local password="${PELSTROM_FB_PASSWORD:-masterkey}"
    local port="${PELSTROM_FB_PORT:-3050}"
    local etc=/etc/firebird/3.0
    local conf="$etc/firebird.conf"
    local secdb=/var/lib/firebird/3.0/system/security3.fdb
    local rundir=/var/run/firebird3.0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"

    _fb_log() { echo "firebird-start: $*" >&2; }

    _fb_answers() {
        fbsvcmgr "127.0.0.1/$port:service_mgr" -user SYSDBA -password "$1" \
            info_server_version >/dev/null 2>&1
    }

    _fb_running() {
        pidof fbguard >/dev/null 2>&1 || pidof firebird >/dev/null 2>&1
    }

    # Sets key = value in firebird.conf, replacing an active line of that key.
    _fb_conf_set() {
        local key="$1" value="$2"
        if grep -Eq "^[[:space:]]*$key[[:space:]]*=[[:space:]]*$value[[:space:]]*$" "$conf"; then
            return 0
        fi
        if grep -Eq "^[[:space:]]*$key[[:space:]]*=" "$conf"; then
            $sudo sed -i -E "s|^[[:space:]]*$key[[:space:]]*=.*|$key = $value|" "$conf"
        else
            echo "$key = $value" | $sudo tee -a "$conf" >/dev/null
        fi
        _fb_conf_changed=1
    }

    _fb_fix_dirs() {
        $sudo mkdir -p "$rundir" /tmp/firebird
        $sudo chown firebird:firebird "$rundir"
        $sudo chmod 0770 "$rundir"
        # Lock files left by an embedded run as root keep the server out.
        $sudo chown -R firebird:firebird /tmp/firebird /var/lib/firebird/3.0 /var/log/firebird
    }

    _fb_sql_literal() { printf "'%s'" "${1//\'/\'\'}"; }

    # Server down: write the password straight into the security database.
    _fb_set_password_embedded() {
        echo "create or alter user SYSDBA password $(_fb_sql_literal "$password") using plugin Srp; commit;" |
            $sudo runuser -u firebird -- isql-fb -q -user SYSDBA "$secdb" >/dev/null
    }

    # Server up with the password of the Debian package: change it over the wire.
    _fb_set_password_remote() {
        local old
        old="$($sudo sh -c ". '$etc/SYSDBA.password' 2>/dev/null; printf %s \"\${ISC_PASSWORD:-}\"")"
        [ -n "$old" ] || return 1
        fbsvcmgr "127.0.0.1/$port:service_mgr" -user SYSDBA -password "$old" \
            action_modify_user sec_username SYSDBA sec_password "$password" >/dev/null 2>&1
    }

    # Debian's maintenance scripts read the password from here.
    _fb_record_password() {
        printf '%s\n' '# Password for firebird SYSDBA user (set by scripts/firebird-start.sh)' \
            'ISC_USER=sysdba' "ISC_PASSWORD=$(printf %q "$password")" |
            $sudo sh -c "umask 077; cat > '$etc/SYSDBA.password'"
    }

    _fb_stop() {
        if [ -x /etc/init.d/firebird3.0 ]; then
            $sudo /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
        fi
        local i
        for i in $(seq 1 50); do
            _fb_running || return 0
            sleep 0.2
        done
        _fb_log "the running Firebird server did not stop"
        return 1
    }

    _fb_start() {
        _fb_fix_dirs
        $sudo runuser -u firebird -- /usr/sbin/fbguard -daemon -forever \
            -pidfile "$rundir/firebird.pid" </dev/null >/dev/null 2>&1
    }

    _fb_wait() {
        local i
        for i in $(seq 1 150); do
            _fb_answers "$password" && return 0
            sleep 0.2
        done
        _fb_log "the server does not answer on 127.0.0.1/$port (see /var/log/firebird/firebird3.0.log)"
        return 1
    }

    _fb_up() {
        _fb_conf_changed=0
        _fb_conf_set RemoteBindAddress 127.0.0.1
        _fb_conf_set RemoteServicePort "$port"
        if [ "$_fb_conf_changed" = 0 ] && _fb_answers "$password"; then
            return 0
        fi
        if _fb_running; then
            if [ "$_fb_conf_changed" = 0 ] && _fb_set_password_remote && _fb_answers "$password"; then
                _fb_record_password
                return 0
            fi
            _fb_stop || return 1
        fi
        _fb_fix_dirs
        _fb_set_password_embedded || { _fb_log "could not set the SYSDBA password"; return 1; }
        _fb_record_password
        _fb_start || { _fb_log "fbguard did not start"; return 1; }
        _fb_wait
    }

    local rc=0
    {
        flock 9
        _fb_up || rc=1
    } 9>>/tmp/pelstrom-firebird-start.lock || rc=1
    unset -f _fb_log _fb_answers _fb_running _fb_conf_set _fb_fix_dirs _fb_sql_literal \
        _fb_set_password_embedded _fb_set_password_remote _fb_record_password _fb_stop \
        _fb_start _fb_wait _fb_up
    unset _fb_conf_changed
    [ "$rc" -eq 0 ] || return 1

    export PELSTROM_FB_HOST=127.0.0.1
    export PELSTROM_FB_PORT="$port"
    export PELSTROM_FB_USER=SYSDBA
    export PELSTROM_FB_PASSWORD="$password"
    echo "firebird-start: Firebird answers on $PELSTROM_FB_HOST/$PELSTROM_FB_PORT" >&2
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    _pelstrom_fb_start
    echo "export PELSTROM_FB_HOST=$PELSTROM_FB_HOST PELSTROM_FB_PORT=$PELSTROM_FB_PORT" \
        "PELSTROM_FB_USER=$PELSTROM_FB_USER PELSTROM_FB_PASSWORD=$PELSTROM_FB_PASSWORD"
else
    _pelstrom_fb_start
    _pelstrom_fb_rc=$?
    unset -f _pelstrom_fb_start
    return "$_pelstrom_fb_rc"
fi
