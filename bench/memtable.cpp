// The configuration save's walk: 500 connections, a ledger of 180,000 rows
// (500 connections x 36 months x 10 stores) re-filtered to the current
// connection on every scroll. Prints the walk times and the ledger's memory
// per row.
#include "data/uDmLojaTabelas.h"
#include "lib/bibliotecaDB.h"
#include "platform/memtable/DataSource.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// The same sizes as the configuration benchmark: 500 x 36 x 10 gives 180,000 ledger rows.
constexpr int kConnections = 500;
constexpr int kMonths = 36;
constexpr int kStores = 10;

// Reads the resident size from /proc/self/status. Returns 0 when that file or its VmRSS line is
// missing, so the bytes-per-row figures then come out zero or negative.
long residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:    12345 kB" gives 12345 after the label is cut off, the text is
        // trimmed and the first space-separated word is taken. The value is multiplied by 1024
        // because the kernel reports kB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong() * 1024;
    }
    return 0;
}

void connectionFields(MemTable& t)
{
    DeclararCfgConexao(t);
}

void ledgerFields(MemTable& t)
{
    // Besides the declared fields, the afterInsert hook sets Checar to true on every inserted row,
    // so the fill timing includes that per row.
    DeclararCfgConexaoEnviado(t);
    t.afterInsert = [](MemTable& m) { m.fieldByName(QStringLiteral("Checar")).setAsBoolean(true); };
}

void fillConnections(MemTable& t)
{
    for (int nr = 1; nr <= kConnections; ++nr) {
        t.append();
        t.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
        t.fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(0);
        t.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Loja %1").arg(nr));
        t.fieldByName(QStringLiteral("Servidor")).setAsString(QStringLiteral("10.0.%1.%2").arg(nr / 250).arg(nr % 250));
        t.fieldByName(QStringLiteral("Path")).setAsString(QStringLiteral("C:\\Dorlen"));
        t.fieldByName(QStringLiteral("Porta")).setAsInteger(3050);
        t.fieldByName(QStringLiteral("Usuario")).setAsString(QStringLiteral("SYSDBA"));
        t.fieldByName(QStringLiteral("XmlGerarAutomatico")).setAsString(QStringLiteral("S"));
        t.post();
    }
}

// Texts built at run time, as a file load produces them (no shared literals).
void fillLedger(MemTable& t)
{
    // Months run from January 2023 (month 0) to December 2025 (month 35). Only December 2025 is
    // marked as not sent, which is the month the lastMonthOnly filter "ano=2025 and mes=12"
    // selects.
    for (int nr = 1; nr <= kConnections; ++nr) {
        for (int month = 0; month < kMonths; ++month) {
            for (int store = 1; store <= kStores; ++store) {
                t.append();
                t.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
                t.fieldByName(QStringLiteral("Ano")).setAsInteger(2023 + month / 12);
                t.fieldByName(QStringLiteral("Mes")).setAsInteger(1 + month % 12);
                t.fieldByName(QStringLiteral("Loja")).setAsString(QString::number(store).rightJustified(2, QLatin1Char('0')));
                t.fieldByName(QStringLiteral("Gerado")).setAsString(QString::fromLatin1("S"));
                t.fieldByName(QStringLiteral("Compactado")).setAsString(QString::fromLatin1("S"));
                t.fieldByName(QStringLiteral("Enviado")).setAsString(QString::fromLatin1(month == kMonths - 1 ? "N" : "S"));
                t.post();
            }
        }
    }
}

struct Walk {
    double ms;
    long ledgerRowsSeen;
};

// first() to eof() over the connection list; its afterScroll re-filters.
Walk walk(MemTable& connections, MemTable& ledger, bool readLedgerRows)
{
    long seen = 0;
    QElapsedTimer timer;
    timer.start();
    // Each move on connections fires afterScroll, which re-filters stores and ledger to that
    // connection before the body runs. The timed loop therefore includes 500 filter changes.
    for (connections.first(); !connections.eof(); connections.next()) {
        // Without reading rows, only the filtered count is added. That is 360 rows per connection
        // under "Nr=n" (36 x 10) and 10 under the last-month filter, giving 180,000 and 5,000 in
        // total.
        if (!readLedgerRows) {
            seen += ledger.recordCount();
            continue;
        }
        for (ledger.first(); !ledger.eof(); ledger.next()) {
            // Reads two fields of every visible row, so the timing covers field access as the save
            // does. A row counts when Ano is positive and Loja is not empty, which holds for every
            // filled row.
            seen += ledger.fieldByName(QStringLiteral("Ano")).asInteger() > 0
                && !ledger.fieldByName(QStringLiteral("Loja")).asString().isEmpty();
        }
    }
    return {double(timer.nsecsElapsed()) / 1e6, seen};
}

} // namespace

int main()
{
    MemTable connections(QStringLiteral("cdsCfgConexao"));
    MemTable ledger(QStringLiteral("cdsCfgConexaoEnviado"));
    MemTable stores(QStringLiteral("cdsCfgConexaoLoja01"));
    // Only dsLedger is switched off around the walks; dsConnections stays enabled throughout.
    DataSource dsConnections(&connections);
    DataSource dsLedger(&ledger);
    connectionFields(connections);
    ledgerFields(ledger);
    stores.addField(QStringLiteral("Nr"), FieldType::Integer);
    stores.addField(QStringLiteral("CodLoja"), FieldType::String, 2);
    DbAbrirCds(connections, true);
    DbAbrirCds(ledger, true);
    DbAbrirCds(stores, true);
    fillConnections(connections);

    // Resident size is sampled before the fill, after it, after sorting and the first filter, and
    // after the walks. Each growth is divided by the row count, so any other allocation in between
    // counts toward it.
    const long before = residentBytes();
    QElapsedTimer fillTimer;
    fillTimer.start();
    fillLedger(ledger);
    const double fillMs = double(fillTimer.nsecsElapsed()) / 1e6;
    const long filled = residentBytes();
    // Sorts newest first by year and month, then by store, and filters to connection 1 before
    // sampling. The "indexed" figure therefore includes the sort and the first filter's work.
    ledger.setIndexFieldNames(QStringLiteral("Ano Desc, Mes Desc, Loja"));
    DbCdsFilter(ledger, QStringLiteral("Nr=1"));
    ledger.first();
    const long indexed = residentBytes();
    const int rows = kConnections * kMonths * kStores;

    bool lastMonthOnly = false;
    // Installed only after the fill and the first filter, so those run without re-filtering.
    // lastMonthOnly is captured by reference, so setting it to true before the third walk changes
    // the filter applied on every later scroll.
    connections.afterScroll = [&](MemTable& t) {
        const QString nr = DbRealParaSql(t.fieldByName(QStringLiteral("Nr")).asInteger());
        DbCdsFilter(stores, QStringLiteral("Nr=") + nr);
        DbCdsFilter(ledger, QStringLiteral("Nr=") + nr
                + (lastMonthOnly ? QStringLiteral(" and ano=2025 and mes=12") : QString()));
    };

    dsLedger.setEnabled(false); // as the save does: grids do not follow the walk
    const Walk plain = walk(connections, ledger, false);
    const Walk save = walk(connections, ledger, true);
    lastMonthOnly = true;
    // The third walk adds year and month conditions, so the final memory sample also covers what
    // those filters build.
    const Walk month = walk(connections, ledger, false);
    dsLedger.setEnabled(true);
    const long walked = residentBytes();

    std::printf("connections %d, ledger rows %d\n", kConnections, rows);
    std::printf("ledger fill (append/post per row): %.0f ms\n", fillMs);
    std::printf("ledger memory (resident size growth): %.0f bytes/row filled, %.0f with the sort and the Nr index, "
                "%.0f after the walks (Ano and Mes indexes too)\n",
        double(filled - before) / rows, double(indexed - before) / rows, double(walked - before) / rows);
    std::printf("walk, ledger filtered \"Nr=<n>\" on every scroll: %.1f ms (%ld ledger rows in view)\n", plain.ms,
        plain.ledgerRowsSeen);
    std::printf("walk, same filter, every ledger row read (the save): %.1f ms (%ld rows read)\n", save.ms,
        save.ledgerRowsSeen);
    std::printf("walk, ledger filtered \"Nr=<n> and ano=... and mes=...\": %.1f ms (%ld ledger rows in view)\n", month.ms,
        month.ledgerRowsSeen);
    // Only the first two walk times and the growth after the walks are checked. The third walk is
    // printed but not judged. Missing any target exits with 1.
    const bool met = plain.ms < 500 && save.ms < 500 && double(walked - before) / rows < 512;
    std::printf("targets (walk < 500 ms, < 512 bytes/row): %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
