#pragma once
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

namespace Firebird {
class IAttachment;
class IMessageMetadata;
class ITransaction;
}
class FbClient;
class FbTextCodec;

// One column of a result.
struct FbFieldInfo {
    QString name;        // alias as the statement names it, made unique
    QString relation;    // table of the column, empty for expressions
    unsigned sqlType = 0; // SQL_TEXT, SQL_LONG, ... (without the null flag)
    int subType = 0;
    int scale = 0;
    unsigned length = 0; // bytes in the message
    unsigned charset = 0;
    bool nullable = true;
    QMetaType::Type valueType = QMetaType::UnknownType; // of the QVariant given for it
};

// Turns the output messages of a statement into rows of QVariant: integers,
// scaled numbers as double, text in the connection's character set (CHAR
// keeps its blank padding up to its declared length), dates and times,
// text blobs as QString, other blobs and OCTETS text as QByteArray, booleans.
// NULL is an invalid QVariant.
class FbRowReader {
public:
    FbRowReader(const FbClient& client, const FbTextCodec& codec, Firebird::IMessageMetadata* metadata);

    const QVector<FbFieldInfo>& fields() const { return fields_; }
    unsigned messageLength() const { return messageLength_; }
    // Blobs are read through the attachment in the given transaction.
    QVariantList read(const unsigned char* message, Firebird::IAttachment* attachment,
        Firebird::ITransaction* transaction) const;

private:
    struct Slot {
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    QVariant value(const FbFieldInfo& field, const unsigned char* data, Firebird::IAttachment* attachment,
        Firebird::ITransaction* transaction) const;
    QVariant text(const FbFieldInfo& field, const char* data, unsigned length) const;
    QVariant blob(const FbFieldInfo& field, const unsigned char* data, Firebird::IAttachment* attachment,
        Firebird::ITransaction* transaction) const;

    const FbClient& client_;
    const FbTextCodec& codec_;
    QVector<FbFieldInfo> fields_;
    QVector<Slot> slots_;
    unsigned messageLength_ = 0;
};
