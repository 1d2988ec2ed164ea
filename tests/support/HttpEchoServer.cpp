/*
 * Runs the Python echo script as a child process. The constructor writes the reply body to a
 * temporary file and passes it, with the Options, as command-line arguments. It then reads the
 * port the script prints as its first output line and probes that port until a loopback connect
 * succeeds. Startup failures throw std::runtime_error with the child's stderr appended. readPort()
 * must run before waitUntilAnswering(), which needs m_port, and stop() also runs from the
 * destructor.
 */
#include "HttpEchoServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {
constexpr int startTimeoutMs = 10000;

QString echoScriptPath()
{
    // The script is found relative to the directory of this source file as the compiler named it,
    // so the source tree must still be in place when the tests run.
    const QDir supportDir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    return supportDir.absoluteFilePath(QStringLiteral("../../scripts/http-echo.py"));
}

bool acceptsConnection(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A completed connect means the script's socket is already listening; the socket is closed at
    // once without sending a request.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

[[noreturn]] void failStart(QProcess& process, const QString& why)
{
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    throw std::runtime_error((QStringLiteral("http-echo: ") + why + QLatin1Char(' ') + errors).toStdString());
}
}

HttpEchoServer::HttpEchoServer(const QByteArray& body)
    : HttpEchoServer(body, Options {})
{
}

HttpEchoServer::HttpEchoServer(const QByteArray& body, Options options)
{
    // The body is flushed before the child starts so the script reads it whole, and the file stays
    // open as a member so it exists as long as the server.
    if (!m_bodyFile.open() || m_bodyFile.write(body) != body.size() || !m_bodyFile.flush())
        throw std::runtime_error("http-echo: cannot write the body file");
    QStringList arguments { echoScriptPath(), QStringLiteral("--port"), QStringLiteral("0"),
        QStringLiteral("--body-file"), m_bodyFile.fileName(),
        QStringLiteral("--status"), QString::number(options.status),
        QStringLiteral("--delay"), QString::number(options.delaySeconds),
        QStringLiteral("--answers"), QString::number(options.answers) };
    if (options.endless)
        arguments << QStringLiteral("--endless") << QStringLiteral("--pause") << QString::number(options.pauseSeconds);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(startTimeoutMs))
        failStart(m_process, m_process.errorString());
    readPort();
    waitUntilAnswering();
}

HttpEchoServer::~HttpEchoServer()
{
    stop();
}

QString HttpEchoServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void HttpEchoServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // SIGTERM first, then SIGKILL if the child has not ended after the same ten seconds.
    if (!m_process.waitForFinished(startTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(startTimeoutMs);
    }
}

void HttpEchoServer::readPort()
{
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            failStart(m_process, QStringLiteral("no port announced"));
    }
    bool ok = false;
    // trimmed() drops the newline; a line such as "0" parses with ok true yet is still rejected
    // below.
    m_port = quint16(m_process.readLine().trimmed().toUInt(&ok));
    if (!ok || m_port == 0)
        failStart(m_process, QStringLiteral("bad port line"));
}

void HttpEchoServer::waitUntilAnswering()
{
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!acceptsConnection(m_port)) {
        if (deadline.hasExpired())
            failStart(m_process, QStringLiteral("not answering on port ") + QString::number(m_port));
        QThread::msleep(20);
    }
}
