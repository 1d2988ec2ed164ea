/*
 * Turns Firebird output messages into rows of QVariant. The constructor walks the metadata once.
 * For each column it records a name that is unique ignoring case, its SQL type, scale, length and
 * character set, and the QVariant type it yields. It also records where the value and its null
 * indicator sit in a message. read applies those offsets to every message. A nonzero indicator
 * gives an invalid QVariant; anything else is decoded by type. Scaled integers become doubles,
 * CHAR loses trailing blanks, and blobs are read in full through the attachment and transaction
 * the caller passes in.
 */
#include "platform/firebird/FbRowReader.h"

#include "platform/firebird/FbClient.h"
#include "platform/firebird/FbStatus.h"
#include "platform/firebird/FbTextCodec.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <cmath>
#include <cstring>

namespace {
// memcpy copies the bytes, so no aligned or typed access into the raw message buffer is needed.
template <typename T>
T readAs(const unsigned char* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Mirrors value() below: a negative scale makes an integer a Double, the octets character set
// gives bytes, and a text blob gives a QString.
QMetaType::Type valueTypeOf(unsigned sqlType, int subType, int scale, unsigned charset)
{
    switch (sqlType) {
    case SQL_SHORT:
    case SQL_LONG: return scale < 0 ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64: return scale < 0 ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return QMetaType::Double;
    case SQL_TEXT:
    case SQL_VARYING:
        return charset == FbTextCodec::octetsCharsetId ? QMetaType::QByteArray : QMetaType::QString;
    case SQL_TYPE_DATE: return QMetaType::QDate;
    case SQL_TYPE_TIME: return QMetaType::QTime;
    case SQL_TIMESTAMP: return QMetaType::QDateTime;
    case SQL_BLOB: return subType == isc_blob_text ? QMetaType::QString : QMetaType::QByteArray;
    case SQL_BOOLEAN: return QMetaType::Bool;
    default: return QMetaType::UnknownType;
    }
}

// Later duplicates get "_1", "_2", ... so that every field has its own name.
QString uniqueName(const QString& name, QSet<QString>& taken)
{
    QString candidate = name;
    // Names are compared ignoring case. With NAME and NAME_1 taken, another "name" tries name_1
    // (taken), then name_2, which it keeps.
    for (int n = 1; taken.contains(candidate.toUpper()); ++n)
        candidate = name + QLatin1Char('_') + QString::number(n);
    taken.insert(candidate.toUpper());
    return candidate;
}

double scaled(qint64 value, int scale)
{
    // Example: 12345 with scale -2 gives 12345 / 10^2 = 123.45.
    return static_cast<double>(value) / std::pow(10.0, -scale);
}
}

FbRowReader::FbRowReader(const FbClient& client, const FbTextCodec& codec, Firebird::IMessageMetadata* metadata)
    : client_(client)
    , codec_(codec)
{
    FbStatus status(client);
    const unsigned count = metadata->getCount(status.get());
    QSet<QString> taken;
    // The metadata calls share one status. The loop stops at the next column once a call has
    // failed, and the check at the end throws.
    for (unsigned i = 0; i < count && !status.failed(); ++i) {
        FbFieldInfo field;
        QString name = codec.decode(metadata->getAlias(status.get(), i));
        // An empty alias falls back to the field name.
        if (name.isEmpty())
            name = codec.decode(metadata->getField(status.get(), i));
        field.name = uniqueName(name, taken);
        field.relation = codec.decode(metadata->getRelation(status.get(), i));
        // In Firebird type codes the lowest bit marks a nullable column; masking it off leaves the
        // base type that the switches compare against.
        field.sqlType = metadata->getType(status.get(), i) & ~1u;
        field.subType = metadata->getSubType(status.get(), i);
        field.scale = metadata->getScale(status.get(), i);
        field.length = metadata->getLength(status.get(), i);
        // Only the low byte is kept as the character set id.
        field.charset = metadata->getCharSet(status.get(), i) & 0xFFu;
        field.nullable = metadata->isNullable(status.get(), i);
        field.valueType = valueTypeOf(field.sqlType, field.subType, field.scale, field.charset);
        fields_.append(field);
        // These offsets are where this column's value and its two-byte null indicator lie inside
        // each message.
        slots_.append({metadata->getOffset(status.get(), i), metadata->getNullOffset(status.get(), i)});
    }
    messageLength_ = metadata->getMessageLength(status.get());
    status.check(codec);
}

QVariantList FbRowReader::read(const unsigned char* message, Firebird::IAttachment* attachment,
    Firebird::ITransaction* transaction) const
{
    QVariantList row;
    row.reserve(fields_.size());
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        // A nonzero indicator means NULL, and the value bytes are then not read.
        const bool isNull = readAs<short>(message + slots_[i].nullOffset) != 0;
        row.append(isNull ? QVariant() : value(fields_[i], message + slots_[i].offset, attachment, transaction));
    }
    return row;
}

QVariant FbRowReader::value(const FbFieldInfo& field, const unsigned char* data,
    Firebird::IAttachment* attachment, Firebird::ITransaction* transaction) const
{
    switch (field.sqlType) {
    case SQL_SHORT: {
        const short v = readAs<short>(data);
        // Example: 150 in a column with scale -2 becomes 1.5; with scale 0 it stays an int.
        return field.scale < 0 ? QVariant(scaled(v, field.scale)) : QVariant(int(v));
    }
    case SQL_LONG: {
        const qint32 v = readAs<qint32>(data);
        return field.scale < 0 ? QVariant(scaled(v, field.scale)) : QVariant(int(v));
    }
    case SQL_INT64: {
        const qint64 v = readAs<qint64>(data);
        return field.scale < 0 ? QVariant(scaled(v, field.scale)) : QVariant(qlonglong(v));
    }
    case SQL_FLOAT: return double(readAs<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return readAs<double>(data);
    // CHAR fills its full declared length; text() trims the padding.
    case SQL_TEXT: return text(field, reinterpret_cast<const char*>(data), field.length);
    case SQL_VARYING:
        // A VARCHAR value starts with a two-byte length, and the characters follow it.
        return text(field, reinterpret_cast<const char*>(data) + 2, readAs<unsigned short>(data));
    case SQL_TYPE_DATE: {
        unsigned y, m, d;
        client_.util()->decodeDate(readAs<ISC_DATE>(data), &y, &m, &d);
        return QDate(int(y), int(m), int(d));
    }
    case SQL_TYPE_TIME: {
        unsigned h, mi, s, fraction;
        client_.util()->decodeTime(readAs<ISC_TIME>(data), &h, &mi, &s, &fraction);
        // Firebird time fractions count tenths of a millisecond, so 12345 becomes 1234 ms.
        return QTime(int(h), int(mi), int(s), int(fraction / 10));
    }
    case SQL_TIMESTAMP: {
        const auto stamp = readAs<ISC_TIMESTAMP>(data);
        unsigned y, m, d, h, mi, s, fraction;
        client_.util()->decodeDate(stamp.timestamp_date, &y, &m, &d);
        client_.util()->decodeTime(stamp.timestamp_time, &h, &mi, &s, &fraction);
        return QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(fraction / 10)));
    }
    case SQL_BLOB: return blob(field, data, attachment, transaction);
    // Any nonzero byte reads as true.
    case SQL_BOOLEAN: return readAs<unsigned char>(data) != 0;
    default: return {};
    }
}

QVariant FbRowReader::text(const FbFieldInfo& field, const char* data, unsigned length) const
{
    const QByteArray bytes(data, static_cast<qsizetype>(length));
    // Octets columns keep their raw bytes and skip the codec, matching valueTypeOf.
    if (field.charset == FbTextCodec::octetsCharsetId)
        return bytes;
    QString decoded = codec_.decode(bytes);
    if (field.sqlType == SQL_TEXT) {
        // CHAR arrives padded; the program compares and stores its codes
        // without the blanks ("1", not "1 "), as data-access layers do by default.
        while (decoded.endsWith(QLatin1Char(' ')))
            decoded.chop(1);
    }
    return decoded;
}

QVariant FbRowReader::blob(const FbFieldInfo& field, const unsigned char* data,
    Firebird::IAttachment* attachment, Firebird::ITransaction* transaction) const
{
    // The message holds only the blob id; the content is fetched from the server within the given
    // transaction.
    ISC_QUAD id = readAs<ISC_QUAD>(data);
    FbStatus status(client_);
    Firebird::IBlob* handle = attachment->openBlob(status.get(), transaction, &id, 0, nullptr);
    status.check(codec_);
    QByteArray bytes;
    // RESULT_SEGMENT means the segment was larger than the buffer and continues in the next call,
    // so both it and RESULT_OK append what arrived.
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        const int result = handle->getSegment(status.get(), sizeof buffer, buffer, &got);
        // Any other result ends the loop. The end of the blob leaves the status clean, while an
        // error is caught just below.
        if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT)
            break;
        bytes.append(buffer, got);
    }
    if (status.failed()) {
        // The error is taken before the handle is released, so it carries the failing call's text.
        FbError error = status.error(codec_);
        handle->release();
        throw error;
    }
    // A successful close releases the handle; on failure it is released directly.
    handle->close(status.get());
    if (status.failed())
        handle->release();
    // Only text blobs go through the connection codec; other subtypes stay bytes.
    if (field.subType == isc_blob_text)
        return codec_.decode(bytes);
    return bytes;
}
