#!/usr/bin/env bash
# Wall time of the unattended update run: store databases x small scripts
# applied by "pelstrom A", against a baseline doing the same statements,
# version updates and admin result rows with isql-fb, one process per store
# database, in the same invocation. Each side starts from freshly created
# databases; the IP echo page runs on loopback.
#
#   bench/update-run.sh [--stores N] [--scripts N] [--rounds N] [--baseline-only]
#
# Defaults: 20 stores, 30 scripts, 3 rounds (the medians are compared).
# Overrides: BUILD_DIR (build/), PELSTROM_BENCH_DIR (<build dir>/bench-update-run),
# PELSTROM_BENCH_TIMEOUT (seconds allowed for one run of the program, 300).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bench="${PELSTROM_BENCH_DIR:-$build/bench-update-run}"
limit="${PELSTROM_BENCH_TIMEOUT:-300}"
# shellcheck source=scripts/demo-lib.sh
source "$root/scripts/demo-lib.sh"
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"

stores=20
scripts=30
rounds=3
baseline_only=0
SECONDS_TAKEN=""
baseline_times=()
pelstrom_times=()
pelstrom_ok=1
round_pelstrom=""

usage() {
    echo "usage: bench/update-run.sh [--stores N] [--scripts N] [--rounds N] [--baseline-only]" >&2
    exit 2
}

parse_arguments() {
    while [ $# -gt 0 ]; do
        case "$1" in
        --stores) stores="${2:-}"; shift 2 ;;
        --scripts) scripts="${2:-}"; shift 2 ;;
        --rounds) rounds="${2:-}"; shift 2 ;;
        --baseline-only) baseline_only=1; shift ;;
        *) usage ;;
        esac
    done
    local n
    for n in "$stores" "$scripts" "$rounds"; do
        [[ "$n" =~ ^[1-9][0-9]*$ ]] || usage
    done
}

store_name() { printf 'Loja %02d' "$1"; }
store_folder() { printf '%s/loja-%02d' "$data" "$1"; }
script_version() { printf '2026.%03d' "$1"; }

# Scripts come in threes per table: create it, add a column, insert a row.
script_statement() {
    local n="$1" table=$((($1 + 2) / 3))
    case $((n % 3)) in
    1) printf 'create table Bench_T%d (Id integer not null primary key, Nome varchar(40))' "$table" ;;
    2) printf 'alter table Bench_T%d add Valor numeric(15,2)' "$table" ;;
    0) printf "insert into Bench_T%d (Id, Nome, Valor) values (%d, 'Item %d', %d.50)" "$table" "$n" "$n" "$n" ;;
    esac
}

# An adapter address in the program's form (first non-loopback interface by
# name; the program may take another one, which changes nothing of the work).
mac_address() {
    local link address
    for link in /sys/class/net/*; do
        [ "${link##*/}" != lo ] || continue
        address="$(cat "$link/address" 2>/dev/null || true)"
        if [ -n "$address" ] && [ "$address" != 00:00:00:00:00:00 ]; then
            address="${address^^}"
            printf '%s' "${address//:/-}"
            return 0
        fi
    done
}

# One address per result row: one request each, all from one curl process.
fetch_addresses() {
    local urls=() n
    for n in $(seq 1 "$scripts"); do urls+=("$PL_ECHO_URL"); done
    curl -sS --fail --max-time 10 -w '\n' "${urls[@]}" | grep -oE '([0-9]{1,3}\.){3}[0-9]{1,3}'
}

# The whole work of one store database, as one isql-fb input: each script,
# its version update and a commit; then the result rows in the admin database.
baseline_sql() {
    local i="$1" folder n
    local -a addresses=("${@:2}")
    folder="$(store_folder "$i")"
    printf 'connect %s user %s password %s;\n' "$(pl_sql_quote "$(pl_dsn "$folder/DORLEN.GDB")")" \
        "$(pl_sql_quote "$PL_STORE_USER")" "$(pl_sql_quote "$PL_STORE_PASSWORD$PL_STORE_SUFFIX")"
    # A script and its version update share one transaction, as in the program.
    echo 'set autoddl off;'
    for n in $(seq 1 "$scripts"); do
        printf '%s;\nupdate Param01 set DbVersao=%s;\ncommit;\n' "$(script_statement "$n")" \
            "$(pl_sql_quote "$(script_version "$n")")"
    done
    printf 'connect %s user %s password %s;\n' "$(pl_sql_quote "$(pl_dsn "$admin")")" \
        "$(pl_sql_quote "$PELSTROM_FB_USER")" "$(pl_sql_quote "$PELSTROM_FB_PASSWORD")"
    for n in $(seq 1 "$scripts"); do
        printf 'Update or Insert Into DbVersaoAtualizado \n        (Versao, IpInternet, MacAddress, AliasName, DbServidor, DbPath, DataHora, Atualizado, Erro)\n'
        printf " VALUES (%s, %s, %s, %s, %s, %s, Cast('Now' as timestamp), 'S', '')\nMATCHING (Versao, IpInternet, DbServidor, DbPath);\ncommit;\n" \
            "$(pl_sql_quote "$(script_version "$n")")" "$(pl_sql_quote "${addresses[n - 1]}")" \
            "$(pl_sql_quote "$mac")" "$(pl_sql_quote "$(store_name "$i")")" \
            "$(pl_sql_quote "$PELSTROM_FB_HOST")" "$(pl_sql_quote "$folder")"
    done
}

baseline_store() {
    local i="$1" addresses
    mapfile -t addresses < <(fetch_addresses)
    [ "${#addresses[@]}" -eq "$scripts" ] || pl_die "the IP echo page gave ${#addresses[@]} addresses, not $scripts"
    baseline_sql "$i" "${addresses[@]}" | isql-fb -q -bail -ch UTF8 >/dev/null ||
        pl_die "isql-fb failed on $(store_name "$i")"
}

# Each side leaves its wall time in seconds in SECONDS_TAKEN; the program's
# side leaves it empty when the run did not do the work.
run_baseline() {
    local started i
    bench_recreate_databases
    started="$EPOCHREALTIME"
    for i in $(seq 1 "$stores"); do
        baseline_store "$i"
    done
    SECONDS_TAKEN="$(bench_seconds_since "$started")"
    bench_verify >&2 || pl_die "the baseline did not apply the scripts"
}

run_pelstrom() {
    local started rc=0 seconds
    bench_recreate_databases
    started="$EPOCHREALTIME"
    pl_run_pelstrom "$bench" "$limit" >"$bench/pelstrom.log" 2>&1 || rc=$?
    seconds="$(bench_seconds_since "$started")"
    SECONDS_TAKEN=""
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
        pl_warn "pelstrom A was still running after $limit s (see $bench/pelstrom.log)"
    elif bench_verify >&2; then
        SECONDS_TAKEN="$seconds"
    else
        pl_warn "pelstrom A ended (exit code $rc) without doing the work (see $bench/pelstrom.log)"
    fi
}

baseline_round() {
    run_baseline
    baseline_times+=("$SECONDS_TAKEN")
}

# After the first run that did not do the work the program is not run again.
pelstrom_round() {
    if [ "$pelstrom_ok" -eq 0 ]; then
        round_pelstrom="not run"
        [ "$baseline_only" -eq 1 ] || round_pelstrom="not measured"
        return 0
    fi
    run_pelstrom
    if [ -n "$SECONDS_TAKEN" ]; then
        pelstrom_times+=("$SECONDS_TAKEN")
        round_pelstrom="$SECONDS_TAKEN s"
    else
        pelstrom_ok=0
        round_pelstrom="not measured"
    fi
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

print_header() {
    echo "update-run: $stores store databases x $scripts scripts, $rounds round(s), Firebird on $(pl_server)"
    echo "machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo); $(date -u '+%Y-%m-%d %H:%M UTC')"
}

cleanup() { pl_echo_stop; }

main() {
    parse_arguments "$@"
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    "$root/scripts/install-deps.sh"
    BUILD_DIR="$build" "$root/scripts/build.sh" >/dev/null
    # shellcheck source=scripts/firebird-start.sh
    source "$root/scripts/firebird-start.sh" || pl_die "the Firebird server did not start"

    mkdir -p "$bench/Dorlen"
    data="$(pl_choose_data_folder "$bench/dados" /var/lib/firebird/3.0/data/pelstrom-bench)"
    admin="$data/ADM.FDB"
    pl_check_path_length "$(store_folder "$stores")"
    mac="$(mac_address)"
    pl_echo_start "$bench/http-echo.log"

    local pairs=() i
    for i in $(seq 1 "$stores"); do
        pairs+=("$(store_name "$i")" "$(store_folder "$i")")
    done
    pl_install_program "$build" "$bench"
    pl_write_ini "$bench" "$admin" "$bench/Dorlen" "$PL_ECHO_URL"
    pl_write_cfg "$bench" "${pairs[@]}"

    print_header
    [ "$baseline_only" -eq 0 ] || pelstrom_ok=0
    local round
    for round in $(seq 1 "$rounds"); do
        # Sides take turns going first, so a drift of the machine's load
        # does not always fall on the same one.
        if [ $((round % 2)) -eq 1 ]; then
            baseline_round
            pelstrom_round
        else
            pelstrom_round
            baseline_round
        fi
        echo "round $round: baseline (isql-fb) ${baseline_times[-1]} s, pelstrom A ${round_pelstrom}"
    done

    local baseline pelstrom
    baseline="$(median "${baseline_times[@]}")"
    printf 'baseline (isql-fb), median: %s s\n' "$baseline"
    if [ "$baseline_only" -eq 1 ]; then
        echo "pelstrom A: not run (--baseline-only)"
        return 0
    fi
    if [ "$pelstrom_ok" -eq 0 ]; then
        echo "pelstrom A: to be measured (the run did not apply the scripts; see above)"
        return 1
    fi
    pelstrom="$(median "${pelstrom_times[@]}")"
    printf 'pelstrom A, median:         %s s\n' "$pelstrom"
    awk -v p="$pelstrom" -v b="$baseline" 'BEGIN { printf "ratio pelstrom/baseline:    %.2f (target: at most 1.00)\n", p / b }'
}

main "$@"
