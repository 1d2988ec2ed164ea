#pragma once
#include "platform/firebird/FbConnection.h"
#include "platform/firebird/FbRowReader.h"
#include "platform/firebird/FbTransaction.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace Firebird {
class IMessageMetadata;
class IResultSet;
class IStatement;
}

// A select read forward one row at a time, for results too large to keep in
// memory (FbQuery keeps every row). It runs in a transaction of its own that
// ends with the cursor (it only reads); the connection is connected on open.
// Disconnecting the connection closes the cursor.
class FbCursor : private FbConnectionUser {
public:
    explicit FbCursor(FbConnection& connection);
    ~FbCursor();
    FbCursor(const FbCursor&) = delete;
    FbCursor& operator=(const FbCursor&) = delete;

    // Prepares and opens the select. Throws FbError; afterwards no row is current.
    void open(const QString& sql);
    // Moves to the next row; false at the end (the cursor stays open until close()).
    bool fetch();
    void close();
    bool isOpen() const { return cursor_ != nullptr; }

    int fieldIndex(const QString& name) const; // -1 when absent
    // Value in the current row; an invalid QVariant for NULL. Throws
    // PelstromError for an unknown field name.
    QVariant value(const QString& name) const;

private:
    void release();
    void connectionClosing() override;
    void connectionDestroyed() override;

    FbConnection* connection_;
    FbTransaction transaction_;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IMessageMetadata* output_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    std::unique_ptr<FbRowReader> reader_;
    QByteArray message_;
    QHash<QString, int> fieldIndex_;
    QVariantList row_;
};
