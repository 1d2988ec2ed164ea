# shellcheck shell=bash
# Helpers shared by scripts/demo.sh and bench/update-run.sh: sample Firebird
# databases on the local server, the IP echo page, and the two files the
# program reads beside itself. Sourced, never run on its own. The database
# helpers need the PELSTROM_FB_* variables of scripts/firebird-start.sh.

PL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PL_NAME="${0##*/}"
PL_SUDO=""
[ "$(id -u)" -eq 0 ] || PL_SUDO="sudo"

# Store login. The program appends [Loja] SufixoSenha to the password of
# PelstromCfg.xml, so the server knows the store user by the joined text.
PL_STORE_USER=PELSTROM_LOJA
PL_STORE_PASSWORD=loja
PL_STORE_SUFFIX=dmx
PL_ECHO_BODY="Current IP Address: 203.0.113.7"
# The program's connection list holds at most 60 characters of a folder.
PL_PATH_MAX=60
PL_ECHO_PID=""
PL_SMTP_PID=""
# shellcheck disable=SC2034  # read by the scripts that source this file
PL_SMTP_PORT=""
# The sender account of the sample stores, as the local SMTP server wants it.
PL_SMTP_USER="envio@loja.demo"
PL_SMTP_PASSWORD="envio-demo"
# The connection of PelstromCfg.xml whose months are delivered automatically.
PL_XML_AUTOMATICO="${PL_XML_AUTOMATICO:-}"
# shellcheck disable=SC2034  # read by the scripts that source this file
PL_ECHO_URL=""

pl_step() { printf '==> %s\n' "$*"; }
pl_warn() { printf '%s: %s\n' "$PL_NAME" "$*" >&2; }
pl_die() {
    pl_warn "$*"
    exit 1
}

pl_sql_quote() { printf "'%s'" "${1//\'/\'\'}"; }

pl_xml_escape() {
    local text="$1"
    text="${text//&/&amp;}"
    text="${text//</&lt;}"
    text="${text//>/&gt;}"
    printf '%s' "$text"
}

# An INI value as the program reads it: literally, to the end of the line
# (quotes would become part of a password).
pl_ini_value() {
    case "$1" in
    *$'\n'*) pl_die "an INI value cannot hold a line break" ;;
    esac
    printf '%s' "$1"
}

pl_server() { printf '%s/%s' "$PELSTROM_FB_HOST" "$PELSTROM_FB_PORT"; }
pl_dsn() { printf '%s:%s' "$(pl_server)" "$1"; }

# isql-fb as SYSDBA on a database (or on none, for create database); SQL on
# standard input. The password travels in the environment, not in argv.
pl_isql() {
    local target=()
    [ $# -eq 0 ] || target=("$(pl_dsn "$1")")
    ISC_USER="$PELSTROM_FB_USER" ISC_PASSWORD="$PELSTROM_FB_PASSWORD" \
        isql-fb -q -bail -ch UTF8 "${target[@]}"
}

# First non-blank line of a one-column query, trimmed ("" when none).
pl_value() {
    printf 'set heading off;\n%s\n' "$2" | pl_isql "$1" |
        awk 'NF && !done { gsub(/^[ \t]+|[ \t]+$/, ""); print; done = 1 }'
}

# pl_show DATABASE INDENT: the query result of standard input, indented,
# "(none)" when it has no row, the server's message when it fails.
pl_show() {
    local out
    out="$(pl_isql "$1" 2>&1)" || true
    out="$(printf '%s\n' "$out" | tr -d '\r' | sed -e '/^[[:space:]]*$/d' -e "s/^/$2/")"
    if [ -n "$out" ]; then
        printf '%s\n' "$out"
    else
        printf '%s(none)\n' "$2"
    fi
}

pl_firebird_can_write() {
    $PL_SUDO runuser -u firebird -- test -w "$1" -a -x "$1" 2>/dev/null
}

# A folder the server (user firebird) writes its database files into.
pl_prepare_data_folder() {
    $PL_SUDO mkdir -p "$1"
    $PL_SUDO chown firebird:firebird "$1"
    $PL_SUDO chmod 0770 "$1"
}

# Prints the data folder: the preferred one when the server can reach it
# (a home folder of mode 0700 keeps it out), the fallback otherwise.
pl_choose_data_folder() {
    local preferred="$1" fallback="$2"
    pl_prepare_data_folder "$preferred"
    if pl_firebird_can_write "$preferred"; then
        printf '%s\n' "$preferred"
        return 0
    fi
    $PL_SUDO rmdir "$preferred" 2>/dev/null || true
    pl_warn "the Firebird server (user firebird) cannot reach $preferred; the databases go to $fallback"
    pl_prepare_data_folder "$fallback"
    pl_firebird_can_write "$fallback" || pl_die "the Firebird server cannot write to $fallback"
    printf '%s\n' "$fallback"
}

pl_check_path_length() {
    [ "${#1}" -le "$PL_PATH_MAX" ] ||
        pl_die "the folder $1 is longer than $PL_PATH_MAX characters, more than the program keeps; set a shorter folder (PELSTROM_DEMO_DIR / PELSTROM_BENCH_DIR)"
}

pl_drop_database() {
    if $PL_SUDO test -e "$1"; then
        # A file the server no longer takes for a database is removed all the same.
        echo 'drop database;' | pl_isql "$1" >/dev/null 2>&1 || true
        $PL_SUDO rm -f "$1"
    fi
}

# pl_create_database FILE OWNER PASSWORD SCHEMA_SQL: a new database owned by
# OWNER, holding the schema.
pl_create_database() {
    local file="$1" owner="$2" password="$3" schema="$4"
    pl_drop_database "$file"
    {
        printf 'create database %s user %s password %s page_size 8192 default character set UTF8;\n' \
            "$(pl_sql_quote "$(pl_dsn "$file")")" "$(pl_sql_quote "$owner")" "$(pl_sql_quote "$password")"
        cat "$schema"
    } | isql-fb -q -bail -ch UTF8 >/dev/null ||
        pl_die "could not create the database $file"
}

# The store user may create databases, so that it owns them as a store
# installation's user does (and sees every attachment to them).
pl_create_store_user() {
    printf 'create or alter user %s password %s using plugin Srp;\ngrant create database to user %s;\ncommit;\n' \
        "$PL_STORE_USER" "$(pl_sql_quote "$PL_STORE_PASSWORD$PL_STORE_SUFFIX")" "$PL_STORE_USER" |
        pl_isql "$1" >/dev/null || pl_die "could not create the store user $PL_STORE_USER"
}

# pl_create_admin_database FILE: the admin schema and the store user.
pl_create_admin_database() {
    pl_create_database "$1" "$PELSTROM_FB_USER" "$PELSTROM_FB_PASSWORD" "$PL_ROOT/tests/fixtures/adm.sql"
    pl_create_store_user "$1"
}

# pl_admin_script_sql VERSION ACTIVE(S/N) "YYYY-MM-DD HH:MM" STATEMENT: the
# insert of one script row of the admin database.
pl_admin_script_sql() {
    printf 'insert into DbVersao (Versao, DataHora, Ativo, Script) values (%s, %s, %s, %s);\n' \
        "$(pl_sql_quote "$1")" "$(pl_sql_quote "$3")" "$(pl_sql_quote "$2")" "$(pl_sql_quote "$4")"
}

# pl_create_store_database FOLDER VERSION: FOLDER/DORLEN.GDB from the store
# schema, owned by the store user, recording VERSION.
pl_create_store_database() {
    local folder="$1" version="$2"
    pl_prepare_data_folder "$folder"
    pl_create_database "$folder/DORLEN.GDB" "$PL_STORE_USER" "$PL_STORE_PASSWORD$PL_STORE_SUFFIX" \
        "$PL_ROOT/tests/fixtures/loja.sql"
    printf 'update Param01 set DbVersao=%s;\ncommit;\n' "$(pl_sql_quote "$version")" |
        pl_isql "$folder/DORLEN.GDB" >/dev/null || pl_die "could not set the version of $folder/DORLEN.GDB"
}

pl_store_version() {
    pl_value "$1/DORLEN.GDB" "select coalesce(DbVersao, '') from Param01 rows 1;"
}

# Starts the IP echo page on a free loopback port: PL_ECHO_PID, PL_ECHO_URL.
# Its request log goes to the file named by the argument.
pl_echo_start() {
    local log="$1" ports port=""
    ports="$(mktemp)"
    /usr/bin/python3 "$PL_ROOT/scripts/http-echo.py" --port 0 --body "$PL_ECHO_BODY" >"$ports" 2>"$log" &
    PL_ECHO_PID=$!
    for _ in $(seq 1 100); do
        port="$(head -n 1 "$ports")"
        [ -z "$port" ] || break
        kill -0 "$PL_ECHO_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$ports"
    [ -n "$port" ] || pl_die "the IP echo page did not start (see $log)"
    # shellcheck disable=SC2034
    PL_ECHO_URL="http://127.0.0.1:$port/"
}

pl_echo_stop() {
    if [ -n "${PL_ECHO_PID:-}" ]; then
        kill "$PL_ECHO_PID" 2>/dev/null || true
        wait "$PL_ECHO_PID" 2>/dev/null || true
        PL_ECHO_PID=""
PL_SMTP_PID=""
# shellcheck disable=SC2034  # read by the scripts that source this file
PL_SMTP_PORT=""
# The sender account of the sample stores, as the local SMTP server wants it.
PL_SMTP_USER="envio@loja.demo"
PL_SMTP_PASSWORD="envio-demo"
# The connection of PelstromCfg.xml whose months are delivered automatically.
PL_XML_AUTOMATICO="${PL_XML_AUTOMATICO:-}"
    fi
}

# Starts tests/support/smtp_server.py on a free loopback port, saving every
# mail it accepts into MAIL_FOLDER: PL_SMTP_PID, PL_SMTP_PORT.
pl_smtp_start() {
    local folder="$1" log="$2" ports port=""
    mkdir -p "$folder"
    ports="$(mktemp)"
    /usr/bin/python3 "$PL_ROOT/tests/support/smtp_server.py" --folder "$folder" \
        --user "$PL_SMTP_USER" --password "$PL_SMTP_PASSWORD" >"$ports" 2>"$log" &
    PL_SMTP_PID=$!
    for _ in $(seq 1 100); do
        port="$(head -n 1 "$ports")"
        [ -z "$port" ] || break
        kill -0 "$PL_SMTP_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$ports"
    [ -n "$port" ] || pl_die "the SMTP server did not start (see $log)"
    PL_SMTP_PORT="$port"
}

pl_smtp_stop() {
    if [ -n "${PL_SMTP_PID:-}" ]; then
        kill "$PL_SMTP_PID" 2>/dev/null || true
        wait "$PL_SMTP_PID" 2>/dev/null || true
        PL_SMTP_PID=""
    fi
}

# pl_store_delivery_data DATABASE_FILE SMTP_PORT YYYY-MM: the sender account
# on the local SMTP server, an accountant, stores 01 (with the accountant) and
# 02 (without one), and three invoices of the month for store 01.
pl_store_delivery_data() {
    local file="$1" port="$2" month="$3"
    {
        printf 'insert into Cad_Email (id, Smtp, Porta, Usuario, Senha, Replay, Ssl) values (1, %s, %s, %s, %s, %s, %s);\n' \
            "'127.0.0.1'" "$port" "$(pl_sql_quote "$PL_SMTP_USER")" "$(pl_sql_quote "$PL_SMTP_PASSWORD")" "''" "'N'"
        printf 'update Param01 set Nfe_Email=1;\n'
        printf "insert into Loja01_Contador values (1, 'Maria Contadora', 'contador@escritorio.demo');\n"
        printf "insert into loja01 (CodLoja, DescLoja, Razao_Social, Cnpj, Contador_Id, Ativa) values ('01', 'Centro', 'MERCADO EXEMPLO LTDA', '12345678000195', 1, 'S');\n"
        printf "insert into loja01 (CodLoja, DescLoja, Razao_Social, Cnpj, Contador_Id, Ativa) values ('02', 'Quiosque', 'MERCADO EXEMPLO LTDA', '12345678000276', null, 'S');\n"
        local n
        for n in 1 2 3; do
            printf "insert into pedi01 (Pedido, Loja) values (%s, '01');\n" "$n"
            printf "insert into nota01 (Pedido, Data, Modelo, Numero, Chave, XmlDest) values (%s, '%s-%02d', '55', %s, '3500000000000000000055001000000%03d1000000001', '<NFe><infNFe><ide><nNF>%s</nNF></ide><emit><xNome>Mercado Exemplo</xNome></emit></infNFe></NFe>');\n" \
                "$n" "$month" "$((n * 7))" "$n" "$n" "$n"
        done
        printf 'commit;\n'
    } | pl_isql "$file" >/dev/null || pl_die "could not write the delivery data into $file"
}

# pl_write_ini FOLDER ADMIN_FILE ROOT_FOLDER ECHO_URL
pl_write_ini() {
    local folder="$1" admin="$2" raiz="$3" echo_url="$4"
    (
        umask 077
        cat >"$folder/Pelstrom.ini" <<EOF
[Adm]
Servidor=$(pl_ini_value "$(pl_server)")
Banco=$(pl_ini_value "$admin")
Usuario=$(pl_ini_value "$PELSTROM_FB_USER")
Senha=$(pl_ini_value "$PELSTROM_FB_PASSWORD")

[Loja]
SufixoSenha=$(pl_ini_value "$PL_STORE_SUFFIX")

[Firebird]
Charset=UTF8

[Pastas]
Raiz=$(pl_ini_value "$raiz")

[Internet]
IpEcho=$(pl_ini_value "$echo_url")
EOF
    )
}

# pl_write_cfg FOLDER NAME STORE_FOLDER [NAME STORE_FOLDER ...]
pl_write_cfg() {
    local folder="$1"
    shift
    (
        umask 077
        {
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<Config>\n'
            while [ $# -ge 2 ]; do
                printf '  <Banco>\n'
                printf '    <Nome>%s</Nome>\n' "$(pl_xml_escape "$1")"
                printf '    <Servidor>%s</Servidor>\n' "$(pl_xml_escape "$PELSTROM_FB_HOST")"
                printf '    <Path>%s</Path>\n' "$(pl_xml_escape "$2")"
                printf '    <Porta>%s</Porta>\n' "$PELSTROM_FB_PORT"
                printf '    <Usuario>%s</Usuario>\n' "$PL_STORE_USER"
                printf '    <Senha>%s</Senha>\n' "$(pl_xml_escape "$PL_STORE_PASSWORD")"
                printf '    <XmlGerarAutomatico>%s</XmlGerarAutomatico>\n' \
                    "$([ "$1" = "$PL_XML_AUTOMATICO" ] && echo S || echo N)"
                printf '  </Banco>\n'
                shift 2
            done
            printf '</Config>\n'
        } >"$folder/PelstromCfg.xml"
    )
}

pl_install_program() {
    local build="$1" folder="$2"
    [ -x "$build/pelstrom" ] || pl_die "the build left no program at $build/pelstrom"
    mkdir -p "$folder"
    cp -f "$build/pelstrom" "$folder/pelstrom"
}

# pl_run_pelstrom FOLDER TIMEOUT: runs "pelstrom A" in FOLDER; its exit code
# (124 when it was still running after TIMEOUT seconds).
pl_run_pelstrom() {
    local folder="$1" limit="$2"
    (
        cd "$folder" || exit 1
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
        fi
        if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
            # Qt wants one and warns when there is none (a root shell, a cron job).
            export XDG_RUNTIME_DIR="$folder/.runtime"
            mkdir -p "$XDG_RUNTIME_DIR"
            chmod 0700 "$XDG_RUNTIME_DIR"
        fi
        exec timeout --kill-after=10 "$limit" ./pelstrom A </dev/null
    )
}
