/*
 * Streams a select one row at a time. open prepares the text inside the cursor's own transaction,
 * builds a row reader and a case-insensitive name index from the output metadata, then opens a
 * server cursor. fetch decodes each next message into row_, reusing one buffer. close frees the
 * cursor and statement through release and then rolls the read-only transaction back. As a
 * connection user, the cursor drops its handles when the connection closes, and it forgets the
 * connection when that is destroyed, so a later open throws.
 */
#include "platform/firebird/FbCursor.h"

#include "platform/SilentAbort.h"
#include "platform/firebird/FbClient.h"
#include "platform/firebird/FbStatus.h"

FbCursor::FbCursor(FbConnection& connection)
    : connection_(&connection)
    , transaction_(connection)
{
    // Registering lets the connection call connectionClosing before it detaches, so the cursor and
    // statement handles never outlive the attachment.
    connection_->addUser(this);
}

FbCursor::~FbCursor()
{
    close();
    // connection_ is null after connectionDestroyed, and then there is nothing to unregister from.
    if (connection_)
        connection_->removeUser(this);
}

void FbCursor::open(const QString& sql)
{
    // Reopening first drops the previous cursor, statement and transaction, so each open starts
    // clean.
    close();
    if (!connection_)
        throw FbError(FbError::joinLines({QStringLiteral("A conexão deste cursor não existe mais.")}));
    connection_->connect();
    // close has just ended any earlier transaction, so every open reads in a fresh one.
    transaction_.start();
    try {
        const FbTextCodec& codec = connection_->codec();
        FbStatus status(*connection_);
        const QByteArray text = codec.encode(sql);
        // The text is sent in the connection's character set; SQL_DIALECT_V6 is dialect 3.
        statement_ = connection_->attachment()->prepare(status.get(), transaction_.handle(),
            static_cast<unsigned>(text.size()), text.constData(), SQL_DIALECT_V6,
            Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        status.check(codec);
        output_ = statement_->getOutputMetadata(status.get());
        status.check(codec);
        reader_ = std::make_unique<FbRowReader>(connection_->client(), codec, output_);
        // Keys are upper-cased so lookups ignore case; the reader already made names unique
        // ignoring case, so no key overwrites another.
        for (int i = 0; i < reader_->fields().size(); ++i)
            fieldIndex_.insert(reader_->fields()[i].name.toUpper(), i);
        // Every fetch reuses this buffer, sized to one output message, and fetchNext overwrites it
        // each time.
        message_ = QByteArray(static_cast<qsizetype>(reader_->messageLength()), '\0');
        cursor_ = statement_->openCursor(status.get(), transaction_.handle(), nullptr, nullptr, output_, 0);
        status.check(codec);
    } catch (...) {
        close();
        throw;
    }
}

bool FbCursor::fetch()
{
    // Clearing first means a false return leaves no current row, so value() then gives an invalid
    // QVariant.
    row_.clear();
    if (!cursor_)
        return false;
    FbStatus status(*connection_);
    auto* buffer = reinterpret_cast<unsigned char*>(message_.data());
    // Any result other than OK ends the rows. check throws only when the status holds an error;
    // otherwise the end was reached.
    if (cursor_->fetchNext(status.get(), buffer) != Firebird::IStatus::RESULT_OK) {
        status.check(connection_->codec());
        return false;
    }
    // Blob columns are read through this attachment and transaction, so rows must be read while
    // both are alive.
    row_ = reader_->read(buffer, connection_->attachment(), transaction_.handle());
    return true;
}

void FbCursor::close()
{
    release();
    if (transaction_.active())
        transaction_.rollbackQuietly(); // read only: nothing to keep
}

// Frees cursor and statement; failures are ignored, the handles go in any case.
void FbCursor::release()
{
    row_.clear();
    fieldIndex_.clear();
    reader_.reset();
    // A successful close releases the cursor. If close fails, the reference is released directly.
    // Without a connection no status can be built, and the pointer is simply dropped.
    if (cursor_ && connection_) {
        FbStatus status(*connection_);
        cursor_->close(status.get());
        if (status.failed())
            cursor_->release();
    }
    cursor_ = nullptr;
    if (output_)
        output_->release();
    output_ = nullptr;
    if (statement_ && connection_) {
        FbStatus status(*connection_);
        statement_->free(status.get());
        if (status.failed())
            statement_->release();
    }
    statement_ = nullptr;
}

int FbCursor::fieldIndex(const QString& name) const
{
    return fieldIndex_.value(name.toUpper(), -1);
}

QVariant FbCursor::value(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw PelstromError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return index < row_.size() ? row_.at(index) : QVariant();
}

void FbCursor::connectionClosing()
{
    // Only the server handles are freed here; the transaction is not touched.
    release();
}

void FbCursor::connectionDestroyed()
{
    // From now on open throws, and release skips its server calls.
    connection_ = nullptr;
}
