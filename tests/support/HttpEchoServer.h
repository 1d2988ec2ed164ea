#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>

// scripts/http-echo.py on a free loopback port, answering every GET with a
// fixed body and status; stopped when the object goes. Throws when it does
// not come up.
class HttpEchoServer {
public:
    struct Options {
        int status = 200;
        double delaySeconds = 0; // > 0: a page that stalls before answering
        bool endless = false; // the body again and again, without a length, until the client leaves
        double pauseSeconds = 0; // endless: > 0, a page that drips a body every pauseSeconds
        int answers = 0; // > 0: requests answered before the page goes down (no reply at all)
    };
    explicit HttpEchoServer(const QByteArray& body);
    HttpEchoServer(const QByteArray& body, Options options);
    ~HttpEchoServer();
    HttpEchoServer(const HttpEchoServer&) = delete;
    HttpEchoServer& operator=(const HttpEchoServer&) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"; after stop() nothing listens there.
    QString url() const;
    void stop();

private:
    void readPort();
    void waitUntilAnswering();

    QTemporaryFile m_bodyFile;
    QProcess m_process;
    quint16 m_port = 0;
};
