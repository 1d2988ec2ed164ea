/*
 * Runs the database helpers of bibliotecaDB against a Firebird test database. They cover opening
 * queries, executing statements, caller transactions, field lookup, quoting text as SQL literals
 * and copying query rows into in-memory tables. Each failure path is checked end to end: the SQL
 * logged under the program's log folder, the message shown on the recording UI host, the
 * SilentAbort with the client's own error text, and the termination request. The input lock,
 * cursor and busy window left behind are checked too. One database serves the suite and is created
 * only when a server is available. Each test gets its own temporary program folder and ini.
 */
#include "FbTestDatabase.h"
#include "LoopbackProxy.h"
#include "LoopbackNet.h"
#include "TestSupport.h"
#include "TmpfsMount.h"
#include "lib/biblioteca.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaErroTraduz.h"
#include "lib/bibliotecaTeclas.h"
#include "lib/ufrmAguarde.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include <functional>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Written into DataConfirmada by SetUp; the log folder and the date part of each log name follow
// it, while the time part of the name comes from the clock.
const QDate kWorkingDate(2025, 5, 26);
// Appended to translated connection and network errors in place of the generic wording that names
// a log file.
const QString kClosingText = QStringLiteral("\r\n\r\nO sistema será fechado,\r\nabra o sistema novamente.");

// Builds the expected generic failure text: fixed wording, the quoted log path, a blank line, then
// the client text passed through MessageTraduz.
QString generalMessage(const QString& logFile, const QString& clientText)
{
    return QStringLiteral("Não foi possível executar uma query,\r\ninforme a equipe de desenvolvimento e passe o log \r\n\"")
        + logFile + QStringLiteral("\"\r\npara análise.\r\n\r\n") + MessageTraduz(clientText);
}

// A loopback port where nothing listens: bound once to get a free number, then let go.

// The silent abort a call ends in, or nothing when it returned.
std::optional<SilentAbort> abortOf(const std::function<void()>& call)
{
    // Only a SilentAbort is caught; any other exception propagates and fails the test, and a
    // normal return gives nullopt.
    try {
        call();
    } catch (const SilentAbort& e) {
        return e;
    }
    return std::nullopt;
}

// What the client itself says about sql on connection (no helper in between).
QString clientError(FbConnection& connection, const QString& sql)
{
    // Runs the SQL directly on an FbQuery to capture the client's raw error text, which the tests
    // compare with what the helpers report. When the SQL succeeds, a non-fatal failure is recorded
    // and an empty string is returned.
    FbQuery query(connection);
    query.setSql(sql);
    try {
        query.open();
    } catch (const FbError& e) {
        return e.text();
    }
    ADD_FAILURE() << "no error for " << sql.toStdString();
    return {};
}

int secondsOf(const QTime& time)
{
    // Whole seconds since midnight, with milliseconds dropped, e.g. 14:30:05.900 gives 50400 +
    // 1800 + 5 = 52205.
    return time.msecsSinceStartOfDay() / 1000;
}

// One store database for the whole suite; every test gets its own program
// folder (Pelstrom.ini with a temporary Dorlen root) and a fixed working date.
class BibliotecaDBTest : public ::testing::Test {
protected:
    // database_ stays null when no server is configured; SetUp checks the requirement before it is
    // used, and QueryToTableTest's TearDown tests it before cleaning up.
    static void SetUpTestSuite()
    {
        if (FbTestServer::fromEnvironment().available())
            database_ = new FbTestDatabase(QStringLiteral("loja.sql"));
    }
    static void TearDownTestSuite()
    {
        delete database_;
        database_ = nullptr;
    }

    // The ini places the Raiz folder inside the temporary program folder, so every log a test
    // writes stays under program.path() and disappears with it.
    void SetUp() override
    {
        PELSTROM_REQUIRE_FIREBIRD();
        ASSERT_TRUE(program.isValid());
        useProgramSettings(program.path(), "[Pastas]\nRaiz=" + root().toUtf8() + "\n");
        DataConfirmada = kWorkingDate;
        database_->configure(connection);
    }

    // Undoes what a failure case can leave set: the open connection, a pending termination request
    // and the keyboard lock.
    void TearDown() override
    {
        connection.disconnect();
        clearTerminationRequest();
        TecladoDesabilitar(false);
    }

    FbTestDatabase& database() { return *database_; }
    QString root() const { return program.path() + QStringLiteral("/Dorlen"); }
    // Logs are filed in a year-month folder of the working date, not of the clock.
    QString logFolder() const { return root() + QStringLiteral("/Log/2025-05"); }
    QStringList logFiles() const
    {
        return QDir(logFolder()).entryList(QDir::Files, QDir::Name);
    }
    void removeLogs() { QDir(root() + QStringLiteral("/Log")).removeRecursively(); }
    QByteArray logContent(const QString& fileName) const
    {
        QFile file(logFolder() + QLatin1Char('/') + fileName);
        // A file that cannot be opened yields the marker "<missing>", so it never compares equal
        // to an expected empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void exec(const QString& sql)
    {
        FbQuery query(connection);
        query.setSql(sql);
        query.execute();
    }
    // Reads the first column of the first row; tests call it on a second connection to see only
    // committed data.
    int countFrom(FbConnection& on, const QString& sql)
    {
        FbQuery query(on);
        query.setSql(sql);
        query.open();
        return query.value(0).toInt();
    }

    // The state a failure must leave: input released, cursor and busy window back.
    void lockInputAndShowBusy()
    {
        TecladoDesabilitar(true);
        AtivaOcupado(true, QStringLiteral("Aguarde"), -1, 0);
        screen.host.shown.clear();
    }

    // Shared by all tests of the suite; it is created with new in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static FbTestDatabase* database_;
    QTemporaryDir program;
    RecordingUiScope screen;
    FbConnection connection;
};

FbTestDatabase* BibliotecaDBTest::database_ = nullptr;
}

// ---------------------------------------------------------------------------
// DbQryAbrir
// ---------------------------------------------------------------------------

TEST_F(BibliotecaDBTest, QueryAnswersWhetherRowsCameAndWritesNoLogOnSuccess)
{
    // With the row the database starts with, these make three rows for recordCount. They are
    // deleted at the end because the database is shared.
    exec(QStringLiteral("insert into Param01 (Id, DbVersao) values (2, '000002')"));
    exec(QStringLiteral("insert into Param01 (Id, DbVersao) values (3, '000003')"));
    FbQuery query(connection);
    // The flags after the SQL are fetch all, other thread, close on error and show error. An empty
    // result returns false and leaves the query at eof, with no message and no log.
    EXPECT_FALSE(DbQryAbrir(query, QStringLiteral("select Id from Param01 where Id < 0"), false, false, false, true));
    EXPECT_TRUE(query.eof());
    for (const bool fetchAll : {false, true}) {
        SCOPED_TRACE(fetchAll ? "fetch all" : "fetch as read");
        // In both fetch modes the query is left on its first row, and recordCount reports all
        // three rows.
        EXPECT_TRUE(DbQryAbrir(query, QStringLiteral("select Id from Param01 order by Id"), fetchAll, false, false, true));
        EXPECT_EQ(query.recNo(), 1);
        EXPECT_FALSE(query.eof());
        EXPECT_EQ(query.value(QStringLiteral("id")).toInt(), 1);
        EXPECT_EQ(query.recordCount(), 3);
    }
    // A successful query creates no log folder at all.
    EXPECT_FALSE(QDir(root() + QStringLiteral("/Log")).exists());
    EXPECT_TRUE(screen.host.shown.isEmpty());
    EXPECT_EQ(screen.host.cursor, UiCursor::Default);
    exec(QStringLiteral("delete from Param01 where Id in (2, 3)"));
}

TEST_F(BibliotecaDBTest, FailedQueryIsLoggedReportedAndAbortedSilently)
{
    struct Case {
        const char* name;
        QString sql;
        bool showErro, closeOnErro, thread;
    };
    // Carries CRLF breaks and non-ASCII text, so the log is checked byte for byte in UTF-8.
    const QString syntaxError = QStringLiteral("select Id, 'ação'\r\nfrom Param01\r\nwhere Id = = 1");
    const QString unknownColumn = QStringLiteral("select Nome\nfrom Param01");
    const Case cases[] = {
        {"syntax error, shown", syntaxError, true, false, false},
        {"unknown column, shown translated", unknownColumn, true, false, false},
        {"syntax error, not shown", syntaxError, false, false, false},
        {"syntax error, shown, close on error", syntaxError, true, true, false},
        {"syntax error, not shown, close on error", syntaxError, false, true, false},
        {"syntax error, other thread", syntaxError, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeLogs();
        lockInputAndShowBusy();
        const QString clientText = clientError(connection, c.sql);
        FbQuery query(connection);
        const QTime before = QTime::currentTime();
        // The clock is read before and after the call to bound the time written in the log name.
        const auto aborted = abortOf([&] { DbQryAbrir(query, c.sql, false, c.thread, c.closeOnErro, c.showErro); });
        const QTime after = QTime::currentTime();

        ASSERT_TRUE(aborted);
        EXPECT_STREQ(aborted->what(), "Operation aborted");
        EXPECT_EQ(aborted->reportedError(), clientText);

        const QStringList logs = logFiles();
        ASSERT_EQ(logs.size(), 1);
        // The name is the working date, the call's time as HHMMSS, and _SQL.LOG. That time must
        // lie between before and after. The check is waived when the clock passed midnight during
        // the call, which makes after earlier than before.
        const auto match = QRegularExpression(QStringLiteral("^2025-05-26_(\\d\\d)(\\d\\d)(\\d\\d)_SQL\\.LOG$")).match(logs[0]);
        ASSERT_TRUE(match.hasMatch()) << logs[0].toStdString();
        const int logged = secondsOf(QTime(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()));
        const bool pastMidnight = after < before;
        EXPECT_TRUE(pastMidnight || (logged >= secondsOf(before) && logged <= secondsOf(after))) << logs[0].toStdString();
        // Query logs hold the SQL exactly as given, with no line ending added, unlike statement
        // logs.
        EXPECT_EQ(logContent(logs[0]), c.sql.toUtf8());

        const QString logFile = logFolder() + QLatin1Char('/') + logs[0];
        EXPECT_EQ(screen.host.texts(QStringLiteral("error")),
            c.showErro ? QStringList{generalMessage(logFile, clientText)} : QStringList{});
        EXPECT_EQ(terminationRequested(), c.closeOnErro);
        // Whatever the flags, a failure releases the input and resets the cursor; the busy window
        // stays visible only in the other-thread case.
        EXPECT_FALSE(screen.host.inputBlocked);
        EXPECT_FALSE(vTecladoDesabilitar);
        EXPECT_EQ(screen.host.cursor, UiCursor::Default);
        EXPECT_EQ(screen.host.busyVisible, c.thread) << "the busy window is hidden unless on another thread";
        clearTerminationRequest();
        // Hides the busy window again so the next case starts from the same state.
        AtivaOcupado(false, QString(), -1, 0);
    }
    // The unknown column reaches the user in Portuguese.
    EXPECT_TRUE(MessageTraduz(clientError(connection, unknownColumn)).startsWith(QStringLiteral("Houve um erro(-206)")));
}

TEST_F(BibliotecaDBTest, UnwritableLogIsReportedAndTheQueryStillAbortsSilently)
{
    // A file where the Dorlen root should be: no log folder can be made.
    QFile blocker(root());
    // A plain file at the root path makes creating the log folder fail with "Not a directory".
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FbQuery query(connection);
    const auto aborted = abortOf([&] { DbQryAbrir(query, QStringLiteral("select from"), false, false, false, true); });
    ASSERT_TRUE(aborted);
    const QStringList shown = screen.host.texts(QStringLiteral("error"));
    // The first message names the folder that could not be made; no log file is attempted, and the
    // generic query message follows.
    ASSERT_EQ(shown.size(), 2) << "the folder, then the query; no file is tried without its folder";
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Não foi possível criar a pasta"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\r\nNot a directory"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Não foi possível executar uma query,")));
    // Termination is requested even though close on error is off, because the log could not be
    // written.
    EXPECT_TRUE(terminationRequested()) << "a log that cannot be written ends the program";
}

TEST_F(BibliotecaDBTest, ReadOnlyLogFolderIsReportedWithItsRealReason)
{
    struct Case {
        const char* name;
        QString readOnly; // where the read-only file system sits
        QString firstError;
    };
    // The read-only file system sits either at the root, so the log folder cannot be made, or at
    // the month folder, so the folder exists but no file can be written in it. Both messages end
    // with the system's reason.
    const QString monthFolder = logFolder();
    const Case cases[] = {
        {"no log folder can be made", root(), QStringLiteral("Não foi possível criar a pasta \"")},
        {"the month folder takes no file", monthFolder, QStringLiteral("Falha ao gravar \"") + monthFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(c.readOnly));
        // When the mount cannot be made here, the whole test is skipped with the reason given.
        TmpfsMount readOnly(64 * 1024, TmpfsMount::Access::ReadOnly, c.readOnly);
        if (!readOnly.mounted())
            GTEST_SKIP() << readOnly.why().toStdString();
        screen.host.shown.clear();
        FbQuery query(connection);
        ASSERT_TRUE(abortOf([&] { DbQryAbrir(query, QStringLiteral("select from"), false, false, false, true); }));
        const QStringList shown = screen.host.texts(QStringLiteral("error"));
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[0].startsWith(c.firstError)) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(QStringLiteral("Read-only file system"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Não foi possível executar uma query,")));
        EXPECT_TRUE(terminationRequested());
        clearTerminationRequest();
    }
}

TEST_F(BibliotecaDBTest, EveryFailureKeepsItsOwnLog)
{
    // Three failures in a row, mostly within one second: none may replace another.
    const QString statements[] = {QStringLiteral("select from um"), QStringLiteral("select from dois"),
        QStringLiteral("select from tres")};
    // Collects the path each message names; a numeric suffix after _SQL may keep files written
    // within the same second apart.
    QStringList named;
    for (const QString& sql : statements) {
        FbQuery query(connection);
        ASSERT_TRUE(abortOf([&] { DbQryAbrir(query, sql, false, false, false, true); }));
        const QString shown = screen.host.texts(QStringLiteral("error")).last();
        // Captures the quoted path that follows the words "passe o log" and a CRLF.
        const auto match = QRegularExpression(QStringLiteral("passe o log \r\n\"([^\"]+)\"")).match(shown);
        ASSERT_TRUE(match.hasMatch()) << shown.toStdString();
        named << match.captured(1);
    }
    const QStringList logs = logFiles();
    ASSERT_EQ(logs.size(), 3) << logs.join(u' ').toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^2025-05-26_\\d{6}_SQL(_\\d+)?\\.LOG$"))
                        .match(QFileInfo(named[i]).fileName())
                        .hasMatch())
            << named[i].toStdString();
        QFile log(named[i]);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "the message names the log written";
        EXPECT_EQ(log.readAll(), statements[i].toUtf8());
    }
}

TEST_F(BibliotecaDBTest, QueryRunsAgainAfterAFailure)
{
    FbQuery query(connection);
    // With both flags off, the failure shows nothing; the same FbQuery must still open a new
    // statement afterwards.
    EXPECT_TRUE(abortOf([&] { DbQryAbrir(query, QStringLiteral("select from"), false, false, false, false); }));
    EXPECT_TRUE(DbQryAbrir(query, QStringLiteral("select DbVersao from Param01"), false, false, false, false));
    EXPECT_EQ(query.value(QStringLiteral("DbVersao")).toString(), QStringLiteral("000001"));
}

// ---------------------------------------------------------------------------
// Connection errors and a lost connection
// ---------------------------------------------------------------------------

TEST_F(BibliotecaDBTest, ConnectionErrorsReachTheCallerAndNetworkOnesInPortuguese)
{
    // Each case gives connection settings that fail, the Portuguese fragment expected after
    // translation (nullptr for the client's own text), and the close-on-error flag.
    const FbTestServer server = database().server();
    struct Case {
        const char* name;
        QString server, path, password;
        const char* portuguese; // nullptr: the client's own text
        bool closeOnErro;
    };
    // A server in host/port form, using a loopback port where nothing listens.
    const QString refused = server.host + QLatin1Char('/') + QString::number(unusedLoopbackPort());
    const Case cases[] = {
        {"unknown host", unknownHost(), database().path(), server.password, "Não foi possível localizar o servidor \"",
            false},
        {"nothing listens", refused, database().path(), server.password,
            "Não foi possível abrir o banco de dados no servidor \"", false},
        {"nothing listens, close on error", refused, database().path(), server.password,
            "Não foi possível abrir o banco de dados no servidor \"", true},
        {"wrong password", server.server(), database().path(), server.password + QStringLiteral("x"), nullptr, false},
        {"missing database file", server.server(), database().folder() + QStringLiteral("/NADA.GDB"), server.password,
            nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeLogs();
        lockInputAndShowBusy();
        FbConnection target;
        target.setServer(c.server);
        target.setDatabase(c.path);
        target.setUser(server.user);
        target.setPassword(c.password);
        const QString clientText = clientError(target, QStringLiteral("select Id from Param01"));
        FbQuery query(target);
        const auto aborted = abortOf(
            [&] { DbQryAbrir(query, QStringLiteral("select Id from Param01"), false, false, c.closeOnErro, true); });

        ASSERT_TRUE(aborted);
        EXPECT_EQ(aborted->reportedError(), clientText);
        const QStringList logs = logFiles();
        ASSERT_EQ(logs.size(), 1);
        const QStringList shown = screen.host.texts(QStringLiteral("error"));
        ASSERT_EQ(shown.size(), 1);
        // Network failures show the translated text followed by the closing text. Other connection
        // failures keep the client text untranslated inside the generic message with the log path.
        // In every case exactly one log is written.
        if (c.portuguese) {
            EXPECT_TRUE(MessageTraduz(clientText).contains(QString::fromUtf8(c.portuguese)))
                << MessageTraduz(clientText).toStdString();
            EXPECT_EQ(shown[0], MessageTraduz(clientText) + kClosingText);
        } else {
            EXPECT_EQ(MessageTraduz(clientText), clientText) << "no rule changes it";
            EXPECT_EQ(shown[0], generalMessage(logFolder() + QLatin1Char('/') + logs[0], clientText));
        }
        EXPECT_EQ(terminationRequested(), c.closeOnErro) << "the text promises the end, only the flag decides";
        EXPECT_FALSE(screen.host.inputBlocked);
        EXPECT_EQ(screen.host.cursor, UiCursor::Default);
        clearTerminationRequest();
    }
}

TEST_F(BibliotecaDBTest, ConnectionCutMidSessionSaysTheSystemWillClose)
{
    const FbTestServer server = database().server();
    struct Case {
        const char* name;
        LoopbackProxy::Cut how;
        bool closeOnErro;
    };
    const Case cases[] = {
        {"network reset", LoopbackProxy::Cut::Reset, false},
        {"orderly close", LoopbackProxy::Cut::Close, false},
        {"network reset, close on error", LoopbackProxy::Cut::Reset, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeLogs();
        // A loopback proxy sits between client and server and can cut an established session,
        // either by a reset or by an orderly close.
        LoopbackProxy proxy(server.port.toInt(), c.how);
        FbConnection viaProxy;
        database().configure(viaProxy);
        viaProxy.setServer(server.host + QLatin1Char('/') + QString::number(proxy.port()));
        FbQuery used(viaProxy);
        // A first query through the proxy succeeds, so the session is attached before the cut.
        ASSERT_TRUE(DbQryAbrir(used, QStringLiteral("select Id from Param01"), false, false, false, true));

        proxy.cut();
        FbQuery fresh(viaProxy);
        // After the cut, both a new query on the same connection and a statement on the query
        // already used must fail the same way.
        const std::pair<const char*, std::function<void()>> runs[] = {
            {"query", [&] { DbQryAbrir(fresh, QStringLiteral("select Id from Param01"), false, false, c.closeOnErro, true); }},
            {"statement", [&] {
                 DbExecSQLBanco(used, QStringLiteral("update Param01 set Nfe_Email = null"), false, c.closeOnErro, true);
             }},
        };
        for (const auto& [what, run] : runs) {
            SCOPED_TRACE(what);
            removeLogs();
            lockInputAndShowBusy();
            const auto aborted = abortOf(run);
            ASSERT_TRUE(aborted);
            const QString clientText = aborted->reportedError();
            // The client's text speaks of writing data to the connection or reading it back,
            // depending on which direction meets the cut first.
            EXPECT_TRUE(clientText.contains(QStringLiteral("data to the connection"))
                || clientText.contains(QStringLiteral("data from the connection")))
                << clientText.toStdString();
            // A lost session is reported like a network error: the translated text plus the
            // closing text, with no log path.
            EXPECT_EQ(screen.host.texts(QStringLiteral("error")), QStringList{MessageTraduz(clientText) + kClosingText});
            EXPECT_EQ(terminationRequested(), c.closeOnErro);
            EXPECT_FALSE(screen.host.inputBlocked);
            EXPECT_EQ(screen.host.cursor, UiCursor::Default);
            EXPECT_EQ(logFiles().size(), 1);
            clearTerminationRequest();
        }
        // The broken connection is released before the proxy goes out of scope at the end of the
        // iteration.
        viaProxy.disconnect();
    }
}

// ---------------------------------------------------------------------------
// DbExecSQLBanco
// ---------------------------------------------------------------------------

TEST_F(BibliotecaDBTest, StatementRunsAndCommitsByItselfWithoutTransaction)
{
    FbQuery query(connection);
    // The flags after the SQL end with close on error and show error. Without a transaction the
    // statement commits by itself, so a second connection sees the row.
    EXPECT_TRUE(DbExecSQLBanco(query, QStringLiteral("insert into Param01 (Id) values (10)"), false, false, true));
    FbConnection other;
    database().configure(other);
    EXPECT_EQ(countFrom(other, QStringLiteral("select count(*) from Param01 where Id = 10")), 1);
    // The second overload runs the text the query already has.
    query.setSql(QStringLiteral("delete from Param01 where Id = 10"));
    // This overload runs the SQL the query already holds.
    EXPECT_TRUE(DbExecSQLBanco(query, false, false, true));
    EXPECT_EQ(countFrom(other, QStringLiteral("select count(*) from Param01 where Id = 10")), 0);
    EXPECT_TRUE(screen.host.shown.isEmpty());
    EXPECT_EQ(screen.host.cursor, UiCursor::Default);
    other.disconnect();
}

TEST_F(BibliotecaDBTest, DuplicateKeyAnswersFalseOnlyWithCloseOnError)
{
    const QString sql = QStringLiteral("insert into Param01 (Id, DbVersao) values (1, '000009')");
    // Id 1 already exists, so the insert fails with a key violation; its raw text is captured once
    // and used for every case.
    const QString clientText = [&] {
        FbQuery query(connection);
        query.setSql(sql);
        try {
            query.execute();
        } catch (const FbError& e) {
            return e.text();
        }
        return QString();
    }();
    ASSERT_TRUE(clientText.contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint")));
    struct Case {
        bool showErro, closeOnErro;
    };
    // All four combinations of show error and close on error.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "shown " << c.showErro << ", close on error " << c.closeOnErro);
        removeLogs();
        lockInputAndShowBusy();
        FbQuery query(connection);
        bool result = true;
        const auto aborted = abortOf([&] { result = DbExecSQLBanco(query, sql, false, c.closeOnErro, c.showErro); });
        // A duplicate key aborts unless close on error is set, where it returns false instead; it
        // never requests termination.
        EXPECT_EQ(aborted.has_value(), !c.closeOnErro);
        if (!aborted) {
            EXPECT_FALSE(result);
        }
        // The shown text is the translated client text plus a line saying the data was already
        // imported, and only when show error is set.
        EXPECT_EQ(screen.host.texts(QStringLiteral("error")),
            c.showErro ? QStringList{MessageTraduz(clientText) + QStringLiteral("\r\nDados já importados.")}
                       : QStringList{});
        EXPECT_FALSE(terminationRequested());
        EXPECT_TRUE(screen.host.inputBlocked) << "a duplicate leaves the input lock as it is";
        EXPECT_FALSE(screen.host.busyVisible);
        EXPECT_EQ(screen.host.cursor, UiCursor::Default);
        const QStringList logs = logFiles();
        ASSERT_EQ(logs.size(), 1);
        // Statement logs end each line with CRLF, unlike query logs.
        EXPECT_EQ(logContent(logs[0]), sql.toUtf8() + "\r\n");
    }
    // No case may have inserted the duplicate row.
    EXPECT_EQ(countFrom(connection, QStringLiteral("select count(*) from Param01 where DbVersao = '000009'")), 0);
}

TEST_F(BibliotecaDBTest, OtherStatementFailureEndsTheProgramOnlyWithCloseOnError)
{
    const QString sql = QStringLiteral("update Nada set X = 1");
    const QString clientText = clientError(connection, sql);
    for (const bool closeOnErro : {false, true}) {
        SCOPED_TRACE(closeOnErro ? "close on error" : "only abort");
        removeLogs();
        lockInputAndShowBusy();
        FbQuery query(connection);
        const auto aborted = abortOf([&] { DbExecSQLBanco(query, sql, false, closeOnErro, true); });
        ASSERT_TRUE(aborted);
        EXPECT_EQ(aborted->reportedError(), clientText);
        const QStringList logs = logFiles();
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(screen.host.texts(QStringLiteral("error")),
            QStringList{generalMessage(logFolder() + QLatin1Char('/') + logs[0], clientText)});
        EXPECT_EQ(terminationRequested(), closeOnErro);
        EXPECT_FALSE(screen.host.inputBlocked);
        EXPECT_EQ(screen.host.cursor, UiCursor::Default);
        clearTerminationRequest();
    }
}

TEST_F(BibliotecaDBTest, StatementLogHoldsItsLinesEachEndedByCrLf)
{
    struct Case {
        const char* name;
        QString sql;
        QByteArray logged;
    };
    // Statement logs turn LF, CR and CRLF into CRLF and end every line with one, without doubling
    // a final break. "update Nada\n" logs a single line, an empty line keeps its own CRLF, and ç
    // is written as UTF-8.
    const Case cases[] = {
        {"one line", QStringLiteral("update Nada set X = 1"), "update Nada set X = 1\r\n"},
        {"one line ended", QStringLiteral("update Nada set X = 1\n"), "update Nada set X = 1\r\n"},
        {"LF lines", QStringLiteral("update Nada\nset X = 1"), "update Nada\r\nset X = 1\r\n"},
        {"CRLF lines", QStringLiteral("update Nada\r\nset X = 1"), "update Nada\r\nset X = 1\r\n"},
        {"CR lines", QStringLiteral("update Nada\rset X = 1"), "update Nada\r\nset X = 1\r\n"},
        {"final line break", QStringLiteral("update Nada\r\nset X = 1\r\n"), "update Nada\r\nset X = 1\r\n"},
        {"empty line inside and at the end", QStringLiteral("update Nada\n\nset X = 'ç'\n\n"),
            "update Nada\r\n\r\nset X = '\xc3\xa7'\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeLogs();
        FbQuery query(connection);
        // The table Nada does not exist, so every case fails and writes one log; both flags are
        // off, so nothing is shown.
        EXPECT_TRUE(abortOf([&] { DbExecSQLBanco(query, c.sql, false, false, false); }));
        const QStringList logs = logFiles();
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(logContent(logs[0]), c.logged);
    }
}

// ---------------------------------------------------------------------------
// Transactions
// ---------------------------------------------------------------------------

TEST_F(BibliotecaDBTest, TransactionOfTheCallerDecidesWhatStays)
{
    std::unique_ptr<FbTransaction> transaction;
    // A new transaction is bound to the connection, inactive, and set to roll back retaining when
    // closed.
    EXPECT_TRUE(CriaTransaction(connection, transaction));
    ASSERT_TRUE(transaction);
    EXPECT_EQ(transaction->defaultCloseAction(), FbCloseAction::RollbackRetaining);
    EXPECT_EQ(&transaction->connection(), &connection);
    EXPECT_FALSE(transaction->active());

    std::unique_ptr<FbQuery> query;
    // A query given a transaction does not commit by itself.
    EXPECT_TRUE(CriaQuery(connection, query, transaction.get()));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->transaction(), transaction.get());
    EXPECT_FALSE(query->autoCommit());

    EXPECT_TRUE(DbTransactionAbrir(*transaction));
    EXPECT_TRUE(transaction->active());
    EXPECT_TRUE(DbTransactionAbrir(*transaction)) << "an active transaction is left as it is";

    FbConnection other;
    database().configure(other);
    // Ids 900 to 999 keep these rows apart from any other data in the shared database.
    const QString count = QStringLiteral("select count(*) from Loja01_Contador where Contador_Id between 900 and 999");
    auto insert = [&](int id) {
        return DbExecSQLBanco(*query,
            QStringLiteral("insert into Loja01_Contador (Contador_Id, Nome) values (%1, 'Contador')").arg(id), false,
            false, true);
    };

    EXPECT_TRUE(insert(901));
    EXPECT_EQ(countFrom(other, count), 0) << "not committed yet";
    // Rolling back retaining undoes 901 and keeps the transaction active; the query in that
    // transaction sees 0.
    transaction->rollbackRetaining();
    EXPECT_TRUE(transaction->active());
    EXPECT_TRUE(DbQryAbrir(*query, count, false, false, false, true));
    EXPECT_EQ(query->value(0).toInt(), 0) << "rollback retaining undoes";

    EXPECT_TRUE(insert(902));
    // Committing retaining makes 902 visible to the other connection, count 1, and keeps the
    // transaction open for 903.
    transaction->commitRetaining();
    EXPECT_TRUE(transaction->active());
    EXPECT_EQ(countFrom(other, count), 1);
    EXPECT_TRUE(insert(903)) << "commit retaining keeps the transaction usable";
    // 903 is undone, so the other connection still counts only 902.
    transaction->close(); // default close action: the open work is undone
    EXPECT_EQ(countFrom(other, count), 1);

    // The transaction is opened again; 904 is committed, commit ends the transaction, and the
    // count becomes 2, for 902 and 904.
    EXPECT_TRUE(DbTransactionAbrir(*transaction));
    EXPECT_TRUE(insert(904));
    transaction->commit();
    EXPECT_FALSE(transaction->active());
    EXPECT_EQ(countFrom(other, count), 2);

    std::unique_ptr<FbQuery> autoCommit;
    // A null transaction gives an auto-commit query; its delete is seen at once and also removes
    // the rows this test added.
    EXPECT_TRUE(CriaQuery(connection, autoCommit, nullptr));
    EXPECT_TRUE(autoCommit->autoCommit());
    EXPECT_TRUE(DbExecSQLBanco(*autoCommit,
        QStringLiteral("delete from Loja01_Contador where Contador_Id between 900 and 999"), false, false, true));
    EXPECT_EQ(countFrom(other, count), 0) << "visible to others at once";
    other.disconnect();
}

// ---------------------------------------------------------------------------
// Field lookup, SQL literals
// ---------------------------------------------------------------------------

TEST_F(BibliotecaDBTest, FieldLookupOfAQueryIgnoresCase)
{
    FbQuery query(connection);
    // Lookup matches the result column names in any letter case; Id is absent because it is
    // aliased as MixedCase, and an empty name matches nothing.
    ASSERT_TRUE(DbQryAbrir(query, QStringLiteral("select DbVersao, Id as \"MixedCase\" from Param01"), false, false,
        false, true));
    const struct {
        const char* name;
        bool exists;
    } cases[] = {{"DbVersao", true}, {"DBVERSAO", true}, {"dbversao", true}, {"mixedcase", true}, {"MIXEDCASE", true},
        {"Id", false}, {"Nfe_Email", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(DbExisteCampo(query, QString::fromUtf8(c.name)), c.exists) << c.name;
}

TEST_F(BibliotecaDBTest, QuotedTextSurvivesHostileValuesAsData)
{
    // Values containing quotes, comment and statement separators, line breaks and an empty string
    // must each be stored and matched as plain text.
    const QString values[] = {
        QStringLiteral("O'Brien"),
        QStringLiteral("''"),
        QStringLiteral("'"),
        QStringLiteral("a'b''c'''"),
        QStringLiteral("-- comentário"),
        QStringLiteral("x; delete from Param01"),
        QStringLiteral("linha 1\r\nlinha 2\nlinha 3\r"),
        QStringLiteral("'); drop table Param01; --"),
        QStringLiteral("' or '1'='1"),
        QStringLiteral("\\' or 1=1 /*"),
        QStringLiteral("ação \"aspas\" ç"),
        QString(),
    };
    FbQuery query(connection);
    // Ids start at 101, so after all twelve values id - 100 = 12 is the expected row count.
    int id = 100;
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        ++id;
        ASSERT_TRUE(DbExecSQLBanco(query,
            QStringLiteral("insert into Cad_Email (id, Smtp) values (%1, %2)").arg(id).arg(DbTextoParaSqlAsp(value)),
            false, false, true));
        // The lookup uses the same literal, so each search finds only its own row; id > 100 leaves
        // out rows the database already had.
        ASSERT_TRUE(DbQryAbrir(query,
            QStringLiteral("select id, Smtp from Cad_Email where Smtp = ") + DbTextoParaSqlAsp(value)
                + QStringLiteral(" and id > 100"),
            false, false, false, true));
        EXPECT_EQ(query.recordCount(), 1) << "the literal matches its own row only";
        EXPECT_EQ(query.value(QStringLiteral("id")).toInt(), id);
        EXPECT_EQ(query.value(QStringLiteral("Smtp")).toString(), value);
        EXPECT_FALSE(query.isNull(QStringLiteral("Smtp"))) << "an empty text is not null";
    }
    // Param01 must still be queryable after the hostile values.
    EXPECT_TRUE(DbQryAbrir(query, QStringLiteral("select DbVersao from Param01"), false, false, false, true))
        << "Param01 still there with its row";
    EXPECT_EQ(countFrom(connection, QStringLiteral("select count(*) from Cad_Email where id > 100")), id - 100);
    EXPECT_TRUE(screen.host.shown.isEmpty());
    exec(QStringLiteral("delete from Cad_Email where id > 100"));
}

// ---------------------------------------------------------------------------
// Query rows into an in-memory table
// ---------------------------------------------------------------------------

namespace {
class QueryToTableTest : public BibliotecaDBTest {
protected:
    // Adds three stores: '01' with a contador, '1' with no company name, and '03' inactive with a
    // trailing blank in its name. TearDown deletes them.
    void SetUp() override
    {
        BibliotecaDBTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("insert into Loja01_Contador (Contador_Id, Nome, EMail) values (1, 'Contador Um', 'c1@x.com')"));
        exec(QStringLiteral("insert into loja01 (CodLoja, DescLoja, Razao_Social, Contador_Id, Ativa)"
                            " values ('01', 'Loja Um', 'Razão Um', 1, 'S')"));
        exec(QStringLiteral("insert into loja01 (CodLoja, DescLoja, Ativa) values ('1', 'Loja curta', 'S')"));
        exec(QStringLiteral("insert into loja01 (CodLoja, DescLoja, Razao_Social, Ativa)"
                            " values ('03', 'Loja fechada', 'Razão Três ', 'N')"));
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, when there is no database to clean.
        if (database_) {
            exec(QStringLiteral("delete from loja01"));
            exec(QStringLiteral("delete from Loja01_Contador"));
        }
        BibliotecaDBTest::TearDown();
    }

    // The store list as the program keeps it, with a connection number of its own.
    std::unique_ptr<MemTable> storeList()
    {
        // Field names differ in letter case from the query's columns, to test case-insensitive
        // matching. The query's Cnpj column has no field here. afterInsert writes 7 into Nr on
        // every new row.
        auto table = std::make_unique<MemTable>(QStringLiteral("cdsCfgConexaoLoja01"));
        table->addField(QStringLiteral("Nr"), FieldType::Integer);
        table->addField(QStringLiteral("codloja"), FieldType::String, 2);
        table->addField(QStringLiteral("DESCLOJA"), FieldType::String, 60);
        table->addField(QStringLiteral("Razao_Social"), FieldType::String, 100);
        table->addField(QStringLiteral("lkContador_Nome"), FieldType::String, 60);
        table->addField(QStringLiteral("Ativa"), FieldType::String, 1);
        table->afterInsert = [](MemTable& t) { t.fieldByName(QStringLiteral("Nr")).setAsInteger(7); };
        DbAbrirCds(*table, true);
        return table;
    }

    // Ordered by DescLoja, the rows come as '01', '1', '03', which the column checks below expect.
    const QString storesSql = QStringLiteral(
        "select l.CodLoja, l.DescLoja, l.Razao_Social, l.Ativa, l.Cnpj,\r\n"
        "       lc.Nome as lkContador_Nome\r\n"
        "from loja01 l\r\n"
        "     left join Loja01_Contador lc on (lc.Contador_Id=l.Contador_Id)\r\n"
        "order by l.DescLoja");

    // Walks the table from first to eof, so the table is left at its end; null fields are listed
    // as <null>.
    static QStringList column(MemTable& table, const QString& field)
    {
        QStringList values;
        for (table.first(); !table.eof(); table.next()) {
            const MemField& f = table.fieldByName(field);
            values << (f.isNull() ? QStringLiteral("<null>") : f.asString());
        }
        return values;
    }
};
}

TEST_F(QueryToTableTest, CopiesEveryRowByFieldNameAndRestoresTheQueryRow)
{
    FbQuery query(connection);
    ASSERT_TRUE(DbQryAbrir(query, storesSql, false, false, false, true));
    // The query is moved to row 2 to check that the copy puts it back there.
    query.setRecNo(2);
    auto stores = storeList();
    // A row posted before the copy is kept when the table is not emptied first.
    stores->append();
    stores->fieldByName(QStringLiteral("codloja")).setAsString(QStringLiteral("99"));
    stores->post();

    DbQrueyParaCds(query, *stores, false);
    EXPECT_EQ(query.recNo(), 2) << "the query stays on its row";
    EXPECT_FALSE(query.eof());
    EXPECT_EQ(stores->recNo(), 1) << "the table ends on its first row";
    EXPECT_EQ(screen.host.cursor, UiCursor::Default);
    EXPECT_EQ(column(*stores, QStringLiteral("codloja")), QStringList({"99", "01", "1", "03"}));
    EXPECT_EQ(column(*stores, QStringLiteral("DescLoja")),
        QStringList({"<null>", "Loja Um", "Loja curta", "Loja fechada"}));
    EXPECT_EQ(column(*stores, QStringLiteral("Razao_Social")), QStringList({"<null>", "Razão Um", "<null>", "Razão Três "}))
        << "nulls stay null, varchar keeps its blanks";
    EXPECT_EQ(column(*stores, QStringLiteral("lkContador_Nome")),
        QStringList({"<null>", "Contador Um", "<null>", "<null>"}));
    EXPECT_EQ(column(*stores, QStringLiteral("Nr")), QStringList({"7", "7", "7", "7"})) << "kept from the insert rule";

    // With true, the table is emptied before copying, so the earlier row '99' and the first copy
    // are gone.
    DbQrueyParaCds(query, *stores, true);
    EXPECT_EQ(column(*stores, QStringLiteral("codloja")), QStringList({"01", "1", "03"})) << "emptied first";
}

TEST_F(QueryToTableTest, FixedCharValuesArriveWithoutTheirPadding)
{
    FbQuery query(connection);
    ASSERT_TRUE(DbQryAbrir(query, storesSql, false, false, false, true));
    auto stores = storeList();
    DbQrueyParaCds(query, *stores, true);

    // '1' and '01' must match different rows, and Ativa must compare without padding, so the char
    // values arrive with no trailing blanks.
    const struct {
        const char* filter;
        QStringList stores;
    } cases[] = {
        {"codloja='1'", {"Loja curta"}},
        {"codloja='01'", {"Loja Um"}},
        {"Ativa='S'", {"Loja Um", "Loja curta"}},
        {"Ativa='N'", {"Loja fechada"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        DbCdsFilter(*stores, QString::fromUtf8(c.filter));
        EXPECT_EQ(column(*stores, QStringLiteral("DescLoja")), c.stores);
    }
}

TEST_F(QueryToTableTest, CopiesTheCurrentRowAndPostsIt)
{
    FbQuery query(connection);
    ASSERT_TRUE(DbQryAbrir(query, storesSql, false, false, false, true));
    // Row 3 is the inactive store, the only one with a trailing blank in Razao_Social.
    query.setRecNo(3);
    auto stores = storeList();
    DbQrueyParaCds_Ln(query, *stores);
    // The copied row is posted, so the table is back in browse state with one row.
    EXPECT_EQ(stores->state(), TableState::Browse);
    EXPECT_EQ(stores->recordCount(), 1);
    EXPECT_EQ(stores->fieldByName(QStringLiteral("DescLoja")).asString(), QStringLiteral("Loja fechada"));
    EXPECT_EQ(stores->fieldByName(QStringLiteral("Razao_Social")).asString(), QStringLiteral("Razão Três "));
    EXPECT_TRUE(stores->fieldByName(QStringLiteral("lkContador_Nome")).isNull());
    EXPECT_EQ(query.recNo(), 3);
}

TEST_F(QueryToTableTest, TimestampsTextBlobsAndNullsKeepTheirKind)
{
    FbQuery query(connection);
    // A single row from rdb$database carrying a timestamp, a text blob with CRLF and accents, a
    // null integer and an integer 12.
    ASSERT_TRUE(DbQryAbrir(query,
        QStringLiteral("select cast('2025-05-26 14:30:05' as timestamp) as DataHora,\r\n"
                       "  cast('linha 1' || ascii_char(13) || ascii_char(10) || 'ação' as blob sub_type text) as Script,\r\n"
                       "  cast(null as integer) as Qt, 12 as Versao\r\n"
                       "from rdb$database"),
        false, false, false, true));
    MemTable table;
    table.addField(QStringLiteral("DataHora"), FieldType::DateTime);
    table.addField(QStringLiteral("Script"), FieldType::Memo);
    table.addField(QStringLiteral("Qt"), FieldType::Integer);
    table.addField(QStringLiteral("Versao"), FieldType::String, 15);
    DbQrueyParaCds(query, table, true);
    ASSERT_EQ(table.recordCount(), 1);
    // The timestamp keeps its date and seconds; the cast literal is the working date, not taken
    // from the clock.
    EXPECT_EQ(table.fieldByName(QStringLiteral("DataHora")).asDateTime(), QDateTime(kWorkingDate, QTime(14, 30, 5)));
    EXPECT_EQ(table.fieldByName(QStringLiteral("Script")).asString(), QStringLiteral("linha 1\r\nação"));
    EXPECT_TRUE(table.fieldByName(QStringLiteral("Qt")).isNull());
    // The integer 12 is copied into the string field as "12".
    EXPECT_EQ(table.fieldByName(QStringLiteral("Versao")).asString(), QStringLiteral("12"));
}

TEST_F(QueryToTableTest, EmptyResultOpensTheTableAndAFailedCopyStillRestoresTheQuery)
{
    FbQuery query(connection);
    // An empty result opens with false, and the copy that follows still has to open the closed
    // table.
    EXPECT_FALSE(DbQryAbrir(query, QStringLiteral("select CodLoja from loja01 where CodLoja = 'zz'"), false, false,
        false, true));
    MemTable closed;
    closed.addField(QStringLiteral("CodLoja"), FieldType::String, 2);
    // The table was never opened; the copy opens it with zero rows.
    DbQrueyParaCds(query, closed, true);
    EXPECT_TRUE(closed.isActive());
    EXPECT_EQ(closed.recordCount(), 0);

    ASSERT_TRUE(DbQryAbrir(query, storesSql, false, false, false, true));
    query.setRecNo(2);
    MemTable wrongKind;
    // Copying text into an Integer field throws PelstromError, but the query still goes back to
    // row 2 and the cursor to its default.
    wrongKind.addField(QStringLiteral("DescLoja"), FieldType::Integer);
    EXPECT_THROW(DbQrueyParaCds(query, wrongKind, true), PelstromError);
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_EQ(screen.host.cursor, UiCursor::Default);
}
