/*
 * Sets up and drives end-to-end runs of the pelstrom executable against Firebird test databases.
 * SetUp takes the server settings from the environment, makes the admin database from adm.sql and
 * starts the echo server. A test then makes store databases, registers scripts in the admin
 * DbVersao table, writes Pelstrom.ini and PelstromCfg.xml into the temporary program folder, and
 * runs the program as a child process. Results are read back from DbVersaoAtualizado, from each
 * store's Param01 and from the SQL logs under the root folder. startProgram must come before
 * signalProgram and finishProgram, and finishProgram releases the process.
 */
#include "UpdateRunFixture.h"

#include "platform/firebird/FbQuery.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSettings>
#include <QTextStream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace {
// Length of the password tail that is kept out of PelstromCfg.xml and written as [Loja]
// SufixoSenha instead. Example: a password "abcdefgh" is stored as "abcde" with the suffix "fgh".
constexpr int kSuffixLength = 3;

QString programSource()
{
    // Without PELSTROM_BIN there is nothing to copy and run, so this throws rather than skips.
    const QString folder = qEnvironmentVariable("PELSTROM_BIN");
    if (folder.isEmpty())
        throw std::runtime_error("PELSTROM_BIN is not set: run the tests through ctest");
    return folder + QStringLiteral("/pelstrom");
}

QString xmlText(const QString& text)
{
    // Escapes <, >, & and the double quote, so names and passwords may hold markup characters.
    return text.toHtmlEscaped();
}

QString sqlLiteral(QString value)
{
    // Doubles embedded quotes, so the text it's becomes 'it''s'. Every value spliced into SQL text
    // goes through this.
    return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString text(const QVariantMap& row, const char* column)
{
    // A missing column gives an empty string.
    return row.value(QLatin1String(column)).toString();
}
}

QList<QVariantMap> selectRows(const FbTestDatabase& database, const QString& sql)
{
    FbConnection connection;
    database.configure(connection);
    FbQuery query(connection);
    query.setSql(sql);
    query.open();
    QList<QVariantMap> rows;
    // recordCount() is checked first so that an empty result yields no row. Keys are upper-cased,
    // so lookups such as "VERSAO" do not depend on how the server spells column names.
    for (query.first(); query.recordCount() > 0 && !query.eof(); query.next()) {
        QVariantMap row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row.insert(query.fieldInfo(i).name.toUpper(), query.value(i));
        rows.append(row);
    }
    return rows;
}

QVariant selectValue(const FbTestDatabase& database, const QString& sql)
{
    FbConnection connection;
    database.configure(connection);
    FbQuery query(connection);
    query.setSql(sql);
    query.open();
    // Only the first column of the first row is read.
    return query.recordCount() > 0 ? query.value(0) : QVariant();
}


void UpdateRunFixture::SetUp()
{
    // PELSTROM_MISSING skips or fails the test and returns from SetUp before any database is made.
    server_ = FbTestServer::fromEnvironment();
    if (!server_.available())
        PELSTROM_MISSING("PELSTROM_FB_HOST is not set: source scripts/firebird-start.sh");
    // The password must be longer than the suffix, so the stored part is never empty.
    ASSERT_GT(server_.password.size(), kSuffixLength) << "the SYSDBA password is too short to split";
    ASSERT_TRUE(folder_.isValid());
    admin_ = std::make_unique<FbTestDatabase>(QStringLiteral("adm.sql"), QStringLiteral("ADM.FDB"));
    echo_ = std::make_unique<HttpEchoServer>(QByteArray(kEchoBody));
}

std::unique_ptr<FbTestDatabase> UpdateRunFixture::newStore(const QString& versao)
{
    auto store = std::make_unique<FbTestDatabase>(QStringLiteral("loja.sql"));
    // Sets the version that storeVersion later reads back.
    store->execute(QStringLiteral("update Param01 set DbVersao=") + sqlLiteral(versao));
    return store;
}

StoreConnection UpdateRunFixture::connectionTo(const QString& nome, const FbTestDatabase& store) const
{
    // The port is parsed from the server settings. The password loses its last kSuffixLength
    // characters, which writeIni supplies separately.
    return {nome, server_.host, store.folder(), server_.port.toInt(), server_.user,
        server_.password.chopped(kSuffixLength)};
}

void UpdateRunFixture::addScript(const QString& versao, const QString& script, const QString& dataHora,
    const QString& ativo)
{
    // Every value, the script included, goes through sqlLiteral, so quotes inside a script
    // survive.
    admin_->execute(QStringLiteral("insert into DbVersao (Versao, DataHora, Ativo, Script) values (%1, %2, %3, %4)")
                        .arg(sqlLiteral(versao), sqlLiteral(dataHora), sqlLiteral(ativo), sqlLiteral(script)));
}

void UpdateRunFixture::writeIni(const QString& ipEcho, const QString& admServidor)
{
    QSettings ini(folder_.filePath(QStringLiteral("Pelstrom.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Adm/Servidor"), admServidor.isEmpty() ? server_.server() : admServidor);
    ini.setValue(QStringLiteral("Adm/Banco"), admin_->path());
    ini.setValue(QStringLiteral("Adm/Usuario"), server_.user);
    // The admin login keeps the whole password; only store connections are split.
    ini.setValue(QStringLiteral("Adm/Senha"), server_.password);
    ini.setValue(QStringLiteral("Loja/SufixoSenha"), server_.password.right(kSuffixLength));
    ini.setValue(QStringLiteral("Pastas/Raiz"), rootFolder());
    ini.setValue(QStringLiteral("Internet/IpEcho"), ipEcho);
    // These are written last, so an iniExtra_ key equal to one above replaces that value.
    for (auto i = iniExtra_.cbegin(); i != iniExtra_.cend(); ++i)
        ini.setValue(i.key(), i.value());
    // sync() writes the file now, and status() then shows whether that worked.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error("cannot write Pelstrom.ini");
}

void UpdateRunFixture::writeConfig(const QList<StoreConnection>& connections)
{
    // Truncate replaces any earlier config, so each call writes exactly the given connections; an
    // empty list gives an empty Config element.
    QFile file(folder_.filePath(QStringLiteral("PelstromCfg.xml")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write PelstromCfg.xml");
    // out is destroyed before file and QTextStream flushes when it is destroyed, so the text
    // reaches the file before the file closes.
    QTextStream out(&file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n";
    for (const StoreConnection& c : connections) {
        out << "  <Banco>\n";
        out << "    <Nome>" << xmlText(c.nome) << "</Nome>\n";
        out << "    <Servidor>" << xmlText(c.servidor) << "</Servidor>\n";
        out << "    <Path>" << xmlText(c.path) << "</Path>\n";
        out << "    <Porta>" << c.porta << "</Porta>\n";
        out << "    <Usuario>" << xmlText(c.usuario) << "</Usuario>\n";
        out << "    <Senha>" << xmlText(c.senha) << "</Senha>\n";
        out << "    <XmlGerarAutomatico>" << xmlText(c.xmlGerarAutomatico) << "</XmlGerarAutomatico>\n";
        out << "  </Banco>\n";
    }
    out << "</Config>\n";
}

QString UpdateRunFixture::rootFolder() const
{
    // The root lies inside the temporary folder, so everything written there goes away with the
    // fixture.
    return folder_.filePath(QStringLiteral("Dorlen"));
}

QStringList UpdateRunFixture::sqlLogs() const
{
    QStringList logs;
    // Searches every subfolder of the root's Log folder; a missing Log folder yields an empty
    // list.
    QDirIterator it(rootFolder() + QStringLiteral("/Log"), {QStringLiteral("*_SQL.LOG")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        logs.append(it.next());
    return logs;
}

ProgramRun UpdateRunFixture::runProgram(const QStringList& arguments, int timeLimitMs)
{
    startProgram(arguments);
    return finishProgram(timeLimitMs);
}

void UpdateRunFixture::startProgram(const QStringList& arguments)
{
    // A copy, not a link: the program folder is the executable's own.
    const QString program = folder_.filePath(QStringLiteral("pelstrom"));
    // The program is copied once per fixture; later runs in the same test reuse the copy.
    if (!QFile::exists(program)) {
        if (!QFile::copy(programSource(), program))
            throw std::runtime_error("cannot copy " + programSource().toStdString());
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString runtime = folder_.filePath(QStringLiteral(".runtime"));
    QDir().mkpath(runtime);
    // Owner-only permissions, which Qt expects of XDG_RUNTIME_DIR and warns about otherwise.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // No display: the program must find the offscreen platform by itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Applied after the defaults, so a test can replace XDG_RUNTIME_DIR or set a platform again.
    for (auto i = programEnvironment_.cbegin(); i != programEnvironment_.cend(); ++i)
        environment.insert(i.key(), i.value());

    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environment);
    process_->setWorkingDirectory(folder_.path());
    // Standard input reads from the null device, so a read for input ends at once instead of
    // blocking.
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->start(program, arguments);
    // A program that has not started within ten seconds makes this throw.
    if (!process_->waitForStarted(10000))
        throw std::runtime_error("pelstrom did not start: " + process_->errorString().toStdString());
}

bool UpdateRunFixture::programRunning() const
{
    if (!process_)
        return false;
    // A zero wait lets QProcess notice an exit that happened while no event loop ran, so state()
    // is current.
    process_->waitForFinished(0);
    return process_->state() != QProcess::NotRunning;
}

void UpdateRunFixture::signalProgram(int signalNumber)
{
    // Does nothing when no process was started or it has no process id.
    if (process_ && process_->processId() > 0)
        ::kill(static_cast<pid_t>(process_->processId()), signalNumber);
}

ProgramRun UpdateRunFixture::finishProgram(int timeLimitMs)
{
    ProgramRun run;
    // Requires a process from startProgram; process_ is null otherwise.
    run.endedByItself = process_->waitForFinished(timeLimitMs);
    if (!run.endedByItself) {
        // A run over the limit is killed, which Qt reports as a crash, so crashed is true and
        // endedByItself false.
        process_->kill();
        process_->waitForFinished(10000);
    }
    run.crashed = process_->exitStatus() == QProcess::CrashExit;
    run.exitCode = process_->exitCode();
    run.standardError = QString::fromUtf8(process_->readAllStandardError());
    run.standardOutput = process_->readAllStandardOutput();
    // Releasing the process makes programRunning() false and allows another startProgram.
    process_.reset();
    return run;
}

QList<ResultRow> UpdateRunFixture::resultRows() const
{
    QList<ResultRow> rows;
    // Sorted by alias and then version, so tests can compare the list in a fixed order.
    const QList<QVariantMap> found = selectRows(*admin_,
        QStringLiteral("select Versao, IpInternet, MacAddress, AliasName, DbServidor, DbPath, DataHora,\n"
                       "  Atualizado, Erro\n"
                       "from DbVersaoAtualizado order by AliasName, Versao"));
    for (const QVariantMap& r : found)
        rows.append({text(r, "VERSAO"), text(r, "IPINTERNET"), text(r, "MACADDRESS"), text(r, "ALIASNAME"),
            text(r, "DBSERVIDOR"), text(r, "DBPATH"), r.value(QStringLiteral("DATAHORA")).toDateTime(),
            text(r, "ATUALIZADO"), text(r, "ERRO")});
    return rows;
}

QString UpdateRunFixture::storeVersion(const FbTestDatabase& store) const
{
    // A missing row or a NULL version gives an empty string.
    return selectValue(store, QStringLiteral("select DbVersao from Param01")).toString();
}
