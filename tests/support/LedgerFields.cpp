/*
 * Adds the ledger's six fields to a MemTable and installs a calculation that sets lk_Checar to "X"
 * when Checar is true and to an empty string otherwise.
 */
#include "LedgerFields.h"

#include "platform/memtable/MemTable.h"

void addLedgerFields(MemTable& t)
{
    t.addField(QStringLiteral("lk_Checar"), FieldType::String, 1, true);
    t.addField(QStringLiteral("Checar"), FieldType::Boolean);
    t.addField(QStringLiteral("Nr"), FieldType::Integer).setDisplayFormat(QStringLiteral("000"));
    t.addField(QStringLiteral("Ano"), FieldType::SmallInt);
    t.addField(QStringLiteral("Mes"), FieldType::SmallInt);
    t.addField(QStringLiteral("Loja"), FieldType::String, 20);
    // Assigning replaces any handler the table already had.
    t.onCalcFields = [](MemTable& m) {
        m.fieldByName(QStringLiteral("lk_Checar"))
            .setAsString(m.fieldByName(QStringLiteral("Checar")).asBoolean() ? QStringLiteral("X") : QString());
    };
}
