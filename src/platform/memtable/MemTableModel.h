#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QStringList>

class DataSource;
class MemTable;

// Item model over a data source, for the grids. One column per field, or the
// columns given; headers are display labels (or the column's own title);
// cells are display texts (display formats applied). Edits go through the
// table: setData puts the row in edit mode and sets the field, submit()
// (the view calls it when the user leaves the row) posts, revert() cancels.
// No exception leaves the model: errors go to the command guard's display.
class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString title; // empty: the field's display label
        int width = -1; // pixels, for the grid to apply; -1: none
    };

    explicit MemTableModel(DataSource* source, QObject* parent = nullptr);

    DataSource* dataSource() const { return m_source.data(); }
    MemTable* table() const;

    void setColumns(const QList<Column>& columns);
    QList<Column> columns() const { return m_columns; }
    int fieldIndexOfColumn(int column) const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // The table's current row as a model row (-1 when empty), and moving it.
    int currentRow() const;
    bool setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Appends one row at the end (row must be rowCount()), or deletes rows.
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    bool submit() override;
    void revert() override;

signals:
    void currentRowChanged(int row);

private:
    void reset();
    void defaultColumns();
    int liveRows() const;

    QPointer<DataSource> m_source;
    QList<Column> m_columns;
    QList<int> m_fieldOfColumn;
    bool m_readOnly = false;
    int m_rows = 0;
};
