#!/usr/bin/env bash
# The pictures of docs/screenshots: the main window over sample databases on
# the local Firebird server, under Xvfb. One store is offline (red), one has
# pending scripts (green), one is current; the current connection's ledger
# holds a month in each delivery state.
#
# Overrides: BUILD_DIR (build/), PELSTROM_SHOTS_DIR (<build dir>/screenshots-demo),
# PELSTROM_SHOTS_OUT (docs/screenshots).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
demo="${PELSTROM_SHOTS_DIR:-$build/screenshots-demo}"
out="${PELSTROM_SHOTS_OUT:-$root/docs/screenshots}"
# shellcheck source=scripts/demo-lib.sh
source "$root/scripts/demo-lib.sh"

STORE_NAMES=("Loja Centro" "Loja Norte" "Loja Sul" "Loja Oeste")
STORE_FOLDERS=(loja-centro loja-norte loja-sul loja-oeste)
STORE_VERSIONS=("2026.03" "2026.01" "" "2025.12")
CURRENT="Loja Norte"
# Gerado, Compactado, Enviado of the stores 01 to 04 of the ledger month.
LEDGER_STATES=("N N N" "S N N" "S S N" "S S S")

admin_scripts_sql() {
    pl_admin_script_sql 2026.01 S "2026-01-05 09:00" "create table Produto_Demo (Id integer not null primary key)"
    pl_admin_script_sql 2026.02 S "2026-02-02 09:00" "alter table Produto_Demo add Preco numeric(15,2)"
    pl_admin_script_sql 2026.03 S "2026-03-02 09:00" "alter table Produto_Demo add Descricao varchar(60)"
    echo "commit;"
}

# The ledger's start month: the month before this one.
ledger_month() { date -d "$(date +%Y-%m-15) -1 month" '+%Y %-m'; }

# Ledger rows of one month, each store in the next state of LEDGER_STATES.
ledger_xml() {
    local year month i states
    read -r year month <<<"$(ledger_month)"
    printf '    <ArqEnvs>\n      <ArqEnv>\n        <Ano>%s</Ano>\n        <Mes>%s</Mes>\n        <ListLojas>\n' \
        "$year" "$month"
    for i in "${!LEDGER_STATES[@]}"; do
        read -r -a states <<<"${LEDGER_STATES[$i]}"
        printf '          <ListLoja>\n            <Loja>%02d</Loja>\n' "$((i + 1))"
        printf '            <Gerado>%s</Gerado>\n            <Compactado>%s</Compactado>\n' "${states[0]}" "${states[1]}"
        printf '            <Enviado>%s</Enviado>\n          </ListLoja>\n' "${states[2]}"
    done
    printf '        </ListLojas>\n      </ArqEnv>\n    </ArqEnvs>\n'
}

write_cfg() {
    local i
    (
        umask 077
        {
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<Config>\n'
            for i in "${!STORE_NAMES[@]}"; do
                printf '  <Banco>\n    <Nome>%s</Nome>\n' "$(pl_xml_escape "${STORE_NAMES[$i]}")"
                printf '    <Servidor>%s</Servidor>\n' "$(pl_xml_escape "$PELSTROM_FB_HOST")"
                printf '    <Path>%s</Path>\n' "$(pl_xml_escape "$data/${STORE_FOLDERS[$i]}")"
                printf '    <Porta>%s</Porta>\n    <Usuario>%s</Usuario>\n' "$PELSTROM_FB_PORT" "$PL_STORE_USER"
                printf '    <Senha>%s</Senha>\n' "$(pl_xml_escape "$PL_STORE_PASSWORD")"
                printf '    <XmlGerarAutomatico>N</XmlGerarAutomatico>\n'
                [ "${STORE_NAMES[$i]}" != "$CURRENT" ] || ledger_xml
                printf '  </Banco>\n'
            done
            printf '</Config>\n'
        } >"$demo/PelstromCfg.xml"
    )
}

# A store without a version has no database: its search fails. The others
# get a sender account (shown under "EmailEmissor:"); nothing is mailed here,
# so its SMTP port is one where nobody listens.
prepare_stores() {
    local i year month
    read -r year month <<<"$(ledger_month)"
    for i in "${!STORE_NAMES[@]}"; do
        [ -n "${STORE_VERSIONS[$i]}" ] || continue
        pl_create_store_database "$data/${STORE_FOLDERS[$i]}" "${STORE_VERSIONS[$i]}"
        pl_store_delivery_data "$data/${STORE_FOLDERS[$i]}/DORLEN.GDB" 9 "$(printf '%s-%02d' "$year" "$month")"
    done
}

main() {
    pl_step "Building the picture driver into $build"
    cmake -S "$root" -B "$build" >/dev/null
    cmake --build "$build" -j2 --target pelstrom_screenshots >/dev/null
    pl_step "Starting the local Firebird server"
    # shellcheck source=scripts/firebird-start.sh
    source "$root/scripts/firebird-start.sh" >/dev/null || pl_die "the Firebird server did not start"

    mkdir -p "$demo/Dorlen" "$out"
    data="$(pl_choose_data_folder "$demo/dados" /var/lib/firebird/3.0/data/pelstrom-shots)"
    pl_step "Creating the sample databases under $data"
    pl_create_admin_database "$data/ADM.FDB"
    admin_scripts_sql | pl_isql "$data/ADM.FDB" >/dev/null || pl_die "could not write the scripts"
    prepare_stores
    # No script is applied here, so nothing asks for the public IP.
    pl_write_ini "$demo" "$data/ADM.FDB" "$demo/Dorlen" "http://127.0.0.1:9/"
    write_cfg

    pl_step "Taking the pictures into $out"
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$demo/.runtime}"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
    xvfb-run -a -s "-screen 0 1400x800x24" \
        "$build/tests/pelstrom_screenshots" "$demo" "$out" "$CURRENT"
    # The same window at 150 %, as a user with a scaled desktop sees it.
    local scaled="$demo/escala-150"
    mkdir -p "$scaled"
    QT_SCALE_FACTOR=1.5 xvfb-run -a -s "-screen 0 1920x1080x24" \
        "$build/tests/pelstrom_screenshots" "$demo" "$scaled" "$CURRENT"
    cp "$scaled/atualizacao.png" "$out/atualizacao-150.png"
}

main "$@"
