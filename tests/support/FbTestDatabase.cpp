/*
 * Creates a throwaway Firebird database for one test and removes it again, on the server named by
 * the PELSTROM_FB_* environment variables, with port 3050 and SYSDBA/masterkey as defaults. The
 * constructor makes a temporary folder anyone can write, creates the database there with forced
 * writes off, and optionally fills it through isql-fb. configure is the one place a connection is
 * pointed at the database: execute, createUser and the destructor all open their own connections
 * through it. Users made with createUser are remembered and dropped before the database itself.
 */
#include "FbTestDatabase.h"

#include "TestSupport.h"
#include "platform/Settings.h"
#include "platform/firebird/FbQuery.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {
QString environment(const char* name, const QString& fallback = {})
{
    const QString value = qEnvironmentVariable(name);
    // An empty variable counts as unset: PELSTROM_FB_PORT="" yields "3050".
    return value.isEmpty() ? fallback : value;
}

QString randomSuffix(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < length; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)]);
    return suffix;
}

QString isqlProgram()
{
    // isql-fb is tried before isql; with neither on the PATH the caller gets an exception.
    for (const char* name : {"isql-fb", "isql"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    throw std::runtime_error("isql-fb not found");
}
}

FbTestServer FbTestServer::fromEnvironment()
{
    return {environment("PELSTROM_FB_HOST"), environment("PELSTROM_FB_PORT", QStringLiteral("3050")),
        environment("PELSTROM_FB_USER", QStringLiteral("SYSDBA")),
        environment("PELSTROM_FB_PASSWORD", QStringLiteral("masterkey"))};
}

QString FbTestServer::server() const
{
    // host "localhost" and port "3050" give "localhost/3050".
    return host + QLatin1Char('/') + port;
}

FbTestDatabase::FbTestDatabase(const QString& fixture, const QString& fileName)
    : server_(FbTestServer::fromEnvironment())
    , dir_(QDir::tempPath() + QStringLiteral("/pelstrom-fb-XXXXXX"))
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // The server opens and creates files as its own user.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    path_ = dir_.filePath(fileName);
    FbConnection connection;
    configure(connection);
    FbConnection::CreateOptions options;
    options.forcedWrites = false; // thrown away after the test
    connection.createDatabase(options);
    connection.disconnect();
    // An empty fixture name leaves the database empty.
    if (!fixture.isEmpty())
        runScript(fixturePath(fixture));
}

FbTestDatabase::~FbTestDatabase()
{
    // Nothing may escape a destructor: any throw, from a user drop or the database drop, ends the
    // cleanup there and becomes one test failure.
    try {
        for (const QString& user : users_)
            execute(QStringLiteral("drop user %1").arg(user));
        FbConnection connection;
        configure(connection);
        // The database is attached before dropDatabase.
        connection.connect();
        connection.dropDatabase();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "test database " << path_.toStdString() << " not dropped: " << e.what();
    }
}

void FbTestDatabase::configure(FbConnection& connection) const
{
    connection.setServer(server_.server());
    connection.setDatabase(path_);
    connection.setUser(server_.user);
    connection.setPassword(server_.password);
    connection.setCharset(QStringLiteral("UTF8"));
}

void FbTestDatabase::runScript(const QString& scriptPath) const
{
    QProcess isql;
    // -b stops at the first failing statement, so an error shows as a nonzero exit; the target is
    // "host/port:path", e.g. "localhost/3050:/tmp/pelstrom-fb-AbC123/DORLEN.GDB".
    isql.start(isqlProgram(), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                  QStringLiteral("-user"), server_.user, QStringLiteral("-password"), server_.password,
                                  QStringLiteral("-i"), scriptPath, server_.server() + QLatin1Char(':') + path_});
    // A run longer than 120000 ms, a crash or a nonzero exit all throw, with stderr and stdout in
    // the message.
    if (!isql.waitForFinished(120000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
        const QByteArray output = isql.readAllStandardError() + isql.readAllStandardOutput();
        throw std::runtime_error(("isql-fb failed on " + scriptPath + ": ").toStdString() + output.toStdString());
    }
}

void FbTestDatabase::execute(const QString& sql) const
{
    FbConnection connection;
    configure(connection);
    FbQuery query(connection);
    query.setSql(sql);
    query.execute();
}

QString FbTestDatabase::createUser(const QString& prefix, const QString& password)
{
    // Prefix "loja" gives a name such as "LOJA_K3Q9Z2AB"; upper case matches how the server stores
    // unquoted identifiers.
    const QString name = (prefix + QLatin1Char('_') + randomSuffix(8)).toUpper();
    QString quoted = password;
    // Single quotes are doubled so the password stays one SQL string literal.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    execute(QStringLiteral("create or alter user %1 password '%2'").arg(name, quoted));
    // Recorded only after creation succeeded, so the destructor drops just users that exist.
    users_.append(name);
    // Grants cover the tables, views and exceptions present now; objects created later are not
    // included.
    execute(QStringLiteral(
        "execute block as\n"
        "  declare object_name varchar(63);\n"
        "begin\n"
        "  for select trim(rdb$relation_name) from rdb$relations\n"
        "      where coalesce(rdb$system_flag, 0) = 0 into :object_name do\n"
        "    execute statement 'grant all on \"' || object_name || '\" to %1';\n"
        "  for select trim(rdb$exception_name) from rdb$exceptions\n"
        "      where coalesce(rdb$system_flag, 0) = 0 into :object_name do\n"
        "    execute statement 'grant usage on exception \"' || object_name || '\" to %1';\n"
        "end")
            .arg(name));
    return name;
}

QString FbTestDatabase::createStoreUser(const QString& prefix, const QString& storedPassword)
{
    // The server password is the stored part followed by lojaSufixoSenha from the settings.
    return createUser(prefix, storedPassword + settings().lojaSufixoSenha);
}
