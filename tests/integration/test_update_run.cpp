// "pelstrom A" run as a process without a display, against the real server.
#include "TestSupport.h"
#include "UpdateRunFixture.h"
#include "app/bibliotecaParamDoExe.h"
#include "lib/bibliotecaWindows.h"
#include "platform/TravaExecucao.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QRegularExpression>
#include <QThread>

#include <functional>

namespace {
// Used as script 2026.01 and also run directly on a store that already claims 2026.01, so the
// table exists there without that script.
const QString kCriaTabela = QStringLiteral(
    "create table Produto_Teste (Id integer not null primary key, Descricao varchar(60) not null)");

class UpdateRunTest : public UpdateRunFixture {
protected:
    // The three versions after 2025.12 and one inactive script that must never run.
    void addThreeScripts()
    {
        addScript(QStringLiteral("2026.01"), kCriaTabela, QStringLiteral("2026-01-05 09:00"));
        addScript(QStringLiteral("2026.02"), QStringLiteral("alter table Produto_Teste add Preco numeric(15,2)"),
            QStringLiteral("2026-02-02 09:00"));
        addScript(QStringLiteral("2026.03"),
            QStringLiteral("insert into Produto_Teste (Id, Descricao, Preco) values (1, 'Café torrado', 18.90)"),
            QStringLiteral("2026-03-02 09:00"));
        // Marked "N" and dated after 2026.03: if it ran, Produto_Teste would be gone and the
        // selects on it would fail.
        addScript(QStringLiteral("2026.04"), QStringLiteral("drop table Produto_Teste"),
            QStringLiteral("2026-03-20 09:00"), QStringLiteral("N"));
    }

    // Rows of one store database (by folder), as "versao:atualizado".
    QStringList resultsOf(const FbTestDatabase& store) const
    {
        // Keeps the order of resultRows(), so comparisons show the order in which versions were
        // applied.
        QStringList found;
        for (const ResultRow& row : resultRows())
            if (row.dbPath == store.folder())
                found.append(row.versao + QLatin1Char(':') + row.atualizado);
        return found;
    }

    void expectEndedQuietly(const ProgramRun& run)
    {
        EXPECT_TRUE(run.endedByItself);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_FALSE(run.standardError.contains(QStringLiteral("[Erro]"))) << run.standardError.toStdString();
    }

    // The run went to its end, but these stores failed: exit code 2 and one
    // line on standard error for each, naming it.
    void expectEndedWithFailedStores(const ProgramRun& run, const QStringList& failed)
    {
        EXPECT_TRUE(run.endedByItself);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        // SkipEmptyParts drops the blank left by a trailing newline; each failed store's quoted
        // name must then appear on exactly one line.
        const QStringList lines = run.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& store : failed) {
            const QString name = QLatin1Char('"') + store + QLatin1Char('"');
            EXPECT_EQ(lines.filter(name).size(), 1) << store.toStdString() << ": " << run.standardError.toStdString();
        }
    }
};

// Polls every 100 ms until the condition holds or limitMs passes. It does not report which
// happened, so callers check the state themselves afterwards.
void waitFor(const std::function<bool()>& condition, int limitMs)
{
    for (int waited = 0; waited < limitMs && !condition(); waited += 100)
        QThread::msleep(100);
}
}

TEST_F(UpdateRunTest, OfflineConnectionIsLeftAloneWhileTheOthersAreUpdated)
{
    addThreeScripts();
    // This store already holds 2026.01, so only 2026.02 and 2026.03 may run on it, as resultsOf
    // checks below.
    const auto first = newStore(QStringLiteral("2026.01"));
    first->execute(kCriaTabela);
    const auto second = newStore(QStringLiteral("2025.12"));
    const auto third = newStore(QStringLiteral("2025.12"));
    StoreConnection offline = connectionTo(QStringLiteral("Loja Fechada"), *second);
    // The second store is itself reachable, but this entry points at a closed port, so its version
    // and result rows must stay untouched.
    offline.porta = closedPort();
    writeIni(echo_->url());
    writeConfig({connectionTo(QStringLiteral("Loja Centro"), *first), offline,
        connectionTo(QStringLiteral("Loja Norte"), *third)});
    // The X11 platform without a display would end the program at once if
    // the unattended run loaded any platform plugin.
    programEnvironment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    // Exit code 2 means the run reached its end with some stores failed; only the closed entry may
    // be named on standard error.
    expectEndedWithFailedStores(runProgram({QStringLiteral("A")}), {QStringLiteral("Loja Fechada")});

    EXPECT_EQ(storeVersion(*first), QStringLiteral("2026.03"));
    EXPECT_EQ(storeVersion(*second), QStringLiteral("2025.12"));
    EXPECT_EQ(storeVersion(*third), QStringLiteral("2026.03"));
    // The row inserted by 2026.03 is still there, so the inactive 2026.04 drop never ran.
    EXPECT_EQ(selectValue(*third, QStringLiteral("select Descricao from Produto_Teste where Id = 1")).toString(),
        QStringLiteral("Café torrado"));
    EXPECT_EQ(resultsOf(*first), (QStringList{QStringLiteral("2026.02:S"), QStringLiteral("2026.03:S")}));
    EXPECT_TRUE(resultsOf(*second).isEmpty());
    EXPECT_EQ(resultsOf(*third),
        (QStringList{QStringLiteral("2026.01:S"), QStringLiteral("2026.02:S"), QStringLiteral("2026.03:S")}));
    // Every result row carries the address from the echo page, this machine's MAC and the admin
    // server host, with no error text.
    for (const ResultRow& row : resultRows()) {
        EXPECT_EQ(row.ipInternet, QLatin1String(kEchoIp));
        EXPECT_EQ(row.macAddress, WinMacAddress());
        EXPECT_EQ(row.dbServidor, server_.host);
        EXPECT_TRUE(row.erro.isEmpty()) << row.erro.toStdString();
        EXPECT_TRUE(row.dataHora.isValid());
    }
    // Rows follow the configuration order, so the first entry's result comes first.
    EXPECT_EQ(resultRows().first().aliasName, QStringLiteral("Loja Centro"));
}

TEST_F(UpdateRunTest, ScriptsReachTheRightConnectionWhateverItsName)
{
    addThreeScripts();
    const auto withBlank = newStore(QStringLiteral("2025.12"));
    const auto behind = newStore(QStringLiteral("2025.12"));
    const auto current = newStore(QStringLiteral("2026.03"));
    writeIni(echo_->url());
    // One name has a trailing blank and two entries share a name. Scripts must follow each entry's
    // database, not its name.
    writeConfig({connectionTo(QStringLiteral("Loja1 "), *withBlank), connectionTo(QStringLiteral("Loja Dupla"), *behind),
        connectionTo(QStringLiteral("Loja Dupla"), *current)});

    expectEndedQuietly(runProgram({QStringLiteral("A")}));

    const QStringList all{QStringLiteral("2026.01:S"), QStringLiteral("2026.02:S"), QStringLiteral("2026.03:S")};
    EXPECT_EQ(storeVersion(*withBlank), QStringLiteral("2026.03"));
    EXPECT_EQ(resultsOf(*withBlank), all);
    EXPECT_EQ(storeVersion(*behind), QStringLiteral("2026.03"));
    EXPECT_EQ(resultsOf(*behind), all);
    EXPECT_EQ(storeVersion(*current), QStringLiteral("2026.03"));
    EXPECT_TRUE(resultsOf(*current).isEmpty());
    // The store already at 2026.03 must have no Produto_Teste. That shows the scripts meant for
    // the behind store sharing its name never reached it.
    EXPECT_FALSE(selectValue(*current, QStringLiteral("select count(*) from rdb$relations "
                                                      "where rdb$relation_name = 'PRODUTO_TESTE'")).toInt());
}

// The one test that waits for the pause before the second attempt.
TEST_F(UpdateRunTest, InteractiveStartWithoutDisplayEndsAtOnceNamingTheUnattendedRun)
{
    writeIni(echo_->url());
    writeConfig({});
    // The 20 s limit covers the pause before the second attempt.
    const ProgramRun run = runProgram({}, 20000);
    EXPECT_TRUE(run.endedByItself);
    EXPECT_FALSE(run.crashed);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.standardError.contains(QStringLiteral("pelstrom A"))) << run.standardError.toStdString();
}

TEST_F(UpdateRunTest, FailingScriptStopsTheDatabaseAndIsRetriedAfterThePause)
{
    // Fails in the store's trigger until account 99 exists; its first insert
    // must not survive the failure.
    const QString falha = QStringLiteral(
        "execute block as\n"
        "begin\n"
        "  insert into Loja01_Contador (Contador_Id, Nome) values (1, 'Contador');\n"
        "  insert into loja01 (CodLoja, DescLoja, Contador_Id)\n"
        "  values ('01', (select Nome from Loja01_Contador where Contador_Id = 99), 1);\n"
        "end");
    // Inserts counter 1 and then a store whose name comes from the missing account 99, so the
    // trigger rejects it until that account exists.
    addScript(QStringLiteral("2026.01"), falha, QStringLiteral("2026-01-05 09:00"));
    addScript(QStringLiteral("2026.02"), QStringLiteral("update Param01 set Nfe_Email = 5"),
        QStringLiteral("2026-02-02 09:00"));
    const auto store = newStore(QStringLiteral("2025.12"));
    writeIni(echo_->url());
    writeConfig({connectionTo(QStringLiteral("Loja Centro"), *store)});

    startProgram({QStringLiteral("A")});
    // Returns once the first result row appears or the program exits, whichever comes first,
    // within 30 s.
    waitFor([this] { return !resultRows().isEmpty() || !programRunning(); }, 30000);
    const QList<ResultRow> firstAttempt = resultRows();
    // After a failure the run stops on that database, so 2026.02 must leave no row yet.
    ASSERT_EQ(firstAttempt.size(), 1) << "the second script must not be attempted";
    const ResultRow failed = firstAttempt.first();
    EXPECT_EQ(failed.versao, QStringLiteral("2026.01"));
    EXPECT_EQ(failed.atualizado, QStringLiteral("N"));
    EXPECT_TRUE(failed.erro.contains(QStringLiteral("Informe a descrição da loja."))) << failed.erro.toStdString();
    // The error text ends with a blank line followed by the failing script exactly as given.
    EXPECT_TRUE(failed.erro.endsWith(QStringLiteral("\r\n\r\n") + falha)) << failed.erro.toStdString();
    EXPECT_FALSE(failed.erro.contains(QStringLiteral("Operation aborted")));
    EXPECT_EQ(storeVersion(*store), QStringLiteral("2025.12"));
    // No counter rows: the first insert of the failed block was undone along with the rest.
    EXPECT_EQ(selectValue(*store, QStringLiteral("select count(*) from Loja01_Contador")).toInt(), 0);
    EXPECT_FALSE(selectValue(*store, QStringLiteral("select Nfe_Email from Param01")).isValid());
    // The failure writes one SQL log before the retry.
    EXPECT_EQ(sqlLogs().size(), 1);

    // During the pause the store is mended, so the second attempt succeeds.
    store->execute(QStringLiteral("insert into Loja01_Contador (Contador_Id, Nome) values (99, 'Matriz')"));
    // Checked after the store is mended, to make sure the program is still in its pause.
    ASSERT_TRUE(programRunning()) << "the run ended without waiting for a second attempt";
    expectEndedQuietly(finishProgram(60000));

    EXPECT_EQ(storeVersion(*store), QStringLiteral("2026.02"));
    EXPECT_EQ(selectValue(*store, QStringLiteral("select Nfe_Email from Param01")).toInt(), 5);
    EXPECT_EQ(selectValue(*store, QStringLiteral("select DescLoja from loja01 where CodLoja = '01'")).toString(),
        QStringLiteral("Matriz"));
    const QList<ResultRow> rows = resultRows();
    // After the retry there are exactly two rows, so the failed 2026.01 row is not kept beside the
    // successful one.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].versao, QStringLiteral("2026.01"));
    EXPECT_EQ(rows[0].atualizado, QStringLiteral("S"));
    EXPECT_TRUE(rows[0].erro.isEmpty()) << rows[0].erro.toStdString();
    // The successful 2026.01 row is time-stamped after the failed attempt, so it comes from the
    // retry.
    EXPECT_GT(rows[0].dataHora, failed.dataHora);
    EXPECT_EQ(rows[1].versao, QStringLiteral("2026.02"));
    EXPECT_EQ(rows[1].atualizado, QStringLiteral("S"));
}

TEST_F(UpdateRunTest, VersionAndNameWithSingleQuotesAreStoredIntact)
{
    const QString versao = QStringLiteral("2026.01'b");
    const QString nome = QStringLiteral("Loja D'Ávila");
    // Both the version and the connection name contain a single quote.
    addScript(versao, QStringLiteral("update Param01 set Nfe_Email = 1"));
    const auto store = newStore(QStringLiteral("2025.12"));
    writeIni(echo_->url());
    writeConfig({connectionTo(nome, *store)});

    // The final search asks for versions after the quoted one: a literal
    // broken by the quote would fail there with an error box.
    expectEndedQuietly(runProgram({QStringLiteral("A")}));

    EXPECT_EQ(storeVersion(*store), versao);
    const QList<ResultRow> rows = resultRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].versao, versao);
    EXPECT_EQ(rows[0].aliasName, nome);
    EXPECT_EQ(rows[0].atualizado, QStringLiteral("S"));
    // No SQL log means no statement failed along the way.
    EXPECT_TRUE(sqlLogs().isEmpty()) << sqlLogs().join(QLatin1Char(' ')).toStdString();
}

TEST_F(UpdateRunTest, EchoPageDownDuringTheRunUndoesEachDatabaseAndGoesOnWithTheNext)
{
    // A sequence counts the attempts: its steps survive a rollback.
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = gen_id(G_Tentativas, 1)"),
        QStringLiteral("2026-01-05 09:00"));
    addScript(QStringLiteral("2026.02"), QStringLiteral("update Param01 set Nfe_Email = gen_id(G_Tentativas, 100)"),
        QStringLiteral("2026-02-02 09:00"));
    const auto first = newStore(QStringLiteral("2025.12"));
    const auto second = newStore(QStringLiteral("2025.12"));
    for (const auto* store : {first.get(), second.get()})
        store->execute(QStringLiteral("create sequence G_Tentativas"));
    // The check before the run still finds the page; it goes down after that.
    HttpEchoServer::Options caiDepois;
    // The server answers once, for the check before the run, and then refuses every later request.
    caiDepois.answers = 1;
    HttpEchoServer cai(QByteArray(kEchoBody), caiDepois);
    writeIni(cai.url());
    writeConfig(
        {connectionTo(QStringLiteral("Loja Centro"), *first), connectionTo(QStringLiteral("Loja Norte"), *second)});

    // Both stores fail, and each is named once on standard error with exit code 2.
    expectEndedWithFailedStores(
        runProgram({QStringLiteral("A")}), {QStringLiteral("Loja Centro"), QStringLiteral("Loja Norte")});

    for (const auto* store : {first.get(), second.get()}) {
        // One attempt of the first script each, no retry: the failed result
        // row is no failed script.
        EXPECT_EQ(selectValue(*store, QStringLiteral("select gen_id(G_Tentativas, 0) from rdb$database")).toInt(), 1);
        // Nfe_Email is still null, so the update was rolled back.
        EXPECT_FALSE(selectValue(*store, QStringLiteral("select Nfe_Email from Param01")).isValid());
        EXPECT_EQ(storeVersion(*store), QStringLiteral("2025.12"));
    }
    EXPECT_TRUE(resultRows().isEmpty());
}

TEST_F(UpdateRunTest, UnusableSettingsEndTheRunBeforeAnyDatabaseIsTouched)
{
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = 1"));
    const auto store = newStore(QStringLiteral("2025.12"));
    writeConfig({connectionTo(QStringLiteral("Loja Centro"), *store)});
    // Each case starts from this path cleared of both a folder and a file, then builds its own
    // state.
    const QString ini = folder_.filePath(QStringLiteral("Pelstrom.ini"));
    struct Case {
        const char* name;
        std::function<void()> prepare; // from a folder without Pelstrom.ini
        QString message;
    };
    const QList<Case> cases = {
        {"no Pelstrom.ini", [] {}, QStringLiteral("não foi encontrado")},
        {"a folder named Pelstrom.ini", [&] { QDir().mkdir(ini); },
            QStringLiteral("não é um arquivo comum de configurações")},
        {"no admin password",
            [&] {
                writeIni(echo_->url());
                // Writes a full ini and then removes only the [Adm] Senha key.
                QSettings(ini, QSettings::IniFormat).remove(QStringLiteral("Adm/Senha"));
            },
            QStringLiteral("O login do banco de administração ([Adm] Usuario e Senha) não foi informado")},
        {"echo page down", [&] { writeIni(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())); },
            QStringLiteral("([Internet] IpEcho) não respondeu")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both removals are needed because an earlier case may have left a folder or a file at
        // this path.
        QDir(ini).removeRecursively();
        QFile::remove(ini);
        c.prepare();
        // Without a display the window's error box is told on standard error.
        for (const QStringList& arguments : {QStringList{QStringLiteral("A")},
                 QStringList{QStringLiteral("A"), QStringLiteral("SHOW")}}) {
            SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
            const ProgramRun run = runProgram(arguments);

            EXPECT_TRUE(run.endedByItself);
            EXPECT_FALSE(run.crashed);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.standardError.contains(QStringLiteral("[Erro] "))) << run.standardError.toStdString();
            // Each message is written exactly once for the whole run.
            EXPECT_EQ(run.standardError.count(c.message), 1) << run.standardError.toStdString();
            EXPECT_EQ(storeVersion(*store), QStringLiteral("2025.12"));
            EXPECT_TRUE(resultRows().isEmpty());
            EXPECT_TRUE(sqlLogs().isEmpty());
        }
    }
}

// The window's unattended run ends the same way without a configuration file.
TEST_F(UpdateRunTest, MissingConfigurationFileEndsTheRunWithExitCodeOneWithTheWindowToo)
{
    // Only the ini is written; the configuration file is left absent.
    writeIni(echo_->url());
    const ProgramRun run = runProgram({QStringLiteral("A"), QStringLiteral("SHOW")});
    EXPECT_TRUE(run.endedByItself);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError.count(QStringLiteral("Arquivo de configuração não foi encontrado!")), 1)
        << run.standardError.toStdString();
    // The run must not create a configuration file when none was found.
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath(QStringLiteral("PelstromCfg.xml"))));
    EXPECT_TRUE(resultRows().isEmpty());
}

TEST_F(UpdateRunTest, HelpWithoutDisplayGoesToStandardOutput)
{
    writeIni(echo_->url());
    const ProgramRun run = runProgram({QStringLiteral("?")}, 20000);
    EXPECT_TRUE(run.endedByItself);
    EXPECT_EQ(run.exitCode, 0);
    // The help text goes to standard output byte for byte, and nothing goes to standard error.
    EXPECT_EQ(run.standardOutput, QByteArray(TEXTO_AJUDA_PARAMETROS));
    EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
}

TEST_F(UpdateRunTest, EchoPageWithoutAddressRecordsZeros)
{
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = 1"));
    const auto store = newStore(QStringLiteral("2025.12"));
    // A page with no dotted quad in it.
    HttpEchoServer semEndereco("<html><body>Servi\xc3\xa7o em manuten\xc3\xa7\xc3\xa3o</body></html>");
    writeIni(semEndereco.url());
    writeConfig({connectionTo(QStringLiteral("Loja Centro"), *store)});

    expectEndedQuietly(runProgram({QStringLiteral("A")}));

    const QList<ResultRow> rows = resultRows();
    ASSERT_EQ(rows.size(), 1);
    // The address is recorded as zeros, and the update still runs and is marked "S".
    EXPECT_EQ(rows[0].ipInternet, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(rows[0].atualizado, QStringLiteral("S"));
    EXPECT_EQ(storeVersion(*store), QStringLiteral("2026.01"));
}

TEST_F(UpdateRunTest, AdminServerUnreachableIsReportedAndTheProgramEnds)
{
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = 1"));
    const auto store = newStore(QStringLiteral("2025.12"));
    // The second argument points the admin database at a closed loopback port.
    writeIni(echo_->url(), QStringLiteral("127.0.0.1/%1").arg(closedPort()));
    writeConfig({connectionTo(QStringLiteral("Loja Centro"), *store)});

    const ProgramRun run = runProgram({QStringLiteral("A")});

    EXPECT_TRUE(run.endedByItself);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1) << "an end forced by an error must not look like success to a scheduler";
    EXPECT_TRUE(run.standardError.contains(QStringLiteral("[Erro]"))) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains(QStringLiteral("O sistema será fechado,")))
        << run.standardError.toStdString();
    const QStringList logs = sqlLogs();
    ASSERT_EQ(logs.size(), 1);
    // Matches rootFolder()/Log/YYYY-MM/YYYY-MM-DD_HHMMSS_SQL.LOG; the backreference \1 makes the
    // file name begin with its folder's year and month.
    const QRegularExpression nome(QRegularExpression::escape(rootFolder())
        + QStringLiteral("/Log/(\\d{4}-\\d{2})/\\1-\\d{2}_\\d{6}_SQL\\.LOG$"));
    EXPECT_TRUE(nome.match(logs.first()).hasMatch()) << logs.first().toStdString();
    QFile log(logs.first());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log holds the query that reads versions, which failed against the unreachable admin
    // server.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("from DbVersao v")));
    EXPECT_EQ(storeVersion(*store), QStringLiteral("2025.12"));
}

TEST_F(UpdateRunTest, StartWithoutUsableConfigurationEndsWithoutTouchingAnyDatabase)
{
    struct Case {
        const char* name;
        // A case with empty content removes the file and writes nothing in its place.
        QByteArray configuration; // empty: no file
        QString message;
        int exitCode;
    };
    const QList<Case> cases = {
        // Nothing to update is no success for a scheduler.
        {"missing", {}, QStringLiteral("[Dorlen] Arquivo de configuração não foi encontrado!"), 1},
        // The creation handler stops before the run: nobody could close the window.
        {"malformed", "<Config><Banco>", QStringLiteral("[Erro] O arquivo de configuração"), 1},
        {"entry without a name",
            "<Config><Banco><Nome> </Nome><Servidor>127.0.0.1</Servidor><Path>/dados</Path></Banco></Config>",
            QStringLiteral("[Dorlen] É necessário preencher o \"Nome\""), 1},
    };
    addScript(QStringLiteral("2026.01"), QStringLiteral("update Param01 set Nfe_Email = 1"));
    // Any database access would fail loudly here.
    writeIni(echo_->url(), QStringLiteral("127.0.0.1/%1").arg(closedPort()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString arquivo = folder_.filePath(QStringLiteral("PelstromCfg.xml"));
        QFile::remove(arquivo);
        // The file was removed above, so an empty case runs with no configuration file at all.
        if (!c.configuration.isEmpty()) {
            QFile file(arquivo);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.configuration);
        }

        const ProgramRun run = runProgram({QStringLiteral("A")});

        EXPECT_TRUE(run.endedByItself);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.standardError.count(c.message), 1) << run.standardError.toStdString();
        // None of these cases may reach the shutdown message that a database error produces.
        EXPECT_FALSE(run.standardError.contains(QStringLiteral("O sistema será fechado")))
            << run.standardError.toStdString();
        EXPECT_TRUE(sqlLogs().isEmpty());
    }
}

TEST_F(UpdateRunTest, SecondRunWhileOneHoldsTheLockTouchesNothing)
{
    addThreeScripts();
    const auto store = newStore(QStringLiteral("2025.12"));
    writeIni(echo_->url());
    writeConfig({connectionTo(QStringLiteral("Loja Centro"), *store)});
    const QString lockFile = folder_.filePath(QStringLiteral("PelstromCfg.lock"));

    {
        TravaExecucao running;
        // This test process holds the lock for the whole block, so the child run finds it taken.
        ASSERT_TRUE(running.tentar(lockFile));
        const ProgramRun second = runProgram({QStringLiteral("A")});
        EXPECT_TRUE(second.endedByItself);
        // Exit code 3 marks a run refused because another one holds the lock; the store and result
        // rows stay untouched.
        EXPECT_EQ(second.exitCode, 3);
        EXPECT_TRUE(second.standardError.contains(QStringLiteral("Outra execução"))) << second.standardError.toStdString();
        EXPECT_EQ(storeVersion(*store), QStringLiteral("2025.12"));
        EXPECT_TRUE(resultRows().isEmpty());
    }

    // A run killed while it held the lock leaves nothing that blocks the next.
    QProcess killed;
    // Another process takes an exclusive flock on the same file and sleeps holding it.
    killed.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import fcntl, sys, time\n"
                           "f = open(sys.argv[1], 'a')\n"
                           "fcntl.flock(f, fcntl.LOCK_EX)\n"
                           "time.sleep(60)\n"),
            lockFile});
    ASSERT_TRUE(killed.waitForStarted());
    // Waits up to 5 s until a probe can no longer take the lock, that is, until the child holds
    // it.
    waitFor([&lockFile] { TravaExecucao probe; return !probe.tentar(lockFile); }, 5000);
    // Killing the child closes its descriptor, and the flock goes with it, so the next run can
    // take the lock.
    killed.kill();
    killed.waitForFinished();
    expectEndedQuietly(runProgram({QStringLiteral("A")}));
    EXPECT_EQ(storeVersion(*store), QStringLiteral("2026.03"));
}
