#!/usr/bin/env bash
# The demo for a new user: installs what is missing, builds, starts a local
# Firebird server, lays out sample databases and the program's files in a
# demo folder, runs the unattended update "pelstrom A" against them and shows
# what it changed: the scripts applied, and the previous month's invoice XML
# exported, zipped and mailed (to a local SMTP server that keeps the mails in
# <demo>/mail) for the connection with automatic delivery. Every run starts
# again from the same sample data.
#
# Overrides: BUILD_DIR (build/), PELSTROM_DEMO_DIR (<build dir>/demo),
# PELSTROM_DEMO_TIMEOUT (seconds allowed for the run, 120).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
demo="${PELSTROM_DEMO_DIR:-$build/demo}"
limit="${PELSTROM_DEMO_TIMEOUT:-120}"
# shellcheck source=scripts/demo-lib.sh
source "$root/scripts/demo-lib.sh"

STORE_NAMES=("Loja Centro" "Loja Norte")
STORE_FOLDERS=(loja-centro loja-norte)
STORE_VERSIONS=("2026.01" "2025.12")
LATEST_VERSION=2026.03
# Delivered by the run itself; the other store only gets its ledger rows.
PL_XML_AUTOMATICO="Loja Centro"
# The month the run delivers: the one before today's.
DELIVERY_MONTH="$(date -d "$(date +%Y-%m-01) -1 month" +%Y-%m)"
VERSIONS=()
before=()
after=()
CREATE_TABLE="create table Produto_Demo (Id integer not null primary key, Descricao varchar(60) not null)"

admin_scripts_sql() {
    pl_admin_script_sql 2026.01 S "2026-01-05 09:00" "$CREATE_TABLE"
    pl_admin_script_sql 2026.02 S "2026-02-02 09:00" "alter table Produto_Demo add Preco numeric(15,2)"
    pl_admin_script_sql 2026.03 S "2026-03-02 09:00" \
        "insert into Produto_Demo (Id, Descricao, Preco) values (1, 'Café torrado 500 g', 18.90)"
    # Inactive: the run must never apply it.
    pl_admin_script_sql 2026.04 N "2026-03-20 09:00" "drop table Produto_Demo"
    echo "commit;"
}

store_folder() { printf '%s/%s' "$data" "${STORE_FOLDERS[$1]}"; }

show_version() { printf '%s' "${1:-(empty)}"; }

prepare_admin_database() {
    pl_create_admin_database "$admin"
    admin_scripts_sql | pl_isql "$admin" >/dev/null || pl_die "could not write the scripts into $admin"
}

# The first store already went through 2026.01, as its version says.
prepare_store_databases() {
    local i folder
    for i in "${!STORE_NAMES[@]}"; do
        folder="$(store_folder "$i")"
        pl_create_store_database "$folder" "${STORE_VERSIONS[$i]}"
        pl_store_delivery_data "$folder/DORLEN.GDB" "$PL_SMTP_PORT" "$DELIVERY_MONTH"
    done
    printf '%s;\ncommit;\n' "$CREATE_TABLE" | pl_isql "$(store_folder 0)/DORLEN.GDB" >/dev/null
}

write_program_files() {
    local pairs=() i
    for i in "${!STORE_NAMES[@]}"; do
        pairs+=("${STORE_NAMES[$i]}" "$(store_folder "$i")")
    done
    pl_install_program "$build" "$demo"
    pl_write_ini "$demo" "$admin" "$demo/Dorlen" "$PL_ECHO_URL"
    pl_write_cfg "$demo" "${pairs[@]}"
}

print_scripts() {
    echo "Scripts in the admin database (table DbVersao):"
    pl_show "$admin" "  " <<'EOF'
select Versao, Ativo, cast(substring(Script from 1 for 90) as varchar(90)) as Script
from DbVersao order by Versao, DataHora;
EOF
}

# The recorded version of every store database, into VERSIONS.
read_versions() {
    local i
    VERSIONS=()
    for i in "${!STORE_NAMES[@]}"; do
        VERSIONS[i]="$(pl_store_version "$(store_folder "$i")")"
    done
}

print_versions_before() {
    local i
    echo "Store databases before the run (Param01.DbVersao):"
    for i in "${!STORE_NAMES[@]}"; do
        printf '  %-12s %-8s %s/DORLEN.GDB\n' "${STORE_NAMES[$i]}" \
            "$(show_version "${before[$i]}")" "$(store_folder "$i")"
    done
}

print_versions_after() {
    local i
    echo "Store databases after the run (Param01.DbVersao):"
    for i in "${!STORE_NAMES[@]}"; do
        printf '  %-12s %-8s -> %s\n' "${STORE_NAMES[$i]}" "$(show_version "${before[$i]}")" \
            "$(show_version "${after[$i]}")"
    done
}

print_result_rows() {
    echo "Result rows in the admin database (table DbVersaoAtualizado):"
    pl_show "$admin" "  " <<'EOF'
select cast(AliasName as varchar(12)) as AliasName, Versao, Atualizado, IpInternet,
       cast(MacAddress as varchar(17)) as MacAddress,
       cast(substring(cast(DataHora as varchar(24)) from 1 for 19) as varchar(19)) as DataHora
from DbVersaoAtualizado order by AliasName, Versao;
EOF
    if [ "$(failed_rows)" != 0 ]; then
        echo "Errors recorded (column Erro):"
        pl_show "$admin" "  " <<'EOF'
set list on;
select AliasName, Versao, cast(substring(Erro from 1 for 400) as varchar(400)) as Erro
from DbVersaoAtualizado where Atualizado <> 'S' order by AliasName, Versao;
EOF
    fi
}

failed_rows() { pl_value "$admin" "select count(*) from DbVersaoAtualizado where Atualizado <> 'S';"; }

print_products() {
    local i
    echo "Rows of Produto_Demo, the table the scripts build:"
    for i in "${!STORE_NAMES[@]}"; do
        printf '  %s:\n' "${STORE_NAMES[$i]}"
        echo 'select * from Produto_Demo;' | pl_show "$(store_folder "$i")/DORLEN.GDB" "    "
    done
}

run_program() {
    local rc=0 started elapsed
    echo "Running: pelstrom A (in $demo)"
    started="$EPOCHREALTIME"
    pl_run_pelstrom "$demo" "$limit" || rc=$?
    elapsed="$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')"
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
        pl_warn "pelstrom A was still running after $limit s and was stopped"
    else
        echo "pelstrom A ended after $elapsed s (exit code $rc)"
    fi
}

# Success: every store at the latest active version and no failed row.
conclude() {
    local i behind=0 failed
    for i in "${!STORE_NAMES[@]}"; do
        [ "${after[$i]}" = "$LATEST_VERSION" ] || behind=$((behind + 1))
    done
    failed="$(failed_rows)"
    if [ "$behind" -eq 0 ] && [ "${failed:-0}" = 0 ] && delivered; then
        echo "Demo finished: every store database is at $LATEST_VERSION, and $DELIVERY_MONTH's invoices" \
            "of \"$PL_XML_AUTOMATICO\" went to the accountant."
        return 0
    fi
    delivered || echo "No mail reached the local SMTP server; see the program's messages above."
    echo "Demo finished, but $behind store database(s) did not reach $LATEST_VERSION" \
        "and ${failed:-0} script(s) failed; see the program's messages above."
    return 1
}

# What the run exported, zipped and sent for the delivery month, and the
# ledger rows it recorded in PelstromCfg.xml.
print_delivery() {
    local name month_folder file mails=0
    echo "Monthly XML delivery of $DELIVERY_MONTH (automatic for \"$PL_XML_AUTOMATICO\"):"
    for name in "${STORE_NAMES[@]}"; do
        month_folder="$demo/Dorlen/Arquivos/Pelstrom/$name/$DELIVERY_MONTH"
        printf '  %s:\n' "$name"
        if [ ! -d "$month_folder" ]; then
            echo "    nothing exported"
            continue
        fi
        (cd "$month_folder" && find . -type f | sort | sed -e 's|^\./|    |')
        for file in "$month_folder"/*.Zip; do
            [ -e "$file" ] || continue
            printf '    %s holds: %s\n' "${file##*/}" "$(unzip -Z1 "$file" 2>/dev/null | tr '\n' ' ')"
        done
    done
    echo "Mails caught by the local SMTP server ($demo/mail):"
    for file in "$demo"/mail/*.eml; do
        [ -e "$file" ] || continue
        mails=$((mails + 1))
        /usr/bin/python3 - "$file" <<'PY'
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
print("  %s" % sys.argv[1].rsplit("/", 1)[-1])
print("    From:    %s" % m["From"])
print("    To:      %s" % m["To"])
print("    Subject: %s" % m["Subject"])
for part in m.iter_attachments():
    print("    Attached: %s (%d bytes)" % (part.get_filename(), len(part.get_payload(decode=True))))
PY
    done
    [ "$mails" -gt 0 ] || echo "  (none)"
    echo "Ledger rows in PelstromCfg.xml (store: exported, zipped, sent):"
    /usr/bin/python3 - "$demo/PelstromCfg.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
for banco in ET.parse(sys.argv[1]).getroot():
    for arq in banco.iter("ArqEnv"):
        for loja in arq.iter("ListLoja"):
            print("  %-12s %s-%02d  loja %s: %s %s %s" % (banco.findtext("Nome"), arq.findtext("Ano"),
                  int(arq.findtext("Mes")), loja.findtext("Loja"), loja.findtext("Gerado"),
                  loja.findtext("Compactado"), loja.findtext("Enviado")))
PY
    echo "  (the new rows of a connection without automatic delivery reach the file at the next save)"
}

# What a monitoring check sees afterwards: "pelstrom STATUS" changes nothing.
print_status() {
    local rc=0
    echo "pelstrom STATUS after the run (read-only; exit code 0 when every store is current):"
    (cd "$demo" && QT_QPA_PLATFORM=offscreen timeout 120 ./pelstrom STATUS </dev/null) | sed -e 's/^/  /' || rc=$?
    echo "  (exit code $rc)"
}

delivered() { ls "$demo"/mail/*.eml >/dev/null 2>&1; }

cleanup() {
    pl_echo_stop
    pl_smtp_stop
}

main() {
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    pl_step "Installing missing packages"
    "$root/scripts/install-deps.sh"
    pl_step "Building into $build"
    BUILD_DIR="$build" "$root/scripts/build.sh"
    pl_step "Starting the local Firebird server"
    # shellcheck source=scripts/firebird-start.sh
    source "$root/scripts/firebird-start.sh" || pl_die "the Firebird server did not start"

    mkdir -p "$demo/Dorlen"
    data="$(pl_choose_data_folder "$demo/dados" /var/lib/firebird/3.0/data/pelstrom-demo)"
    admin="$data/ADM.FDB"
    local i
    for i in "${!STORE_NAMES[@]}"; do
        pl_check_path_length "$(store_folder "$i")"
    done

    pl_step "Creating the admin database $admin"
    prepare_admin_database
    pl_step "Starting the local SMTP server (mails go to $demo/mail)"
    rm -rf "$demo/mail" "$demo/Dorlen/Arquivos"
    pl_smtp_start "$demo/mail" "$demo/smtp.log"
    echo "127.0.0.1:$PL_SMTP_PORT accepts mail from $PL_SMTP_USER"
    pl_step "Creating ${#STORE_NAMES[@]} store databases under $data"
    prepare_store_databases
    pl_step "Starting the IP echo page"
    pl_echo_start "$demo/http-echo.log"
    echo "$PL_ECHO_URL answers \"$PL_ECHO_BODY\""
    pl_step "Writing pelstrom, Pelstrom.ini and PelstromCfg.xml into $demo"
    write_program_files

    echo
    print_scripts
    echo
    read_versions
    before=("${VERSIONS[@]}")
    print_versions_before
    echo
    run_program
    echo
    read_versions
    after=("${VERSIONS[@]}")
    print_versions_after
    echo
    print_result_rows
    echo
    print_products
    echo
    print_delivery
    echo
    print_status
    echo
    conclude
}

main "$@"
