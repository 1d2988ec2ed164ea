/*
 * Integration tests of FbTransaction on a fresh loja.sql database. A second attachment, observer,
 * stands for another user who sees only committed work. Each test changes Param01.DbVersao, whose
 * committed value starts at 000001, through a transaction on connection. It then compares
 * versionIn, read inside that transaction, with committedVersion, read by observer in autocommit.
 * The cases cover retaining commit and rollback, the close action applied by close(), destruction
 * and disconnect, reuse across databases, misuse errors and the lock timeout.
 */
#include "FbTestDatabase.h"
#include "TestSupport.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbQuery.h"

namespace {
class FbTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELSTROM_REQUIRE_FIREBIRD();
        database = std::make_unique<FbTestDatabase>(QStringLiteral("loja.sql"));
        database->configure(connection);
        // Both attachments point at the same database, so observer can check what the transaction
        // on connection has committed.
        database->configure(observer);
    }
    void TearDown() override
    {
        connection.disconnect();
        observer.disconnect();
    }

    // Reuses the caller's query, so the statement runs in whatever transaction that query was
    // built with.
    void exec(FbQuery& query, const QString& sql)
    {
        query.setSql(sql);
        query.execute();
    }

    // What another attachment sees: only committed work.
    QString committedVersion()
    {
        FbQuery query(observer);
        query.setSql(QStringLiteral("select DbVersao from Param01"));
        query.open();
        return query.value(0).toString();
    }

    // What the transaction itself sees.
    QString versionIn(FbTransaction& transaction)
    {
        FbQuery query(connection, &transaction);
        query.setSql(QStringLiteral("select DbVersao from Param01"));
        query.open();
        return query.value(0).toString();
    }

    std::unique_ptr<FbTestDatabase> database;
    FbConnection connection;
    FbConnection observer;
};
}

// The default close action is RollbackRetaining. After rollbackRetaining the transaction is still
// active and sees 000001 again, and a later update in it still commits as 000003.
TEST_F(FbTransactionTest, RollbackRetainingUndoesAndKeepsTheTransaction)
{
    FbTransaction transaction(connection);
    EXPECT_EQ(transaction.defaultCloseAction(), FbCloseAction::RollbackRetaining);
    transaction.start();
    FbQuery query(connection, &transaction);
    exec(query, QStringLiteral("update Param01 set DbVersao = '000002'"));
    EXPECT_EQ(versionIn(transaction), QStringLiteral("000002"));
    EXPECT_EQ(committedVersion(), QStringLiteral("000001"));
    transaction.rollbackRetaining();
    EXPECT_TRUE(transaction.active());
    EXPECT_EQ(versionIn(transaction), QStringLiteral("000001"));
    exec(query, QStringLiteral("update Param01 set DbVersao = '000003'"));
    transaction.commit();
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(committedVersion(), QStringLiteral("000003"));
}

// commitRetaining publishes 000002 to observer while keeping the same transaction active for more
// work.
TEST_F(FbTransactionTest, CommitRetainingKeepsTheTransactionUsable)
{
    FbTransaction transaction(connection);
    transaction.start();
    FbQuery query(connection, &transaction);
    exec(query, QStringLiteral("update Param01 set DbVersao = '000002'"));
    transaction.commitRetaining();
    EXPECT_TRUE(transaction.active());
    EXPECT_EQ(committedVersion(), QStringLiteral("000002"));
    exec(query, QStringLiteral("update Param01 set DbVersao = '000003'"));
    transaction.rollbackRetaining(); // undoes only the work after the commit
    EXPECT_EQ(versionIn(transaction), QStringLiteral("000002"));
    EXPECT_EQ(committedVersion(), QStringLiteral("000002"));
}

// An unstarted transaction is started by its first query. close() applies the default
// RollbackRetaining, so the transaction stays active with the update undone.
TEST_F(FbTransactionTest, ClosingWithoutCommitUndoesTheWork)
{
    {
        FbTransaction transaction(connection);
        FbQuery query(connection, &transaction);
        exec(query, QStringLiteral("update Param01 set DbVersao = '000002'")); // starts the transaction
        EXPECT_TRUE(transaction.active());
        transaction.close();
        EXPECT_TRUE(transaction.active()); // rollback retaining keeps the context
        EXPECT_EQ(versionIn(transaction), QStringLiteral("000001"));
        exec(query, QStringLiteral("update Param01 set DbVersao = '000004'"));
    } // destroyed while active
    // Destroying the active transaction did not commit 000004: observer still reads 000001.
    EXPECT_EQ(committedVersion(), QStringLiteral("000001"));

    FbTransaction transaction(connection);
    FbQuery query(connection, &transaction);
    exec(query, QStringLiteral("update Param01 set DbVersao = '000005'"));
    connection.disconnect(); // ends the transaction by its close action
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(committedVersion(), QStringLiteral("000001"));
}

TEST_F(FbTransactionTest, CommitAsCloseActionKeepsTheWork)
{
    FbTransaction transaction(connection);
    // With Commit as the close action, close() commits and ends the transaction, unlike the
    // retaining default.
    transaction.setDefaultCloseAction(FbCloseAction::Commit);
    FbQuery query(connection, &transaction);
    exec(query, QStringLiteral("update Param01 set DbVersao = '000006'"));
    transaction.close();
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(committedVersion(), QStringLiteral("000006"));
}

// One transaction and one query are reused after the connection is repointed at a second database.
// Disconnecting ends the transaction that commitRetaining left active, so start() succeeds again
// on the next pass.
TEST_F(FbTransactionTest, OneTransactionServesDatabaseAfterDatabase)
{
    FbTestDatabase secondDatabase(QStringLiteral("loja.sql"));
    FbTransaction transaction(connection);
    FbQuery query(connection, &transaction);
    for (const FbTestDatabase* target : {database.get(), &secondDatabase}) {
        connection.disconnect();
        target->configure(connection);
        connection.connect();
        transaction.start();
        exec(query, QStringLiteral("update Param01 set DbVersao = '000007'"));
        transaction.commitRetaining();
    }
    connection.disconnect();
    // observer is still configured for the first database, and second checks the other one; both
    // must hold the committed 000007.
    EXPECT_EQ(committedVersion(), QStringLiteral("000007"));
    FbConnection second;
    secondDatabase.configure(second);
    FbQuery check(second);
    check.setSql(QStringLiteral("select DbVersao from Param01"));
    check.open();
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("000007"));
    second.disconnect();
}

// Each of these is rejected with FbError: commit or a retaining rollback before start, a second
// start, and giving a query a transaction that belongs to another connection.
TEST_F(FbTransactionTest, MisuseIsAnError)
{
    FbTransaction transaction(connection);
    EXPECT_THROW(transaction.commit(), FbError);
    EXPECT_THROW(transaction.rollbackRetaining(), FbError);
    transaction.start();
    EXPECT_THROW(transaction.start(), FbError);
    transaction.rollback();
    FbConnection other;
    FbTransaction foreign(other);
    FbQuery query(connection);
    EXPECT_THROW(query.setTransaction(&foreign), FbError);
}

TEST_F(FbTransactionTest, RowLockedByAnotherUserFailsAfterTheLockTimeout)
{
    // holder, on the observer attachment, takes the row lock on Param01 and keeps it uncommitted
    // for the rest of the test.
    FbTransaction holder(observer);
    holder.setLockTimeout(0);
    holder.start();
    FbQuery lock(observer, &holder);
    exec(lock, QStringLiteral("update Param01 set DbVersao = '000009'"));

    FbTransaction transaction(connection);
    EXPECT_EQ(transaction.lockTimeout(), FbTransaction::defaultLockTimeoutSeconds);
    // One second instead of defaultLockTimeoutSeconds, so the blocked update fails quickly.
    transaction.setLockTimeout(1);
    transaction.start();
    FbQuery query(connection, &transaction);
    try {
        exec(query, QStringLiteral("update Param01 set DbVersao = '000002'"));
        ADD_FAILURE() << "the update waited for the lock and then went through";
    } catch (const FbError& error) {
        // The server reports the expired wait as a deadlock / update conflict.
        EXPECT_TRUE(error.text().contains(QStringLiteral("deadlock"))) << error.text().toStdString();
    }
    // Rolling back holder releases the row lock taken at the start of the test.
    transaction.rollback();
    holder.rollback();
}
