#pragma once
#include "platform/firebird/FbConnection.h"
#include "platform/firebird/FbRowReader.h"
#include "platform/firebird/FbTransaction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Firebird {
class IMessageMetadata;
class IStatement;
}

// One SQL statement on a connection. With a transaction it runs there (the
// caller commits; an inactive transaction is started); without one it commits
// by itself: every open or execute runs in a transaction of its own that is
// committed at its end, or rolled back when it fails. The connection is
// connected on first use. Statements take no parameters.
//
// Rows are fetched in full when the statement runs and kept in memory, so
// navigation, recordCount and blob values need nothing more of the server.
// Navigation follows the dataset rules of the program: after open the first
// row is current; next() past the last row sets eof() and keeps the last row
// current; last() also sets eof().
class FbQuery : private FbConnectionUser {
public:
    explicit FbQuery(FbConnection& connection, FbTransaction* transaction = nullptr);
    ~FbQuery();
    FbQuery(const FbQuery&) = delete;
    FbQuery& operator=(const FbQuery&) = delete;

    FbConnection& connection() const;
    FbTransaction* transaction() const { return transaction_; }
    // The transaction must be on the same connection; nullptr means autocommit.
    void setTransaction(FbTransaction* transaction);
    bool autoCommit() const { return transaction_ == nullptr; }

    // A new text closes the query and drops the prepared statement.
    void setSql(const QString& sql);
    QString sql() const { return sql_; }

    void prepare();
    bool prepared() const { return reader_ != nullptr; }
    // Runs the statement and keeps its rows. open() and execute() do the same;
    // afterwards active() tells whether the statement gave a result (a select,
    // or a statement with output values).
    void open();
    void execute();
    void close();
    bool active() const { return active_; }
    // Rows inserted, updated or deleted by the last execute of a statement
    // without a cursor; 0 once the query was closed or given another text.
    qint64 rowsAffected() const;

    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void next();
    void prior();
    void last();
    int recordCount() const { return int(rows_.size()); }
    // 1-based number of the current row; 0 when there is none.
    int recNo() const { return rows_.isEmpty() ? 0 : current_ + 1; }
    void setRecNo(int number);

    // Fields of the prepared statement, by name ignoring case.
    int fieldCount() const { return int(fields_.size()); }
    QStringList fieldNames() const;
    const FbFieldInfo& fieldInfo(int index) const { return fields_.at(index); }
    int fieldIndex(const QString& name) const; // -1 when absent
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // Value in the current row; an invalid QVariant for NULL or no row.
    // Throws PelstromError for an unknown field name.
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    bool isNull(const QString& name) const { return !value(name).isValid(); }

private:
    void run();
    void prepareIn(FbTransaction& transaction);
    void fetchCursor(FbTransaction& transaction);
    void executeStatement(FbTransaction& transaction);
    void freeStatement();
    FbTransaction& usableTransaction();

    void connectionClosing() override;
    void connectionDestroyed() override;

    FbConnection* connection_;
    FbTransaction* transaction_;
    FbTransaction ownTransaction_;
    QString sql_;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IMessageMetadata* output_ = nullptr;
    std::unique_ptr<FbRowReader> reader_;
    QVector<FbFieldInfo> fields_;
    QHash<QString, int> fieldIndex_;
    bool hasCursor_ = false;

    bool active_ = false;
    QList<QVariantList> rows_;
    int current_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    bool executed_ = false;
};
