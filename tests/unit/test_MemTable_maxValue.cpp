/*
 * Checks that MemTable::maxValue counts every stored row regardless of filter, ignores nulls and
 * unposted inserts, follows edits and deletions, gives an invalid value when there are no rows,
 * and throws for an unknown field.
 */
#include "platform/memtable/MemTable.h"
#include "platform/SilentAbort.h"
#include "TestSupport.h"

TEST(MemTableMaxValue, CountsEveryStoredRowWhateverTheView)
{
    MemTable t(QStringLiteral("t"));
    t.addField(QStringLiteral("Nr"), FieldType::Integer);
    t.addField(QStringLiteral("Nome"), FieldType::String, 10);
    t.open();
    EXPECT_FALSE(t.maxValue(QStringLiteral("Nr")).isValid());

    const auto incluir = [&](const QVariant& nr, const QString& nome) {
        t.append();
        t.fieldByName(QStringLiteral("Nr")).setValue(nr);
        t.fieldByName(QStringLiteral("Nome")).setAsString(nome);
        t.post();
    };
    incluir(3, QStringLiteral("b"));
    incluir(7, QStringLiteral("a"));
    incluir(QVariant(), QStringLiteral("c"));
    incluir(5, QStringLiteral("a"));

    // The filter shows only the row with 3, yet the answer stays 7, and the lookup of "nr" ignores
    // case.
    t.setFilter(QStringLiteral("Nr=3"));
    t.setFiltered(true);
    EXPECT_EQ(t.maxValue(QStringLiteral("nr")), QVariant(7));
    // Strings compare as text, and the row whose Nr is null still contributes its Nome "c".
    EXPECT_EQ(t.maxValue(QStringLiteral("Nome")), QVariant(QStringLiteral("c")));

    // A row being inserted is not stored yet; a deleted one is gone.
    t.setFiltered(false);
    t.append();
    t.fieldByName(QStringLiteral("Nr")).setAsInteger(99);
    EXPECT_EQ(t.maxValue(QStringLiteral("Nr")), QVariant(7));
    t.cancel();
    // Record numbers start at 1. The rows are 3, 7, null and 5, so this deletes the 7 and leaves 5
    // as the highest.
    t.setRecNo(2);
    t.deleteRecord();
    EXPECT_EQ(t.maxValue(QStringLiteral("Nr")), QVariant(5));
    t.clearRows();
    EXPECT_FALSE(t.maxValue(QStringLiteral("Nr")).isValid());
    EXPECT_THROW(t.maxValue(QStringLiteral("Ausente")), PelstromError);
}

TEST(MemTableMaxValue, KeepsUpWithEveryChangeAfterTheFirstQuestion)
{
    MemTable t(QStringLiteral("t"));
    t.addField(QStringLiteral("Nr"), FieldType::Integer);
    t.open();
    const auto incluir = [&](int nr) {
        t.append();
        t.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
        t.post();
    };
    const auto maior = [&] { return t.maxValue(QStringLiteral("Nr")); };
    const auto alterarAtual = [&](const QVariant& nr) {
        t.edit();
        t.fieldByName(QStringLiteral("Nr")).setValue(nr);
        t.post();
    };

    incluir(4);
    // The first question is asked when there is only one row, so every later answer must follow
    // the changes made since.
    EXPECT_EQ(maior(), QVariant(4));
    incluir(9);
    incluir(2);
    EXPECT_EQ(maior(), QVariant(9)) << "a higher row added";

    t.first();
    t.next(); // the 9
    alterarAtual(1);
    // The rows are now 4, 1 and 2, so the maximum falls back to 4.
    EXPECT_EQ(maior(), QVariant(4)) << "the highest row lowered";
    alterarAtual(12);
    EXPECT_EQ(maior(), QVariant(12)) << "another row raised";
    alterarAtual(QVariant());
    // A null is skipped: the rows are 4, null and 2.
    EXPECT_EQ(maior(), QVariant(4)) << "the highest row emptied";

    t.first(); // the 4
    t.deleteRecord();
    // Only null and 2 remain.
    EXPECT_EQ(maior(), QVariant(2)) << "the highest row deleted";
    t.clearRows();
    EXPECT_FALSE(maior().isValid());
    incluir(3);
    EXPECT_EQ(maior(), QVariant(3));
}
