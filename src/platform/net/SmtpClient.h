#pragma once
#include <QString>
#include <QStringList>

// One e-mail as the SMTP client sends it: plain text (or HTML) body in UTF-8,
// files attached under their bare names.
struct SmtpMessage {
    QString host;
    int port = 25;
    bool implicitTls = false; // smtps:// (TLS from the first byte); otherwise plain smtp://
    QString user;
    QString password;
    QString from;
    QString fromName;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;
    bool html = false;
    QStringList attachments; // full paths
    QString caFile;          // PEM file of CAs trusted besides the system's; empty: the system's only
};

// Bounds of one send: the connection, and the whole exchange.
struct SmtpTimeouts {
    int connectSeconds = 30;
    int totalSeconds = 300;
};
SmtpTimeouts smtpTimeouts();
void setSmtpTimeouts(const SmtpTimeouts& timeouts);

struct SmtpResult {
    bool ok = false;
    QString error; // Portuguese, with libcurl's own text on its last line
};

// Sends over libcurl: AUTH with user and password when a user is given, the
// server's certificate and host name verified under TLS. Blank recipients are
// skipped and each address is trimmed. One attempt, no retry.
SmtpResult smtpSend(const SmtpMessage& message);

// RFC 2047 form of a header text: unchanged when printable ASCII, otherwise
// "=?UTF-8?B?...?=" words of at most 75 characters joined by a folding
// "\r\n ". Line breaks and other control characters become blanks.
QByteArray smtpHeaderText(const QString& text);
