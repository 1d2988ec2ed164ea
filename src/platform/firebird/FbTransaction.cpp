/*
 * Wraps one Firebird transaction handle on a connection and registers with it as a user, so the
 * connection can report when it closes or is destroyed. start() builds the parameter block,
 * connects if needed and stores the handle. commit and rollback clear the handle, while the
 * retaining forms keep it. close() applies the chosen close action; abandon(), used by the
 * destructor and on connection close, ends the work without throwing. Every server call goes
 * through a connection-made FbStatus, so the watchdog times it.
 */
#include "platform/firebird/FbTransaction.h"

#include "platform/firebird/FbClient.h"
#include "platform/firebird/FbStatus.h"

#include <vector>

namespace {
std::vector<unsigned char> transactionParameters(int lockTimeoutSeconds)
{
    // The block starts with the version byte, then asks for read-write, read-committed with record
    // versions, and waiting on lock conflicts.
    std::vector<unsigned char> tpb{
        isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    // Zero or a negative value leaves the timeout item out, so a conflict waits without limit.
    if (lockTimeoutSeconds > 0) {
        const auto value = static_cast<quint32>(lockTimeoutSeconds);
        // The item is its tag, a length of 4 and the value least significant byte first: the
        // default 60 seconds gives 60, 0, 0, 0.
        tpb.insert(tpb.end(), {isc_tpb_lock_timeout, 4, static_cast<unsigned char>(value & 0xFF),
                                  static_cast<unsigned char>((value >> 8) & 0xFF),
                                  static_cast<unsigned char>((value >> 16) & 0xFF),
                                  static_cast<unsigned char>((value >> 24) & 0xFF)});
    }
    return tpb;
}

QString noConnectionText()
{
    return FbError::joinLines({QStringLiteral("A conexão desta transação não existe mais.")});
}
}

FbTransaction::FbTransaction(FbConnection& connection)
    : connection_(&connection)
{
    connection_->addUser(this);
}

FbTransaction::~FbTransaction()
{
    // An active transaction is ended by its close action without throwing, because a destructor
    // must not throw.
    abandon();
    // connection_ is null once the connection was destroyed, and then there is nothing to
    // unregister from.
    if (connection_)
        connection_->removeUser(this);
}

FbConnection& FbTransaction::connection() const
{
    if (!connection_)
        throw FbError(noConnectionText());
    return *connection_;
}

void FbTransaction::start()
{
    FbConnection& connection = this->connection();
    if (active())
        throw FbError(FbError::joinLines({QStringLiteral("A transação já está ativa.")}));
    // Connecting first lets a transaction start on a closed connection, also after that connection
    // was reopened on another database.
    connection.connect();
    FbStatus status(connection);
    const std::vector<unsigned char> tpb = transactionParameters(lockTimeout_);
    Firebird::ITransaction* handle
        = connection.attachment()->startTransaction(status.get(), unsigned(tpb.size()), tpb.data());
    status.check(connection.codec());
    // The handle is stored only after check() passed, so a failed start leaves the transaction
    // inactive.
    handle_ = handle;
}

void FbTransaction::requireActive() const
{
    if (!active())
        throw FbError(FbError::joinLines({QStringLiteral("A transação não está ativa.")}));
}

// commit and rollback release the interface when they succeed.
void FbTransaction::commit()
{
    requireActive();
    FbStatus status(*connection_);
    handle_->commit(status.get());
    status.check(connection_->codec());
    // If the commit fails, check() throws before this point, so the handle is kept and the
    // transaction stays active.
    handle_ = nullptr;
}

void FbTransaction::rollback()
{
    requireActive();
    FbStatus status(*connection_);
    handle_->rollback(status.get());
    status.check(connection_->codec());
    handle_ = nullptr;
}

void FbTransaction::commitRetaining()
{
    requireActive();
    FbStatus status(*connection_);
    handle_->commitRetaining(status.get());
    // The retaining forms keep the same handle, so the transaction remains active afterwards.
    status.check(connection_->codec());
}

void FbTransaction::rollbackRetaining()
{
    requireActive();
    FbStatus status(*connection_);
    handle_->rollbackRetaining(status.get());
    status.check(connection_->codec());
}

void FbTransaction::close()
{
    if (!active())
        return;
    // There is no default case because all four enum values are handled.
    switch (closeAction_) {
    case FbCloseAction::Commit: commit(); break;
    case FbCloseAction::CommitRetaining: commitRetaining(); break;
    case FbCloseAction::Rollback: rollback(); break;
    case FbCloseAction::RollbackRetaining: rollbackRetaining(); break;
    }
}

void FbTransaction::rollbackQuietly()
{
    if (!active())
        return;
    FbStatus status(*connection_);
    handle_->rollback(status.get());
    // A failed rollback does not release the interface, so it is released here before the pointer
    // is dropped.
    if (status.failed())
        handle_->release();
    handle_ = nullptr;
}

void FbTransaction::abandon()
{
    if (!active())
        return;
    // Both commit forms commit for good here, because nothing remains to retain once the object or
    // attachment goes away.
    const bool commits = closeAction_ == FbCloseAction::Commit || closeAction_ == FbCloseAction::CommitRetaining;
    if (commits) {
        FbStatus status(*connection_);
        handle_->commit(status.get());
        // A failed commit falls through to a quiet rollback, so the handle is let go in every
        // case.
        if (!status.failed()) {
            handle_ = nullptr;
            return;
        }
    }
    rollbackQuietly();
}

void FbTransaction::connectionClosing()
{
    abandon();
}

void FbTransaction::connectionDestroyed()
{
    // After this, connection() throws and the destructor skips removeUser.
    connection_ = nullptr;
}
