/*
 * Tests the grid model that shows a MemTable through a DataSource. The Grid fixture builds a
 * four-field table with a calculated mark and a post rule, fills three rows, and attaches a model
 * whose reset and current-row signals it records. The tests read headers and cells, edit through
 * setData, submit and revert, append and remove rows, and switch the data source off and on. Each
 * change is checked against the table's own state (Browse, Edit or Insert) and its rules, so edits
 * go through the table and never around it.
 */
#include "platform/SilentAbort.h"
#include "platform/memtable/DataSource.h"
#include "platform/memtable/MemTable.h"
#include "platform/memtable/MemTableModel.h"
#include "TestSupport.h"

#include <QSize>

namespace {

// Shared fixture. The data source points at the table and the model at the data source, so the
// declaration order matters: the table is built first, and the model (declared after the source)
// is destroyed first.
struct Grid {
    // Records the messages shown to the user, so a test can read the error text that a refused
    // edit produces.
    RecordingUiScope screen;
    MemTable table{QStringLiteral("cdsCfgConexao")};
    DataSource source{&table};
    std::unique_ptr<MemTableModel> model;
    // Counts modelReset signals; a test compares it before and after switching the data source.
    int resets = 0;
    // Every row reported by currentRowChanged, in order.
    QList<int> currentRows;

    Grid()
    {
        table.addField(QStringLiteral("Nr"), FieldType::Integer).setDisplayFormat(QStringLiteral("000"));
        table.field(0).setDisplayLabel(QStringLiteral("Nr."));
        table.addField(QStringLiteral("Nome"), FieldType::String, 30);
        table.addField(QStringLiteral("Porta"), FieldType::SmallInt);
        // The size of 1 and the extra true make Marca the calculated column: it is never editable,
        // and its value comes only from onCalcFields.
        table.addField(QStringLiteral("Marca"), FieldType::String, 1, true);
        table.onCalcFields = [](MemTable& t) {
            t.fieldByName(QStringLiteral("Marca")).setAsString(
                t.fieldByName(QStringLiteral("Porta")).asInteger() == 3050 ? QStringLiteral("X") : QString());
        };
        // Refuses a post whose Nome is blank after trimming. Abort() interrupts the post, which is
        // how the tests see submit and row changes fail.
        table.beforePost = [](MemTable& t) {
            if (t.fieldByName(QStringLiteral("Nome")).asString().trimmed().isEmpty())
                Abort();
        };
        table.open();
        // Ports become 3050, 3051 and 3052, so only the first row carries the X mark.
        for (int nr = 1; nr <= 3; ++nr) {
            table.append();
            table.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
            table.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Banco %1").arg(nr));
            table.fieldByName(QStringLiteral("Porta")).setAsInteger(3049 + nr);
            table.post();
        }
        model = std::make_unique<MemTableModel>(&source);
        QObject::connect(model.get(), &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(model.get(), &MemTableModel::currentRowChanged, [this](int row) { currentRows << row; });
    }

    // DisplayRole text, i.e. the field's formatted display text, e.g. 001 for Nr 1.
    QString cell(int row, int column) const { return model->index(row, column).data().toString(); }
};

} // namespace

TEST(MemTableModel, HeadersAreDisplayLabelsOrColumnTitles)
{
    Grid g;
    ASSERT_EQ(g.model->columnCount(), 4);
    EXPECT_EQ(g.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr."));
    EXPECT_EQ(g.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome")) << "no label: the name";
    // Columns are looked up by field name in any letter case, so nome finds Nome. With no title,
    // the header shows the field's name; a given title, even a single blank, replaces it.
    g.model->setColumns({{QStringLiteral("nome"), {}, 136}, {QStringLiteral("Marca"), QStringLiteral(" "), 16}});
    EXPECT_EQ(g.model->columnCount(), 2);
    EXPECT_EQ(g.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    EXPECT_EQ(g.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral(" "));
    // The grid sets its widths itself: a size hint here would also fix the header's height (to nothing).
    EXPECT_FALSE(g.model->headerData(0, Qt::Horizontal, Qt::SizeHintRole).isValid());
    EXPECT_EQ(g.model->columns()[0].width, 136);
    // An unknown field name makes setColumns throw instead of adding an empty column.
    EXPECT_THROW(g.model->setColumns({{QStringLiteral("Xyz"), {}, -1}}), PelstromError);
}

TEST(MemTableModel, CellsShowDisplayTextsOfTheView)
{
    Grid g;
    ASSERT_EQ(g.model->rowCount(), 3);
    EXPECT_EQ(g.cell(0, 0), QStringLiteral("001"));
    // EditRole gives the raw value 1, not the formatted 001.
    EXPECT_EQ(g.model->index(0, 0).data(Qt::EditRole), QVariant(1));
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("Banco 2"));
    EXPECT_EQ(g.cell(0, 3), QStringLiteral("X"));
    EXPECT_EQ(g.cell(1, 3), QString());
    // Numeric columns align right.
    EXPECT_TRUE(g.model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // A filter set on the table shows through the model: two rows remain, and the current row is
    // the first visible one.
    g.table.setFilter(QStringLiteral("Nr>=2"));
    g.table.setFiltered(true);
    EXPECT_EQ(g.model->rowCount(), 2);
    EXPECT_EQ(g.cell(0, 0), QStringLiteral("002"));
    EXPECT_EQ(g.model->currentRow(), 0);
}

TEST(MemTableModel, EditsGoThroughTheTablesRules)
{
    Grid g;
    EXPECT_FALSE(g.model->flags(g.model->index(0, 3)) & Qt::ItemIsEditable) << "calculated";
    ASSERT_TRUE(g.model->flags(g.model->index(0, 1)) & Qt::ItemIsEditable);

    // setData on a browsing row moves the table to that record (row 1 is recNo 2) and puts it in
    // Edit. The calculated field is then recomputed from the edit buffer.
    EXPECT_TRUE(g.model->setData(g.model->index(1, 2), 3050));
    EXPECT_EQ(g.table.state(), TableState::Edit);
    EXPECT_EQ(g.table.recNo(), 2);
    EXPECT_EQ(g.cell(1, 3), QStringLiteral("X")) << "the edit buffer is shown, calculated again";

    // 40000 is outside the SmallInt range, so the field refuses it. setData returns false, and the
    // message reaches the UI as an error instead of escaping as an exception.
    EXPECT_FALSE(g.model->setData(g.model->index(1, 2), 40000));
    ASSERT_EQ(g.screen.host.texts(QStringLiteral("error")).size(), 1);
    EXPECT_EQ(g.screen.host.texts(QStringLiteral("error")).first(),
        QStringLiteral("40000 is not a valid value for field 'Porta'. The allowed range is -32768 to 32767"));

    // A blank name is accepted by setData; only the post rule refuses it.
    EXPECT_TRUE(g.model->setData(g.model->index(1, 1), QStringLiteral(" ")));
    EXPECT_FALSE(g.model->submit()) << "the post is refused";
    EXPECT_EQ(g.table.state(), TableState::Edit);
    // setCurrentRow posts before it moves. When the post is refused, the table stays on recNo 2.
    EXPECT_FALSE(g.model->setCurrentRow(0)) << "leaving the row tries the post again";
    EXPECT_EQ(g.table.recNo(), 2);

    // revert cancels the edit buffer and restores the stored value.
    g.model->revert();
    EXPECT_EQ(g.table.state(), TableState::Browse);
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("Banco 2"));

    EXPECT_TRUE(g.model->setData(g.model->index(0, 1), QStringLiteral("Matriz")));
    // Moving to another row posts the pending edit of row 0.
    EXPECT_TRUE(g.model->setCurrentRow(2));
    EXPECT_EQ(g.table.state(), TableState::Browse) << "leaving the row posted it";
    EXPECT_EQ(g.cell(0, 1), QStringLiteral("Matriz"));
}

TEST(MemTableModel, RowsAreAppendedAndRemovedThroughTheTable)
{
    Grid g;
    // insertRows only appends, so only row == rowCount() is accepted.
    EXPECT_FALSE(g.model->insertRows(0, 1)) << "only at the end";
    // The unposted Insert row is already counted, so rowCount() is 4 and it becomes the current
    // row.
    ASSERT_TRUE(g.model->insertRows(3, 1));
    EXPECT_EQ(g.table.state(), TableState::Insert);
    EXPECT_EQ(g.model->rowCount(), 4) << "the new row is shown";
    EXPECT_EQ(g.model->currentRow(), 3);
    EXPECT_TRUE(g.model->setData(g.model->index(3, 1), QStringLiteral("Nova")));
    EXPECT_TRUE(g.model->submit());
    EXPECT_EQ(g.table.recordCount(), 4);

    // Removing rows 0 and 1 deletes their records, leaving Banco 3 first.
    ASSERT_TRUE(g.model->removeRows(0, 2));
    EXPECT_EQ(g.model->rowCount(), 2);
    EXPECT_EQ(g.cell(0, 1), QStringLiteral("Banco 3"));
}

TEST(MemTableModel, FollowsTheDataSourceOnlyWhileItIsOn)
{
    Grid g;
    // Read-only removes the editable flag from every cell, including ones that were editable
    // before.
    g.model->setReadOnly(true);
    EXPECT_FALSE(g.model->flags(g.model->index(0, 1)) & Qt::ItemIsEditable);
    g.currentRows.clear();
    // Moving the table itself is reported through currentRowChanged: first and next give 0, then
    // 1.
    g.table.first();
    g.table.next();
    EXPECT_EQ(g.currentRows, QList<int>({0, 1}));

    // While the source is disabled, the model ignores table changes. There is no reset, rowCount
    // stays at 3, and rows gone from the view read as empty strings.
    g.source.setEnabled(false);
    const int resets = g.resets;
    g.table.setFilter(QStringLiteral("Nr=3"));
    g.table.setFiltered(true);
    EXPECT_EQ(g.resets, resets);
    EXPECT_EQ(g.model->rowCount(), 3) << "the grid keeps what it showed";
    EXPECT_EQ(g.cell(2, 1), QString()) << "rows gone from the view read empty";
    // Enabling the source again resets the model to the filtered view.
    g.source.setEnabled(true);
    EXPECT_GT(g.resets, resets);
    EXPECT_EQ(g.model->rowCount(), 1);
    EXPECT_EQ(g.cell(0, 1), QStringLiteral("Banco 3"));
}
