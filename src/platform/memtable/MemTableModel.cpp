/*
 * Adapts a MemTable, reached through a DataSource, to Qt's table model so grids can show and edit
 * it. The constructor wires the source's signals: changed resets the model and recounts rows,
 * recordChanged repaints only the current row, and scrolled is passed on as currentRowChanged.
 * m_rows holds the row count last announced to views, and m_fieldOfColumn maps each model column
 * to a field index. Cells are read by view row through valueAt, so painting never moves the
 * table's current row. Every edit that can fail goes through runGuarded, and its bool is what the
 * model returns.
 */
#include "platform/memtable/MemTableModel.h"

#include "platform/SilentAbort.h"
#include "platform/memtable/DataSource.h"
#include "platform/memtable/MemTable.h"

#include <QSize>

namespace {

// Decides the cell alignment: Integer, SmallInt and Float are right aligned, and every other type
// is left aligned.
bool isNumeric(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::SmallInt || type == FieldType::Float;
}

// True while a post or cancel is pending, in either Edit or Insert state.
bool editing(const MemTable& table)
{
    return table.state() == TableState::Edit || table.state() == TableState::Insert;
}

} // namespace

MemTableModel::MemTableModel(DataSource* source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    // With a null source no signal is wired, table() stays null, and the model has no columns and
    // no rows.
    if (source) {
        connect(source, &DataSource::changed, this, &MemTableModel::reset);
        // A record change touches only the active row, so its cells are repainted instead of
        // resetting the model. The range check skips a row beyond the count last announced.
        connect(source, &DataSource::recordChanged, this, [this] {
            const int row = currentRow();
            if (row >= 0 && row < m_rows && !m_columns.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        });
        connect(source, &DataSource::scrolled, this, [this] { emit currentRowChanged(currentRow()); });
    }
    // Columns are built once here from the fields present now, and only setColumns replaces them
    // later.
    defaultColumns();
    // Set before any view is attached, so no reset bracket is needed.
    m_rows = liveRows();
}

MemTable* MemTableModel::table() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void MemTableModel::defaultColumns()
{
    QList<Column> columns;
    if (MemTable* t = table()) {
        // One column per field in declaration order, with an empty title and a width of -1.
        for (int i = 0; i < t->fieldCount(); ++i)
            columns.append({t->field(i).name(), {}, -1});
    }
    m_columns.clear();
    m_fieldOfColumn.clear();
    for (const Column& column : columns) {
        m_columns.append(column);
        // The map's size before the append equals the column's position, so column i maps to field
        // i.
        m_fieldOfColumn.append(int(m_fieldOfColumn.size()));
    }
}

void MemTableModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns.clear();
    m_fieldOfColumn.clear();
    MemTable* t = table();
    for (const Column& column : columns) {
        // Any name that findField does not match, or any name at all when there is no table,
        // raises PelstromError.
        const MemField* f = t ? t->findField(column.fieldName) : nullptr;
        if (!f)
            throw PelstromError(QStringLiteral("O campo \"%1\" não existe na tabela %2.")
                                    .arg(column.fieldName, t ? t->name() : QString()));
        m_columns.append(column);
        // Stores the field's own index, so columns may be a subset of the fields or in another
        // order.
        m_fieldOfColumn.append(f->index());
    }
    m_rows = liveRows();
    endResetModel();
}

int MemTableModel::fieldIndexOfColumn(int column) const
{
    // An out-of-range column gives -1, which data, flags and setData treat as no field.
    return column >= 0 && column < m_fieldOfColumn.size() ? m_fieldOfColumn[column] : -1;
}

// Slot for the source's changed signal. The row count is re-read only here and in setColumns, so
// rowCount stays at the announced value between notices.
void MemTableModel::reset()
{
    beginResetModel();
    m_rows = liveRows();
    endResetModel();
}

int MemTableModel::currentRow() const
{
    MemTable* t = table();
    if (!t || !t->isActive())
        return -1;
    // recNo is 1-based and 0 when the view is empty, so an empty view gives -1. While inserting,
    // recNo is count + 1, which makes the insert row's model row equal recordCount.
    return t->recNo() - 1;
}

bool MemTableModel::setCurrentRow(int row)
{
    MemTable* t = table();
    if (!t || row < 0)
        return false;
    // The table posts any pending change before it moves, and beforePost may throw, which is why
    // the move is guarded.
    return runGuarded([&] { t->setRecNo(row + 1); });
}

int MemTableModel::liveRows() const
{
    MemTable* t = table();
    if (!t || !t->isActive())
        return 0;
    // The row being inserted is not in the view yet, so it is added here. For example, 3 rows in
    // the view plus an insert give 4 model rows, and model row 3 reads the insert buffer through
    // valueAt.
    return t->recordCount() + (t->state() == TableState::Insert ? 1 : 0);
}

// The count last announced: while the data source is off (or the table's
// controls are disabled) the grid keeps the rows it was shown.
int MemTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int MemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const
{
    MemTable* t = table();
    const int fieldIndex = fieldIndexOfColumn(index.column());
    if (!t || !index.isValid() || fieldIndex < 0)
        return {};
    const MemField& f = t->field(fieldIndex);
    switch (role) {
    case Qt::DisplayRole:
        return f.displayTextOf(t->valueAt(index.row(), fieldIndex));
    case Qt::EditRole:
        return t->valueAt(index.row(), fieldIndex);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (isNumeric(f.type()) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range get the base class's default.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = m_columns[section];
    if (role == Qt::DisplayRole) {
        if (!column.title.isEmpty())
            return column.title;
        MemTable* t = table();
        // With no table, the header falls back to the column's field name.
        return t ? t->field(m_fieldOfColumn[section]).displayLabel() : column.fieldName;
    }
    return {};
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    MemTable* t = table();
    const int fieldIndex = fieldIndexOfColumn(index.column());
    // Calculated fields are never editable, and no column is editable when the model is read-only.
    if (!m_readOnly && t && fieldIndex >= 0 && !t->field(fieldIndex).isCalculated())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    MemTable* t = table();
    const int fieldIndex = fieldIndexOfColumn(index.column());
    // Going through flags refuses read-only and calculated columns before anything moves.
    if (role != Qt::EditRole || !t || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return runGuarded([&] {
        // Editing another row moves there first, which posts the pending row, and then starts edit
        // mode. While inserting, the insert row equals currentRow, so typing there sets the insert
        // buffer without moving.
        if (!editing(*t) || currentRow() != index.row()) {
            t->setRecNo(index.row() + 1);
            t->edit();
        }
        t->field(fieldIndex).setValue(value);
    });
}

bool MemTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    MemTable* t = table();
    // Only a single row at the announced end is accepted, because append always adds after the
    // view.
    if (!t || m_readOnly || parent.isValid() || count != 1 || row != rowCount())
        return false;
    return runGuarded([&] { t->append(); });
}

bool MemTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    MemTable* t = table();
    if (!t || m_readOnly || parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    return runGuarded([&] {
        for (int i = 0; i < count; ++i) {
            // The insert row has no stored record, so removing it cancels the insert instead of
            // deleting.
            if (t->state() == TableState::Insert && row == t->recordCount()) {
                t->cancel();
                continue;
            }
            // Later rows shift up after each delete, so every pass deletes at the same position.
            // For example, row 2 with count 3 deletes recNo 3 three times.
            t->setRecNo(row + 1);
            t->deleteRecord();
        }
    });
}

bool MemTableModel::submit()
{
    MemTable* t = table();
    // With nothing pending, the view may leave the row.
    if (!t || !editing(*t))
        return true;
    // If beforePost aborts, the answer is false and the row stays in edit or insert mode.
    return runGuarded([&] { t->post(); });
}

void MemTableModel::revert()
{
    if (MemTable* t = table())
        t->cancel();
}
