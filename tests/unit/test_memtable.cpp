/*
 * Exercises MemTable, an in-memory table with typed fields, a current row, and navigation over a
 * view that can be sorted, filtered or limited to a master's current row. Handler slots fire
 * around insert, edit, post and scroll. Most tests build the ledger table declared by
 * DeclararCfgConexaoEnviado and fill it with addRow. Values change only in Insert or Edit state,
 * leaving a changed row posts it first, and disableControls/enableControls nest to hold notices
 * and detail refreshes back.
 */
#include "platform/SilentAbort.h"
#include "platform/memtable/DataSource.h"
#include "platform/memtable/MemTable.h"
#include "data/uDmLojaTabelas.h"
#include "TestSupport.h"

#include <functional>
#include <limits>

namespace {

// A delivery-ledger-like table: calculated mark, Boolean, 16-bit year and month.
std::unique_ptr<MemTable> ledger()
{
    auto t = std::make_unique<MemTable>(QStringLiteral("cdsLedger"));
    DeclararCfgConexaoEnviado(*t);
    // The declarations must come before open, since addField is refused on an open table.
    t->open();
    return t;
}

void addRow(MemTable& t, int nr, int ano, int mes, const QString& loja, bool checar = true)
{
    // append puts the table in Insert state and post stores the row; Checar defaults to true, so
    // the calculated mark is normally set.
    t.append();
    t.fieldByName(QStringLiteral("Checar")).setAsBoolean(checar);
    t.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
    t.fieldByName(QStringLiteral("Ano")).setAsInteger(ano);
    t.fieldByName(QStringLiteral("Mes")).setAsInteger(mes);
    t.fieldByName(QStringLiteral("Loja")).setAsString(loja);
    t.post();
}

// The view as "Nr/Ano/Mes/Loja" texts, walked first to last.
QStringList rows(MemTable& t)
{
    QStringList out;
    // Position 0 means an empty view; any other current row is restored, so the caller's position
    // survives the walk.
    const int at = t.recNo();
    for (t.first(); !t.eof(); t.next()) {
        out << QStringLiteral("%1/%2/%3/%4")
                   .arg(t.fieldByName(QStringLiteral("Nr")).asInteger())
                   .arg(t.fieldByName(QStringLiteral("Ano")).asInteger())
                   .arg(t.fieldByName(QStringLiteral("Mes")).asInteger())
                   .arg(t.fieldByName(QStringLiteral("Loja")).asString());
    }
    if (at > 0)
        t.setRecNo(at);
    return out;
}

std::unique_ptr<MemTable> singleField(FieldType type, int size, const QString& name = QStringLiteral("Valor"))
{
    auto t = std::make_unique<MemTable>(QStringLiteral("cdsT"));
    t->addField(name, type, size);
    t->open();
    // Left in Insert state on a new row, so the single field can be set at once.
    t->append();
    return t;
}

} // namespace

struct ConversionCase {
    const char* label;
    FieldType type;
    int size;
    QVariant input;
    // The stored value is an invalid QVariant when the field must end up null.
    QVariant stored; // invalid: null
    const char* error; // non-empty: the exact error text
};

// Lets gtest print a case by its label.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.label;
}

class FieldConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(FieldConversion, StoresOrRefuses)
{
    const ConversionCase& c = GetParam();
    auto t = singleField(c.type, c.size, QStringLiteral("Porta"));
    MemField& f = t->field(0);
    // A value every type can hold is stored first, so a refused input can be shown to leave it.
    // DateTime fields need a date, and the others take 7. The comparison uses convert(before)
    // because the stored form can differ from the input, for example a date stored as a date-time.
    const QVariant before = c.type == FieldType::DateTime ? QVariant(QDate(2000, 1, 1)) : QVariant(7);
    f.setValue(before);
    if (*c.error) {
        try {
            f.setValue(c.input);
            FAIL() << "accepted " << c.label;
        } catch (const PelstromError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.error));
        }
        EXPECT_EQ(f.value(), f.convert(before)) << "a refused value leaves the old one";
        EXPECT_EQ(t->state(), TableState::Insert);
        return;
    }
    f.setValue(c.input);
    EXPECT_EQ(f.value(), c.stored) << c.label;
    EXPECT_EQ(f.isNull(), !c.stored.isValid()) << c.label;
}

// SmallInt holds -32768..32767 and Integer the 32-bit range. A number or numeric text outside the
// range is refused with its value unquoted, while non-numeric text is quoted in the error. Blank
// text stores null, padded digits are trimmed, strings are cut to their size, and Float accepts a
// comma decimal.
INSTANTIATE_TEST_SUITE_P(Types, FieldConversion,
    ::testing::Values(
        ConversionCase{"smallint top", FieldType::SmallInt, 0, 32767, 32767, ""},
        ConversionCase{"smallint bottom", FieldType::SmallInt, 0, -32768, -32768, ""},
        ConversionCase{"smallint above", FieldType::SmallInt, 0, 32768, {},
            "32768 is not a valid value for field 'Porta'. The allowed range is -32768 to 32767"},
        ConversionCase{"smallint below", FieldType::SmallInt, 0, -40000, {},
            "-40000 is not a valid value for field 'Porta'. The allowed range is -32768 to 32767"},
        ConversionCase{"smallint from text", FieldType::SmallInt, 0, QStringLiteral("99999"), {},
            "99999 is not a valid value for field 'Porta'. The allowed range is -32768 to 32767"},
        ConversionCase{"integer from padded text", FieldType::Integer, 0, QStringLiteral(" 3050 "), 3050, ""},
        ConversionCase{"integer from blank text is null", FieldType::Integer, 0, QStringLiteral("  "), {}, ""},
        ConversionCase{"integer from letters", FieldType::Integer, 0, QStringLiteral("abc"), {},
            "'abc' is not a valid integer value"},
        ConversionCase{"integer above 32 bits", FieldType::Integer, 0, qint64(3000000000), {},
            "3000000000 is not a valid value for field 'Porta'. The allowed range is -2147483648 to 2147483647"},
        ConversionCase{"text cut to its size", FieldType::String, 3, QStringLiteral("abcdef"), QStringLiteral("abc"), ""},
        ConversionCase{"text of its size kept", FieldType::String, 3, QStringLiteral("abc"), QStringLiteral("abc"), ""},
        ConversionCase{"text from number", FieldType::String, 10, 42, QStringLiteral("42"), ""},
        ConversionCase{"memo keeps any length", FieldType::Memo, 0, QString(500, QLatin1Char('x')),
            QString(500, QLatin1Char('x')), ""},
        ConversionCase{"boolean from S", FieldType::Boolean, 0, QStringLiteral("S"), true, ""},
        ConversionCase{"boolean from False", FieldType::Boolean, 0, QStringLiteral("False"), false, ""},
        ConversionCase{"boolean from nonsense", FieldType::Boolean, 0, QStringLiteral("talvez"), {},
            "'talvez' is not a valid boolean value for field 'Porta'"},
        ConversionCase{"date-time from text", FieldType::DateTime, 0, QStringLiteral("30/04/2025 14:30:05"),
            QDateTime(QDate(2025, 4, 30), QTime(14, 30, 5)), ""},
        ConversionCase{"date-time from date", FieldType::DateTime, 0, QDate(2025, 3, 1),
            QDateTime(QDate(2025, 3, 1), QTime(0, 0)), ""},
        ConversionCase{"date-time from nonsense", FieldType::DateTime, 0, QStringLiteral("31/02/2025"), {},
            "'31/02/2025' is not a valid date"},
        ConversionCase{"float from comma text", FieldType::Float, 0, QStringLiteral("2,5"), 2.5, ""},
        ConversionCase{"float from letters", FieldType::Float, 0, QStringLiteral("x1"), {},
            "'x1' is not a valid floating point value for field 'Porta'"}),
    [](const auto& info) {
        QString name = QString::fromUtf8(info.param.label);
        // Parameter names must be identifiers, so blanks and dashes become underscores.
        name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
        return name.toStdString();
    });

TEST(MemTable, FieldsByNameIgnoreCaseAndUnknownNamesAreNamed)
{
    auto t = ledger();
    // Lookup ignores case; Nr is the third field in the ledger's declaration order.
    EXPECT_EQ(t->findField(QStringLiteral("nR")), &t->field(2));
    EXPECT_EQ(t->findField(QStringLiteral("Xyz")), nullptr);
    try {
        t->fieldByName(QStringLiteral("Xyz"));
        FAIL();
    } catch (const PelstromError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("\"Xyz\""))) << e.text().toStdString();
    }
    EXPECT_THROW(t->addField(QStringLiteral("Outro"), FieldType::Integer), PelstromError) << "table is open";
}

TEST(MemTable, AccessorsReadNullAsEmpty)
{
    auto t = ledger();
    // With no current row every field reads as null.
    EXPECT_TRUE(t->fieldByName(QStringLiteral("Nr")).isNull()) << "no current row";
    t->append();
    const MemField& loja = t->fieldByName(QStringLiteral("Loja"));
    EXPECT_EQ(loja.asString(), QString());
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 0);
    EXPECT_FALSE(t->fieldByName(QStringLiteral("Checar")).asBoolean());
    // A null field displays empty. Once set to 7 it displays "007" through the field's display
    // format, while asString gives the plain "7".
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).displayText(), QString());
    t->fieldByName(QStringLiteral("Nr")).setAsInteger(7);
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).displayText(), QStringLiteral("007"));
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asString(), QStringLiteral("7"));
}

TEST(MemTable, ValuesChangeOnlyInEditOrInsertAndCalculatedOnlyInTheCalculation)
{
    auto t = ledger();
    addRow(*t, 1, 2025, 4, QStringLiteral("01"));
    // After post the table is back in Browse, so setting throws until edit(). The calculated
    // lk_Checar refuses writes even in Edit, yet changing Checar updates it at once.
    EXPECT_THROW(t->fieldByName(QStringLiteral("Nr")).setAsInteger(2), PelstromError);
    t->edit();
    EXPECT_THROW(t->fieldByName(QStringLiteral("lk_Checar")).setAsString(QStringLiteral("Y")), PelstromError);
    t->fieldByName(QStringLiteral("Checar")).setAsBoolean(false);
    EXPECT_EQ(t->fieldByName(QStringLiteral("lk_Checar")).asString(), QString()) << "recalculated while editing";
    t->post();
    EXPECT_EQ(t->fieldByName(QStringLiteral("lk_Checar")).asString(), QString());
}

TEST(MemTable, NavigationOverTheView)
{
    auto t = ledger();
    // An empty table is both at bof and eof with recNo 0.
    EXPECT_TRUE(t->bof());
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recNo(), 0);
    EXPECT_TRUE(t->isEmpty());
    for (int nr = 1; nr <= 3; ++nr)
        addRow(*t, nr, 2025, 4, QStringLiteral("01"));
    EXPECT_EQ(t->recNo(), 3) << "the appended row is current";
    EXPECT_EQ(t->recordCount(), 3);

    t->first();
    EXPECT_TRUE(t->bof());
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recNo(), 1);
    t->next();
    EXPECT_FALSE(t->bof());
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 2);
    t->next();
    EXPECT_FALSE(t->eof());
    t->next();
    // next on the last row sets eof but leaves row 3 current; last() also sets eof, and bof is set
    // after first().
    EXPECT_TRUE(t->eof()) << "past the last row";
    EXPECT_EQ(t->recNo(), 3);
    t->prior();
    EXPECT_EQ(t->recNo(), 2);
    t->last();
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 3);
    t->setRecNo(1);
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 1);
    // Numbers past the end clamp to the last row.
    t->setRecNo(99);
    EXPECT_EQ(t->recNo(), 3) << "clamped";

    // locate matches every name/value pair, with names in any case. A value the field cannot
    // convert counts as no match rather than an error, and a failed search keeps the current row.
    EXPECT_TRUE(t->locate({QStringLiteral("nr"), QStringLiteral("LOJA")}, {2, QStringLiteral("01")}));
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_FALSE(t->locate({QStringLiteral("Nr")}, {9}));
    EXPECT_FALSE(t->locate({QStringLiteral("Nr")}, {QStringLiteral("abc")})) << "a value the field cannot hold";
    EXPECT_EQ(t->recNo(), 2) << "a failed search does not move";
}

TEST(MemTable, ClosedTableRefusesWorkAndKeepsItsRows)
{
    auto t = ledger();
    addRow(*t, 1, 2025, 4, QStringLiteral("01"));
    // Closing hides the rows and refuses navigation and appends; reopening shows the same rows
    // again.
    t->close();
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_THROW(t->first(), PelstromError);
    EXPECT_THROW(t->append(), PelstromError);
    t->open();
    EXPECT_EQ(t->recordCount(), 1);
}

TEST(MemTable, EventsInOrder)
{
    auto t = ledger();
    QStringList log;
    auto note = [&log](const char* event) {
        return [&log, event](MemTable& m) {
            log << QStringLiteral("%1:%2").arg(QLatin1String(event), m.fieldByName(QStringLiteral("Nr")).asString());
        };
    };
    t->afterInsert = note("afterInsert");
    t->afterEdit = note("afterEdit");
    t->beforePost = note("beforePost");
    t->afterPost = note("afterPost");
    t->afterScroll = note("afterScroll");
    // The wrapper logs and then calls the ledger's own calculation, so the mark is still computed.
    t->onCalcFields = [&log, calc = t->onCalcFields](MemTable& m) {
        log << QStringLiteral("calc");
        calc(m);
    };

    t->append();
    t->fieldByName(QStringLiteral("Nr")).setAsInteger(1);
    t->post();
    t->append();
    t->fieldByName(QStringLiteral("Nr")).setAsInteger(2);
    t->first(); // leaving the row posts it
    t->edit();
    t->fieldByName(QStringLiteral("Nr")).setAsInteger(5);
    t->post();
    t->next();
    t->next(); // already on the last row: no scroll
    t->deleteRecord();
    // Trace: append logs calc then afterInsert with Nr still empty, and post logs calc,
    // beforePost, calc, afterPost. first() posts the second row before scrolling to row 1.
    // Deleting the last row makes the new last row, now Nr 5, current and fires one scroll.
    EXPECT_EQ(log,
        QStringList({"calc", "afterInsert:", "calc", "beforePost:1", "calc", "afterPost:1", "calc", "afterInsert:",
            "calc", "beforePost:2", "calc", "afterPost:2", "afterScroll:1", "afterEdit:1", "calc", "beforePost:5",
            "calc", "afterPost:5", "afterScroll:2", "afterScroll:5"}));
}

TEST(MemTable, RefusedPostStaysInInsertOrEditMode)
{
    auto t = ledger();
    // Aborting in beforePost refuses the post with a SilentAbort.
    t->beforePost = [](MemTable& m) {
        if (m.fieldByName(QStringLiteral("Loja")).asString().trimmed().isEmpty())
            Abort();
    };
    t->append();
    t->fieldByName(QStringLiteral("Nr")).setAsInteger(1);
    EXPECT_THROW(t->post(), SilentAbort);
    EXPECT_EQ(t->state(), TableState::Insert);
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 1) << "the typed value is kept";
    // A refused post keeps the Insert state and the typed values, and leaving the row retries the
    // post and is refused again.
    EXPECT_THROW(t->first(), SilentAbort) << "leaving the row tries the post again";
    EXPECT_EQ(t->state(), TableState::Insert);
    t->fieldByName(QStringLiteral("Loja")).setAsString(QStringLiteral("01"));
    t->post();
    EXPECT_EQ(t->state(), TableState::Browse);
    EXPECT_EQ(t->recordCount(), 1);

    t->edit();
    t->fieldByName(QStringLiteral("Loja")).setAsString(QStringLiteral(" "));
    EXPECT_THROW(t->post(), SilentAbort);
    // A refused post in Edit keeps Edit state, and cancel brings back the stored values.
    EXPECT_EQ(t->state(), TableState::Edit);
    t->cancel();
    EXPECT_EQ(t->fieldByName(QStringLiteral("Loja")).asString(), QStringLiteral("01")) << "cancel restores";
}

TEST(MemTable, RangeErrorInsideTheInsertEventLeavesTheRowInInsertMode)
{
    auto t = ledger();
    // A range error thrown by afterInsert escapes append, but the table stays in Insert and the
    // refused value leaves the field null.
    t->afterInsert = [](MemTable& m) { m.fieldByName(QStringLiteral("Ano")).setAsInteger(70000); };
    EXPECT_THROW(t->append(), PelstromError);
    EXPECT_EQ(t->state(), TableState::Insert);
    EXPECT_TRUE(t->fieldByName(QStringLiteral("Ano")).isNull());
}

TEST(MemTable, LeavingAnUntouchedNewRowDropsIt)
{
    auto t = ledger();
    addRow(*t, 1, 2025, 4, QStringLiteral("01"));
    t->append();
    // Leaving a new row nothing was typed into discards it instead of posting it, so the count
    // stays 1.
    t->first();
    EXPECT_EQ(t->recordCount(), 1);
    t->edit(); // edit on an empty view would append; here it edits
    EXPECT_EQ(t->state(), TableState::Edit);
}

TEST(MemTable, SortWithDescAndItsRemoval)
{
    auto t = ledger();
    addRow(*t, 1, 2025, 3, QStringLiteral("02"));
    addRow(*t, 1, 2024, 12, QStringLiteral("01"));
    addRow(*t, 1, 2025, 4, QStringLiteral("02"));
    addRow(*t, 1, 2025, 4, QStringLiteral("01"));
    t->setRecNo(2); // 2024/12
    // Fields are separated by commas or semicolons, each with an optional Asc or Desc in any case.
    // Re-sorting keeps the same row current, so the 2024/12 row, second in insertion order,
    // becomes fourth.
    t->setIndexFieldNames(QStringLiteral("Ano Desc, Mes Desc, Loja"));
    EXPECT_EQ(t->fieldByName(QStringLiteral("Mes")).asInteger(), 12) << "the current row stays current";
    EXPECT_EQ(t->recNo(), 4);
    EXPECT_EQ(rows(*t), QStringList({"1/2025/4/01", "1/2025/4/02", "1/2025/3/02", "1/2024/12/01"}));

    addRow(*t, 1, 2025, 3, QStringLiteral("01"));
    // The new 2025/3/01 row sorts before 2025/3/02 and is current at position 3.
    EXPECT_EQ(t->recNo(), 3) << "a new row takes its place in the order";
    t->setRecNo(1);
    t->edit();
    t->fieldByName(QStringLiteral("Ano")).setAsInteger(2023);
    t->post();
    // Changing Ano to 2023 moves the row to the end of the descending order.
    EXPECT_EQ(t->recNo(), 5) << "an edited row moves with its new key";

    t->setIndexFieldNames(QStringLiteral("mes;ano asc"));
    // Rows that tie on both keys keep insertion order, so 2025/3/02 stays before 2025/3/01. An
    // empty index string restores plain insertion order.
    EXPECT_EQ(rows(*t), QStringList({"1/2025/3/02", "1/2025/3/01", "1/2023/4/01", "1/2025/4/02", "1/2024/12/01"}));
    t->setIndexFieldNames(QString());
    EXPECT_EQ(rows(*t), QStringList({"1/2025/3/02", "1/2024/12/01", "1/2025/4/02", "1/2023/4/01", "1/2025/3/01"}))
        << "insertion order again";
    // An unknown direction word or field name throws, and indexFieldNames stays empty.
    EXPECT_THROW(t->setIndexFieldNames(QStringLiteral("Ano Down")), PelstromError);
    EXPECT_THROW(t->setIndexFieldNames(QStringLiteral("Xyz")), PelstromError);
    EXPECT_EQ(t->indexFieldNames(), QString());
}

TEST(MemTable, DeleteMovesToTheNextRowAndClearRowsEmptiesEverything)
{
    auto t = ledger();
    for (int nr = 1; nr <= 4; ++nr)
        addRow(*t, nr, 2025, 4, QStringLiteral("01"));
    t->setRecNo(2);
    // Deleting makes the next row current (Nr 3 after 2). Deleting the last row makes the new last
    // row current with eof set.
    t->deleteRecord();
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 3);
    t->last();
    t->deleteRecord();
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 3);
    EXPECT_TRUE(t->eof()) << "the deleted row was the last";

    t->setFilter(QStringLiteral("Nr=1"));
    t->setFiltered(true);
    // clearRows removes every row, including those the filter hides. deleteRecord on the empty
    // table then throws.
    t->clearRows();
    t->setFiltered(false);
    EXPECT_EQ(t->recordCount(), 0) << "rows outside the view go too";
    EXPECT_THROW(t->deleteRecord(), PelstromError);
}

TEST(MemTable, ManyDeletionsKeepOrderAndLookups)
{
    auto t = ledger();
    // Three quarters deleted: enough for the storage to be renumbered midway.
    for (int i = 0; i < 4000; ++i)
        addRow(*t, i % 4 == 0 ? 2 : 1, 2025, 1 + i % 12, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
    t->setFilter(QStringLiteral("Nr=1"));
    t->setFiltered(true);
    ASSERT_EQ(t->recordCount(), 3000);
    t->first();
    // Each delete moves to the next row of the filtered view, so the loop empties all 3000 Nr 1
    // rows.
    while (!t->isEmpty())
        t->deleteRecord();
    // Changing the filter text while filtering is on applies it at once. Only rows with i a
    // multiple of 4 and i % 12 == 4 remain, listed in insertion order.
    t->setFilter(QStringLiteral("Nr=2 and Mes=5"));
    QStringList expected;
    for (int i = 0; i < 4000; ++i) {
        if (i % 4 == 0 && 1 + i % 12 == 5)
            expected << QStringLiteral("2/2025/5/%1").arg(i, 4, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(rows(*t), expected);
    t->setFiltered(false);
    EXPECT_EQ(t->recordCount(), 1000);
    t->first();
    // The first remaining row is i = 0, so lookups still reach the right data after the mass
    // deletion.
    EXPECT_EQ(t->fieldByName(QStringLiteral("Loja")).asString(), QStringLiteral("0000"));
}

namespace {

// Master rows are connection names, and detail rows are versions linked to them by Nome = DbNome.
// masterSource is declared after master because it takes master's address.
struct MasterDetail {
    MemTable master{QStringLiteral("cdsCfgConexao")};
    DataSource masterSource{&master};
    MemTable detail{QStringLiteral("cdsDbVersao")};
    QStringList detailScrolls;

    MasterDetail()
    {
        master.addField(QStringLiteral("Nr"), FieldType::Integer);
        master.addField(QStringLiteral("Nome"), FieldType::String, 30);
        master.open();
        detail.addField(QStringLiteral("DbNome"), FieldType::String, 30);
        detail.addField(QStringLiteral("Versao"), FieldType::String, 15);
        detail.open();
        for (const char* nome : {"Matriz", "Filial", "Vazia"}) {
            master.append();
            master.fieldByName(QStringLiteral("Nome")).setAsString(QString::fromUtf8(nome));
            master.post();
        }
        for (const char* row : {"Matriz:1.1", "Filial:2.1", "Matriz:1.2", "Filial:2.2", "Matriz:1.3"}) {
            const QStringList parts = QString::fromUtf8(row).split(QLatin1Char(':'));
            detail.append();
            detail.fieldByName(QStringLiteral("DbNome")).setAsString(parts[0]);
            detail.fieldByName(QStringLiteral("Versao")).setAsString(parts[1]);
            detail.post();
        }
        // The link is set after the rows are posted and the detail field name is matched in any
        // case. afterScroll is attached last, so building the fixture logs nothing.
        detail.setMasterSource(&masterSource, QStringLiteral("Nome"), QStringLiteral("dbnome"));
        detail.afterScroll = [this](MemTable& d) {
            detailScrolls << d.fieldByName(QStringLiteral("Versao")).asString();
        };
    }

    QStringList versions()
    {
        QStringList out;
        // Walking the detail moves its current row.
        for (detail.first(); !detail.eof(); detail.next())
            out << detail.fieldByName(QStringLiteral("Versao")).asString();
        return out;
    }
};

} // namespace

TEST(MemTable, DetailFollowsTheMastersCurrentRow)
{
    MasterDetail md;
    md.master.first();
    EXPECT_EQ(md.versions(), QStringList({"1.1", "1.2", "1.3"}));
    EXPECT_EQ(md.detail.recordCount(), 3);
    md.detail.last();
    md.detailScrolls.clear();
    md.master.next();
    // Moving the master refilters the detail and puts it on its first row, firing one scroll for
    // 2.1.
    EXPECT_EQ(md.detail.recNo(), 1) << "the detail starts over at its first row";
    EXPECT_EQ(md.detailScrolls, QStringList({"2.1"}));
    EXPECT_EQ(md.versions(), QStringList({"2.1", "2.2"}));
    md.master.next();
    EXPECT_EQ(md.detail.recordCount(), 0);
    EXPECT_TRUE(md.detail.eof());

    md.detail.append();
    // A row appended under master "Vazia" gets DbNome filled from the master's Nome.
    EXPECT_EQ(md.detail.fieldByName(QStringLiteral("DbNome")).asString(), QStringLiteral("Vazia"))
        << "a new detail row takes the master's value";
    md.detail.fieldByName(QStringLiteral("Versao")).setAsString(QStringLiteral("3.1"));
    md.detail.post();
    EXPECT_EQ(md.versions(), QStringList({"3.1"}));

    md.master.first();
    md.master.edit();
    md.master.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("Filial"));
    // The detail follows the master's edited key before any post, and cancel puts the master back.
    EXPECT_EQ(md.versions(), QStringList({"2.1", "2.2"})) << "follows the master's edit";
    md.master.cancel();
    EXPECT_EQ(md.versions(), QStringList({"1.1", "1.2", "1.3"}));
}

TEST(MemTable, SwitchedOffDataSourceStopsTheDetailUntilSwitchedOn)
{
    MasterDetail md;
    md.master.first();
    // While the DataSource is disabled the detail stays on its old rows, and enabling it refreshes
    // the detail at once.
    md.masterSource.setEnabled(false);
    md.master.next();
    EXPECT_EQ(md.versions(), QStringList({"1.1", "1.2", "1.3"})) << "still the first connection's rows";
    md.masterSource.setEnabled(true);
    EXPECT_EQ(md.versions(), QStringList({"2.1", "2.2"}));

    // disableControls on the master also holds the detail refresh until enableControls.
    md.master.disableControls();
    md.master.first();
    EXPECT_EQ(md.versions(), QStringList({"2.1", "2.2"}));
    md.master.enableControls();
    EXPECT_EQ(md.versions(), QStringList({"1.1", "1.2", "1.3"}));
}

TEST(MemTable, DetailOfAnEmptyMasterIsEmptyAndTheLinkCanBeRemoved)
{
    MasterDetail md;
    md.master.clearRows();
    EXPECT_EQ(md.detail.recordCount(), 0);
    // A null source removes the link and shows all five detail rows, while an unknown detail field
    // name throws.
    md.detail.setMasterSource(nullptr, {}, {});
    EXPECT_EQ(md.detail.recordCount(), 5);
    EXPECT_THROW(md.detail.setMasterSource(&md.masterSource, QStringLiteral("Nome"), QStringLiteral("Xyz")),
        PelstromError);
}

TEST(MemTable, NoticesAreHeldWhileControlsAreDisabled)
{
    auto t = ledger();
    int changed = 0;
    int scrolled = 0;
    QObject::connect(t.get(), &MemTable::changed, [&changed] { ++changed; });
    QObject::connect(t.get(), &MemTable::scrolled, [&scrolled] { ++scrolled; });
    // Disables nest, so nothing is sent until the second enable. Notices from then are merged into
    // one changed and one scrolled.
    t->disableControls();
    t->disableControls();
    addRow(*t, 1, 2025, 4, QStringLiteral("01"));
    addRow(*t, 2, 2025, 4, QStringLiteral("01"));
    t->first();
    t->enableControls();
    EXPECT_EQ(changed, 0);
    t->enableControls();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(scrolled, 1);
    t->next();
    EXPECT_EQ(scrolled, 2);
}

TEST(MemTable, CalculatedFieldsFollowASeriesOfChangesOnce)
{
    auto t = ledger();
    int calculations = 0;
    // The calculation is lazy: it runs when a calculated field is read after changes, once for the
    // whole series, and reading a data field does not trigger it.
    t->onCalcFields = [&calculations, calc = t->onCalcFields](MemTable& m) {
        ++calculations;
        calc(m);
    };
    MemField& mark = t->fieldByName(QStringLiteral("lk_Checar"));
    MemField& checar = t->fieldByName(QStringLiteral("Checar"));

    t->append();
    EXPECT_EQ(calculations, 1);
    checar.setAsBoolean(true);
    t->fieldByName(QStringLiteral("Nr")).setAsInteger(1);
    t->fieldByName(QStringLiteral("Loja")).setAsString(QStringLiteral("01"));
    EXPECT_EQ(calculations, 1) << "nobody looked yet";
    EXPECT_EQ(t->fieldByName(QStringLiteral("Nr")).asInteger(), 1);
    EXPECT_EQ(calculations, 1) << "a data field needs no calculation";
    EXPECT_EQ(mark.asString(), QStringLiteral("X"));
    EXPECT_EQ(mark.asString(), QStringLiteral("X"));
    EXPECT_EQ(calculations, 2) << "once for the lot";

    // A grid reading the row being inserted sees the new mark.
    checar.setAsBoolean(false);
    // Reading the row being inserted through valueAt also runs the pending calculation.
    EXPECT_EQ(t->valueAt(t->recordCount(), mark.index()).toString(), QString());
    EXPECT_EQ(calculations, 3);

    // The handlers see calculated fields that are up to date.
    QString seenBeforePost;
    // beforePost sees the recalculated mark, and post stores it with the row.
    t->beforePost = [&](MemTable&) { seenBeforePost = mark.asString(); };
    checar.setAsBoolean(true);
    t->post();
    EXPECT_EQ(seenBeforePost, QStringLiteral("X"));
    EXPECT_EQ(mark.asString(), QStringLiteral("X")) << "stored with the row";

    // A cancelled change leaves nothing to calculate.
    t->edit();
    checar.setAsBoolean(false);
    // Cancel discards the pending change, so the next read needs no calculation.
    t->cancel();
    const int before = calculations;
    EXPECT_EQ(mark.asString(), QStringLiteral("X"));
    EXPECT_EQ(calculations, before);
}

TEST(MemTable, TypedSettersStoreWhatSetValueStores)
{
    struct Campo {
        FieldType type;
        int size;
    };
    const Campo campos[] = {{FieldType::Integer, 0}, {FieldType::SmallInt, 0}, {FieldType::String, 3},
        {FieldType::Memo, 0}, {FieldType::Boolean, 0}, {FieldType::Float, 0}, {FieldType::DateTime, 0}};
    using Setter = std::function<void(MemField&)>;
    std::vector<std::pair<QVariant, Setter>> valores;
    // Boundary numbers hit the SmallInt range and the 32-bit maximum.
    for (int n : {0, 1, 7, 32767, 32768, -32768, -32769, std::numeric_limits<int>::max()})
        valores.push_back({n, [n](MemField& f) { f.setAsInteger(n); }});
    // Null and empty text, and texts shorter than, equal to and longer than the String size of 3,
    // are all included.
    for (const QString& s : {QString(), QStringLiteral(""), QStringLiteral("ab"), QStringLiteral("abc"),
             QStringLiteral("abcdef"), QStringLiteral(" 12 "), QStringLiteral("S"), QStringLiteral("x")})
        valores.push_back({s, [s](MemField& f) { f.setAsString(s); }});
    for (bool b : {true, false})
        valores.push_back({b, [b](MemField& f) { f.setAsBoolean(b); }});

    // Each way of setting: the stored value, or the error's text.
    const auto resultado = [](FieldType type, int size, const std::function<void(MemField&)>& set) {
        auto t = singleField(type, size);
        try {
            set(t->field(0));
        } catch (const PelstromError& e) {
            return QStringLiteral("error: ") + e.text();
        }
        const QVariant v = t->field(0).value();
        return QStringLiteral("%1 %2 %3").arg(v.isValid()).arg(QString::fromLatin1(v.metaType().name()), v.toString());
    };
    for (const Campo& c : campos) {
        for (const auto& [valor, set] : valores) {
            SCOPED_TRACE(QStringLiteral("type %1, value %2").arg(int(c.type)).arg(valor.toString()).toStdString());
            // For every type and value, the typed setter must give the same result as setValue
            // with the same QVariant.
            EXPECT_EQ(resultado(c.type, c.size, set),
                resultado(c.type, c.size, [v = valor](MemField& f) { f.setValue(v); }));
        }
    }
}
