#pragma once
#include "platform/firebird/FbConnection.h"

namespace Firebird {
class ITransaction;
}

// What close() does; also what happens to an active transaction when its
// connection disconnects or the object is destroyed (there the retaining forms
// end it, since nothing remains to retain).
enum class FbCloseAction { Commit, CommitRetaining, Rollback, RollbackRetaining };

// A read-committed read-write transaction (waiting on lock conflicts) on one
// connection. It can be started again after it ended, also after the
// connection was closed and opened on another database.
class FbTransaction : private FbConnectionUser {
public:
    explicit FbTransaction(FbConnection& connection);
    ~FbTransaction();
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;

    FbConnection& connection() const;

    // Default: RollbackRetaining, work not committed is undone.
    void setDefaultCloseAction(FbCloseAction action) { closeAction_ = action; }
    FbCloseAction defaultCloseAction() const { return closeAction_; }

    // How long a statement waits for a row another user has locked before it
    // fails; 0 waits without limit. An unattended run must not hang on a
    // store whose terminals keep a transaction open. Takes effect at start().
    static constexpr int defaultLockTimeoutSeconds = 60;
    void setLockTimeout(int seconds) { lockTimeout_ = seconds; }
    int lockTimeout() const { return lockTimeout_; }

    // Connects the connection when needed. Throws FbError; starting an active
    // transaction is an error.
    void start();
    bool active() const { return handle_ != nullptr; }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    // Applies the default close action; nothing when not active.
    void close();

private:
    friend class FbQuery;
    friend class FbCursor;

    Firebird::ITransaction* handle() const { return handle_; }
    // Ends the transaction by the non-retaining form of the close action,
    // ignoring failures (used when the attachment goes away).
    void abandon();
    // Rolls back ignoring failures; the handle is let go in any case.
    void rollbackQuietly();
    void requireActive() const;

    void connectionClosing() override;
    void connectionDestroyed() override;

    FbConnection* connection_;
    FbCloseAction closeAction_ = FbCloseAction::RollbackRetaining;
    int lockTimeout_ = defaultLockTimeoutSeconds;
    Firebird::ITransaction* handle_ = nullptr;
};
