#pragma once
#include "FbTestDatabase.h"
#include "LoopbackNet.h"
#include "HttpEchoServer.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// One connection of PelstromCfg.xml.
struct StoreConnection {
    QString nome;
    QString servidor;
    QString path;
    int porta = 3050;
    QString usuario;
    QString senha; // the stored part, without [Loja] SufixoSenha
    QString xmlGerarAutomatico = QStringLiteral("N");
};

// One row of the admin table DbVersaoAtualizado.
struct ResultRow {
    QString versao;
    QString ipInternet;
    QString macAddress;
    QString aliasName;
    QString dbServidor;
    QString dbPath;
    QDateTime dataHora;
    QString atualizado;
    QString erro;
};

// How a run of the program as a process ended.
struct ProgramRun {
    bool endedByItself = false; // within the time limit
    bool crashed = false;
    int exitCode = -1;
    QString standardError;
    QByteArray standardOutput;
};

// Rows of a select on a test database, values by upper-case column name.
QList<QVariantMap> selectRows(const FbTestDatabase& database, const QString& sql);
// First column of the first row; invalid when there is no row or it is NULL.
QVariant selectValue(const FbTestDatabase& database, const QString& sql);

// The scene of an update run: an admin database, the IP echo page, and a
// program folder in a temporary directory holding a copy of pelstrom (the
// program folder is the executable's), Pelstrom.ini and PelstromCfg.xml.
// Store logins are SYSDBA, the only user that sees every attachment of a
// database it does not own: its password is split into the stored part and
// the suffix that the program appends.
class UpdateRunFixture : public ::testing::Test {
protected:
    static constexpr const char* kEchoBody = "Current IP Address: 203.0.113.7";
    static constexpr const char* kEchoIp = "203.0.113.7";

    void SetUp() override;

    // A store database from tests/fixtures/loja.sql recording the version.
    std::unique_ptr<FbTestDatabase> newStore(const QString& versao);
    // The connection that reaches a store database as the program does.
    StoreConnection connectionTo(const QString& nome, const FbTestDatabase& store) const;
    void addScript(const QString& versao, const QString& script,
        const QString& dataHora = QStringLiteral("2026-01-01 09:00"), const QString& ativo = QStringLiteral("S"));

    // Pelstrom.ini; admServidor empty means the test server.
    void writeIni(const QString& ipEcho, const QString& admServidor = {});
    void writeConfig(const QList<StoreConnection>& connections);
    // The [Pastas] Raiz of the program folder.
    QString rootFolder() const;
    // SQL logs written below the root folder.
    QStringList sqlLogs() const;

    // pelstrom with the arguments, without a display, until it ends or the
    // time limit passes (then it is killed).
    ProgramRun runProgram(const QStringList& arguments, int timeLimitMs = 60000);
    void startProgram(const QStringList& arguments);
    bool programRunning() const;
    // A signal to the running program (SIGTERM: how a scheduler or systemd stops a job).
    void signalProgram(int signalNumber);
    ProgramRun finishProgram(int timeLimitMs);

    QList<ResultRow> resultRows() const;
    QString storeVersion(const FbTestDatabase& store) const;

    // Further "Section/Key" values written by writeIni.
    QMap<QString, QString> iniExtra_;
    // Added to the program's environment (which has no display).
    QMap<QString, QString> programEnvironment_;

    FbTestServer server_;
    std::unique_ptr<FbTestDatabase> admin_;
    std::unique_ptr<HttpEchoServer> echo_;
    QTemporaryDir folder_;

private:
    std::unique_ptr<QProcess> process_;
};
