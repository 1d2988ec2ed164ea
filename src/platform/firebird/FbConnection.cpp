/*
 * Manages one Firebird attachment. prepareAttach runs the before-connect hook, fixes the text
 * codec and loads the client, and parameterBlock encodes user, password, charset and the create or
 * timeout options. attachWatched then attaches or creates while the watchdog watches. Registered
 * users are told before the attachment is detached or dropped, and again when the connection is
 * destroyed; each notification walks a copy of the list, so a user may unregister from inside its
 * callback.
 */
#include "platform/firebird/FbConnection.h"

#include "platform/Settings.h"
#include "platform/firebird/FbClient.h"
#include "platform/firebird/FbStatus.h"
#include "platform/firebird/FbWatchdog.h"

#include <QByteArray>
#include <QScopeGuard>

#include <algorithm>

namespace {
struct ParameterBlockOptions {
    QByteArray user, password, charset;
    // Only when creating:
    QByteArray defaultCharset;
    int pageSize = 0;
    bool forcedWrites = true;
    int connectTimeout = 0;
};

// The database parameter block, built by the client's own builder.
QByteArray parameterBlock(const FbClient& client, const FbTextCodec& codec,
    const ParameterBlockOptions& options)
{
    FbStatus status(client);
    // A failure to get a builder is checked at once, as there is nothing to insert into then.
    Firebird::IXpbBuilder* dpb = client.util()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    status.check(codec);
    dpb->insertTag(status.get(), isc_dpb_utf8_filename);
    dpb->insertString(status.get(), isc_dpb_user_name, options.user.constData());
    dpb->insertString(status.get(), isc_dpb_password, options.password.constData());
    dpb->insertString(status.get(), isc_dpb_lc_ctype, options.charset.constData());
    if (!options.defaultCharset.isEmpty()) {
        dpb->insertString(status.get(), isc_dpb_set_db_charset, options.defaultCharset.constData());
        // Dialect 3 and the default charset go only into the create path, where a default charset
        // is given.
        dpb->insertInt(status.get(), isc_dpb_sql_dialect, 3);
    }
    if (options.pageSize > 0)
        dpb->insertInt(status.get(), isc_dpb_page_size, options.pageSize);
    if (!options.forcedWrites)
        dpb->insertInt(status.get(), isc_dpb_force_write, 0);
    if (options.connectTimeout > 0)
        dpb->insertInt(status.get(), isc_dpb_connect_timeout, options.connectTimeout);
    QByteArray bytes;
    // Errors of the insert calls accumulate in one status, so the buffer is read only if none
    // failed, and the builder is disposed before check can throw.
    if (!status.failed()) {
        const unsigned length = dpb->getBufferLength(status.get());
        bytes = QByteArray(reinterpret_cast<const char*>(dpb->getBuffer(status.get())), static_cast<int>(length));
    }
    dpb->dispose();
    status.check(codec);
    return bytes;
}

QString effectiveCharset(const QString& charset)
{
    // A blank charset falls back to the configured one and then to UTF8, so " " with an empty
    // configured charset gives UTF8.
    const QString configured = charset.trimmed().isEmpty() ? settings().firebirdCharset : charset.trimmed();
    return configured.isEmpty() ? QStringLiteral("UTF8") : configured;
}
}

FbConnection::FbConnection() = default;

FbConnection::~FbConnection()
{
    disconnect();
    const std::vector<FbConnectionUser*> users = users_;
    for (FbConnectionUser* user : users)
        user->connectionDestroyed();
}

QString FbConnection::connectionString() const
{
    if (server_.trimmed().isEmpty())
        return database_;
    return server_.trimmed() + QLatin1Char(':') + database_;
}

FbClient& FbConnection::client() const
{
    return *client_;
}

// Before-connect handler, client library and codec: everything an attach needs.
FbClient& FbConnection::prepareAttach()
{
    if (beforeConnect_)
        beforeConnect_(*this);
    codec_ = FbTextCodec(effectiveCharset(charset_));
    return FbClient::load(clientLibrary_);
}

int FbConnection::silenceLimit() const
{
    // A connection's own limit above 0 wins; 0 or less takes [Firebird] TempoLimite.
    return silenceLimit_ > 0 ? silenceLimit_ : settings().firebirdTempoLimite;
}

void FbConnection::connect()
{
    if (connected())
        return;
    FbClient& client = prepareAttach();
    // Nothing may wait much longer than the time limit, the connect included;
    // the watchdog comes first where it can, as its error says why.
    const int connectTimeout = std::min(connectTimeout_, silenceLimit() + 1);
    // With connectTimeout_ 30 and a limit of 600 the block asks for 30 seconds; with 900 it asks
    // for 601, one above the limit, so the watchdog runs out first.
    const QByteArray dpb = parameterBlock(client, codec_,
        {user_.toUtf8(), password_.toUtf8(), codec_.charset().toLatin1(), {}, 0, true, connectTimeout});
    attachment_ = attachWatched(client, dpb, false);
}

void FbConnection::createDatabase(const CreateOptions& options)
{
    // Creating always starts without an attachment, detaching any present one.
    if (connected())
        disconnect();
    FbClient& client = prepareAttach();
    const QByteArray dpb = parameterBlock(client, codec_,
        {user_.toUtf8(), password_.toUtf8(), codec_.charset().toLatin1(), options.defaultCharset.toLatin1(),
            options.pageSize, options.forcedWrites});
    attachment_ = attachWatched(client, dpb, true);
}

// The watchdog learns the sockets that the attach opens.
Firebird::IAttachment* FbConnection::attachWatched(FbClient& client, const QByteArray& dpb, bool create)
{
    // After a stop signal no new link is started.
    if (FbWatchdog::stopped())
        throw FbError(FbError::joinLines({FbWatchdog::cutText(FbWatchdog::CutReason::Stopped, 0)}));
    const QByteArray target = connectionString().toUtf8();
    const auto length = static_cast<unsigned>(dpb.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(dpb.constData());
    // client_ is set before the attach, so it is already in place when the status below is built
    // from this connection.
    client_ = &client;
    Firebird::IAttachment* attachment = nullptr;
    FbWatchdog::attachStarting(this, silenceLimit());
    // The guard tells the watchdog the attach ended, success or not, even when check throws below.
    const auto finished = qScopeGuard([&] { FbWatchdog::attachFinished(this, attachment != nullptr); });
    FbStatus status(*this);
    attachment = create ? client.provider()->createDatabase(status.get(), target.constData(), length, bytes)
                        : client.provider()->attachDatabase(status.get(), target.constData(), length, bytes);
    // A failed call's pointer is not kept, so the guard reports a failure.
    if (status.failed())
        attachment = nullptr;
    status.check(codec_);
    return attachment;
}

void FbConnection::dropDatabase()
{
    if (!connected())
        return;
    // Users close their work before the attachment goes away.
    closeUsers();
    FbStatus status(*this);
    attachment_->dropDatabase(status.get());
    // On failure the attachment stays, so a later disconnect can still detach it.
    if (status.failed())
        throw status.error(codec_);
    attachment_ = nullptr; // released by a successful drop
    FbWatchdog::detached(this);
}

void FbConnection::disconnect()
{
    if (!connected())
        return;
    closeUsers();
    {
        FbStatus status(*this);
        attachment_->detach(status.get());
        // A successful detach releases the interface; after a failure (server
        // gone) the reference is dropped by hand.
        if (status.failed())
            attachment_->release();
    }
    // The connection counts as closed even after a failed detach.
    attachment_ = nullptr;
    FbWatchdog::detached(this);
}

void FbConnection::closeUsers()
{
    const std::vector<FbConnectionUser*> users = users_;
    for (FbConnectionUser* user : users)
        user->connectionClosing();
}

void FbConnection::addUser(FbConnectionUser* user)
{
    users_.push_back(user);
}

void FbConnection::removeUser(FbConnectionUser* user)
{
    // Every registration of this user is removed, not only the first.
    users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}
