/*
 * Keeps rows column by column in numbered slots and shows them through a view, a vector of slot
 * numbers that is rebuilt lazily whenever it is marked dirty. A rebuild takes candidate slots,
 * which per-field indexes narrow where an equality allows, keeps those that pass the master link
 * and the filter, and sorts them by the sort keys. Edits and inserts work on a buffer that post
 * writes into the slots, then patches the view in place. Deleted rows leave dead slots until
 * compaction renumbers them. Calculated fields are filled by the onCalcFields handler, notices are
 * held back while controls are disabled, and the highest value of each field is cached by slot.
 */
#include "platform/memtable/MemTable.h"

#include <QScopeGuard>

#include "platform/SilentAbort.h"
#include "platform/memtable/DataSource.h"
#include "platform/memtable/FieldIndex.h"
#include "platform/memtable/FilterExpression.h"
#include "platform/memtable/MemColumn.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Compaction renumbers slots; below this many deleted rows it is not worth it.
constexpr int kCompactAfter = 1024;

// m_maxSlot besides a row: not known, or known that no row has a value.
constexpr int kMaxUnknown = -1;
constexpr int kMaxNone = -2;

// Splits a list of names on commas or semicolons and trims each one, so "Id; Name ,," gives ["Id",
// "Name"].
QStringList fieldList(const QString& names)
{
    QStringList list;
    for (const QString& part : names.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        // SkipEmptyParts keeps a part made only of spaces, such as the middle of "A, ,B"; this
        // test drops it.
        if (!part.trimmed().isEmpty())
            list << part.trimmed();
    }
    return list;
}

} // namespace

MemTable::MemTable(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
}

MemTable::~MemTable() = default;

// ---------------------------------------------------------------------------
// Fields

MemField& MemTable::addField(const QString& name, FieldType type, int size, bool calculated)
{
    // Fields are added only while the table is closed, since views, buffers and indexes all assume
    // a fixed field count.
    if (isActive())
        throw PelstromError(QStringLiteral("Não é possível incluir o campo \"%1\" na tabela %2 aberta.").arg(name, m_name));
    if (findField(name))
        throw PelstromError(QStringLiteral("O campo \"%1\" já existe na tabela %2.").arg(name, m_name));
    const int index = fieldCount();
    // The field's index is its position in m_fields, and m_columns, m_indexes and m_maxSlot are
    // kept in step with it.
    m_fields.emplace_back(new MemField(this, index, name, type, size, calculated));
    auto column = MemColumn::create(type);
    // Rows that already exist get a null in the new column, so every column keeps exactly
    // m_slotCount entries.
    for (int slot = 0; slot < m_slotCount; ++slot)
        column->appendNull();
    m_columns.push_back(std::move(column));
    // An empty pointer; indexFor builds the index the first time a lookup needs it.
    m_indexes.emplace_back();
    m_maxSlot.push_back(kMaxUnknown);
    return *m_fields.back();
}

MemField& MemTable::field(int i)
{
    // at() throws std::out_of_range for an index outside the fields.
    return *m_fields.at(size_t(i));
}

const MemField& MemTable::field(int i) const
{
    return *m_fields.at(size_t(i));
}

MemField* MemTable::findField(const QString& name)
{
    // Most callers spell the name as declared: an exact comparison (sizes
    // first) finds them at a fraction of the cost of folding the case, and
    // of a QHash, whose seeded string hash costs more than the whole scan.
    for (auto& f : m_fields) {
        if (f->name() == name)
            return f.get();
    }
    // The exact pass compares the name untrimmed; this pass trims it and ignores case, so " name "
    // still finds "Name".
    const QString trimmed = name.trimmed();
    for (auto& f : m_fields) {
        if (f->name().compare(trimmed, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

const MemField* MemTable::findField(const QString& name) const
{
    return const_cast<MemTable*>(this)->findField(name);
}

MemField& MemTable::fieldByName(const QString& name)
{
    if (MemField* f = findField(name))
        return *f;
    throw PelstromError(QStringLiteral("O campo \"%1\" não existe na tabela %2.").arg(name, m_name));
}

const MemField& MemTable::fieldByName(const QString& name) const
{
    return const_cast<MemTable*>(this)->fieldByName(name);
}

// ---------------------------------------------------------------------------
// Opening and the active record

void MemTable::open()
{
    if (isActive())
        return;
    m_state = TableState::Browse;
    // The master key is taken before the view restarts, so the first rebuild already follows the
    // master's current row.
    m_masterValues = masterKey();
    restartView();
}

void MemTable::close()
{
    if (!isActive())
        return;
    // Closing drops a pending edit without posting it; the rows stay, and a closed table's view
    // rebuilds empty.
    m_buffer.clear();
    m_modified = false;
    m_calcStale = false;
    m_state = TableState::Inactive;
    invalidateView(true);
    notifyChanged();
    notifyScrolled();
}

void MemTable::checkActive() const
{
    if (!isActive())
        throw PelstromError(QStringLiteral("Não é possível executar esta operação com a tabela %1 fechada.").arg(m_name));
}

// Leaving a row posts its pending changes; an untouched edit or insert is
// dropped.
void MemTable::checkBrowseMode()
{
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        return;
    // If post throws, the exception reaches the caller and the move it was about to make does not
    // happen.
    if (m_modified)
        post();
    else
        cancel();
}

QVariant MemTable::storedValue(int slot, int fieldIndex) const
{
    return m_columns[size_t(fieldIndex)]->get(slot);
}

QVariant MemTable::activeValue(int fieldIndex) const
{
    // While calculating or editing, values come from the buffer; reading a calculated field first
    // runs any calculation left pending by earlier sets.
    if (m_calcDepth > 0 || m_state == TableState::Edit || m_state == TableState::Insert) {
        if (m_fields[size_t(fieldIndex)]->isCalculated())
            refreshCalcFields();
        return m_buffer[size_t(fieldIndex)];
    }
    if (!isActive())
        return {};
    ensureView();
    if (m_pos < 0)
        return {};
    // m_pos indexes the view, and the view entry is the slot that holds the values.
    return storedValue(m_view[size_t(m_pos)], fieldIndex);
}

void MemTable::setActiveValue(int fieldIndex, const QVariant& converted)
{
    checkActive();
    const MemField& f = field(fieldIndex);
    // Calculated fields may be written only from inside the calculation handler, and ordinary
    // fields only outside it.
    if (f.isCalculated() != (m_calcDepth > 0)) {
        if (f.isCalculated())
            throw PelstromError(QStringLiteral("O campo calculado \"%1\" não pode ser alterado.").arg(f.name()));
        throw PelstromError(QStringLiteral("O campo \"%1\" não pode ser alterado durante o cálculo.").arg(f.name()));
    }
    if (m_calcDepth == 0 && m_state != TableState::Edit && m_state != TableState::Insert)
        throw PelstromError(QStringLiteral("A tabela %1 não está em modo de edição ou inclusão.").arg(m_name));
    m_buffer[size_t(fieldIndex)] = converted;
    // Writes to calculated fields neither mark the row modified nor stale, so the handler's own
    // writes cannot trigger another run or keep an untouched insert from being dropped.
    if (f.isCalculated())
        return;
    m_modified = true;
    // Marked stale so the next read of a calculated field, or the next event handler, recalculates
    // once.
    m_calcStale = true;
    notifyRecordChanged();
}

void MemTable::runCalcFields()
{
    m_calcStale = false;
    if (!onCalcFields)
        return;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // Calculated values start from null on every run, so one the handler does not set stays
        // null.
        if (m_fields[i]->isCalculated())
            m_buffer[i] = QVariant();
    }
    ++m_calcDepth;
    // The guard lowers the depth even when the handler throws, so later sets of calculated fields
    // are refused again.
    const auto depth = qScopeGuard([this] { --m_calcDepth; });
    onCalcFields(*this);
}

// Setting fields one after another calculates once, when someone looks.
void MemTable::refreshCalcFields() const
{
    // Skipped inside a calculation run, so a handler that reads a calculated field does not
    // recurse.
    if (m_calcStale && m_calcDepth == 0 && (m_state == TableState::Edit || m_state == TableState::Insert))
        const_cast<MemTable*>(this)->runCalcFields();
}

void MemTable::loadBuffer(int slot)
{
    // Sized to the current field count before every field is copied from the slot.
    m_buffer.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_buffer[i] = storedValue(slot, int(i));
}

void MemTable::storeBuffer(int slot)
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_columns[i]->set(slot, m_buffer[i]);
}

// A new row holding the buffer's values.
int MemTable::newSlot()
{
    // The buffer becomes a new last slot in every column; its number is the old m_slotCount.
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i]->append(m_buffer[i]);
    m_alive.push_back(true);
    ++m_aliveCount;
    // Called before the count grows, with the number of the slot just appended to the columns.
    maxStored(m_slotCount);
    return m_slotCount++;
}

void MemTable::removeSlot(int slot)
{
    // Index entries and max caches are removed while the slot still holds its values, since the
    // index erase looks them up by value.
    indexErase(slot);
    maxRemoved(slot);
    // The slot itself stays, nulled and marked dead, until compaction; dead slots are skipped by
    // candidateSlots and maxValue.
    for (auto& column : m_columns)
        column->set(slot, QVariant());
    m_alive[size_t(slot)] = false;
    --m_aliveCount;
}

void MemTable::compactIfSparse()
{
    const int dead = m_slotCount - m_aliveCount;
    // Compacts only when at least kCompactAfter rows are dead and they outnumber the live ones:
    // 1500 dead with 1400 live compacts, 1500 dead with 2000 live does not. Browse state means no
    // edit slot is held, and a clean view means there is a valid view to renumber.
    if (dead < kCompactAfter || dead < m_aliveCount || m_state != TableState::Browse || m_viewDirty)
        return;
    std::vector<int> keep;
    // Maps old slot numbers to new ones; dead slots map to -1.
    std::vector<int> renumbered(size_t(m_slotCount), -1);
    keep.reserve(size_t(m_aliveCount));
    for (int slot = 0; slot < m_slotCount; ++slot) {
        if (m_alive[size_t(slot)]) {
            // Live slots are numbered in their old order, so slot order and the view's sort order
            // both survive.
            renumbered[size_t(slot)] = int(keep.size());
            keep.push_back(slot);
        }
    }
    for (auto& column : m_columns)
        column->compact(keep);
    m_slotCount = m_aliveCount;
    m_alive.assign(size_t(m_slotCount), true);
    // The view holds only live slots, so each one maps to a real new number.
    for (int& slot : m_view)
        slot = renumbered[size_t(slot)];
    // Indexes and max caches hold old slot numbers; they are dropped and rebuilt on demand.
    dropIndexes();
    forgetMax();
}

// ---------------------------------------------------------------------------
// Navigation

int MemTable::currentSlot() const
{
    // While the view is dirty m_pos may point into a stale view, so the row remembered for the
    // rebuild is reported.
    if (m_viewDirty)
        return m_wantSlot;
    return m_pos >= 0 ? m_view[size_t(m_pos)] : -1;
}

void MemTable::scrolledTo(int pos)
{
    m_pos = pos;
    // With rows present, moving to one clears both the start and the end flag.
    m_bof = m_eof = m_view.empty();
    notifyScrolled();
    fire(afterScroll);
}

void MemTable::first()
{
    checkActive();
    checkBrowseMode();
    ensureView();
    m_pos = m_view.empty() ? -1 : 0;
    // bof is set on the first row even when there are rows; eof only when the view is empty.
    m_bof = true;
    m_eof = m_view.empty();
    notifyScrolled();
    fire(afterScroll);
}

void MemTable::last()
{
    checkActive();
    checkBrowseMode();
    ensureView();
    m_pos = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    notifyScrolled();
    fire(afterScroll);
}

void MemTable::next()
{
    checkActive();
    checkBrowseMode();
    ensureView();
    // On the last row next does not move or fire afterScroll; it only sets eof.
    if (m_pos + 1 < int(m_view.size()))
        scrolledTo(m_pos + 1);
    else
        m_eof = true;
}

void MemTable::prior()
{
    checkActive();
    checkBrowseMode();
    ensureView();
    // On the first row prior only sets bof.
    if (m_pos > 0)
        scrolledTo(m_pos - 1);
    else
        m_bof = true;
}

bool MemTable::eof() const
{
    if (!isActive())
        return true;
    ensureView();
    return m_eof;
}

bool MemTable::bof() const
{
    if (!isActive())
        return true;
    ensureView();
    return m_bof;
}

int MemTable::recNo() const
{
    if (!isActive())
        return 0;
    ensureView();
    // During an insert the new row counts as one past the last row, which is where valueAt shows
    // it.
    if (m_state == TableState::Insert)
        return int(m_view.size()) + 1;
    return m_pos + 1;
}

void MemTable::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    if (m_view.empty())
        return;
    // Out-of-range numbers are clamped: on 5 rows, 0 gives the first row and 9 the last; staying
    // on the same row sends no notice.
    const int pos = std::clamp(recNo, 1, int(m_view.size())) - 1;
    if (pos != m_pos)
        scrolledTo(pos);
}

int MemTable::recordCount() const
{
    if (!isActive())
        return 0;
    ensureView();
    return int(m_view.size());
}

bool MemTable::locate(const QStringList& fields, const QVariantList& values)
{
    checkActive();
    checkBrowseMode();
    if (fields.size() != values.size() || fields.isEmpty())
        throw PelstromError(QStringLiteral("Busca na tabela %1 com %2 campos e %3 valores.")
                                .arg(m_name)
                                .arg(fields.size())
                                .arg(values.size()));
    std::vector<int> indexes;
    std::vector<QVariant> keys;
    for (int i = 0; i < fields.size(); ++i) {
        const MemField& f = fieldByName(fields[i]);
        indexes.push_back(f.index());
        try {
            // Keys are converted to each field's stored form so they compare equal to stored
            // values of the same type.
            keys.push_back(f.convert(values[i]));
        } catch (const PelstromError&) {
            return false; // a value the field cannot hold matches no row
        }
    }
    ensureView();
    // Scans the view in its current order and stops on the first row that matches every field;
    // with no match the position is unchanged.
    for (size_t pos = 0; pos < m_view.size(); ++pos) {
        bool equal = true;
        for (size_t i = 0; i < indexes.size() && equal; ++i)
            equal = storedValue(m_view[pos], indexes[i]) == keys[i];
        if (equal) {
            scrolledTo(int(pos));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Editing

void MemTable::append()
{
    checkActive();
    checkBrowseMode();
    ensureView();
    // The new row starts all null, with the link fields preset from the master's current values so
    // it belongs to the master row.
    m_buffer.assign(m_fields.size(), QVariant());
    for (size_t i = 0; i < m_detailFields.size(); ++i)
        m_buffer[size_t(m_detailFields[i])] = m_masterValues[i];
    // An inserted row has no slot until it is posted.
    m_editSlot = -1;
    m_modified = false;
    m_state = TableState::Insert;
    // Calculated values show at once; since their writes do not set m_modified, leaving the row
    // without changing a field drops it.
    runCalcFields();
    notifyChanged();
    notifyScrolled();
    fire(afterInsert);
}

void MemTable::edit()
{
    checkActive();
    // Already editing or inserting: edit does nothing.
    if (m_state != TableState::Browse)
        return;
    ensureView();
    // On an empty view edit starts an insert instead.
    if (m_view.empty()) {
        append();
        return;
    }
    m_editSlot = m_view[size_t(m_pos)];
    loadBuffer(m_editSlot);
    m_modified = false;
    m_state = TableState::Edit;
    notifyRecordChanged();
    fire(afterEdit);
}

void MemTable::post()
{
    checkActive();
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        return;
    // If beforePost throws, the table stays in Edit or Insert with the buffer intact.
    fire(beforePost);
    // Calculated values are refreshed so the stored row carries them.
    runCalcFields();
    const bool inserting = m_state == TableState::Insert;
    int slot = m_editSlot;
    if (inserting) {
        slot = newSlot();
    } else {
        // Index entries and max caches are removed using the old values, the buffer is stored,
        // then both are updated with the new ones.
        indexErase(slot);
        maxRemoved(slot);
        storeBuffer(slot);
        maxStored(slot);
    }
    indexInsert(slot);
    m_state = TableState::Browse;
    m_buffer.clear();
    m_modified = false;
    m_editSlot = -1;
    // The row is placed in the view directly instead of rebuilding the whole view.
    if (inserting)
        placeInserted(slot);
    else
        placeEdited(slot);
    notifyChanged();
    notifyScrolled();
    fire(afterPost);
}

void MemTable::cancel()
{
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        return;
    const bool inserting = m_state == TableState::Insert;
    m_state = TableState::Browse;
    m_buffer.clear();
    m_modified = false;
    m_calcStale = false;
    m_editSlot = -1;
    // A cancelled insert removes the extra row shown past the end, so the whole view is announced;
    // a cancelled edit only changes the current record.
    if (inserting) {
        notifyChanged();
        notifyScrolled();
    } else {
        notifyRecordChanged();
    }
}

void MemTable::deleteRecord()
{
    checkActive();
    // Deleting during an insert only drops the unposted row.
    if (m_state == TableState::Insert) {
        cancel();
        return;
    }
    // A pending edit is dropped, not posted, before its row is deleted.
    cancel();
    ensureView();
    if (m_view.empty())
        throw PelstromError(QStringLiteral("Não é possível excluir: a tabela %1 está vazia.").arg(m_name));
    const int pos = m_pos;
    removeSlot(m_view[size_t(pos)]);
    m_view.erase(m_view.begin() + pos);
    // With 3 rows, deleting position 2 leaves 2 rows: wasLast is true, m_pos becomes 1 and eof is
    // set.
    const bool wasLast = pos >= int(m_view.size());
    m_pos = wasLast ? int(m_view.size()) - 1 : pos;
    m_bof = m_view.empty();
    m_eof = m_view.empty() || wasLast;
    // Runs after the view is adjusted; ensureView above left it clean, so compaction can renumber
    // it.
    compactIfSparse();
    notifyChanged();
    notifyScrolled();
    fire(afterScroll);
}

void MemTable::clearRows()
{
    m_buffer.clear();
    m_modified = false;
    m_calcStale = false;
    m_editSlot = -1;
    // Works on a closed table too; the fields stay, only rows and the editing state go.
    if (isActive())
        m_state = TableState::Browse;
    for (auto& column : m_columns)
        column->clear();
    m_slotCount = 0;
    m_aliveCount = 0;
    m_alive.clear();
    dropIndexes();
    forgetMax();
    m_view.clear();
    m_viewDirty = false;
    m_wantSlot = -1;
    m_pos = -1;
    m_bof = m_eof = true;
    notifyChanged();
    notifyScrolled();
}

// ---------------------------------------------------------------------------
// View: master link, filter and sort order

bool MemTable::matchesMaster(int slot) const
{
    for (size_t i = 0; i < m_detailFields.size(); ++i) {
        // A null master value, meaning no master row or one a link field cannot hold, matches no
        // row; with no link fields every row matches.
        if (!m_masterValues[i].isValid() || storedValue(slot, m_detailFields[i]) != m_masterValues[i])
            return false;
    }
    return true;
}

bool MemTable::inView(int slot) const
{
    if (!matchesMaster(slot))
        return false;
    // The filter counts only when filtering is on and a parsed expression exists.
    return !m_filtered || !m_filterExpr || m_filterExpr->matches(*this, slot);
}

bool MemTable::slotLess(int a, int b) const
{
    for (const SortKey& key : m_sortKeys) {
        const int c = m_columns[size_t(key.field)]->compare(a, b);
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    // Ties fall back to slot number, making the order total, which upper_bound in placeInserted
    // and placeEdited relies on.
    return a < b;
}

// A const method that builds the index on first use from the column and the live flags.
FieldIndex& MemTable::indexFor(int fieldIndex) const
{
    auto& index = m_indexes[size_t(fieldIndex)];
    if (!index) {
        index = std::make_unique<FieldIndex>(field(fieldIndex).type());
        index->build(*m_columns[size_t(fieldIndex)], m_alive);
    }
    return *index;
}

void MemTable::indexInsert(int slot)
{
    // Only indexes already built are kept up to date; the others are built fresh when needed.
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        if (m_indexes[i])
            m_indexes[i]->insert(slot, storedValue(slot, int(i)));
    }
}

void MemTable::indexErase(int slot)
{
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        if (m_indexes[i])
            m_indexes[i]->erase(slot, storedValue(slot, int(i)));
    }
}

void MemTable::dropIndexes()
{
    for (auto& index : m_indexes)
        index.reset();
}

// Rows that may pass, in slot order: the smallest set that an equality of the
// master link or of the filter allows, or every row.
std::vector<int> MemTable::candidateSlots() const
{
    // A field and the keys a row may equal, any one of them being enough.
    struct Term {
        int field;
        std::vector<QVariant> keys;
    };
    std::vector<Term> terms;
    for (size_t i = 0; i < m_detailFields.size(); ++i) {
        // A null master value means no row can match, so there are no candidates at all.
        if (!m_masterValues[i].isValid())
            return {};
        const MemField& f = field(m_detailFields[i]);
        // Link fields an index cannot serve are left to inView.
        if (FieldIndex::supports(f.type(), f.isCalculated()))
            terms.push_back({f.index(), {m_masterValues[i]}});
    }
    if (m_filtered && m_filterExpr) {
        for (const auto& term : m_filterExpr->equalityTerms())
            terms.push_back({term.field, term.keys});
    }

    std::vector<const std::vector<int>*> best;
    size_t bestSize = 0;
    bool found = false;
    for (const Term& term : terms) {
        std::vector<const std::vector<int>*> buckets;
        size_t size = 0;
        for (const QVariant& key : term.keys) {
            // A key with no bucket adds nothing. Sizes are summed without removing overlaps: a
            // term whose buckets hold 10 and 5 rows counts 15 and loses to a term with one bucket
            // of 8.
            if (const std::vector<int>* bucket = indexFor(term.field).find(key)) {
                buckets.push_back(bucket);
                size += bucket->size();
            }
        }
        // The first term is always taken, even with size 0, which yields no candidates; a smaller
        // later term replaces it.
        if (!found || size < bestSize) {
            best = buckets;
            bestSize = size;
            found = true;
        }
    }

    std::vector<int> rows;
    // No usable equality: every live slot, in slot order.
    if (!found) {
        rows.reserve(size_t(m_aliveCount));
        for (int slot = 0; slot < m_slotCount; ++slot) {
            if (m_alive[size_t(slot)])
                rows.push_back(slot);
        }
        return rows;
    }
    rows.reserve(bestSize);
    for (const std::vector<int>* bucket : best)
        rows.insert(rows.end(), bucket->begin(), bucket->end());
    // Several buckets may overlap, so their union is sorted and deduplicated; a single bucket is
    // used as it stands.
    if (best.size() > 1) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    return rows;
}

void MemTable::ensureView() const
{
    if (m_viewDirty)
        rebuildView();
}

void MemTable::rebuildView() const
{
    m_view.clear();
    if (isActive()) {
        // Candidates only narrow the search; inView still checks every condition on each one.
        for (int slot : candidateSlots()) {
            if (inView(slot))
                m_view.push_back(slot);
        }
        // Without sort keys the view stays in slot order.
        if (!m_sortKeys.empty())
            std::sort(m_view.begin(), m_view.end(), [this](int a, int b) { return slotLess(a, b); });
    }
    const bool restart = m_wantSlot < 0;
    const auto it = restart ? m_view.end() : std::find(m_view.begin(), m_view.end(), m_wantSlot);
    // With no remembered row the view starts at its first row with bof set; otherwise that row is
    // found, e.g. slot 7 in [3, 7, 9] gives m_pos 1, and a row no longer shown falls back to the
    // first.
    m_pos = m_view.empty() ? -1 : (it == m_view.end() ? 0 : int(it - m_view.begin()));
    m_bof = m_view.empty() || restart;
    m_eof = m_view.empty();
    m_viewDirty = false;
    m_wantSlot = -1;
}

void MemTable::invalidateView(bool restartAtFirst)
{
    // Passing false remembers the current row so the rebuild returns to it.
    m_wantSlot = restartAtFirst ? -1 : currentSlot();
    m_viewDirty = true;
}

void MemTable::restartView()
{
    invalidateView(true);
    // The notices go out while the view is dirty; a listener that reads the table triggers the
    // rebuild.
    notifyChanged();
    notifyScrolled();
    fire(afterScroll);
}

void MemTable::placeInserted(int slot)
{
    // With a dirty view the rebuild will find and select the new slot.
    if (m_viewDirty) {
        m_wantSlot = slot;
        return;
    }
    // A new row outside the master link or the filter is stored but not shown, and the position
    // stays.
    if (!inView(slot))
        return;
    // The new slot is the highest number, so unsorted it belongs at the end, and sorted it goes
    // after every row with equal keys.
    auto at = m_sortKeys.empty() ? m_view.end()
                                 : std::upper_bound(m_view.begin(), m_view.end(), slot,
                                     [this](int a, int b) { return slotLess(a, b); });
    at = m_view.insert(at, slot);
    m_pos = int(at - m_view.begin());
    m_bof = m_eof = false;
}

// A posted row that no longer passes leaves the view; the row after it (or
// the new last one) becomes current.
void MemTable::placeEdited(int slot)
{
    // When the current view row is not the edited slot, a rebuild positioned on that slot replaces
    // the in-place update.
    if (m_viewDirty || m_pos < 0 || m_view[size_t(m_pos)] != slot) {
        invalidateView(false);
        m_wantSlot = slot;
        return;
    }
    // The row is taken out and put back because its sort keys may have changed.
    m_view.erase(m_view.begin() + m_pos);
    if (!inView(slot)) {
        // Editing the last of 4 rows out of the view leaves 3 and moves m_pos from 3 to 2.
        if (m_pos >= int(m_view.size()))
            m_pos = int(m_view.size()) - 1;
        m_bof = m_view.empty();
        m_eof = m_view.empty();
        return;
    }
    // Unsorted, the row goes back to the position it had.
    auto at = m_sortKeys.empty() ? m_view.begin() + m_pos
                                 : std::upper_bound(m_view.begin(), m_view.end(), slot,
                                     [this](int a, int b) { return slotLess(a, b); });
    at = m_view.insert(at, slot);
    m_pos = int(at - m_view.begin());
}

void MemTable::setFilter(const QString& expression)
{
    if (expression == m_filterText)
        return;
    // Parsed first, so if parsing throws, neither the filter nor a pending edit has changed yet;
    // blank text removes the expression.
    auto parsed = expression.trimmed().isEmpty() ? nullptr : FilterExpression::parse(expression, *this);
    if (isActive())
        checkBrowseMode();
    m_filterText = expression;
    m_filterExpr = std::move(parsed);
    // The view restarts only if the filter is in effect.
    if (m_filtered && isActive())
        restartView();
}

void MemTable::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (isActive())
        checkBrowseMode();
    m_filtered = filtered;
    if (isActive())
        restartView();
}

void MemTable::setIndexFieldNames(const QString& names)
{
    std::vector<SortKey> keys;
    for (const QString& part : fieldList(names)) {
        const QStringList words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Each entry is a name optionally followed by asc or desc, so "Date desc; Id" sorts by
        // Date descending, then Id ascending; anything else throws before any state changes.
        const bool descending = words.size() == 2 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        const bool ascending = words.size() == 2 && words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0;
        if (words.size() > 2 || (words.size() == 2 && !descending && !ascending))
            throw PelstromError(QStringLiteral("Ordem inválida \"%1\" na tabela %2.").arg(names, m_name));
        keys.push_back({fieldByName(words[0]).index(), descending});
    }
    if (isActive())
        checkBrowseMode();
    m_indexFieldNames = names;
    m_sortKeys = std::move(keys);
    if (!isActive())
        return;
    // The view keeps the current row after re-sorting instead of starting at the first one.
    invalidateView(false);
    notifyChanged();
    notifyScrolled();
}

// ---------------------------------------------------------------------------
// Master/detail

void MemTable::setMasterSource(DataSource* master, const QString& masterFields, const QString& detailFields)
{
    std::vector<int> masterIndexes;
    std::vector<int> detailIndexes;
    if (master) {
        const QStringList masters = fieldList(masterFields);
        const QStringList details = fieldList(detailFields);
        // A master needs a dataset and equal, non-empty lists of master and detail fields.
        if (masters.isEmpty() || masters.size() != details.size() || !master->dataSet())
            throw PelstromError(QStringLiteral("Ligação mestre/detalhe inválida na tabela %1: \"%2\" e \"%3\".")
                                    .arg(m_name, masterFields, detailFields));
        // All names are resolved before any state changes, so an unknown field leaves the old link
        // in place.
        for (const QString& name : masters)
            masterIndexes.push_back(master->dataSet()->fieldByName(name).index());
        for (const QString& name : details)
            detailIndexes.push_back(fieldByName(name).index());
    }
    if (isActive())
        checkBrowseMode();
    // Connections to the previous master are dropped so its notices no longer reach this table.
    for (const auto& connection : m_masterConnections)
        disconnect(connection);
    m_masterConnections.clear();
    m_master = master;
    m_masterFields = std::move(masterIndexes);
    m_detailFields = std::move(detailIndexes);
    if (master) {
        // Content changes are followed only when the key really changes; a scroll always restarts
        // the view.
        m_masterConnections.push_back(connect(master, &DataSource::changed, this, [this] { followMaster(false); }));
        m_masterConnections.push_back(connect(master, &DataSource::recordChanged, this, [this] { followMaster(false); }));
        m_masterConnections.push_back(connect(master, &DataSource::scrolled, this, [this] { followMaster(true); }));
    }
    m_masterValues = masterKey();
    if (isActive())
        restartView();
}

DataSource* MemTable::masterSource() const
{
    return m_master.data();
}

// The master's current values in the detail fields' stored form; a value a
// detail field cannot hold becomes null, which no row matches.
std::vector<QVariant> MemTable::masterKey() const
{
    std::vector<QVariant> key;
    // If the master source is gone or has no dataset, every value stays null and no row matches.
    const MemTable* master = m_master ? m_master->dataSet() : nullptr;
    for (size_t i = 0; i < m_detailFields.size(); ++i) {
        QVariant value;
        if (master) {
            try {
                value = field(m_detailFields[i]).convert(master->field(m_masterFields[i]).value());
            } catch (const PelstromError&) {
                value = QVariant();
            }
        }
        key.push_back(value);
    }
    return key;
}

void MemTable::followMaster(bool scrolled)
{
    std::vector<QVariant> key = masterKey();
    // For a content change with the same key nothing happens.
    if (!scrolled && key == m_masterValues)
        return;
    // Called from a data source's notice: no exception may travel back through it.
    runGuarded([&] {
        if (m_state == TableState::Edit || m_state == TableState::Insert) {
            // A pending edit is posted first; if posting fails, it is dropped so the table can
            // follow the master.
            if (!runGuarded([this] { checkBrowseMode(); }))
                cancel();
        }
        m_masterValues = std::move(key);
        if (isActive())
            restartView();
    });
}

// ---------------------------------------------------------------------------
// Notices

void MemTable::disableControls()
{
    // Calls nest; each one needs a matching enableControls.
    ++m_disableCount;
}

void MemTable::enableControls()
{
    // An extra enable at zero is ignored; on reaching zero, changed and scrolled are sent once in
    // place of the notices held back.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    emit changed();
    emit scrolled();
}

void MemTable::notifyChanged()
{
    if (m_disableCount == 0)
        emit changed();
}

void MemTable::notifyScrolled()
{
    if (m_disableCount == 0)
        emit scrolled();
}

void MemTable::notifyRecordChanged()
{
    if (m_disableCount == 0)
        emit recordChanged();
}

void MemTable::fire(const std::function<void(MemTable&)>& handler)
{
    if (!handler)
        return;
    // Handlers see calculated fields that are up to date.
    refreshCalcFields();
    handler(*this);
}

QVariant MemTable::valueAt(int viewRow, int fieldIndex) const
{
    if (!isActive() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    ensureView();
    const int rows = int(m_view.size());
    // The row being inserted appears as an extra row just past the last one, and the row being
    // edited shows the buffer's values.
    if ((m_state == TableState::Insert && viewRow == rows) || (m_state == TableState::Edit && viewRow == m_pos))
        return activeValue(fieldIndex);
    if (viewRow < 0 || viewRow >= rows)
        return {};
    return storedValue(m_view[size_t(viewRow)], fieldIndex);
}

QVariant MemTable::maxValue(const QString& fieldName) const
{
    const int f = fieldByName(fieldName).index();
    const MemColumn& column = *m_columns[size_t(f)];
    int& best = m_maxSlot[size_t(f)];
    // Unknown: every live, non-null slot is scanned once and the winning slot is cached.
    if (best == kMaxUnknown) {
        best = kMaxNone;
        for (int slot = 0; slot < m_slotCount; ++slot) {
            if (!m_alive[size_t(slot)] || column.isNull(slot))
                continue;
            // Ties keep the earliest slot, since only a strictly greater value replaces it.
            if (best < 0 || column.compare(slot, best) > 0)
                best = slot;
        }
    }
    // kMaxNone means no row holds a value, which reads as null.
    return best < 0 ? QVariant() : column.get(best);
}

// A row got new values: it may hold a new highest one.
void MemTable::maxStored(int slot)
{
    for (size_t f = 0; f < m_maxSlot.size(); ++f) {
        int& best = m_maxSlot[f];
        // An unknown cache stays unknown until maxValue rescans, and a null never becomes the
        // highest value.
        if (best == kMaxUnknown || m_columns[f]->isNull(slot))
            continue;
        if (best == kMaxNone || m_columns[f]->compare(slot, best) > 0)
            best = slot;
    }
}

// A row loses its values: if it held a highest one, that is not known any more.
void MemTable::maxRemoved(int slot)
{
    for (int& best : m_maxSlot) {
        // If slot 12 held the highest value and loses it, the field becomes unknown and the next
        // maxValue rescans.
        if (best == slot)
            best = kMaxUnknown;
    }
}

void MemTable::forgetMax()
{
    // Used after compaction and clearing, which leave no cached slot number valid.
    std::fill(m_maxSlot.begin(), m_maxSlot.end(), kMaxUnknown);
}
