/*
 * Tests how the Firebird client library is located and how DbFbExisteField checks for a column.
 * Each test uses a fresh temporary program folder, and its settings point the root folder at a
 * "Dorlen" subfolder. Tests that need a server call PELSTROM_REQUIRE_FIREBIRD first and build a
 * throwaway database with FbTestDatabase. RecordingUiScope records the messages the code shows, so
 * the tests can check them. The failure test checks the thrown SilentAbort, the termination flag,
 * the recorded error and the written log file.
 */
#include "FbTestDatabase.h"
#include "TestSupport.h"
#include "data/bibliotecaDb_Gdb.h"
#include "lib/biblioteca.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
// Returns the first path that resolves to a regular file, or an empty string if none does.
// Directories and dangling links fail isFile.
QString firstExisting(const QStringList& candidates)
{
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    return {};
}

void touch(const QString& path)
{
    QFile file(path);
    // Creates an empty file. A failed ASSERT here returns only from this helper, not from the
    // calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Program folder pointed at a temporary folder for one test.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        // The log folder that the failure test inspects lives under this Raiz folder.
        useProgramSettings(program.path(), "[Pastas]\nRaiz=" + program.filePath(QStringLiteral("Dorlen")).toUtf8() + "\n");
        // Fixes the date, so the failure test can expect its log under "2025-05".
        DataConfirmada = QDate(2025, 5, 26);
    }
    // The failure test requests termination, and clearing it keeps that flag from leaking into
    // later tests.
    void TearDown() override { clearTerminationRequest(); }

    QTemporaryDir program;
    RecordingUiScope screen;
};

using DbFbPathClientDLLTest = ProgramFolderTest;
using DbFbExisteFieldTest = ProgramFolderTest;
}

TEST_F(DbFbPathClientDLLTest, ProgramFolderFirstThenTheSystemCandidates)
{
    const QStringList candidates = DbFbClientCandidatos();
    ASSERT_GE(candidates.size(), 2);
    const QString own = program.filePath(QStringLiteral("libfbclient.so"));
    EXPECT_EQ(candidates.first(), own);
    EXPECT_EQ(candidates.mid(1), QStringList({QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2"),
                                     QStringLiteral("/usr/lib/libfbclient.so.2"),
                                     QStringLiteral("/opt/firebird/lib/libfbclient.so")}));

    // Nothing in the program folder: the first system file, or empty when none is installed.
    const QString system = firstExisting(candidates.mid(1));
    // Nothing is in the program folder yet, so the result is whatever the system provides.
    EXPECT_EQ(DbFbPathClientDLL(), system);

    // A folder of that name is no library.
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("libfbclient.so")));
    EXPECT_EQ(DbFbPathClientDLL(), system);
    ASSERT_TRUE(QDir(program.path()).rmdir(QStringLiteral("libfbclient.so")));

    // A dangling link is skipped, a link to a file counts.
    ASSERT_TRUE(QFile::link(program.filePath(QStringLiteral("nada.so")), own));
    EXPECT_EQ(DbFbPathClientDLL(), system);
    // Creating the target makes the link resolve to a file, so the program folder's candidate
    // wins.
    touch(program.filePath(QStringLiteral("nada.so")));
    EXPECT_EQ(DbFbPathClientDLL(), own);
    // Removes the link itself, leaving nada.so in place.
    ASSERT_TRUE(QFile::remove(own));

    touch(own);
    EXPECT_EQ(DbFbPathClientDLL(), own) << "the program's own copy wins";
}

TEST_F(DbFbPathClientDLLTest, ChosenSystemLibraryConnects)
{
    PELSTROM_REQUIRE_FIREBIRD();
    const QString path = DbFbPathClientDLL();
    // The test is skipped rather than failed on machines with no client library installed.
    if (path.isEmpty())
        PELSTROM_MISSING("no client library among the candidates");
    FbTestDatabase database;
    FbConnection connection;
    database.configure(connection);
    connection.setClientLibrary(path);
    connection.connect();
    EXPECT_TRUE(connection.connected());
    connection.disconnect();
}

TEST_F(DbFbExisteFieldTest, FindsColumnsOfTablesAndViewsInAnyCase)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase database(QStringLiteral("loja.sql"));
    // The view exposes only DbVersao, so the lookup must cover views and must not report the
    // table's other columns.
    database.execute(QStringLiteral("create view Param01_Versao as select DbVersao from Param01"));
    FbConnection connection;
    database.configure(connection);
    FbQuery query(connection);
    const struct {
        const char* table;
        const char* field;
        bool exists;
    } cases[] = {
        {"Param01", "DbVersao", true},
        {"PARAM01", "dbversao", true},
        {"param01", "ID", true},
        {"Param01_Versao", "DbVersao", true},
        {"Param01", "DbVersaoX", false},
        {"Param02", "DbVersao", false},
        {"Param01_Versao", "Id", false},
        {"Param01') or (1=1", "DbVersao", false},
        {"Param01", "DbVersao') or ('a'='a", false},
        {"", "", false},
    };
    // The same query object is reused for every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        EXPECT_EQ(DbFbExisteField(query, QString::fromUtf8(c.table), QString::fromUtf8(c.field)), c.exists);
        // After each call the query stays active on a single count column named Qt.
        EXPECT_TRUE(query.active()) << "left open on its count";
        EXPECT_TRUE(query.hasField(QStringLiteral("Qt")));
    }
    // This is the statement left by the last case, the empty names, with each name placed in a
    // quoted literal under upper.
    EXPECT_EQ(query.sql(),
        QStringLiteral("select count(*) as Qt\r\nfrom Rdb$Relation_Fields a\r\n"
                       "where (a.Rdb$Relation_Name= upper(''))\r\n  and (a.Rdb$Field_Name   = Upper(''))"));

    // The column a store database of an old version lacks.
    connection.disconnect();
    database.execute(QStringLiteral("drop view Param01_Versao"));
    database.execute(QStringLiteral("alter table Param01 drop DbVersao"));
    EXPECT_FALSE(DbFbExisteField(query, QStringLiteral("Param01"), QStringLiteral("DbVersao")));
    EXPECT_TRUE(DbFbExisteField(query, QStringLiteral("Param01"), QStringLiteral("Nfe_Email")));
    // None of the lookups showed a message.
    EXPECT_TRUE(screen.host.shown.isEmpty());
    connection.disconnect();
}

TEST_F(DbFbExisteFieldTest, FailureIsReportedAndEndsTheProgram)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase database;
    FbConnection connection;
    database.configure(connection);
    // Points the connection at a database file that does not exist, so the query cannot run.
    connection.setDatabase(database.folder() + QStringLiteral("/NADA.GDB"));
    FbQuery query(connection);
    EXPECT_THROW(DbFbExisteField(query, QStringLiteral("Param01"), QStringLiteral("DbVersao")), SilentAbort);
    EXPECT_TRUE(terminationRequested());
    ASSERT_EQ(screen.host.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(screen.host.texts(QStringLiteral("error"))[0].startsWith(
        QStringLiteral("Não foi possível executar uma query,")));
    // Exactly one log file is written under the root's Log folder, in the month of the fixed date.
    EXPECT_EQ(QDir(program.filePath(QStringLiteral("Dorlen/Log/2025-05"))).entryList(QDir::Files).size(), 1);
}
