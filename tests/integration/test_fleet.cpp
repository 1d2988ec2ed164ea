// The fleet words of the command line against the real server, run as a
// process: the read-only status check, the run report and parallel stores.
#include "TestSupport.h"
#include "UpdateRunFixture.h"
#include "lib/bibliotecaData.h"
#include "platform/TravaExecucao.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {
// Serves both as the 2026.01 script and as what storeAt runs to bring a store to that version, so
// a prepared store matches one the program would have updated.
const QString kCriaTabela = QStringLiteral(
    "create table Produto_Teste (Id integer not null primary key, Descricao varchar(60) not null)");
// Fails on a store that already has accountant 7.
const QString kContadorSete =
    QStringLiteral("insert into Loja01_Contador (Contador_Id, Nome) values (7, 'Contador sete')");

// Adds to UpdateRunFixture the three scripts used by every test here, along with helpers that read
// the configuration file and the run reports a program run leaves behind.
class FleetTest : public UpdateRunFixture {
protected:
    void addScripts()
    {
        // Scripts are registered in version order with a time each. 2026.03 is the script that
        // fails on any store already holding accountant 7.
        addScript(QStringLiteral("2026.01"), kCriaTabela, QStringLiteral("2026-01-05 09:00"));
        addScript(QStringLiteral("2026.02"), QStringLiteral("alter table Produto_Teste add Preco numeric(15,2)"),
            QStringLiteral("2026-02-02 09:00"));
        addScript(QStringLiteral("2026.03"), kContadorSete, QStringLiteral("2026-03-02 09:00"));
    }

    // A store that already has the scripts up to versao applied.
    std::unique_ptr<FbTestDatabase> storeAt(const QString& versao)
    {
        // Versions are compared as strings, which orders correctly for the fixed yyyy.MM form:
        // 2025.12 < 2026.01 < 2026.02. Only the schema changes of 2026.01 and 2026.02 are
        // replayed. A store at 2026.03 therefore gets no accountant 7, and its own 2026.03 insert
        // is never run here.
        auto store = newStore(versao);
        if (versao >= QLatin1String("2026.01"))
            store->execute(kCriaTabela);
        if (versao >= QLatin1String("2026.02"))
            store->execute(QStringLiteral("alter table Produto_Teste add Preco numeric(15,2)"));
        return store;
    }

    StoreConnection offline(const FbTestDatabase& store)
    {
        // Same store, but with the port replaced by closedPort_, where the tests expect the attach
        // to be refused and a connection error to be reported.
        StoreConnection connection = connectionTo(QStringLiteral("Loja Fechada"), store);
        connection.porta = closedPort_;
        return connection;
    }

    // One for the whole test: it is part of the configuration file compared.
    const quint16 closedPort_ = closedPort();

    QByteArray configBytes() const
    {
        // Returns empty bytes when the file cannot be opened, so a comparison with a saved copy
        // fails instead of throwing.
        QFile file(folder_.filePath(QStringLiteral("PelstromCfg.xml")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList reports() const
    {
        QStringList found;
        // Searches every subfolder of the root, since reports are written under Log/yyyy-MM.
        QDirIterator it(rootFolder(), {QStringLiteral("*_Execucao.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }

    static QJsonObject parseObject(const QByteArray& bytes)
    {
        // A parse error fails the current test and prints the raw bytes; the returned object is
        // then empty.
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << bytes.constData();
        return document.object();
    }
};

QStringList linesOf(const QString& text)
{
    // Empty lines are dropped, so a trailing newline does not add to line counts.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}

// ---------------------------------------------------------------------------
// pelstrom STATUS
// ---------------------------------------------------------------------------

TEST_F(FleetTest, StatusNamesEachStoreAndTouchesNothing)
{
    // Three stores: one behind at 2026.01 with a store row, one reachable only through a closed
    // port, and one already at 2026.03.
    addScripts();
    const auto behind = storeAt(QStringLiteral("2026.01"));
    const auto closed = storeAt(QStringLiteral("2026.01"));
    const auto current = storeAt(QStringLiteral("2026.03"));
    behind->execute(QStringLiteral("insert into loja01 (CodLoja, DescLoja) values ('01', 'Centro')"));
    writeIni(echo_->url());
    writeConfig({connectionTo(QStringLiteral("Loja Centro"), *behind), offline(*closed),
        connectionTo(QStringLiteral("Loja Norte"), *current)});
    // Kept so the end of the test can prove the status check did not rewrite the configuration
    // file.
    const QByteArray config = configBytes();
    // A run in progress holds the lock: the status check does not need it.
    TravaExecucao runInProgress;
    // A run lock is taken first to show that the status check proceeds without it.
    ASSERT_TRUE(runInProgress.tentar(folder_.filePath(QStringLiteral("PelstromCfg.lock"))));

    const ProgramRun text = runProgram({QStringLiteral("status")});
    EXPECT_TRUE(text.endedByItself);
    // Exit 2 is expected when a store is behind or unreachable. StatusExitCodes expects 0 when
    // every store is current, and 1 when the admin server is unreachable or the configuration file
    // is missing.
    EXPECT_EQ(text.exitCode, 2) << text.standardError.toStdString();
    const QStringList lines = linesOf(QString::fromUtf8(text.standardOutput));
    ASSERT_EQ(lines.size(), 3) << text.standardOutput.constData();
    EXPECT_EQ(lines[0], QStringLiteral("Nr 1 \"Loja Centro\": versão 2026.01; 2 script(s) pendente(s), de 2026.02 a 2026.03"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Nr 2 \"Loja Fechada\": não foi possível conectar: ")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Nr 3 \"Loja Norte\": versão 2026.03; nenhum script pendente"));

    // The command words match regardless of case, and JSON makes stdout a single JSON document
    // carrying the same exit code.
    const ProgramRun json = runProgram({QStringLiteral("STATUS"), QStringLiteral("JSON")});
    EXPECT_EQ(json.exitCode, 2) << json.standardError.toStdString();
    const QJsonObject document = parseObject(json.standardOutput);
    EXPECT_EQ(document.value(QStringLiteral("codigoSaida")).toInt(), 2);
    const QJsonArray stores = document.value(QStringLiteral("lojas")).toArray();
    ASSERT_EQ(stores.size(), 3);
    const QJsonObject first = stores[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("nr")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("nome")).toString(), QStringLiteral("Loja Centro"));
    EXPECT_EQ(first.value(QStringLiteral("path")).toString(), behind->folder());
    EXPECT_EQ(first.value(QStringLiteral("versao")).toString(), QStringLiteral("2026.01"));
    EXPECT_EQ(first.value(QStringLiteral("pendentes")).toInt(), 2);
    EXPECT_EQ(first.value(QStringLiteral("primeiraPendente")).toString(), QStringLiteral("2026.02"));
    EXPECT_EQ(first.value(QStringLiteral("ultimaPendente")).toString(), QStringLiteral("2026.03"));
    EXPECT_FALSE(stores[1].toObject().value(QStringLiteral("alcancada")).toBool());
    EXPECT_FALSE(stores[1].toObject().value(QStringLiteral("erro")).toString().isEmpty());
    EXPECT_EQ(stores[2].toObject().value(QStringLiteral("pendentes")).toInt(), 0);

    // Read-only: no script, no result row, no ledger or delivery, no report.
    EXPECT_EQ(storeVersion(*behind), QStringLiteral("2026.01"));
    // The 2026.03 insert did not run: accountant 7 is absent, so the count converts to false.
    EXPECT_FALSE(selectValue(*behind, QStringLiteral("select count(*) from Loja01_Contador where Contador_Id = 7"))
                     .toBool());
    EXPECT_TRUE(resultRows().isEmpty());
    EXPECT_EQ(configBytes(), config);
    // No Arquivos folder means no delivery files were produced.
    EXPECT_FALSE(QDir(rootFolder() + QStringLiteral("/Arquivos")).exists());
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(FleetTest, StatusExitCodes)
{
    addScripts();
    const auto current = storeAt(QStringLiteral("2026.03"));
    const struct {
        const char* name;
        std::function<void()> prepare;
        int exitCode;
    } cases[] = {
        {"every store current", [&] { writeIni(echo_->url()); }, 0},
        {"admin server unreachable",
            [&] { writeIni(echo_->url(), QStringLiteral("127.0.0.1/%1").arg(closedPort())); }, 1},
        {"no configuration file",
            [&] {
                writeIni(echo_->url());
                QFile::remove(folder_.filePath(QStringLiteral("PelstromCfg.xml")));
            },
            1},
    };
    // writeConfig runs before prepare, so the no-configuration case can delete the file that was
    // just written. Each case writes its own ini.
    for (const auto& c : cases) {
        writeConfig({connectionTo(QStringLiteral("Loja Norte"), *current)});
        c.prepare();
        const ProgramRun run = runProgram({QStringLiteral("STATUS")});
        EXPECT_TRUE(run.endedByItself) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.standardError.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Run report
// ---------------------------------------------------------------------------

TEST_F(FleetTest, EveryUnattendedRunLeavesAReportNamedOnTheLastLine)
{
    addScripts();
    const auto centro = storeAt(QStringLiteral("2026.01"));
    const auto norte = storeAt(QStringLiteral("2026.02"));
    const auto closed = storeAt(QStringLiteral("2026.01"));
    centro->execute(QStringLiteral("insert into loja01 (CodLoja, DescLoja) values ('01', 'Centro')"));
    norte->execute(kContadorSete);
    writeIni(echo_->url());
    writeConfig({connectionTo(QStringLiteral("Loja Centro"), *centro), offline(*closed),
        connectionTo(QStringLiteral("Loja Norte"), *norte)});

    // A runs unattended over all three stores and must always leave exactly one report.
    const ProgramRun run = runProgram({QStringLiteral("A")});
    ASSERT_TRUE(run.endedByItself);
    // Exit 2 because one store was unreachable and another failed a script.
    EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();

    const QStringList out = linesOf(QString::fromUtf8(run.standardOutput));
    ASSERT_FALSE(out.isEmpty());
    ASSERT_EQ(reports().size(), 1);
    const QString report = reports().first();
    // The last stdout line names the report's full path.
    EXPECT_EQ(out.last(), QStringLiteral("Relatório da execução: ") + report);
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    // Reports are filed under Log/ plus the current year-month, named after the run's date and
    // time.
    EXPECT_EQ(QFileInfo(report).path(), rootFolder() + QStringLiteral("/Log/") + month);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_Execucao\\.json$"))
                    .match(QFileInfo(report).fileName())
                    .hasMatch())
        << report.toStdString();
    // No temporary or hidden files may remain beside the finished report.
    EXPECT_TRUE(QDir(QFileInfo(report).path()).entryList({QStringLiteral("*.tmp"), QStringLiteral(".*")},
                                                   QDir::Files | QDir::Hidden)
                    .isEmpty());

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject document = parseObject(file.readAll());
    EXPECT_EQ(document.value(QStringLiteral("codigoSaida")).toInt(), 2);
    const QDateTime start = QDateTime::fromString(document.value(QStringLiteral("inicio")).toString(), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(document.value(QStringLiteral("fim")).toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(start.isValid() && end.isValid());
    EXPECT_LE(start, end);
    const QJsonArray stores = document.value(QStringLiteral("lojas")).toArray();
    ASSERT_EQ(stores.size(), 3);

    const QJsonObject c = stores[0].toObject();
    EXPECT_EQ(c.value(QStringLiteral("nome")).toString(), QStringLiteral("Loja Centro"));
    EXPECT_EQ(c.value(QStringLiteral("servidor")).toString(), server_.host);
    EXPECT_EQ(c.value(QStringLiteral("path")).toString(), centro->folder());
    EXPECT_EQ(c.value(QStringLiteral("versaoAntes")).toString(), QStringLiteral("2026.01"));
    EXPECT_EQ(c.value(QStringLiteral("versaoDepois")).toString(), QStringLiteral("2026.03"));
    // Centro started at 2026.01, so both 2026.02 and 2026.03 were applied, each listed in order.
    const QJsonArray applied = c.value(QStringLiteral("scripts")).toArray();
    ASSERT_EQ(applied.size(), 2);
    EXPECT_EQ(applied[0].toObject().value(QStringLiteral("versao")).toString(), QStringLiteral("2026.02"));
    EXPECT_EQ(applied[1].toObject().value(QStringLiteral("situacao")).toString(), QStringLiteral("aplicado"));
    EXPECT_FALSE(c.value(QStringLiteral("ignoradaPorOutrosUsuarios")).toBool());
    EXPECT_TRUE(c.value(QStringLiteral("milissegundos")).isDouble());
    // The previous month's ledger row of its one store was added by the search.
    const QJsonArray deliveries = c.value(QStringLiteral("entregas")).toArray();
    ASSERT_EQ(deliveries.size(), 1);
    const QJsonObject delivery = deliveries[0].toObject();
    // The ledger row belongs to the month before the current date, computed here the same way with
    // DataDecrementaMes.
    EXPECT_EQ(delivery.value(QStringLiteral("mes")).toString(),
        DataDecrementaMes(QDate::currentDate(), 1).toString(QStringLiteral("yyyy-MM")));
    EXPECT_EQ(delivery.value(QStringLiteral("loja")).toString(), QStringLiteral("01"));
    EXPECT_TRUE(delivery.value(QStringLiteral("linhaNova")).toBool());
    EXPECT_FALSE(delivery.value(QStringLiteral("exportado")).toBool());
    EXPECT_FALSE(delivery.value(QStringLiteral("enviado")).toBool());

    const QJsonObject f = stores[1].toObject();
    EXPECT_FALSE(f.value(QStringLiteral("erroConexao")).toString().isEmpty());
    EXPECT_TRUE(f.value(QStringLiteral("scripts")).toArray().isEmpty());

    // Failed, then failed again in the retry.
    const QJsonObject n = stores[2].toObject();
    // Norte already held accountant 7, so 2026.03 fails on its primary key both in the first
    // attempt and in the retry. Its version stays 2026.02, and the two attempts are numbered 1 and
    // 2.
    EXPECT_EQ(n.value(QStringLiteral("versaoAntes")).toString(), QStringLiteral("2026.02"));
    EXPECT_EQ(n.value(QStringLiteral("versaoDepois")).toString(), QStringLiteral("2026.02"));
    const QJsonArray failed = n.value(QStringLiteral("scripts")).toArray();
    ASSERT_EQ(failed.size(), 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QJsonObject script = failed[attempt].toObject();
        EXPECT_EQ(script.value(QStringLiteral("versao")).toString(), QStringLiteral("2026.03"));
        EXPECT_EQ(script.value(QStringLiteral("tentativa")).toInt(), attempt + 1);
        EXPECT_EQ(script.value(QStringLiteral("situacao")).toString(), QStringLiteral("falhou"));
        EXPECT_TRUE(script.value(QStringLiteral("erro")).toString().contains(QStringLiteral("PRIMARY")))
            << script.value(QStringLiteral("erro")).toString().toStdString();
    }
}

// ---------------------------------------------------------------------------
// [Execucao] Paralelo
// ---------------------------------------------------------------------------

namespace {
// What a run leaves behind, with the scenario's store folders named by position.
struct Outcome {
    // Starts at -1 so an outcome that was never filled in cannot equal a real exit code.
    int exitCode = -1;
    QStringList failedLines;
    QStringList versions;
    QStringList adminRows;
    QString config;

    // The defaulted comparison checks every field, so the two runs must match in exit code, error
    // lines, versions, admin rows and configuration text.
    bool operator==(const Outcome&) const = default;
};

// Lets gtest print both outcomes when the comparison fails.
std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << "exit " << o.exitCode << "\nfailed: " << o.failedLines.join(QLatin1Char('|')).toStdString()
               << "\nversions: " << o.versions.join(QLatin1Char(' ')).toStdString()
               << "\nrows:\n" << o.adminRows.join(QLatin1Char('\n')).toStdString() << "\nconfig:\n"
               << o.config.toStdString();
}
}

class ParallelRunTest : public FleetTest {
protected:
    // Rebuilds the whole scenario on each call, wiping the admin rows and the root folder and
    // creating six new stores, so runs with different paralelo values start from the same state.
    Outcome runScenario(int paralelo)
    {
        admin_->execute(QStringLiteral("delete from DbVersaoAtualizado"));
        QDir(rootFolder()).removeRecursively();
        std::vector<std::unique_ptr<FbTestDatabase>> stores;
        for (const char* versao : {"2025.12", "2026.01", "2026.02", "2026.03", "2025.12", "2026.01"})
            stores.push_back(storeAt(QLatin1String(versao)));
        // Stores 1 and 5 share a starting version, and store 6 is reached only through the offline
        // connection.
        stores[2]->execute(kContadorSete); // its 2026.03 fails, twice
        stores[0]->execute(QStringLiteral("insert into loja01 (CodLoja, DescLoja) values ('01', 'Centro')"));
        stores[0]->execute(QStringLiteral("insert into pedi01 (Pedido, Loja) values (1, '01')"));
        const QDate lastMonth = DataDecrementaMes(QDate::currentDate(), 1);
        // A nota dated the 3rd of last month gives the first store something to export for the
        // previous month.
        stores[0]->execute(QStringLiteral("insert into nota01 (Pedido, Data, Modelo, Numero, Chave, XmlDest) "
                                          "values (1, '%1', '55', 1, 'NFe1', '<NFe>nota</NFe>')")
                               .arg(QDate(lastMonth.year(), lastMonth.month(), 3).toString(QStringLiteral("yyyy-MM-dd"))));
        QList<StoreConnection> connections;
        // The sixth store is reached only through the connection whose port is closed.
        for (size_t i = 0; i + 1 < stores.size(); ++i)
            connections.append(connectionTo(QStringLiteral("Loja %1").arg(i + 1), *stores[i]));
        // Automatic delivery: exported and zipped, not sent (no sender account),
        // so the configuration file is saved with the ledger row.
        connections[0].xmlGerarAutomatico = QStringLiteral("S");
        // Inserting at index 3 yields Loja 1 to 3, then the closed connection, then Loja 4 and 5,
        // so the unreachable store sits in the middle of the list.
        connections.insert(3, offline(*stores[5]));
        iniExtra_.insert(QStringLiteral("Execucao/Paralelo"), QString::number(paralelo));
        writeIni(echo_->url());
        writeConfig(connections);

        const ProgramRun run = runProgram({QStringLiteral("A")}, 120000);
        EXPECT_TRUE(run.endedByItself);
        Outcome outcome;
        outcome.exitCode = run.exitCode;
        // Only stderr lines containing Banco followed by a quote are kept, one per store that
        // failed.
        outcome.failedLines = linesOf(run.standardError).filter(QStringLiteral("Banco \""));
        // Store folders differ between calls, so each path is replaced by its position, <loja1> to
        // <loja6>, before the results are compared.
        const auto named = [&stores](QString text) {
            for (size_t i = 0; i < stores.size(); ++i)
                text.replace(stores[i]->folder(), QStringLiteral("<loja%1>").arg(i + 1));
            return text;
        };
        for (const auto& store : stores)
            outcome.versions.append(storeVersion(*store));
        for (const ResultRow& row : resultRows())
            outcome.adminRows.append(QStringList{row.aliasName, row.versao, row.atualizado, row.ipInternet,
                row.macAddress, row.dbServidor, named(row.dbPath), named(row.erro)}
                                         .join(QLatin1Char(';')));
        // Sorted so the order in which rows were written does not affect equality.
        outcome.adminRows.sort();
        outcome.config = named(QString::fromUtf8(configBytes()));
        return outcome;
    }
};

TEST_F(ParallelRunTest, FourAtOnceLeaveWhatOneAtATimeLeaves)
{
    addScripts();
    // The one-at-a-time run is the reference, and it is first checked against what the scenario
    // sets up.
    const Outcome sequential = runScenario(1);
    // The scenario does what it is meant to: one store unreachable, one failing.
    EXPECT_EQ(sequential.exitCode, 2);
    EXPECT_EQ(sequential.failedLines.size(), 2) << sequential;
    // Store 3 stays at 2026.02 because its 2026.03 fails, and store 6, reachable only through the
    // closed port, stays at 2026.01. The others reach 2026.03.
    EXPECT_EQ(sequential.versions,
        (QStringList{QStringLiteral("2026.03"), QStringLiteral("2026.03"), QStringLiteral("2026.02"),
            QStringLiteral("2026.03"), QStringLiteral("2026.03"), QStringLiteral("2026.01")}));
    // The first store's automatic delivery is recorded in the saved configuration as Gerado S.
    EXPECT_TRUE(sequential.config.contains(QStringLiteral("<Gerado>S</Gerado>"))) << sequential;

    // Four stores at once must leave the same outcome as the one-at-a-time run.
    const Outcome parallel = runScenario(4);
    EXPECT_EQ(parallel, sequential) << "parallel:\n" << parallel << "\n\nsequential:\n" << sequential;
}
