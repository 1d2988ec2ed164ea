/*
 * Starts the Python SMTP test server as a child process, passing its folder, credentials, optional
 * TLS files, rejected recipients and stall flag. The port is taken from its first output line, and
 * the port is not probed as HttpEchoServer does. Saved messages are listed in numeric order with
 * their envelope files. ReceivedMail::read runs a second script on one message and maps its JSON
 * to fields. TestCertificates runs openssl in a temporary folder. Failures throw
 * std::runtime_error with the child's stderr.
 */
#include "SmtpTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace {
constexpr int startTimeoutMs = 10000;

QString supportFile(const QString& name)
{
    // Helper scripts are found next to this source file, as its compile-time path names it.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(name);
}

[[noreturn]] void fail(const QString& what, QProcess& process)
{
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    throw std::runtime_error((what + QLatin1Char(' ') + errors).toStdString());
}

QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.toString());
    return list;
}
}

SmtpTestServer::SmtpTestServer(const Options& options)
    : m_options(options)
{
    // m_folder has been created by the time the body runs, so its path can be handed to the
    // script.
    QStringList arguments {supportFile(QStringLiteral("smtp_server.py")), QStringLiteral("--folder"), m_folder.path(),
        QStringLiteral("--user"), options.user, QStringLiteral("--password"), options.password};
    // Only certFile decides whether TLS is used; keyFile is passed as it is.
    if (!options.certFile.isEmpty())
        arguments << QStringLiteral("--cert") << options.certFile << QStringLiteral("--key") << options.keyFile;
    for (const QString& address : options.rejectedRecipients)
        arguments << QStringLiteral("--reject") << address;
    if (options.stall)
        arguments << QStringLiteral("--stall");
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(startTimeoutMs))
        fail(QStringLiteral("smtp_server: ") + m_process.errorString(), m_process);
    const QDeadlineTimer deadline(startTimeoutMs);
    // One deadline covers the whole wait; a partial line without its newline keeps the loop going
    // until the deadline.
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            fail(QStringLiteral("smtp_server: no port announced"), m_process);
    }
    bool ok = false;
    m_port = quint16(m_process.readLine().trimmed().toUInt(&ok));
    if (!ok || m_port == 0)
        fail(QStringLiteral("smtp_server: bad port line"), m_process);
}

SmtpTestServer::~SmtpTestServer()
{
    stop();
}

void SmtpTestServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(startTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(startTimeoutMs);
    }
}

QStringList SmtpTestServer::messageFiles() const
{
    const QDir folder(m_folder.path());
    QFileInfoList files = folder.entryInfoList({QStringLiteral("*.eml")}, QDir::Files);
    // Files are ordered by the number in their name, so 2.eml comes before 10.eml where a text
    // sort would put 10 first; a name that is not a number counts as 0.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.completeBaseName().toInt() < b.completeBaseName().toInt();
    });
    QStringList paths;
    for (const QFileInfo& file : files)
        paths.append(file.absoluteFilePath());
    return paths;
}

QStringList SmtpTestServer::envelope(const QString& messageFile) const
{
    // The envelope lives beside the message, for example 3.eml.envelope for 3.eml; without that
    // file the result is empty.
    QFile file(messageFile + QStringLiteral(".envelope"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

ReceivedMail ReceivedMail::read(const QString& emlFile)
{
    QProcess checker;
    checker.start(QStringLiteral("/usr/bin/python3"), {supportFile(QStringLiteral("eml_check.py")), emlFile});
    // A script that cannot start, runs past the timeout or exits non-zero throws.
    if (!checker.waitForFinished(startTimeoutMs) || checker.exitCode() != 0)
        fail(QStringLiteral("eml_check failed on ") + emlFile, checker);
    // Output that is not a JSON object gives an empty object, so every field comes out empty.
    const QJsonObject shown = QJsonDocument::fromJson(checker.readAllStandardOutput()).object();
    ReceivedMail mail;
    mail.subject = shown.value(QStringLiteral("subject")).toString();
    mail.fromName = shown.value(QStringLiteral("fromName")).toString();
    mail.fromAddress = shown.value(QStringLiteral("fromAddress")).toString();
    mail.to = strings(shown.value(QStringLiteral("to")));
    mail.cc = strings(shown.value(QStringLiteral("cc")));
    mail.bodyType = shown.value(QStringLiteral("bodyType")).toString();
    mail.bodyCharset = shown.value(QStringLiteral("bodyCharset")).toString();
    mail.body = shown.value(QStringLiteral("body")).toString();
    mail.defects = strings(shown.value(QStringLiteral("defects")));
    for (const QJsonValue& value : shown.value(QStringLiteral("attachments")).toArray()) {
        const QJsonObject item = value.toObject();
        mail.attachments.append({item.value(QStringLiteral("name")).toString(),
            item.value(QStringLiteral("disposition")).toString(), item.value(QStringLiteral("type")).toString(),
            QByteArray::fromBase64(item.value(QStringLiteral("bytes")).toString().toLatin1())});
    }
    return mail;
}

TestCertificates::TestCertificates()
{
    // The CA comes first because signedByCa() signs with ca.pem and ca.key; -nodes leaves every
    // key unencrypted, and every certificate lasts two days.
    openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
        QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
        QStringLiteral("/CN=Pelstrom Test CA"), QStringLiteral("-keyout"), path(QStringLiteral("ca.key")),
        QStringLiteral("-out"), caCert()});
    signedByCa(QStringLiteral("server"), QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    signedByCa(QStringLiteral("other"), QStringLiteral("DNS:mail.elsewhere.test"));
    openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
        QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
        QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
        QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), selfSignedKey(),
        QStringLiteral("-out"), selfSignedCert()});
}

void TestCertificates::signedByCa(const QString& name, const QString& subjectAltName) const
{
    const QString request = path(name + QStringLiteral(".csr"));
    const QString extensions = path(name + QStringLiteral(".ext"));
    openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
        QStringLiteral("-subj"), QStringLiteral("/CN=") + name, QStringLiteral("-keyout"),
        path(name + QStringLiteral(".key")), QStringLiteral("-out"), request});
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the certificate extensions");
    // The subject alternative names reach the signed certificate through this -extfile, not
    // through the request.
    ext.write(("subjectAltName=" + subjectAltName + "\n").toUtf8());
    ext.close();
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"),
        caCert(), QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), extensions, QStringLiteral("-out"),
        path(name + QStringLiteral(".pem"))});
}

void TestCertificates::openssl(const QStringList& arguments) const
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    // openssl is found through PATH, unlike python3; key generation gets a longer 60-second limit.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        fail(QStringLiteral("openssl ") + arguments.join(u' '), process);
}
