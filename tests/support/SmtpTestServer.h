#pragma once
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// tests/support/smtp_server.py on a free loopback port, saving what it
// receives into a temporary folder; stopped when the object goes. Throws
// when it does not come up.
class SmtpTestServer {
public:
    struct Options {
        QString user = QStringLiteral("envio@loja.test");
        QString password = QStringLiteral("s3nha;forte");
        QString certFile; // with keyFile: TLS from the first byte
        QString keyFile;
        QStringList rejectedRecipients;
        bool stall = false; // accepts and never answers
    };
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    quint16 port() const { return m_port; }
    const Options& options() const { return m_options; }
    // The saved messages, oldest first.
    QStringList messageFiles() const;
    // Envelope of a saved message: the MAIL FROM address, then each RCPT TO.
    QStringList envelope(const QString& messageFile) const;
    void stop();

private:
    Options m_options;
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

// What a mail reader shows of a saved message (tests/support/eml_check.py).
struct ReceivedMail {
    struct Attachment {
        QString name;
        QString disposition;
        QString type;
        QByteArray bytes;
    };
    QString subject;
    QString fromName;
    QString fromAddress;
    QStringList to;
    QStringList cc;
    QString bodyType;
    QString bodyCharset;
    QString body;
    QList<Attachment> attachments;
    QStringList defects;

    static ReceivedMail read(const QString& emlFile);
};

// A CA and certificates made with openssl in a temporary folder: one signed
// by the CA for 127.0.0.1 and localhost, one signed by the CA for another
// name only, and one self-signed for 127.0.0.1.
class TestCertificates {
public:
    TestCertificates();
    QString caCert() const { return path(QStringLiteral("ca.pem")); }
    QString serverCert() const { return path(QStringLiteral("server.pem")); }
    QString serverKey() const { return path(QStringLiteral("server.key")); }
    QString otherNameCert() const { return path(QStringLiteral("other.pem")); }
    QString otherNameKey() const { return path(QStringLiteral("other.key")); }
    QString selfSignedCert() const { return path(QStringLiteral("self.pem")); }
    QString selfSignedKey() const { return path(QStringLiteral("self.key")); }

private:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    void openssl(const QStringList& arguments) const;
    void signedByCa(const QString& name, const QString& subjectAltName) const;

    QTemporaryDir m_folder;
};
