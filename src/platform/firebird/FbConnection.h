#pragma once
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbTextCodec.h"

#include <QString>

#include <functional>
#include <vector>

namespace Firebird {
class IAttachment;
}
class FbClient;

// Something that lives on a connection's attachment (a transaction, a
// prepared statement) and must let go of it before the connection closes.
class FbConnectionUser {
public:
    // The attachment is about to end: end transactions, free statements.
    virtual void connectionClosing() = 0;
    // The connection object itself is being destroyed.
    virtual void connectionDestroyed() = 0;

protected:
    ~FbConnectionUser() = default;
};

// One attachment to a Firebird database through the client library.
// Server is "host" or "host/port" (empty: a local database); the connection
// string is "host/port:path". Disconnecting ends the transactions and
// statements bound to it.
class FbConnection {
public:
    using BeforeConnect = std::function<void(FbConnection&)>;

    FbConnection();
    ~FbConnection();
    FbConnection(const FbConnection&) = delete;
    FbConnection& operator=(const FbConnection&) = delete;

    // Client library file to load; empty means the system default. Takes
    // effect at the next connect.
    void setClientLibrary(const QString& path) { clientLibrary_ = path; }
    QString clientLibrary() const { return clientLibrary_; }
    void setServer(const QString& server) { server_ = server; }
    QString server() const { return server_; }
    void setDatabase(const QString& path) { database_ = path; }
    QString database() const { return database_; }
    void setUser(const QString& user) { user_ = user; }
    QString user() const { return user_; }
    void setPassword(const QString& password) { password_ = password; }
    QString password() const { return password_; }
    // lc_ctype; empty means the [Firebird] Charset setting.
    void setCharset(const QString& charset) { charset_ = charset; }
    QString charset() const { return charset_; }

    // Runs right before every connect (and createDatabase), to fill in the values.
    void setBeforeConnect(BeforeConnect handler) { beforeConnect_ = std::move(handler); }

    QString connectionString() const;

    // Connects unless already connected. Throws FbError with the client's text.
    void connect();
    // Ends bound transactions (by their close action) and statements, then
    // detaches. Never throws: a lost server still leaves it disconnected.
    void disconnect();
    // Seconds a connect may wait for a server that does not answer (a frozen
    // link, a host that drops packets) before it fails.
    static constexpr int defaultConnectTimeoutSeconds = 30;
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    // Seconds one call may wait for the server before the link is cut and
    // the call fails; 0 means [Firebird] TempoLimite.
    void setSilenceLimit(int seconds) { silenceLimit_ = seconds; }
    int silenceLimit() const;
    bool connected() const { return attachment_ != nullptr; }

    struct CreateOptions {
        QString defaultCharset = QStringLiteral("UTF8");
        int pageSize = 8192;
        // Off trades safety against power loss for speed (scratch databases).
        bool forcedWrites = true;
    };
    // Creates the database file named by database() (dialect 3) and stays
    // connected to it.
    void createDatabase(const CreateOptions& options);
    void createDatabase() { createDatabase(CreateOptions()); }
    // Drops the connected database; afterwards it is disconnected.
    void dropDatabase();

    // Codec of the connection's character set (valid once connected).
    const FbTextCodec& codec() const { return codec_; }

private:
    friend class FbTransaction;
    friend class FbQuery;
    friend class FbCursor;
    friend class FbStatus;

    FbClient& client() const;
    Firebird::IAttachment* attachment() const { return attachment_; }
    int connectTimeout_ = defaultConnectTimeoutSeconds;
    int silenceLimit_ = 0;
    Firebird::IAttachment* attachWatched(FbClient& client, const QByteArray& dpb, bool create);
    FbClient& prepareAttach();
    void closeUsers();
    void addUser(FbConnectionUser* user);
    void removeUser(FbConnectionUser* user);

    QString clientLibrary_, server_, database_, user_, password_, charset_;
    BeforeConnect beforeConnect_;
    FbTextCodec codec_;
    FbClient* client_ = nullptr;
    Firebird::IAttachment* attachment_ = nullptr;
    std::vector<FbConnectionUser*> users_;
};
