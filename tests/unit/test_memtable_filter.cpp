/*
 * Tests row filtering on MemTable: setFilter parses a text expression, setFiltered turns the
 * resulting view on and off, and navigation, recordCount, edits, appends and deletions then see
 * only matching rows. A shared helper builds a six-row table, and another walks the current view
 * collecting one integer field. Parameterised cases check that accepted expressions select the
 * expected rows. They also check that malformed ones throw PelstromError and leave the previous
 * filter and view untouched. Further tests cover nesting limits, calculated fields, posting under
 * an active filter, filters combined with a master link, and a seeded random run compared against
 * a shadow map.
 */
#include "platform/SilentAbort.h"
#include "platform/memtable/DataSource.h"
#include "platform/memtable/MemTable.h"
#include "TestSupport.h"

#include <map>
#include <random>

namespace {

// A connection-list-like table: Nr 1..6.
std::unique_ptr<MemTable> connections()
{
    // Rows get Nr 1..6 with QtPelstrom 0,2,0,1,0,5; the names include an apostrophe for quote
    // escaping, "Loja 10" and "Loja 9" for text ordering, and a null QString in row 6 for the
    // empty-literal case.
    auto t = std::make_unique<MemTable>(QStringLiteral("cdsCfgConexao"));
    t->addField(QStringLiteral("Nr"), FieldType::Integer);
    t->addField(QStringLiteral("QtPelstrom"), FieldType::Integer);
    t->addField(QStringLiteral("Nome"), FieldType::String, 30);
    t->open();
    const QList<QPair<int, QString>> rows = {{0, QStringLiteral("Matriz")}, {2, QStringLiteral("Filial")},
        {0, QStringLiteral("O'Brien")}, {1, QStringLiteral("Loja 10")}, {0, QStringLiteral("Loja 9")},
        {5, QString()}};
    // Pre-incremented inside the loop, so the first row gets Nr 1.
    int nr = 0;
    for (const auto& row : rows) {
        t->append();
        t->fieldByName(QStringLiteral("Nr")).setAsInteger(++nr);
        t->fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(row.first);
        t->fieldByName(QStringLiteral("Nome")).setAsString(row.second);
        t->post();
    }
    return t;
}

// Moves the cursor from first to eof, so it collects only the rows in the current view, in view
// order, and leaves the cursor at eof.
QList<int> numbers(MemTable& t, const char* field = "Nr")
{
    QList<int> out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QString::fromUtf8(field)).asInteger();
    return out;
}

} // namespace

// expected lists the Nr values of the visible rows in view order.
struct FilterCase {
    const char* expression;
    QList<int> expected;
};

// Lets gtest print the expression instead of raw bytes when naming or reporting a case.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.expression;
}

class FilterForms : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterForms, ShowOnlyTheMatchingRows)
{
    auto t = connections();
    // Only the filter text is set here; the view is still unfiltered, as the next check shows.
    t->setFilter(QString::fromUtf8(GetParam().expression));
    EXPECT_EQ(t->recordCount(), 6) << "not applied before it is switched on";
    t->setFiltered(true);
    EXPECT_EQ(numbers(*t), GetParam().expected);
    EXPECT_EQ(t->recordCount(), GetParam().expected.size());
    // Switching off restores all six rows but keeps the filter text, so it can be switched on
    // again.
    t->setFiltered(false);
    EXPECT_EQ(t->recordCount(), 6);
    EXPECT_EQ(t->filter(), QString::fromUtf8(GetParam().expression));
}

// Worked example: "(QtPelstrom>=1)" keeps QtPelstrom 2, 1 and 5, that is Nr 2, 4 and 6. "nr = 3 or
// NR=1" shows field names are case-insensitive and spaces optional. "Nr = 2.0" matches while "2.5"
// matches nothing, so integers compare numerically against decimals. "Nome=''" matches the null
// name of row 6.
INSTANTIATE_TEST_SUITE_P(Expressions, FilterForms,
    ::testing::Values(FilterCase{"Nr=3", {3}}, FilterCase{"(Nr=3)", {3}}, FilterCase{"(QtPelstrom>=1)", {2, 4, 6}},
        FilterCase{"(Nr in (1, 2, 5))", {1, 2, 5}}, FilterCase{"Nr=3 and QtPelstrom=0", {3}},
        FilterCase{"nr = 3 or NR=1", {1, 3}}, FilterCase{"not (Nr=3)", {1, 2, 4, 5, 6}},
        FilterCase{"not Nr in (1,2) and not Nr=6", {3, 4, 5}}, FilterCase{"Nr<>3 and Nr<=4", {1, 2, 4}},
        FilterCase{"Nr != 1 and Nr < 3", {2}}, FilterCase{"Nr>4", {5, 6}}, FilterCase{"(Nr=1 or Nr=2) and QtPelstrom>0", {2}},
        FilterCase{"Nr = 2.0", {2}}, FilterCase{"Nr = 2.5", {}}, FilterCase{"Nr=-1", {}}, FilterCase{"Nr in (7, 8)", {}},
        // numbers compare as numbers: as texts "5" < "10" would be false
        FilterCase{"QtPelstrom < 10 and QtPelstrom > 1", {2, 6}},
        // texts compare as texts: "Loja 10" < "Loja 9"
        FilterCase{"Nome < 'Loja 9'", {2, 4, 6}}, FilterCase{"Nome='O''Brien'", {3}}, FilterCase{"'Matriz'=Nome", {1}},
        FilterCase{"Nome='Loja 9' or Nr in (1,6)", {1, 5, 6}}, FilterCase{"Nome=''", {6}}));

struct MalformedCase {
    const char* expression;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.expression;
}

class MalformedFilters : public ::testing::TestWithParam<MalformedCase> {};

// A working filter is already active, so the test can prove that a refused expression neither
// replaces the stored text nor changes the visible rows.
TEST_P(MalformedFilters, AreRefusedNamingTheExpressionAndChangeNothing)
{
    auto t = connections();
    t->setFilter(QStringLiteral("Nr=2"));
    t->setFiltered(true);
    const QString expression = QString::fromUtf8(GetParam().expression);
    try {
        t->setFilter(expression);
        FAIL() << "accepted";
    } catch (const PelstromError& e) {
        // The message must begin with the quoted expression itself, followed by a colon and the
        // reason.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Filtro inválido \"%1\": ").arg(expression)))
            << e.text().toStdString();
    }
    EXPECT_EQ(t->filter(), QStringLiteral("Nr=2"));
    EXPECT_EQ(numbers(*t), QList<int>({2}));
}

// "QtPelstrom>='a'" is refused because a quoted text is compared against an integer field. The
// reverse, an unquoted number against a text field, is accepted in the ledger test.
INSTANTIATE_TEST_SUITE_P(Expressions, MalformedFilters,
    ::testing::Values(MalformedCase{"Nr="}, MalformedCase{"Nr=3 and"}, MalformedCase{"(Nr=3"}, MalformedCase{"Nr=3)"},
        MalformedCase{"Nr in (1, 2"}, MalformedCase{"Nr in 1"}, MalformedCase{"Nome='abc"}, MalformedCase{"Xyz=1"},
        MalformedCase{"Nr 3"}, MalformedCase{"Nr==3"}, MalformedCase{"Nr=3 and or Nr=2"}, MalformedCase{"Nr=#"},
        MalformedCase{"QtPelstrom>='a'"}, MalformedCase{"and"}, MalformedCase{"Nr"}));

TEST(MemTableFilter, UnknownFieldIsNamedInTheMessage)
{
    auto t = connections();
    try {
        t->setFilter(QStringLiteral("Numero=1"));
        FAIL();
    } catch (const PelstromError& e) {
        // Only the offending field name, in quotes, is required in the message, not the whole
        // expression prefix.
        EXPECT_TRUE(e.text().contains(QStringLiteral("\"Numero\""))) << e.text().toStdString();
    }
}

TEST(MemTableFilter, DeepNestingIsRefusedAndLongChainsStillWork)
{
    // Wraps "Nr=3" in levels copies of open and close. For example, levels 2 with "(" and ")"
    // gives "((Nr=3))".
    auto nested = [](const QString& open, int levels, const QString& close) {
        return open.repeated(levels) + QStringLiteral("Nr=3") + close.repeated(levels);
    };
    struct Case {
        const char* name;
        QString expression;
        bool accepted;
    };
    const Case cases[] = {
        {"64 parentheses", nested(QStringLiteral("("), 64, QStringLiteral(")")), true},
        {"100000 parentheses", nested(QStringLiteral("("), 100000, QStringLiteral(")")), false},
        {"100000 nots", nested(QStringLiteral("not not "), 50000, QString()), false},
        {"unclosed 100000 parentheses", QStringLiteral("(").repeated(100000), false},
        {"100000 ors", QStringLiteral("Nr=9 or ").repeated(100000) + QStringLiteral("Nr=3"), true},
        {"100000 ands", QStringLiteral("Nr>0 and ").repeated(100000) + QStringLiteral("Nr=3"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh table, so a refused expression cannot leave state for the next
        // one.
        auto t = connections();
        try {
            t->setFilter(c.expression);
            t->setFiltered(true);
            EXPECT_TRUE(c.accepted);
            EXPECT_EQ(numbers(*t), QList<int>({3}));
        } catch (const PelstromError& e) {
            // The message embeds the whole expression, up to a few hundred thousand characters, so
            // only its first 200 are printed.
            EXPECT_FALSE(c.accepted) << e.text().left(200).toStdString();
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Filtro inválido"))) << e.text().left(200).toStdString();
        }
        t.reset(); // the tree of a long chain is freed without deep recursion too
    }
}

TEST(MemTableFilter, LedgerFormsAndCalculatedFields)
{
    MemTable t(QStringLiteral("cdsCfgConexaoEnviado"));
    // lk_Checar is filled by onCalcFields from Checar: "X" when true, an empty string otherwise.
    t.addField(QStringLiteral("lk_Checar"), FieldType::String, 1, true);
    t.addField(QStringLiteral("Checar"), FieldType::Boolean);
    t.addField(QStringLiteral("Nr"), FieldType::Integer);
    t.addField(QStringLiteral("Ano"), FieldType::SmallInt);
    t.addField(QStringLiteral("Mes"), FieldType::SmallInt);
    t.addField(QStringLiteral("Loja"), FieldType::String, 20);
    t.onCalcFields = [](MemTable& m) {
        m.fieldByName(QStringLiteral("lk_Checar"))
            .setAsString(m.fieldByName(QStringLiteral("Checar")).asBoolean() ? QStringLiteral("X") : QString());
    };
    t.open();
    int row = 0;
    // This builds 4 × 3 × 2 = 24 rows. ++row % 3 == 0 marks rows 3, 6, 9 and so on, so connection
    // 1, rows 1 to 6, has exactly two checked rows.
    for (int nr = 1; nr <= 4; ++nr) {
        for (const auto& [ano, mes] : QList<QPair<int, int>>{{2025, 3}, {2025, 4}, {2024, 4}}) {
            for (const char* loja : {"01", "02"}) {
                t.append();
                t.fieldByName(QStringLiteral("Checar")).setAsBoolean(++row % 3 == 0);
                t.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
                t.fieldByName(QStringLiteral("Ano")).setAsInteger(ano);
                t.fieldByName(QStringLiteral("Mes")).setAsInteger(mes);
                t.fieldByName(QStringLiteral("Loja")).setAsString(QString::fromUtf8(loja));
                t.post();
            }
        }
    }
    // Lower-case ano and mes still resolve to Ano and Mes. Nr 3 has one 2025/4 pair per Loja,
    // giving "013" and "023".
    t.setFilter(QStringLiteral("Nr=3 and ano=2025 and mes=4"));
    t.setFiltered(true);
    QStringList shown;
    for (t.first(); !t.eof(); t.next())
        shown << t.fieldByName(QStringLiteral("Loja")).asString() + t.fieldByName(QStringLiteral("Nr")).asString();
    EXPECT_EQ(shown, QStringList({"013", "023"}));

    // The filter is already switched on, so each new setFilter takes effect at once, and
    // recordCount reflects it without toggling.
    t.setFilter(QStringLiteral("lk_Checar='X' and Nr=1"));
    EXPECT_EQ(t.recordCount(), 2) << "rows 3 and 6 of connection 1";
    // A boolean field compared against 1 matches the true rows, the same two as the
    // calculated-field form.
    t.setFilter(QStringLiteral("Checar=1 and Nr=1"));
    EXPECT_EQ(t.recordCount(), 2);
    // Unquoted 02 against the text field Loja matches the stored "02" rather than being reduced to
    // the number 2.
    t.setFilter(QStringLiteral("Loja=02 and Nr=2 and Ano=2024"));
    EXPECT_EQ(t.recordCount(), 1) << "a number against a text field compares as written";
}

TEST(MemTableFilter, PostingWhileFilteredKeepsTheViewCoherent)
{
    auto t = connections();
    t->setFilter(QStringLiteral("(QtPelstrom>=1)"));
    t->setFiltered(true);
    // recNo counts within the view {2, 4, 6}, so position 2 is Nr 4.
    t->setRecNo(2);
    ASSERT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 4);

    t->edit();
    t->fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(3);
    t->post();
    EXPECT_EQ(t->recNo(), 2) << "still matching: stays current";

    t->edit();
    t->fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(0);
    t->post();
    // Nr 4 now has QtPelstrom 0 and drops out, leaving {2, 6}, and numbers leaves the cursor at
    // eof, hence the setRecNo below.
    EXPECT_EQ(numbers(*t), QList<int>({2, 6})) << "a row that no longer matches leaves the view";
    t->setRecNo(2);

    t->append();
    t->fieldByName(QStringLiteral("Nr")).setAsInteger(7);
    t->fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(0);
    t->post();
    EXPECT_EQ(t->recordCount(), 2) << "a new row that does not match stays out of sight";
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 6) << "and the current row stays";

    t->append();
    t->fieldByName(QStringLiteral("Nr")).setAsInteger(8);
    t->fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(9);
    t->post();
    EXPECT_EQ(numbers(*t), QList<int>({2, 6, 8}));

    // Deleting the first visible row, Nr 2, moves the cursor to the next visible row, Nr 6.
    t->first();
    t->deleteRecord();
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 6);
    t->setFiltered(false);
    // Unfiltered, Nr 2 is gone for good, while Nr 4 and Nr 7 were only hidden.
    EXPECT_EQ(numbers(*t), QList<int>({1, 3, 4, 5, 6, 7, 8}));
}

TEST(MemTableFilter, FilterAndMasterLinkTogether)
{
    auto master = connections();
    DataSource source(master.get());
    MemTable detail(QStringLiteral("cdsCfgConexaoLoja01"));
    detail.addField(QStringLiteral("Nr"), FieldType::Integer);
    detail.addField(QStringLiteral("CodLoja"), FieldType::String, 2);
    detail.open();
    // Nine detail rows: each Nr 1..3 paired with CodLoja "01", "02" and "03".
    for (int nr = 1; nr <= 3; ++nr) {
        for (int loja = 1; loja <= 3; ++loja) {
            detail.append();
            detail.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
            detail.fieldByName(QStringLiteral("CodLoja")).setAsString(QStringLiteral("0%1").arg(loja));
            detail.post();
        }
    }
    detail.setMasterSource(&source, QStringLiteral("Nr"), QStringLiteral("Nr"));
    detail.setFilter(QStringLiteral("CodLoja<>'02'"));
    detail.setFiltered(true);
    // Master position 2 is Nr 2, so the link keeps detail rows with Nr 2 and the filter then drops
    // "02".
    master.get()->setRecNo(2);
    QStringList shown;
    for (detail.first(); !detail.eof(); detail.next())
        shown << detail.fieldByName(QStringLiteral("Nr")).asString() + detail.fieldByName(QStringLiteral("CodLoja")).asString();
    EXPECT_EQ(shown, QStringList({"201", "203"}));
}

// Appends, edits and deletions under changing equality filters, checked after
// every step against a plain scan of a shadow copy: the hash indexes behind
// the filters must follow every change.
TEST(MemTableFilter, ViewsMatchAPlainScanThroughEveryChange)
{
    MemTable t(QStringLiteral("cdsShadow"));
    t.addField(QStringLiteral("Id"), FieldType::Integer);
    t.addField(QStringLiteral("Nr"), FieldType::Integer);
    t.addField(QStringLiteral("Mes"), FieldType::SmallInt);
    t.addField(QStringLiteral("Loja"), FieldType::String, 2);
    t.open();

    struct Row {
        int nr, mes;
        QString loja;
    };
    // Ids are appended in increasing order, so iterating the map by key gives the expected view
    // order.
    std::map<int, Row> shadow; // by Id, which grows with insertion order
    // A fixed seed makes any failing step reproducible.
    std::mt19937 random(20250430);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    QString filter;
    std::function<bool(const Row&)> accepts = [](const Row&) { return true; };
    int nextId = 0;

    auto setRow = [&t](const Row& r) {
        t.fieldByName(QStringLiteral("Nr")).setAsInteger(r.nr);
        t.fieldByName(QStringLiteral("Mes")).setAsInteger(r.mes);
        t.fieldByName(QStringLiteral("Loja")).setAsString(r.loja);
    };
    // Nr 1..5, Mes 1..3 and Loja "00".."02": small ranges, so filters match often and edits move
    // rows in and out of views.
    auto randomRow = [&] { return Row{1 + pick(5), 1 + pick(3), QStringLiteral("0%1").arg(pick(3))}; };

    for (int step = 0; step < 1500; ++step) {
        const int action = pick(10);
        // About 40% of steps append; an empty table also forces an append, so the edit and delete
        // branches never call pick with zero.
        if (action < 4 || t.isEmpty()) {
            const Row r = randomRow();
            t.append();
            t.fieldByName(QStringLiteral("Id")).setAsInteger(nextId);
            setRow(r);
            t.post();
            shadow[nextId++] = r;
        } else if (action < 6) {
            // The row is picked by 1-based position within the current view, and its Id keys the
            // shadow update; an edit may move the row out of the view.
            t.setRecNo(1 + pick(t.recordCount()));
            const int id = t.fieldByName(QStringLiteral("Id")).asInteger();
            const Row r = randomRow();
            t.edit();
            setRow(r);
            t.post();
            shadow[id] = r;
        } else if (action < 8) {
            t.setRecNo(1 + pick(t.recordCount()));
            // The Id is read before deleteRecord, while the row is still current.
            shadow.erase(t.fieldByName(QStringLiteral("Id")).asInteger());
            t.deleteRecord();
        } else {
            const int nr = 1 + pick(5), mes = 1 + pick(3), other = 1 + pick(5);
            const QString loja = QStringLiteral("0%1").arg(pick(3));
            switch (pick(4)) {
            case 0:
                filter = QStringLiteral("Nr=%1").arg(nr);
                accepts = [nr](const Row& r) { return r.nr == nr; };
                break;
            case 1:
                filter = QStringLiteral("Nr=%1 and mes=%2").arg(nr).arg(mes);
                accepts = [nr, mes](const Row& r) { return r.nr == nr && r.mes == mes; };
                break;
            case 2:
                filter = QStringLiteral("(Nr in (%1, %2)) and Loja='%3'").arg(nr).arg(other).arg(loja);
                accepts = [nr, other, loja](const Row& r) { return (r.nr == nr || r.nr == other) && r.loja == loja; };
                break;
            default:
                filter.clear();
                accepts = [](const Row&) { return true; };
            }
            // The filter is switched off before replacing it and left off when the text is empty,
            // which stands for no filter in the shadow predicate.
            t.setFiltered(false);
            t.setFilter(filter);
            t.setFiltered(!filter.isEmpty());
        }
        QList<int> expected;
        for (const auto& [id, row] : shadow) {
            if (accepts(row))
                expected << id;
        }
        // ASSERT stops at the first divergence; the step number and filter text identify it under
        // the fixed seed.
        ASSERT_EQ(numbers(t, "Id"), expected) << "step " << step << " filter " << filter.toStdString();
    }
}
