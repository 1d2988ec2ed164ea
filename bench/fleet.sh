#!/usr/bin/env bash
# The fleet over slow links: store databases reached through a loopback relay
# that holds every chunk 25 ms each way (bench/fleet-relay.py), each with the
# same pending scripts. "pelstrom A" with [Execucao] Paralelo=1 and =8 and a
# sequential isql-fb baseline (each store's scripts, version updates and
# commits through the same relay, then its result rows) take turns; each run
# starts from freshly created databases. The admin database is reached
# directly, as a head office's own server would be.
#
#   bench/fleet.sh [--stores N] [--scripts N] [--rounds N] [--parallel N]
#
# Defaults: 40 stores, 10 scripts, 1 round, Paralelo=8. Exit code 0 when
# Paralelo=N is at least 5 times faster than Paralelo=1 and faster than the
# baseline (medians). Overrides: BUILD_DIR (build/), PELSTROM_BENCH_DIR
# (<build dir>/bench-fleet), PELSTROM_BENCH_TIMEOUT (seconds for one run, 900).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bench="${PELSTROM_BENCH_DIR:-$build/bench-fleet}"
limit="${PELSTROM_BENCH_TIMEOUT:-900}"
# shellcheck source=scripts/demo-lib.sh
source "$root/scripts/demo-lib.sh"
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"

stores=40
scripts=10
rounds=1
parallel=8
delay_ms=25
relay_pid=""
relay_port=""
declare -A times=()

usage() {
    echo "usage: bench/fleet.sh [--stores N] [--scripts N] [--rounds N] [--parallel N]" >&2
    exit 2
}

parse_arguments() {
    while [ $# -gt 0 ]; do
        case "$1" in
        --stores) stores="${2:-}"; shift 2 ;;
        --scripts) scripts="${2:-}"; shift 2 ;;
        --rounds) rounds="${2:-}"; shift 2 ;;
        --parallel) parallel="${2:-}"; shift 2 ;;
        *) usage ;;
        esac
    done
    local n
    for n in "$stores" "$scripts" "$rounds" "$parallel"; do
        [[ "$n" =~ ^[1-9][0-9]*$ ]] || usage
    done
}

store_name() { printf 'Frota %02d' "$1"; }
store_folder() { printf '%s/frota-%02d' "$data" "$1"; }
script_version() { printf '2026.%02d' "$1"; }

# Each script creates a table of its own: a small schema change.
script_statement() {
    printf 'create table Frota_T%d (Id integer not null primary key, Nome varchar(40))' "$1"
}

# The connection list keeps a port as a 16-bit signed number: the relay
# listens on the first free port of 20000-20099.
relay_start() {
    local ports port
    ports="$(mktemp)"
    for port in $(seq 20000 20099); do
        /usr/bin/python3 "$root/bench/fleet-relay.py" --port "$port" --target-port "$PELSTROM_FB_PORT" \
            --delay-ms "$delay_ms" --lifetime 7200 >"$ports" 2>"$bench/relay.log" &
        relay_pid=$!
        for _ in $(seq 1 50); do
            relay_port="$(head -n 1 "$ports")"
            [ -z "$relay_port" ] || break
            kill -0 "$relay_pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -z "$relay_port" ] || break
        wait "$relay_pid" 2>/dev/null || true
        relay_pid=""
    done
    rm -f "$ports"
    [ -n "$relay_port" ] || pl_die "the relay did not start (see $bench/relay.log)"
}

# Pelstrom.ini values are read literally to the end of the line: no quotes.
write_ini() {
    local paralelo="$1"
    (
        umask 077
        cat >"$bench/Pelstrom.ini" <<INI
[Adm]
Servidor=$(pl_server)
Banco=$admin
Usuario=$PELSTROM_FB_USER
Senha=$PELSTROM_FB_PASSWORD

[Loja]
SufixoSenha=$PL_STORE_SUFFIX

[Pastas]
Raiz=$bench/Dorlen

[Internet]
IpEcho=$PL_ECHO_URL

[Execucao]
Paralelo=$paralelo
INI
    )
}

cleanup() {
    pl_echo_stop
    if [ -n "$relay_pid" ]; then
        kill "$relay_pid" 2>/dev/null || true
        wait "$relay_pid" 2>/dev/null || true
    fi
}

baseline_sql() {
    local i="$1" folder n
    folder="$(store_folder "$i")"
    printf "connect '127.0.0.1/%s:%s' user %s password %s;\nset autoddl off;\n" "$relay_port" \
        "$folder/DORLEN.GDB" "$(pl_sql_quote "$PL_STORE_USER")" "$(pl_sql_quote "$PL_STORE_PASSWORD$PL_STORE_SUFFIX")"
    for n in $(seq 1 "$scripts"); do
        printf '%s;\nupdate Param01 set DbVersao=%s;\ncommit;\n' "$(script_statement "$n")" "$(pl_sql_quote "$(script_version "$n")")"
    done
    printf 'connect %s user %s password %s;\n' "$(pl_sql_quote "$(pl_dsn "$admin")")" \
        "$(pl_sql_quote "$PELSTROM_FB_USER")" "$(pl_sql_quote "$PELSTROM_FB_PASSWORD")"
    for n in $(seq 1 "$scripts"); do
        printf "Update or Insert Into DbVersaoAtualizado (Versao, IpInternet, MacAddress, AliasName, DbServidor, DbPath, DataHora, Atualizado, Erro)\n"
        printf " VALUES (%s, '203.0.113.7', '', %s, '127.0.0.1', %s, Cast('Now' as timestamp), 'S', '')\nMATCHING (Versao, IpInternet, DbServidor, DbPath);\ncommit;\n" \
            "$(pl_sql_quote "$(script_version "$n")")" "$(pl_sql_quote "$(store_name "$i")")" "$(pl_sql_quote "$folder")"
    done
}

run_baseline() {
    local started i
    started="$EPOCHREALTIME"
    for i in $(seq 1 "$stores"); do
        baseline_sql "$i" | isql-fb -q -bail -ch UTF8 >/dev/null || pl_die "isql-fb failed on $(store_name "$i")"
    done
    bench_seconds_since "$started"
}

run_pelstrom() {
    local paralelo="$1" started rc=0 seconds
    write_ini "$paralelo"
    started="$EPOCHREALTIME"
    pl_run_pelstrom "$bench" "$limit" >"$bench/pelstrom-$paralelo.log" 2>&1 || rc=$?
    seconds="$(bench_seconds_since "$started")"
    [ "$rc" -eq 0 ] || pl_die "pelstrom A (Paralelo=$paralelo) ended with exit code $rc (see $bench/pelstrom-$paralelo.log)"
    printf '%s' "$seconds"
}

# One side's run from fresh databases, checked; its seconds appended to times[side].
measure() {
    local side="$1" seconds
    bench_recreate_databases
    case "$side" in
    baseline) seconds="$(run_baseline)" ;;
    *) seconds="$(run_pelstrom "${side#p}")" ;;
    esac
    bench_verify >&2 || pl_die "$side did not do the work"
    times[$side]="${times[$side]:-} $seconds"
    printf '  %-10s %8.2f s\n' "$side" "$seconds"
}

median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

main() {
    parse_arguments "$@"
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    "$root/scripts/install-deps.sh" >/dev/null
    BUILD_DIR="$build" "$root/scripts/build.sh" >/dev/null
    # shellcheck source=scripts/firebird-start.sh
    source "$root/scripts/firebird-start.sh" >/dev/null || pl_die "the Firebird server did not start"
    mkdir -p "$bench/Dorlen"
    data="$(pl_choose_data_folder "$bench/dados" /var/lib/firebird/3.0/data/pelstrom-fleet)"
    admin="$data/ADM.FDB"
    pl_check_path_length "$(store_folder "$stores")/DORLEN.GDB"
    pl_echo_start "$bench/http-echo.log"
    relay_start

    local pairs=() i
    for i in $(seq 1 "$stores"); do
        pairs+=("$(store_name "$i")" "$(store_folder "$i")")
    done
    pl_install_program "$build" "$bench"
    PELSTROM_FB_PORT="$relay_port" pl_write_cfg "$bench" "${pairs[@]}"

    echo "fleet: $stores stores x $scripts scripts through a relay of ${delay_ms} ms each way, $rounds round(s)"
    echo "machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo); $(date -u '+%Y-%m-%d %H:%M UTC')"
    local round sides=("p1" "p$parallel" "baseline")
    for round in $(seq 1 "$rounds"); do
        echo "round $round:"
        # Each round starts with the next side, so that a drift of the
        # machine's load does not always fall on the same one.
        for i in 0 1 2; do
            measure "${sides[$(((round - 1 + i) % 3))]}"
        done
    done

    local one many base
    one="$(median "${times[p1]}")"
    many="$(median "${times[p$parallel]}")"
    base="$(median "${times[baseline]}")"
    printf 'median: Paralelo=1 %s s, Paralelo=%s %s s, isql-fb baseline %s s\n' "$one" "$parallel" "$many" "$base"
    awk -v a="$one" -v b="$many" -v c="$base" -v n="$parallel" 'BEGIN {
        printf "Paralelo=%s is %.2fx faster than Paralelo=1 (target: 5x) and %.2fx faster than the baseline (target: > 1x)\n", n, a / b, c / b
        exit !(a / b >= 5 && c / b > 1) }'
}

main "$@"
