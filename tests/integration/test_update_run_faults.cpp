// "pelstrom A" as a process while the link to a store or to the admin server
// freezes or breaks at a chosen point (the store or admin behind a relay).
#include "LoopbackProxy.h"
#include "UpdateRunFixture.h"
#include "platform/firebird/FbQuery.h"

#include <QDeadlineTimer>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <functional>

namespace {
const QString kScript = QStringLiteral("update Param01 set Nfe_Email = 4242");
const QString kVersao = QStringLiteral("2026.01");
const QString kAntiga = QStringLiteral("2025.12");
// What the program sends to record a result.
const QString kGravaResultado = QStringLiteral("Insert Into DbVersaoAtualizado");

// An open transaction that keeps rows locked: the program's statement on them
// waits, and its server stays silent, until the lock is released. The link
// is encrypted, so this, not the bytes on the wire, marks the moment of a fault.
class RowLock {
public:
    RowLock(const FbTestDatabase& database, const QString& update)
    {
        database.configure(connection_);
        transaction_.start();
        query_.setSql(update);
        query_.execute();
    }
    void release()
    {
        if (transaction_.active())
            transaction_.rollback();
    }

private:
    FbConnection connection_;
    FbTransaction transaction_{connection_};
    FbQuery query_{connection_, &transaction_};
};

bool waitUntil(const std::function<bool()>& condition, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!condition() && !deadline.hasExpired())
        QThread::msleep(50);
    return condition();
}

// Another attachment runs a statement with this text (waiting for a lock).
bool statementRuns(const FbTestDatabase& database, const QString& text)
{
    return selectValue(database,
               QStringLiteral("select count(*) from mon$statements where mon$state = 1\n"
                              "and mon$attachment_id <> current_connection and mon$sql_text containing '%1'")
                   .arg(text))
               .toInt()
        > 0;
}

class UpdateRunFaultTest : public UpdateRunFixture {
protected:
    static constexpr int kTempoLimite = 2;
    // Safety net only: every run here ends by itself well before it.
    static constexpr int kSafetyNetMs = 90000;

    void SetUp() override
    {
        UpdateRunFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        programEnvironment_.insert(QStringLiteral("PELSTROM_PAUSA_NOVA_TENTATIVA_MS"), QStringLiteral("0"));
        addScript(kVersao, kScript);
    }

    void writeIniWithLimit(int tempoLimite, const QString& admServidor = {})
    {
        writeIni(echo_->url(), admServidor);
        QSettings ini(folder_.filePath(QStringLiteral("Pelstrom.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Firebird/TempoLimite"), tempoLimite);
    }

    static QString through(const LoopbackProxy& proxy) { return QStringLiteral("127.0.0.1/%1").arg(proxy.port()); }

    StoreConnection behind(const QString& nome, const FbTestDatabase& store, const LoopbackProxy& proxy) const
    {
        StoreConnection connection = connectionTo(nome, store);
        // Porta holds no port above 32767: the relay's goes with the server.
        connection.servidor = through(proxy);
        return connection;
    }

    // "Loja Falha" behind the relay, then "Loja Centro" reached directly.
    void configureFaultyThenHealthy(const FbTestDatabase& faulty, const FbTestDatabase& healthy,
        const LoopbackProxy& proxy, int tempoLimite = kTempoLimite)
    {
        writeIniWithLimit(tempoLimite);
        writeConfig({behind(QStringLiteral("Loja Falha"), faulty, proxy),
            connectionTo(QStringLiteral("Loja Centro"), healthy)});
    }

    void startAndWaitForTheScript(const FbTestDatabase& store)
    {
        startProgram({QStringLiteral("A")});
        ASSERT_TRUE(waitUntil([&store] { return statementRuns(store, kScript); }, kSafetyNetMs));
    }

    QString resultOf(const FbTestDatabase& store, QString* erro = nullptr) const
    {
        for (const ResultRow& row : resultRows()) {
            if (row.dbPath != store.folder())
                continue;
            if (erro)
                *erro = row.erro;
            return row.versao + QLatin1Char(':') + row.atualizado;
        }
        return {};
    }

    static int linesNaming(const ProgramRun& run, const QString& store)
    {
        return run.standardError.split(QLatin1Char('\n')).filter(QLatin1Char('"') + store + QLatin1Char('"')).size();
    }

    // The faulty store failed alone, with this in its result row; the healthy
    // one got its script.
    void expectOnlyFaultyStoreFailed(const ProgramRun& run, const FbTestDatabase& faulty,
        const FbTestDatabase& healthy, const QString& erroEsperado)
    {
        const std::string stderrText = run.standardError.toStdString();
        EXPECT_TRUE(run.endedByItself);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 2) << stderrText;
        EXPECT_EQ(linesNaming(run, QStringLiteral("Loja Falha")), 1) << stderrText;
        EXPECT_EQ(linesNaming(run, QStringLiteral("Loja Centro")), 0) << stderrText;
        EXPECT_EQ(storeVersion(faulty), kAntiga);
        EXPECT_EQ(storeVersion(healthy), kVersao);
        EXPECT_EQ(resultOf(healthy), kVersao + QStringLiteral(":S"));
        QString erro;
        EXPECT_EQ(resultOf(faulty, &erro), kVersao + QStringLiteral(":N"));
        EXPECT_TRUE(erro.contains(erroEsperado)) << erro.toStdString();
    }

    RowLock lockParam01(const FbTestDatabase& store) const
    {
        return RowLock(store, QStringLiteral("update Param01 set Nfe_Email = 1"));
    }
};
}

TEST_F(UpdateRunFaultTest, StoreFrozenMidScriptFailsAloneOnceSilentPastTheLimit)
{
    const auto faulty = newStore(kAntiga);
    const auto healthy = newStore(kAntiga);
    LoopbackProxy proxy(server_.port.toInt());
    RowLock lock = lockParam01(*faulty);
    configureFaultyThenHealthy(*faulty, *healthy, proxy);

    startAndWaitForTheScript(*faulty);
    proxy.freeze();
    const ProgramRun run = finishProgram(kSafetyNetMs);

    expectOnlyFaultyStoreFailed(run, *faulty, *healthy, QStringLiteral("TempoLimite"));
    EXPECT_TRUE(run.standardError.contains(QStringLiteral("TempoLimite"))) << run.standardError.toStdString();
}

TEST_F(UpdateRunFaultTest, StoreCutMidScriptFailsAloneAndIsTriedAgain)
{
    const auto faulty = newStore(kAntiga);
    const auto healthy = newStore(kAntiga);
    LoopbackProxy proxy(server_.port.toInt());
    RowLock lock = lockParam01(*faulty);
    configureFaultyThenHealthy(*faulty, *healthy, proxy, 600);

    startAndWaitForTheScript(*faulty);
    proxy.cutLinks();
    // The retry reaches the script again through the same relay.
    ASSERT_TRUE(waitUntil([this] { return !statementRuns(*admin_, kGravaResultado); }, kSafetyNetMs));
    ASSERT_TRUE(waitUntil([&faulty] { return statementRuns(*faulty, kScript); }, kSafetyNetMs))
        << "no second attempt";
    proxy.cutLinks();
    const ProgramRun run = finishProgram(kSafetyNetMs);

    expectOnlyFaultyStoreFailed(run, *faulty, *healthy, QStringLiteral("\r\n\r\n") + kScript);
}

// The row says "S" before the store's commit; a commit that then fails must
// not leave it claiming a version the store does not have.
TEST_F(UpdateRunFaultTest, StoreCommitLostAfterTheResultRowIsRecordedAsNotUpdated)
{
    const auto faulty = newStore(kAntiga);
    const auto healthy = newStore(kAntiga);
    LoopbackProxy proxy(server_.port.toInt());
    configureFaultyThenHealthy(*faulty, *healthy, proxy);
    // The result row exists and is locked, so the program waits to write "S"
    // with the store's work done and not yet committed.
    admin_->execute(QStringLiteral("insert into DbVersaoAtualizado (Versao, IpInternet, DbServidor, DbPath, "
                                   "Atualizado) values ('%1', '%2', '%3', '%4', 'N')")
                        .arg(kVersao, QLatin1String(kEchoIp), through(proxy), faulty->folder()));
    RowLock resultRow(*admin_, QStringLiteral("update DbVersaoAtualizado set Erro = 'ocupado'"));

    startProgram({QStringLiteral("A")});
    ASSERT_TRUE(waitUntil([this] { return statementRuns(*admin_, kGravaResultado); }, kSafetyNetMs));
    proxy.cut(); // the store is gone for the commit and for the retry
    resultRow.release();
    const ProgramRun run = finishProgram(kSafetyNetMs);

    expectOnlyFaultyStoreFailed(run, *faulty, *healthy, QStringLiteral("\r\n\r\ncommit"));
}

TEST_F(UpdateRunFaultTest, StopSignalDuringAFrozenCallEndsTheRunAndUndoesTheStore)
{
    for (const auto& [signalNumber, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        const auto store = newStore(kAntiga);
        const auto healthy = newStore(kAntiga);
        LoopbackProxy proxy(server_.port.toInt());
        RowLock lock = lockParam01(*store);
        configureFaultyThenHealthy(*store, *healthy, proxy, 600); // the limit is not what ends this run

        startAndWaitForTheScript(*store);
        proxy.freeze();
        signalProgram(signalNumber);
        const ProgramRun run = finishProgram(kSafetyNetMs);

        EXPECT_TRUE(run.endedByItself);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("execução interrompida (%1)").arg(QLatin1String(name))))
            << run.standardError.toStdString();
        proxy.cut(); // the server drops the frozen attachment and its work
        lock.release();
        EXPECT_EQ(storeVersion(*store), kAntiga);
        EXPECT_EQ(selectValue(*store, QStringLiteral("select Nfe_Email from Param01")).toInt(), 0);
        EXPECT_EQ(storeVersion(*healthy), kAntiga) << "the run went on after the signal";
    }
}

// An admin server that never answers, or goes silent once connected, ends
// the run early instead of holding it forever.
TEST_F(UpdateRunFaultTest, SilentAdminServerEndsTheRunWithExitCodeOne)
{
    for (const LoopbackProxy::Mode mode : {LoopbackProxy::Mode::NeverAnswer, LoopbackProxy::Mode::Relay}) {
        const bool neverAnswers = mode == LoopbackProxy::Mode::NeverAnswer;
        SCOPED_TRACE(neverAnswers ? "never answers" : "silent after connecting");
        admin_->execute(QStringLiteral("delete from DbVersaoAtualizado"));
        const auto store = newStore(kAntiga);
        LoopbackProxy proxy(server_.port.toInt(), LoopbackProxy::Cut::Reset, mode);
        writeIniWithLimit(kTempoLimite, through(proxy));
        writeConfig({connectionTo(QStringLiteral("Loja Centro"), *store)});
        admin_->execute(QStringLiteral("insert into DbVersaoAtualizado (Versao, IpInternet, DbServidor, DbPath) "
                                       "values ('%1', '%2', '%3', '%4')")
                            .arg(kVersao, QLatin1String(kEchoIp), server_.host, store->folder()));
        RowLock resultRows(*admin_, QStringLiteral("update DbVersaoAtualizado set Erro = 'ocupado'"));

        startProgram({QStringLiteral("A")});
        if (!neverAnswers) {
            ASSERT_TRUE(waitUntil([this] { return statementRuns(*admin_, kGravaResultado); }, kSafetyNetMs));
            proxy.freeze();
        }
        const ProgramRun run = finishProgram(kSafetyNetMs);

        EXPECT_TRUE(run.endedByItself);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("TempoLimite"))) << run.standardError.toStdString();
        resultRows.release();
    }
}
