#pragma once
#include <QObject>
#include <QPointer>

class MemTable;

// Link between a table and whoever follows it (grids, detail tables).
// Switched off, it stops passing the table's notices on; switched on again,
// it tells its followers to catch up.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(MemTable* table, QObject* parent = nullptr);

    MemTable* dataSet() const { return m_table; }
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }

signals:
    // Rows, state or view of the table changed.
    void changed();
    // Only the table's active record changed (a field set in edit/insert mode).
    void recordChanged();
    // The table's current row moved.
    void scrolled();

private:

    QPointer<MemTable> m_table;
    bool m_enabled = true;
};
