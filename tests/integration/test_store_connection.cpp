/*
 * Checks TDmLoja::Param01_DbVersao against Firebird test databases. Each test appends connection
 * rows to cdsCfgConexao and selects one with setRecNo. The call then returns the stored version,
 * fills an error message and sets a connected flag. SetUp points the app folder at a temporary
 * directory and writes [Loja] SufixoSenha and [Pastas] Raiz there. TearDown reloads the settings.
 */
#include "data/uDmLoja.h"
#include "lib/bibliotecaDB.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/firebird/FbQuery.h"
#include "FbTestDatabase.h"
#include "TestSupport.h"

#include <QFile>

namespace {
class StoreConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before any folder or settings work, so a run without Firebird does not touch
        // settings.
        PELSTROM_REQUIRE_FIREBIRD();
        setAppFolder(programFolder.path());
        writeSettings(QStringLiteral("kqz"));
    }

    // Rewrites the whole settings text, so each call also writes Raiz again along with the new
    // suffix.
    void writeSettings(const QString& passwordSuffix)
    {
        useProgramSettings(programFolder.path(),
            "[Loja]\nSufixoSenha=" + passwordSuffix.toUtf8() + "\n[Pastas]\nRaiz=" + programFolder.path().toUtf8() + "\n");
    }
    void TearDown() override { reloadSettings(); }

    // Appends and posts one row holding the test server's host, port, folder and the given login;
    // Porta is stored as an integer parsed from the server's port text.
    void addConnection(TDmLoja& dm, const QString& nome, const FbTestDatabase& db, const QString& user,
        const QString& senha)
    {
        MemTable& t = dm.cdsCfgConexao;
        t.append();
        t.fieldByName(QStringLiteral("Nome")).setAsString(nome);
        t.fieldByName(QStringLiteral("Servidor")).setAsString(db.server().host);
        t.fieldByName(QStringLiteral("Porta")).setAsInteger(db.server().port.toInt());
        t.fieldByName(QStringLiteral("Path")).setAsString(db.folder());
        t.fieldByName(QStringLiteral("Usuario")).setAsString(user);
        t.fieldByName(QStringLiteral("Senha")).setAsString(senha);
        t.post();
    }

    QTemporaryDir programFolder;
    // Records what the code under test tries to show, so a test can require that no message box
    // was raised.
    RecordingUiScope screen;
};
}

TEST_F(StoreConnection, EachOpeningTakesTheCurrentRowsValues)
{
    FbTestDatabase first(QStringLiteral("loja.sql"));
    FbTestDatabase second(QStringLiteral("loja.sql"));
    // A version that differs from the first database, so each opening shows which database it
    // actually reached.
    second.execute(QStringLiteral("update Param01 set DbVersao='2026.07'"));
    // The stored password lacks the suffix: the connection must add it.
    const QString user1 = first.createStoreUser(QStringLiteral("LOJAA"), QStringLiteral("senha1"));
    const QString user2 = second.createStoreUser(QStringLiteral("LOJAB"), QStringLiteral("senha2"));

    TDmLoja dm;
    // The first user is stored in lower case, yet the check below expects user() to equal the name
    // exactly as createStoreUser returned it.
    addConnection(dm, QStringLiteral("Primeira"), first, user1.toLower(), QStringLiteral("senha1"));
    addConnection(dm, QStringLiteral("Segunda"), second, user2, QStringLiteral("senha2"));

    const struct {
        int row;
        const char* version;
        QString user;
    } openings[] = {{1, "000001", user1}, {2, "2026.07", user2}};
    for (const auto& o : openings) {
        dm.cdsCfgConexao.setRecNo(o.row);
        QString msgErro;
        bool connected = false;
        EXPECT_EQ(dm.Param01_DbVersao(msgErro, connected), QString::fromUtf8(o.version));
        EXPECT_TRUE(msgErro.isEmpty()) << msgErro.toStdString();
        EXPECT_TRUE(connected);
        // The version is read over a connection that is closed again before the call returns.
        EXPECT_FALSE(dm.IBServerLoja.connected()) << "the version read leaves the connection closed";
        EXPECT_EQ(dm.IBServerLoja.user(), o.user);
        EXPECT_EQ(dm.IBServerLoja.database(), DbLojaArquivo(dm.cdsCfgConexao.fieldByName(QStringLiteral("Path")).asString()));
    }
}

TEST_F(StoreConnection, UnreachableDatabaseReportsTheClientsText)
{
    FbTestDatabase db(QStringLiteral("loja.sql"));
    TDmLoja dm;
    addConnection(dm, QStringLiteral("Errada"), db, QStringLiteral("SYSDBA"), QStringLiteral("errada"));
    QString msgErro;
    // Starts true, so the check below shows the call itself sets it false.
    bool connected = true;
    EXPECT_TRUE(dm.Param01_DbVersao(msgErro, connected).isEmpty());
    EXPECT_FALSE(connected);
    // The client's text is returned after a leading carriage return, and no message box is shown.
    EXPECT_TRUE(msgErro.startsWith(QLatin1Char('\r'))) << msgErro.toStdString();
    EXPECT_TRUE(msgErro.contains(QStringLiteral("password"))) << msgErro.toStdString();
    EXPECT_TRUE(screen.host.shown.isEmpty());
}

TEST_F(StoreConnection, MissingVersionColumnGivesAnEmptyVersionWithoutError)
{
    FbTestDatabase db(QStringLiteral("loja.sql"));
    db.execute(QStringLiteral("alter table Param01 drop DbVersao"));
    // Logged in as SYSDBA: its whole password stands in the suffix, the stored part is empty.
    writeSettings(db.server().password);
    TDmLoja dm;
    addConnection(dm, QStringLiteral("Antiga"), db, db.server().user, QString());
    QString msgErro;
    bool connected = false;
    // With DbVersao dropped, the result is an empty version with connected true and no message,
    // unlike the failed login above.
    EXPECT_TRUE(dm.Param01_DbVersao(msgErro, connected).isEmpty());
    EXPECT_TRUE(connected);
    EXPECT_TRUE(msgErro.isEmpty()) << msgErro.toStdString();
}
