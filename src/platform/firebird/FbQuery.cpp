/*
 * Runs one SQL statement and keeps its whole result in memory. run clears the previous result,
 * connects, and picks the caller's transaction or the query's own. It prepares the statement when
 * needed, then either drains a cursor into rows_ or executes once and keeps the single output row.
 * In autocommit the own transaction is committed after the work, and a scope guard rolls it back
 * when a step throws. Navigation only moves current_ and the eof/bof flags over rows_. When the
 * connection closes, the statement is freed. Once the connection is destroyed, calls that need it
 * throw.
 */
#include "platform/firebird/FbQuery.h"

#include "platform/firebird/FbClient.h"
#include "platform/firebird/FbStatus.h"

#include <QScopeGuard>

#include <utility>

namespace {
// Shaped by joinLines like the client's errors, so it takes the same path through error
// translation.
QString noConnectionText()
{
    return FbError::joinLines({QStringLiteral("A conexão desta consulta não existe mais.")});
}
}

FbQuery::FbQuery(FbConnection& connection, FbTransaction* transaction)
    : connection_(&connection)
    , transaction_(nullptr)
    , ownTransaction_(connection)
{
    connection_->addUser(this);
    setTransaction(transaction);
}

FbQuery::~FbQuery()
{
    freeStatement();
    if (connection_)
        connection_->removeUser(this);
}

FbConnection& FbQuery::connection() const
{
    if (!connection_)
        throw FbError(noConnectionText());
    return *connection_;
}

void FbQuery::setTransaction(FbTransaction* transaction)
{
    // Addresses are compared, so the transaction must belong to this very connection object. After
    // connectionDestroyed, any non-null transaction is refused, while nullptr is still accepted.
    if (transaction && &transaction->connection() != connection_)
        throw FbError(FbError::joinLines({QStringLiteral("A transação pertence a outra conexão.")}));
    // Switching transactions drops the kept rows, but the prepared statement stays.
    close();
    transaction_ = transaction;
}

void FbQuery::setSql(const QString& sql)
{
    close();
    // The statement was prepared for the old text, so it goes too, and prepared() becomes false.
    freeStatement();
    sql_ = sql;
}

FbTransaction& FbQuery::usableTransaction()
{
    // The caller's transaction wins; the own one is used only in autocommit. Either one is started
    // when inactive, so a caller's ended transaction is restarted here.
    FbTransaction& transaction = transaction_ ? *transaction_ : ownTransaction_;
    if (!transaction.active())
        transaction.start();
    return transaction;
}

void FbQuery::prepare()
{
    if (prepared())
        return;
    connection().connect();
    FbTransaction& transaction = usableTransaction();
    // The guard only ever touches ownTransaction_, never the caller's. In autocommit, preparing
    // alone still opens and then commits a transaction of its own.
    const auto undoOwnWork = qScopeGuard([this] { ownTransaction_.rollbackQuietly(); });
    prepareIn(transaction);
    if (autoCommit())
        ownTransaction_.commit();
}

void FbQuery::prepareIn(FbTransaction& transaction)
{
    if (prepared())
        return;
    // For example, a statement whose row reader failed to build: statement_ is set but reader_ is
    // null, so prepared() was false.
    freeStatement(); // what a failed earlier attempt may have left
    FbConnection& connection = this->connection();
    const QByteArray text = connection.codec().encode(sql_);
    FbStatus status(connection);
    Firebird::IStatement* statement = connection.attachment()->prepare(status.get(), transaction.handle(),
        static_cast<unsigned>(text.size()), text.constData(), SQL_DIALECT_V6,
        Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check(connection.codec());
    // statement_ is stored only after a successful prepare, so a failed prepare leaves it null.
    statement_ = statement;
    output_ = statement_->getOutputMetadata(status.get());
    // Both calls share one status, and the single check below catches a failure in either. That
    // check frees the half-built statement before it throws.
    hasCursor_ = (statement_->getFlags(status.get()) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
    if (status.failed()) {
        const FbError error = status.error(connection.codec());
        freeStatement();
        throw error;
    }
    reader_ = std::make_unique<FbRowReader>(connection.client(), connection.codec(), output_);
    fields_ = reader_->fields();
    // Upper-case keys make fieldIndex ignore case.
    for (int i = 0; i < fields_.size(); ++i)
        fieldIndex_.insert(fields_[i].name.toUpper(), i);
}

void FbQuery::open()
{
    run();
}

void FbQuery::execute()
{
    run();
}

void FbQuery::run()
{
    // Only the previous result goes; the prepared statement is reused while the text is unchanged.
    close();
    connection().connect();
    FbTransaction& transaction = usableTransaction();
    // The own transaction is committed at the end of the work; after a
    // failure it is rolled back (a no-op once committed).
    const auto undoOwnWork = qScopeGuard([this] { ownTransaction_.rollbackQuietly(); });
    prepareIn(transaction);
    // A select drains its cursor into rows_. Anything else runs once and keeps at most one row of
    // output values.
    if (hasCursor_)
        fetchCursor(transaction);
    else
        executeStatement(transaction);
    // The commit waits until every row, blobs included, has been read inside the transaction.
    if (autoCommit())
        ownTransaction_.commit();
    // A select is active even with zero rows. A statement without output fields leaves active()
    // false.
    active_ = hasCursor_ || !fields_.isEmpty();
    // first sets eof_ when no row came back, so an empty select gives active() and eof() both
    // true.
    first();
}

void FbQuery::fetchCursor(FbTransaction& transaction)
{
    FbConnection& connection = this->connection();
    FbStatus status(connection);
    // The cursor runs in the same transaction as the prepare and uses the prepared output
    // metadata, so the messages match the reader's layout.
    Firebird::IResultSet* cursor = statement_->openCursor(status.get(), transaction.handle(), nullptr, nullptr, output_, 0);
    status.check(connection.codec());
    // A cursor left open would block the statement's next run: after any
    // failure the statement goes with it and is prepared again next time.
    const auto dropOnFailure = qScopeGuard([&] {
        if (!cursor)
            return;
        cursor->release();
        rows_.clear();
        freeStatement();
    });
    QByteArray message(static_cast<qsizetype>(reader_->messageLength()), '\0');
    auto* buffer = reinterpret_cast<unsigned char*>(message.data());
    while (cursor->fetchNext(status.get(), buffer) == Firebird::IStatus::RESULT_OK) {
        rows_.append(reader_->read(buffer, connection.attachment(), transaction.handle()));
        status.watchAgain();
    }
    // The loop stops on any non-OK result. check throws only if an error came with it, and the
    // guard then drops the cursor, the rows and the statement.
    status.check(connection.codec());
    cursor->close(status.get()); // releases the cursor when it succeeds
    status.check(connection.codec());
    // Clearing the pointer disarms the guard: the closed cursor is not released twice, and the
    // rows are kept.
    cursor = nullptr;
}

void FbQuery::executeStatement(FbTransaction& transaction)
{
    FbConnection& connection = this->connection();
    FbStatus status(connection);
    QByteArray message(static_cast<qsizetype>(reader_->messageLength()), '\0');
    auto* buffer = reinterpret_cast<unsigned char*>(message.data());
    // The output metadata and buffer are passed only when there are output fields; otherwise both
    // are null.
    const bool hasOutput = !fields_.isEmpty();
    statement_->execute(status.get(), transaction.handle(), nullptr, nullptr, hasOutput ? output_ : nullptr,
        hasOutput ? buffer : nullptr);
    status.check(connection.codec());
    if (hasOutput)
        rows_.append(reader_->read(buffer, connection.attachment(), transaction.handle()));
    // fetchCursor never sets executed_ and close clears it, so rowsAffected returns 0 after a
    // select or a close.
    executed_ = true;
}

// Asked of the server only when wanted: it costs a round trip.
qint64 FbQuery::rowsAffected() const
{
    // Returns 0 when there is nothing to ask, and also when the server call fails.
    if (!executed_ || !statement_ || !connection_)
        return 0;
    FbStatus status(*connection_);
    const auto count = static_cast<qint64>(statement_->getAffectedRecords(status.get()));
    return status.failed() ? 0 : count;
}

void FbQuery::close()
{
    // The prepared statement and field list stay; only the result and the position are reset.
    active_ = false;
    rows_.clear();
    current_ = 0;
    eof_ = bof_ = true;
    executed_ = false;
}

void FbQuery::freeStatement()
{
    if (output_)
        output_->release();
    output_ = nullptr;
    // A successful free releases the statement. On failure it is released directly. Without a
    // connection the pointer is only dropped.
    if (statement_ && connection_) {
        FbStatus status(*connection_);
        statement_->free(status.get()); // releases the statement when it succeeds
        if (status.failed())
            statement_->release();
    }
    statement_ = nullptr;
    reader_.reset();
    fields_.clear();
    fieldIndex_.clear();
    hasCursor_ = false;
}

void FbQuery::first()
{
    current_ = 0;
    bof_ = true;
    // With 3 rows: current_ 0, bof true, eof false. With no rows, eof is true as well.
    eof_ = rows_.isEmpty();
}

void FbQuery::next()
{
    // With 3 rows and current_ 2, the test 3 < 3 fails, so eof_ is set and row 2 stays current.
    if (current_ + 1 < rows_.size()) {
        ++current_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void FbQuery::prior()
{
    // At the first row, prior only sets bof_ and row 0 stays current.
    if (current_ > 0) {
        --current_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

void FbQuery::last()
{
    current_ = rows_.isEmpty() ? 0 : int(rows_.size()) - 1;
    eof_ = true;
    // With one row or none, the last row is also the first, so bof_ is set too.
    bof_ = rows_.size() <= 1;
}

void FbQuery::setRecNo(int number)
{
    if (rows_.isEmpty())
        return;
    // number is 1-based and clamped. With 3 rows, setRecNo(0) lands on current_ 0 and setRecNo(9)
    // on current_ 2.
    current_ = qBound(0, number - 1, int(rows_.size()) - 1);
    eof_ = false;
    bof_ = current_ == 0;
}

QStringList FbQuery::fieldNames() const
{
    QStringList names;
    for (const FbFieldInfo& field : fields_)
        names.append(field.name);
    return names;
}

int FbQuery::fieldIndex(const QString& name) const
{
    return fieldIndex_.value(name.toUpper(), -1);
}

QVariant FbQuery::value(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw PelstromError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return value(index);
}

QVariant FbQuery::value(int index) const
{
    // An invalid QVariant is returned for no row or an out-of-range index. A NULL is already
    // stored as an invalid QVariant by the reader.
    if (rows_.isEmpty() || index < 0 || index >= fields_.size())
        return {};
    return rows_.at(current_).at(index);
}

void FbQuery::connectionClosing()
{
    // Both the result and the statement must go before the attachment ends; the next run prepares
    // again.
    close();
    freeStatement();
}

void FbQuery::connectionDestroyed()
{
    // After this, connection() throws, and freeStatement and rowsAffected skip their server calls.
    connection_ = nullptr;
}
