/*
 * Integration tests for FbConnection, FbQuery and FbTransaction against a Firebird server. They
 * cover how the connection string is built, connecting and disconnecting, and the options of a
 * created test database. They also cover the text and codes of connection errors, the callback
 * that supplies settings before each connect, and store users whose password carries a configured
 * suffix. The last tests check queries and transactions when their connection is destroyed or
 * ended by the server. Two helpers turn a failed connect into its error text and read one value
 * from a query.
 */
#include "FbTestDatabase.h"
#include "LoopbackNet.h"
#include "TestSupport.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbQuery.h"

#include <QFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A loopback port where nothing listens: bound once to get a free number, then let go.

QString connectError(FbConnection& connection)
{
    // Returns the error text of a connect that must fail and checks that the connection then
    // reports itself closed; a connect that succeeds is recorded as a failure with an empty
    // result.
    try {
        connection.connect();
    } catch (const FbError& e) {
        EXPECT_FALSE(connection.connected());
        return e.text();
    }
    ADD_FAILURE() << "connected to " << connection.connectionString().toStdString();
    return {};
}

QString singleValue(FbConnection& connection, const QString& sql)
{
    FbQuery query(connection);
    query.setSql(sql);
    query.open();
    // Trims the first column so padding of fixed-width columns does not enter comparisons.
    return query.value(0).toString().trimmed();
}
}

TEST(FbConnection, ConnectionStringJoinsServerAndPath)
{
    FbConnection connection;
    connection.setDatabase(QStringLiteral("/dados/loja/DORLEN.GDB"));
    connection.setServer(QStringLiteral("192.168.0.10"));
    // Server and path are joined with a colon; a port written as host/port stays part of the
    // server text.
    EXPECT_EQ(connection.connectionString(), QStringLiteral("192.168.0.10:/dados/loja/DORLEN.GDB"));
    connection.setServer(QStringLiteral("192.168.0.10/3051"));
    EXPECT_EQ(connection.connectionString(), QStringLiteral("192.168.0.10/3051:/dados/loja/DORLEN.GDB"));
    connection.setServer(QString());
    // Without a server the string is the path alone.
    EXPECT_EQ(connection.connectionString(), QStringLiteral("/dados/loja/DORLEN.GDB"));
}

TEST(FbConnection, ConnectsAndDisconnects)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase database(QStringLiteral("loja.sql"));
    FbConnection connection;
    database.configure(connection);
    EXPECT_FALSE(connection.connected());
    connection.connect();
    EXPECT_TRUE(connection.connected());
    connection.connect(); // already open: keeps the attachment it has
    EXPECT_EQ(singleValue(connection, QStringLiteral("select DbVersao from Param01")), QStringLiteral("000001"));
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
    // Disconnecting a closed connection must not throw and leaves it closed.
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
}

TEST(FbConnection, CreatedDatabaseHasTheRequestedOptions)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase database; // dialect 3, UTF8, 8 KB pages, forced writes off
    FbConnection connection;
    database.configure(connection);
    FbQuery query(connection);
    query.setSql(QStringLiteral("select d.rdb$character_set_name as Charset, m.mon$sql_dialect as Dialect,"
                                " m.mon$page_size as PageSize, m.mon$forced_writes as ForcedWrites"
                                " from rdb$database d cross join mon$database m"));
    query.open();
    EXPECT_EQ(query.value(QStringLiteral("Charset")).toString().trimmed(), QStringLiteral("UTF8"));
    EXPECT_EQ(query.value(QStringLiteral("Dialect")).toInt(), 3);
    EXPECT_EQ(query.value(QStringLiteral("PageSize")).toInt(), 8192);
    EXPECT_EQ(query.value(QStringLiteral("ForcedWrites")).toInt(), 0);
    connection.disconnect();
}

TEST(FbConnection, ConnectionErrorsCarryTheClientTextAsCarriageReturnLines)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase database(QStringLiteral("loja.sql"));
    const FbTestServer server = database.server();
    const QString missingFile = database.folder() + QStringLiteral("/NADA.GDB");
    // Host plus a port where nothing listens, in the host/port form the connection string takes.
    const QString refusedServer = server.host + QLatin1Char('/') + QString::number(unusedLoopbackPort());
    struct Case {
        const char* name;
        QString server, path, password;
        QStringList expectedLines;
    };
    const Case cases[] = {
        {"unknown host", unknownHost(), database.path(), server.password,
            {QStringLiteral("Unable to complete network request to host \"%1\".").arg(unknownHost()),
                QStringLiteral("Failed to locate host machine.")}},
        {"nothing listens", refusedServer, database.path(), server.password,
            {QStringLiteral("Unable to complete network request to host \"%1\".").arg(server.host),
                QStringLiteral("Failed to establish a connection.")}},
        {"wrong password", server.server(), database.path(), server.password + QStringLiteral("x"),
            {QStringLiteral("Your user name and password are not defined. Ask your database administrator to set up a Firebird login.")}},
        {"missing file", server.server(), missingFile, server.password,
            {QStringLiteral("I/O error during \"open\" operation for file \"%1\"").arg(missingFile),
                QStringLiteral("Error while trying to open file")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbConnection connection;
        connection.setServer(c.server);
        connection.setDatabase(c.path);
        connection.setUser(server.user);
        connection.setPassword(c.password);
        const QString text = connectError(connection);
        // The client's lines are joined with carriage returns, never line feeds; startsWith allows
        // further lines after the expected ones.
        EXPECT_TRUE(text.startsWith(FbError::joinLines(c.expectedLines))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    }
}

TEST(FbConnection, ErrorKeepsTheServerCodes)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase database;
    FbConnection connection;
    database.configure(connection);
    connection.setPassword(database.server().password + QStringLiteral("x"));
    try {
        connection.connect();
        FAIL() << "connected with a wrong password";
    } catch (const FbError& e) {
        EXPECT_EQ(e.gdsCode(), 335544472); // isc_login
        EXPECT_EQ(e.sqlCode(), -902);
        EXPECT_EQ(e.sqlState(), QStringLiteral("28000"));
    }
}

TEST(FbConnection, BeforeConnectFillsInTheValuesOfEveryConnect)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase first(QStringLiteral("loja.sql"));
    FbTestDatabase second(QStringLiteral("loja.sql"));
    second.execute(QStringLiteral("update Param01 set DbVersao = '000002'"));
    const FbTestDatabase* target = &first;
    int calls = 0;
    FbConnection connection;
    // The callback runs before every real connect and applies the current target, so changing
    // target takes effect only at the next connect.
    connection.setBeforeConnect([&](FbConnection& c) {
        ++calls;
        target->configure(c);
    });
    FbQuery query(connection);
    query.setSql(QStringLiteral("select DbVersao from Param01"));
    query.open(); // connects on first use
    EXPECT_EQ(query.value(QStringLiteral("DbVersao")).toString(), QStringLiteral("000001"));
    target = &second;
    query.open(); // still connected: same database
    EXPECT_EQ(query.value(QStringLiteral("DbVersao")).toString(), QStringLiteral("000001"));
    connection.disconnect();
    query.open();
    EXPECT_EQ(query.value(QStringLiteral("DbVersao")).toString(), QStringLiteral("000002"));
    // Two calls: the first open and the open after disconnect; the open while still connected did
    // not connect.
    EXPECT_EQ(calls, 2);
    connection.disconnect();
}

TEST(FbConnection, StoreUserLogsInWithThePasswordSuffix)
{
    PELSTROM_REQUIRE_FIREBIRD();
    QTemporaryDir programFolder;
    const QString previousFolder = appFolder();
    // The suffix setting is read from this program folder's settings; the previous folder and
    // settings are restored at the end so later tests see their own.
    useProgramSettings(programFolder.path(), "[Loja]\nSufixoSenha=xyz\n");

    FbTestDatabase database(QStringLiteral("loja.sql"));
    const QString stored = QStringLiteral("Senha'1");
    // The user is created with the stored password, but the next checks show it logs in only with
    // stored plus the suffix.
    const QString user = database.createStoreUser(QStringLiteral("LOJA1"), stored);
    FbConnection connection;
    database.configure(connection);
    connection.setUser(user);
    connection.setPassword(stored + QStringLiteral("xyz"));
    EXPECT_EQ(singleValue(connection, QStringLiteral("select current_user from rdb$database")), user);
    EXPECT_EQ(singleValue(connection, QStringLiteral("select DbVersao from Param01")), QStringLiteral("000001"));
    connection.disconnect();
    // Without the suffix the same password is rejected.
    connection.setPassword(stored);
    EXPECT_TRUE(connectError(connection).contains(QStringLiteral("Your user name and password are not defined")));
    setAppFolder(previousFolder);
    reloadSettings();
}

TEST(FbConnection, MissingClientLibraryIsAConnectionError)
{
    FbConnection connection;
    connection.setClientLibrary(QStringLiteral("/nonexistent/libfbclient.so"));
    connection.setDatabase(QStringLiteral("/tmp/x.fdb"));
    const QString text = connectError(connection);
    // A missing client library surfaces as an FbError from connect, its text starting with a
    // carriage return.
    EXPECT_TRUE(text.startsWith(QStringLiteral("\rNão foi possível carregar a biblioteca cliente do Firebird \"/nonexistent/libfbclient.so\".\r")))
        << text.toStdString();
}

TEST(FbConnection, QueriesAndTransactionsSurviveTheirConnection)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase database(QStringLiteral("loja.sql"));
    auto connection = std::make_unique<FbConnection>();
    database.configure(*connection);
    FbTransaction transaction(*connection);
    FbQuery query(*connection, &transaction);
    query.setSql(QStringLiteral("select DbVersao from Param01"));
    query.open();
    EXPECT_TRUE(transaction.active());
    connection.reset(); // ends the transaction and frees the statement
    EXPECT_FALSE(transaction.active());
    EXPECT_FALSE(query.active());
    // With the connection gone, neither object can be used again: both throw FbError.
    EXPECT_THROW(query.open(), FbError);
    EXPECT_THROW(transaction.start(), FbError);
}

TEST(FbConnection, AttachmentEndedByTheServerCanBeClosedAndOpenedAgain)
{
    PELSTROM_REQUIRE_FIREBIRD();
    FbTestDatabase database(QStringLiteral("loja.sql"));
    FbConnection connection;
    database.configure(connection);
    FbTransaction transaction(connection);
    FbQuery query(connection, &transaction);
    query.setSql(QStringLiteral("select current_connection from rdb$database"));
    query.open();
    const QString id = query.value(0).toString();

    // A second attachment deletes the first one's row in mon$attachments, which makes the server
    // end that attachment.
    FbConnection admin;
    database.configure(admin);
    FbQuery kill(admin);
    kill.setSql(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(id));
    kill.execute();
    admin.disconnect();

    query.setSql(QStringLiteral("select DbVersao from Param01"));
    EXPECT_THROW(query.open(), FbError);
    connection.disconnect(); // must not throw although the server side is gone
    EXPECT_FALSE(connection.connected());
    EXPECT_FALSE(transaction.active());
    // The next open connects again on first use, and the query runs on the new attachment.
    query.open();
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("000001"));
    connection.disconnect();
}
