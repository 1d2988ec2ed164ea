#!/usr/bin/env bash
# One store-month of invoices (about 6 KB of XML each) exported to files and
# zipped by the delivery units (bench_delivery), against a baseline in the
# same run: the same rows fetched by isql-fb into one file, plus `zip -6 -j`
# of the exported files. Wall time and peak memory (/usr/bin/time -v) at two
# sizes; the peak memory of the larger must stay near that of the smaller.
#
#   bench/delivery.sh [--small N] [--large N]
#
# Defaults: 1000 and 10000 invoices. Overrides: BUILD_DIR (build/),
# PELSTROM_BENCH_DIR (<build dir>/bench-delivery).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bench="${PELSTROM_BENCH_DIR:-$build/bench-delivery}"
# shellcheck source=scripts/demo-lib.sh
source "$root/scripts/demo-lib.sh"

small=1000
large=10000
while [ $# -gt 0 ]; do
    case "$1" in
    --small) small="$2"; shift 2 ;;
    --large) large="$2"; shift 2 ;;
    *) echo "usage: bench/delivery.sh [--small N] [--large N]" >&2; exit 2 ;;
    esac
done

# shellcheck source=scripts/firebird-start.sh
source "$root/scripts/firebird-start.sh" >/dev/null
cmake --build "$build" -j2 --target bench_delivery >/dev/null
data="$(pl_choose_data_folder "$bench/data" "/var/tmp/pelstrom-bench-delivery")"

# N invoices of store 01 in April 2025, each XML about 6 KB and different.
fill_store() {
    local file="$1" count="$2"
    pl_create_database "$file" "$PELSTROM_FB_USER" "$PELSTROM_FB_PASSWORD" "$root/tests/fixtures/loja.sql"
    pl_isql "$file" >/dev/null <<SQL
set term ^ ;
execute block as
  declare i integer = 1;
  declare corpo varchar(8000);
begin
  while (i <= $count) do
  begin
    corpo = '<?xml version="1.0" encoding="UTF-8"?><nfeProc><NFe><infNFe Id="NFe' || lpad(i, 44, '0') || '">';
    while (char_length(corpo) < 5900) do
      corpo = corpo || '<det nItem="' || char_length(corpo) || '"><prod><cProd>' || uuid_to_char(gen_uuid())
        || '</cProd><xProd>Peça de reposição nº ' || i || '</xProd></prod></det>';
    insert into pedi01 (Pedido, Loja) values (:i, '01');
    insert into nota01 (Pedido, Data, Modelo, Numero, Chave, XmlDest)
      values (:i, dateadd(mod(:i, 30) day to date '2025-04-01'), '55', :i, lpad(:i, 44, '0'),
              :corpo || '</infNFe></NFe></nfeProc>');
    i = i + 1;
  end
end^
set term ; ^
commit;
SQL
}

seconds_of() { awk '/Elapsed \(wall clock\)/ { n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$1"; }
rss_of() { awk '/Maximum resident set size/ { print $NF }' "$1"; }

measure() {
    local count="$1" work="$bench/run-$1"
    local file="$data/store-$count.fdb"
    rm -rf "$work"
    mkdir -p "$work/root" "$work/baseline"
    pl_step "filling $count invoices" >&2
    fill_store "$file" "$count"

    /usr/bin/time -v "$build/bench/bench_delivery" "$(pl_server)" "$file" "$PELSTROM_FB_USER" \
        "$PELSTROM_FB_PASSWORD" "$work/root" 01 2025 4 >"$work/pelstrom.out" 2>"$work/pelstrom.time"
    local folder
    folder="$work/root/Arquivos/Pelstrom/Bench/2025-04/Loja01"
    [ "$(find "$folder" -name '*.Xml' | wc -l)" -eq "$count" ] || pl_die "the export did not write $count files"
    unzip -tq "$folder.Zip" >/dev/null || pl_die "the archive does not test good"

    /usr/bin/time -v bash -c "
        printf 'set blobdisplay all;\nset list on;\nselect n.Chave, n.XmlDest from pedi01 p inner join nota01 n on (n.Pedido=p.Pedido) and (n.XmlDest is not null) where (n.Data between %s and %s) and (p.Loja=%s) order by n.Data, n.Modelo, n.Numero;\n' \"'01.04.2025'\" \"'30.04.2025'\" \"'01'\" |
            ISC_USER='$PELSTROM_FB_USER' ISC_PASSWORD='$PELSTROM_FB_PASSWORD' isql-fb -q -ch UTF8 '$(pl_dsn "$file")' >'$work/baseline/all.txt'
        cd '$folder' && zip -q -6 -j '$work/baseline/baseline.zip' ./*.Xml" 2>"$work/baseline.time"

    local p b
    p="$(seconds_of "$work/pelstrom.time")"
    b="$(seconds_of "$work/baseline.time")"
    printf '%s %s %s %s %s\n' "$count" "$p" "$(rss_of "$work/pelstrom.time")" "$b" "$(rss_of "$work/baseline.time")"
    pl_drop_database "$file"
}

results=()
for n in "$small" "$large"; do
    results+=("$(measure "$n")")
done

printf '\n%-10s %12s %14s %12s %14s %7s\n' invoices "pelstrom s" "pelstrom KB" "baseline s" "baseline KB" ratio
for line in "${results[@]}"; do
    read -r n p pr b br <<<"$line"
    printf '%-10s %12s %14s %12s %14s %7.2f\n' "$n" "$p" "$pr" "$b" "$br" "$(awk -v p="$p" -v b="$b" 'BEGIN { print p / b }')"
done
read -r _ _ small_rss _ _ <<<"${results[0]}"
read -r _ _ large_rss _ _ <<<"${results[1]}"
printf '\npeak memory growth from %s to %s invoices: %d KB (target: at most 20480 KB)\n' "$small" "$large" \
    "$((large_rss - small_rss))"
