# shellcheck shell=bash
# Helpers shared by the update benchmarks (bench/update-run.sh, bench/fleet.sh),
# sourced after scripts/demo-lib.sh. The caller defines store_name N,
# store_folder N, script_version N and script_statement N, and the variables
# admin, stores and scripts.

# The admin database with the scripts, and every store at 2025.12, made anew.
bench_recreate_databases() {
    local n i
    pl_create_admin_database "$admin"
    {
        for n in $(seq 1 "$scripts"); do
            pl_admin_script_sql "$(script_version "$n")" S "2026-01-01 00:00" "$(script_statement "$n")"
        done
        echo "commit;"
    } | pl_isql "$admin" >/dev/null || pl_die "could not write the scripts into $admin"
    for i in $(seq 1 "$stores"); do
        pl_create_store_database "$(store_folder "$i")" "2025.12"
    done
}

# Every side must leave every store at the last version and one "S" row per
# store and script; prints what is wrong otherwise.
bench_verify() {
    local i version rows last expected=$((stores * scripts))
    last="$(script_version "$scripts")"
    for i in $(seq 1 "$stores"); do
        version="$(pl_store_version "$(store_folder "$i")")"
        if [ "$version" != "$last" ]; then
            echo "$(store_name "$i") is at version '${version}', not $last"
            return 1
        fi
    done
    rows="$(pl_value "$admin" "select count(*) from DbVersaoAtualizado where Atualizado = 'S';")"
    if [ "$rows" != "$expected" ]; then
        echo "the admin database holds $rows successful result rows, not $expected"
        return 1
    fi
}

bench_seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }
