#pragma once
#include "platform/memtable/MemField.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class DataSource;
class FilterExpression;
class MemColumn;
class FieldIndex;

enum class TableState { Inactive, Browse, Edit, Insert };

// In-memory table: typed named fields, rows in insertion order, a current row
// in the view (rows passing the master link and the filter, in sort order),
// edit/insert states with events, filter expressions, sort by field names and
// master/detail through a DataSource.
//
// Navigation, filter, sort, master moves and append first post a pending
// change (as a grid does when the user leaves a row); an edit or insert with
// no field set since it began is dropped instead. Events fire in this order:
//   append: onCalcFields, afterInsert
//   edit:   afterEdit
//   post:   beforePost (may throw SilentAbort: the row stays in edit/insert),
//           onCalcFields, afterPost
//   afterScroll: open, first/last, next/prior/setRecNo that moved, a locate
//           that found its row, deleteRecord, a filter or master change (the
//           view restarts at its first row); not a sort change (the current
//           row stays) nor a post.
// After data fields change in edit/insert mode onCalcFields runs again, once
// for the lot: before the next handler runs or a calculated field is read.
class MemTable : public QObject {
    Q_OBJECT
public:
    explicit MemTable(const QString& name = {}, QObject* parent = nullptr);
    ~MemTable() override;

    QString name() const { return m_name; }

    // Fields are declared while the table is closed.
    MemField& addField(const QString& name, FieldType type, int size = 0, bool calculated = false);
    int fieldCount() const { return int(m_fields.size()); }
    MemField& field(int i);
    const MemField& field(int i) const;
    MemField* findField(const QString& name); // case-insensitive; nullptr when absent
    const MemField* findField(const QString& name) const;
    MemField& fieldByName(const QString& name); // throws PelstromError naming the field
    const MemField& fieldByName(const QString& name) const;

    // Closing keeps the rows (a pending edit is cancelled).
    void open();
    void close();
    bool isActive() const { return m_state != TableState::Inactive; }
    TableState state() const { return m_state; }

    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recNo() const; // 1-based in the view; 0 when empty; count + 1 while inserting
    void setRecNo(int recNo);
    int recordCount() const; // rows in the view
    bool isEmpty() const { return recordCount() == 0; }
    // Exact match in the view, from its first row; moves there when found.
    bool locate(const QStringList& fields, const QVariantList& values);

    void append(); // edit() on an empty view appends too
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void clearRows(); // every row, also those outside the view
    bool isModified() const { return m_modified; }

    // Throws PelstromError (Portuguese, naming the expression) when malformed
    // or naming an unknown field. Field names without regard to case; numbers
    // compare as numbers, texts as texts; null compares false.
    void setFilter(const QString& expression);
    QString filter() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }

    // "Ano Desc, Mes Desc, Loja" (',' or ';' between fields); empty = insertion order.
    void setIndexFieldNames(const QString& names);
    QString indexFieldNames() const { return m_indexFieldNames; }

    // The view keeps only the rows whose detail fields equal the master's
    // current values; appending fills the detail fields from the master.
    // nullptr removes the link.
    void setMasterSource(DataSource* master, const QString& masterFields, const QString& detailFields);
    DataSource* masterSource() const;

    // Nested; while disabled no notice goes out (grids and details stop
    // following); the last enableControls() sends changed() and scrolled().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Rows of the view read without moving (for item models): the edit
    // buffer for the row being edited, the insert buffer for row count + 1.
    QVariant valueAt(int viewRow, int fieldIndex) const;

    std::function<void(MemTable&)> afterInsert;
    std::function<void(MemTable&)> afterEdit;
    std::function<void(MemTable&)> beforePost;
    std::function<void(MemTable&)> afterPost;
    std::function<void(MemTable&)> afterScroll;
    std::function<void(MemTable&)> onCalcFields;

    // Highest stored value of the field over every row, also those outside
    // the filter, the master link or the view; null when there is none.
    QVariant maxValue(const QString& fieldName) const;

signals:
    void changed(); // rows, state or view changed (post, append, delete, filter...)
    void recordChanged(); // only the active record: a field set, edit started or cancelled
    void scrolled(); // the current row moved

private:
    friend class MemField;
    friend class FilterExpression;

    struct SortKey {
        int field;
        bool descending;
    };

    QVariant activeValue(int fieldIndex) const;
    void setActiveValue(int fieldIndex, const QVariant& converted);
    QVariant storedValue(int slot, int fieldIndex) const;

    void checkActive() const;
    void checkBrowseMode();
    void runCalcFields();
    void refreshCalcFields() const;
    void loadBuffer(int slot);
    void storeBuffer(int slot);
    int newSlot();
    void removeSlot(int slot);
    void compactIfSparse();

    void ensureView() const;
    void rebuildView() const;
    std::vector<int> candidateSlots() const;
    bool inView(int slot) const;
    bool matchesMaster(int slot) const;
    bool slotLess(int a, int b) const;
    void placeInserted(int slot);
    void placeEdited(int slot);
    void invalidateView(bool restartAtFirst);
    void restartView();
    int currentSlot() const;
    void scrolledTo(int pos);

    FieldIndex& indexFor(int fieldIndex) const;
    void indexInsert(int slot);
    void indexErase(int slot);
    void dropIndexes();

    void maxStored(int slot);
    void maxRemoved(int slot);
    void forgetMax();

    void followMaster(bool scrolled);
    std::vector<QVariant> masterKey() const;

    void notifyChanged();
    void notifyScrolled();
    void notifyRecordChanged();
    void fire(const std::function<void(MemTable&)>& handler);

    QString m_name;
    std::vector<std::unique_ptr<MemField>> m_fields;
    std::vector<std::unique_ptr<MemColumn>> m_columns;
    mutable std::vector<std::unique_ptr<FieldIndex>> m_indexes;
    // Per field, the row holding the highest value, kept once asked for:
    // each new row would otherwise scan the whole table for the next number.
    mutable std::vector<int> m_maxSlot;

    int m_slotCount = 0;
    int m_aliveCount = 0;
    std::vector<bool> m_alive;

    mutable std::vector<int> m_view;
    mutable bool m_viewDirty = true;
    mutable int m_wantSlot = -1; // row to land on after a lazy rebuild; -1 = first
    mutable int m_pos = -1;
    mutable bool m_bof = true;
    mutable bool m_eof = true;

    TableState m_state = TableState::Inactive;
    std::vector<QVariant> m_buffer;
    int m_editSlot = -1;
    bool m_modified = false;
    int m_calcDepth = 0;
    bool m_calcStale = false; // data fields changed since the last calculation

    QString m_filterText;
    std::unique_ptr<FilterExpression> m_filterExpr;
    bool m_filtered = false;

    QString m_indexFieldNames;
    std::vector<SortKey> m_sortKeys;

    QPointer<DataSource> m_master;
    std::vector<int> m_masterFields;
    std::vector<int> m_detailFields;
    std::vector<QVariant> m_masterValues;
    std::vector<QMetaObject::Connection> m_masterConnections;

    int m_disableCount = 0;
};
