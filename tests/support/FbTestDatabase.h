#pragma once
#include "TestSupport.h"
#include "platform/firebird/FbConnection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The Firebird server of the tests, as scripts/firebird-start.sh exports it.
struct FbTestServer {
    QString host;
    QString port;
    QString user;
    QString password;

    static FbTestServer fromEnvironment();
    bool available() const { return !host.isEmpty(); }
    // Server text as the program writes it: "host/port".
    QString server() const;
};

// Ends the current test when no server is configured: a failure under
// scripts/test.sh, a skip elsewhere.
#define PELSTROM_REQUIRE_FIREBIRD()                                                              \
    do {                                                                                         \
        if (!FbTestServer::fromEnvironment().available())                                        \
            PELSTROM_MISSING("PELSTROM_FB_HOST is not set: source scripts/firebird-start.sh");    \
    } while (false)

// A database made for one test in a fresh temporary folder that the server
// (running as its own user) can write, optionally filled from a fixture
// script of tests/fixtures; dropped with its folder at the end. Users created
// through it are dropped as well.
class FbTestDatabase {
public:
    // fixture: file name under tests/fixtures ("loja.sql"), or empty for an
    // empty database. fileName: the database file inside folder().
    explicit FbTestDatabase(const QString& fixture = {}, const QString& fileName = QStringLiteral("DORLEN.GDB"));
    ~FbTestDatabase();
    FbTestDatabase(const FbTestDatabase&) = delete;
    FbTestDatabase& operator=(const FbTestDatabase&) = delete;

    const FbTestServer& server() const { return server_; }
    QString folder() const { return dir_.path(); }
    QString path() const { return path_; }

    // Points a connection at this database as SYSDBA.
    void configure(FbConnection& connection) const;
    // Runs a script file with isql-fb (SET TERM and the like work there).
    void runScript(const QString& scriptPath) const;
    // Runs one statement as SYSDBA, committed.
    void execute(const QString& sql) const;

    // Creates a server user with a unique name starting with prefix, allowed
    // to read and change every table and raise every exception of this
    // database; returns the name.
    QString createUser(const QString& prefix, const QString& password);
    // The same for a store login: the server password is the stored part
    // followed by the configured suffix ([Loja] SufixoSenha), as the program
    // sends it.
    QString createStoreUser(const QString& prefix, const QString& storedPassword);

private:
    FbTestServer server_;
    QTemporaryDir dir_;
    QString path_;
    QStringList users_;
};
