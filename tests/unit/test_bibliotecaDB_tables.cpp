/*
 * Tests for the in-memory table helpers: creating tables, reopening, filtering, field lookup,
 * copying rows between tables, and building SQL literals. ledger() builds the shared data: six
 * rows, numbers 1 to 3 each with months 3 and 4, where an afterInsert hook sets Checar on every
 * new row. keys() walks a table from its first visible row and lists each row as Nr/Mes, so the
 * order it returns reflects the current filter and sort, and it moves the cursor.
 */
#include "lib/bibliotecaDB.h"
#include "platform/SilentAbort.h"
#include "data/uDmLojaTabelas.h"
#include "TestSupport.h"

#include <QLocale>

namespace {

std::unique_ptr<MemTable> ledger()
{
    auto t = std::make_unique<MemTable>(QStringLiteral("cdsCfgConexaoEnviado"));
    DeclararCfgConexaoEnviado(*t);
    // Field 2 gets a custom label so that the copy tests can check labels are carried over.
    t->field(2).setDisplayLabel(QStringLiteral("Nr."));
    t->afterInsert = [](MemTable& m) { m.fieldByName(QStringLiteral("Checar")).setAsBoolean(true); };
    DbAbrirCds(*t, true);
    for (int nr = 1; nr <= 3; ++nr) {
        for (int mes = 3; mes <= 4; ++mes) {
            t->append();
            t->fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
            t->fieldByName(QStringLiteral("Ano")).setAsInteger(2025);
            t->fieldByName(QStringLiteral("Mes")).setAsInteger(mes);
            // Loja is the number padded with a leading zero, e.g. 01 for Nr 1.
            t->fieldByName(QStringLiteral("Loja")).setAsString(QStringLiteral("0%1").arg(nr));
            t->post();
        }
    }
    return t;
}

QStringList keys(MemTable& t)
{
    QStringList out;
    // Empty fields give empty text, so a row with no Mes shows as "9/".
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QStringLiteral("Nr")).asString() + QLatin1Char('/') + t.fieldByName(QStringLiteral("Mes")).asString();
    return out;
}

} // namespace

TEST(BibliotecaDBTables, CriaCdsGivesAnEmptyClosedTable)
{
    std::unique_ptr<MemTable> t;
    // Without a base the new table has no fields and stays closed, and a null base with copying
    // asked still gives a closed table.
    CriaCds(t);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(t->fieldCount(), 0);

    std::unique_ptr<MemTable> none;
    EXPECT_TRUE(CriaCds(nullptr, none, true));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->isActive());
}

TEST(BibliotecaDBTables, CriaCdsFromABaseCopiesStructureLabelsAndOptionallyTheVisibleRows)
{
    auto base = ledger();
    // Only the two rows with Nr 2 are visible, so a copy with rows must hold exactly 2/3 and 2/4.
    DbCdsFilter(*base, QStringLiteral("Nr=2"));
    for (const bool copy : {false, true}) {
        std::unique_ptr<MemTable> t;
        EXPECT_TRUE(CriaCds(base.get(), t, copy));
        ASSERT_EQ(t->fieldCount(), base->fieldCount());
        for (int i = 0; i < t->fieldCount(); ++i) {
            EXPECT_EQ(t->field(i).name(), base->field(i).name());
            EXPECT_EQ(t->field(i).type(), base->field(i).type());
            EXPECT_EQ(t->field(i).size(), base->field(i).size());
            EXPECT_FALSE(t->field(i).isCalculated()) << "copied as a plain field";
            EXPECT_EQ(t->field(i).displayLabel(), base->field(i).displayLabel());
        }
        EXPECT_TRUE(t->isActive());
        EXPECT_EQ(keys(*t), copy ? QStringList({"2/3", "2/4"}) : QStringList()) << "copy " << copy;
        if (copy) {
            t->first();
            // lk_Checar is copied as a stored value; X reflects the Checar set by afterInsert.
            EXPECT_EQ(t->fieldByName(QStringLiteral("lk_Checar")).asString(), QStringLiteral("X"));
        }
    }
}

TEST(BibliotecaDBTables, DbAbrirCdsWithoutClearingRemovesOnlyTheSort)
{
    auto t = ledger();
    DbCdsFilter(*t, QStringLiteral("Nr in (1, 2)"));
    t->setIndexFieldNames(QStringLiteral("Mes Desc, Nr"));
    // Months descending, then Nr ascending.
    EXPECT_EQ(keys(*t), QStringList({"1/4", "2/4", "1/3", "2/3"}));
    DbAbrirCds(*t, false);
    EXPECT_EQ(t->indexFieldNames(), QString());
    EXPECT_TRUE(t->filtered());
    // Reopening without clearing drops the sort but keeps the filter and the rows, so rows return
    // in insertion order.
    EXPECT_EQ(keys(*t), QStringList({"1/3", "1/4", "2/3", "2/4"}));

    t->setIndexFieldNames(QStringLiteral("Mes Desc"));
    // Clearing empties the rows and removes the filter and the sort as well.
    DbAbrirCds(*t, true);
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_FALSE(t->filtered());
    EXPECT_EQ(t->filter(), QString());
    EXPECT_EQ(t->indexFieldNames(), QString());

    MemTable closed;
    closed.addField(QStringLiteral("A"), FieldType::Integer);
    // A closed table is opened.
    DbAbrirCds(closed, false);
    EXPECT_TRUE(closed.isActive());
}

TEST(BibliotecaDBTables, DbCdsFilterSetsOrClearsTheFilter)
{
    auto t = ledger();
    EXPECT_TRUE(DbCdsFilter(*t, QStringLiteral("Nr=3")));
    EXPECT_TRUE(t->filtered());
    EXPECT_EQ(keys(*t), QStringList({"3/3", "3/4"}));
    EXPECT_TRUE(DbCdsFilter(*t, QStringLiteral(" Nr=1 and ano=2025 and mes=4 ")));
    EXPECT_EQ(t->filter(), QStringLiteral(" Nr=1 and ano=2025 and mes=4 ")) << "kept as given";
    EXPECT_EQ(keys(*t), QStringList({"1/4"}));

    // A blank filter switches filtering off and shows all six rows again.
    EXPECT_TRUE(DbCdsFilter(*t, QStringLiteral("   ")));
    EXPECT_FALSE(t->filtered());
    EXPECT_EQ(t->filter(), QString());
    EXPECT_EQ(t->recordCount(), 6);

    // A malformed expression throws instead of being ignored.
    EXPECT_THROW(DbCdsFilter(*t, QStringLiteral("Nr=")), PelstromError);

    t->close();
    EXPECT_TRUE(DbCdsFilter(*t, QStringLiteral("Nr=1")));
    EXPECT_EQ(t->filter(), QString()) << "a closed table is left alone";
}

TEST(BibliotecaDBTables, DbExisteCampoIgnoresCase)
{
    auto t = ledger();
    EXPECT_TRUE(DbExisteCampo(*t, QStringLiteral("LOJA")));
    EXPECT_TRUE(DbExisteCampo(*t, QStringLiteral("lk_checar")));
    EXPECT_FALSE(DbExisteCampo(*t, QStringLiteral("Loja01")));
}

TEST(BibliotecaDBTables, DbCdsParaCdsCopiesOnlyVisibleRowsAndLeavesTheSourceOnItsRow)
{
    RecordingUiScope screen;
    auto source = ledger();
    // With this filter the visible order is 1/3, 1/4, 3/3, 3/4, so record 3 is the row with Nr 3.
    DbCdsFilter(*source, QStringLiteral("(Nr in (1, 3))"));
    source->setRecNo(3);
    int sourceScrolls = 0;
    source->afterScroll = [&sourceScrolls](MemTable&) { ++sourceScrolls; };

    MemTable target(QStringLiteral("cdsDestino"));
    target.addField(QStringLiteral("LOJA"), FieldType::String, 2);
    target.addField(QStringLiteral("Nr"), FieldType::Integer);
    target.addField(QStringLiteral("Mes"), FieldType::Integer);
    target.addField(QStringLiteral("Origem"), FieldType::String, 10);
    target.afterInsert = [](MemTable& m) { m.fieldByName(QStringLiteral("Origem")).setAsString(QStringLiteral("padrão")); };
    DbAbrirCds(target, true);
    target.append();
    target.fieldByName(QStringLiteral("Nr")).setAsInteger(9);
    target.post();

    // Fields are matched by name without regard to case, so LOJA receives Loja; false appends
    // after the existing row.
    DbCdsParaCds(*source, target, false);
    EXPECT_EQ(keys(target), QStringList({"9/", "1/3", "1/4", "3/3", "3/4"})) << "without clearing, added after";
    target.setRecNo(2);
    EXPECT_EQ(target.fieldByName(QStringLiteral("Loja")).asString(), QStringLiteral("01"));
    EXPECT_EQ(target.fieldByName(QStringLiteral("Origem")).asString(), QStringLiteral("padrão"))
        << "fields the source lacks keep their insert defaults";
    EXPECT_EQ(source->recNo(), 3);
    EXPECT_EQ(source->fieldByName(QStringLiteral("Nr")).asInteger(), 3);
    // The source is scrolled while copying and then put back on its row, and the cursor returns to
    // Default.
    EXPECT_GT(sourceScrolls, 0);
    EXPECT_EQ(screen.host.cursor, UiCursor::Default);

    DbCdsParaCds(*source, target, true);
    EXPECT_EQ(keys(target), QStringList({"1/3", "1/4", "3/3", "3/4"}));
}

TEST(BibliotecaDBTables, DbCdsParaCdsRestoresTheSourceAfterAFailure)
{
    RecordingUiScope screen;
    auto source = ledger();
    source->setRecNo(2);
    MemTable target(QStringLiteral("cdsDestino"));
    target.addField(QStringLiteral("Nr"), FieldType::Integer);
    target.beforePost = [](MemTable& m) {
        if (m.fieldByName(QStringLiteral("Nr")).asInteger() == 2)
            throw PelstromError(QStringLiteral("recusado"));
    };
    // The target rejects the row with Nr 2 before posting; the error reaches the caller, but the
    // source row and the cursor are restored first.
    EXPECT_THROW(DbCdsParaCds(*source, target, true), PelstromError);
    EXPECT_EQ(source->recNo(), 2);
    EXPECT_EQ(screen.host.cursor, UiCursor::Default);
}

TEST(BibliotecaDBTables, DbCdsParaCdsLnCopiesTheCurrentRow)
{
    auto source = ledger();
    // Record 4 in insertion order is Nr 2, month 4.
    source->setRecNo(4); // 2/4
    MemTable target(QStringLiteral("cdsDestino"));
    target.addField(QStringLiteral("nr"), FieldType::Integer);
    target.addField(QStringLiteral("Mes"), FieldType::String, 5);
    DbAbrirCds(target, true);

    // The third argument appends a new row; with the fourth false it is left unposted, and the
    // integer month is converted by the string target field.
    DbCdsParaCds_Ln(*source, target, true, false);
    EXPECT_EQ(target.state(), TableState::Insert) << "left for the caller to post";
    EXPECT_EQ(target.fieldByName(QStringLiteral("Mes")).asString(), QStringLiteral("4")) << "converted by the field";
    target.post();

    source->setRecNo(5); // 3/3
    // With the third argument false the values overwrite the current row, and the fourth true
    // posts it.
    DbCdsParaCds_Ln(*source, target, false, true);
    EXPECT_EQ(target.state(), TableState::Browse);
    EXPECT_EQ(keys(target), QStringList({"3/3"})) << "copied over the current row";
}

TEST(BibliotecaDBTables, SqlLiterals)
{
    const QLocale previous;
    // A comma-decimal locale is set to prove that real literals always use a dot, with no grouping
    // and no trailing zeros; the previous locale is restored afterwards.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(DbRealParaSql(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(DbRealParaSql(3), QStringLiteral("3"));
    EXPECT_EQ(DbRealParaSql(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(DbRealParaSql(-0.125), QStringLiteral("-0.125"));
    EXPECT_EQ(DbRealParaSql(2025), QStringLiteral("2025"));
    EXPECT_EQ(DbRealParaSql(1234567.891), QStringLiteral("1234567.891"));
    QLocale::setDefault(previous);

    // Dates become day.month.year with two-digit day and month, and any time part is dropped; the
    // Asp variants add single quotes.
    EXPECT_EQ(DbDataParaSql(QDate(2025, 4, 30)), QStringLiteral("30.04.2025"));
    EXPECT_EQ(DbDataParaSql(QDateTime(QDate(2025, 4, 30), QTime(23, 59))), QStringLiteral("30.04.2025"));
    EXPECT_EQ(DbDataParaSqlAsp(QDate(2025, 3, 1)), QStringLiteral("'01.03.2025'"));
    EXPECT_EQ(DbDataParaSqlAsp(QDateTime(QDate(2025, 3, 1), QTime(8, 0))), QStringLiteral("'01.03.2025'"));

    EXPECT_EQ(DbTextoParaSqlAsp(QStringLiteral("01")), QStringLiteral("'01'"));
    EXPECT_EQ(DbTextoParaSqlAsp(QString()), QStringLiteral("''"));
    EXPECT_EQ(DbTextoParaSqlAsp(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(DbTextoParaSqlAsp(QStringLiteral("x'); drop table Param01; --")),
        QStringLiteral("'x''); drop table Param01; --'"));
    // Each quote is doubled and the result is wrapped in quotes, so two quotes become six
    // characters and injected text stays inside one literal.
    EXPECT_EQ(DbTextoParaSqlAsp(QStringLiteral("''")), QStringLiteral("''''''"));
}
