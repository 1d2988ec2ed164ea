// Filter expressions as a grid or a caller could hand them to a table.
#include "platform/SilentAbort.h"
#include "platform/memtable/FilterExpression.h"
#include "platform/memtable/MemTable.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {
// Builds the table on the first call and keeps it for every later input. It has six fields of
// different types and three rows. The second row's name holds a quote and the third's name is
// empty, so expressions meet quoted and empty strings.
MemTable& table()
{
    static MemTable* rows = [] {
        auto* t = new MemTable(QStringLiteral("cdsFuzz"));
        t->addField(QStringLiteral("Nr"), FieldType::Integer);
        t->addField(QStringLiteral("Ano"), FieldType::SmallInt);
        t->addField(QStringLiteral("Nome"), FieldType::String, 40);
        t->addField(QStringLiteral("Ativo"), FieldType::Boolean);
        t->addField(QStringLiteral("Valor"), FieldType::Float);
        t->addField(QStringLiteral("Quando"), FieldType::DateTime);
        t->open();
        const char* names[] = {"Loja1", "o'Brien", ""};
        for (int i = 0; i < 3; ++i) {
            t->append();
            t->field(0).setValue(i + 1);
            t->field(1).setValue(2024 + i);
            t->field(2).setValue(QString::fromUtf8(names[i]));
            t->field(3).setValue(i % 2 == 0);
            t->field(4).setValue(i * 1.5);
            t->post();
        }
        return t;
    }();
    return *rows;
}
}

// Any text may be given as a filter. PelstromError is an expected result; any other exception
// escapes to the fuzzer. Filter and filtered flag are reset after every input, refused ones
// included, so each input starts on the unfiltered table.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    MemTable& rows = table();
    try {
        rows.setFilter(text);
        rows.setFiltered(true);
        // Visits every row that passes, so the expression is evaluated against each row.
        for (rows.first(); !rows.eof(); rows.next()) {
        }
    } catch (const PelstromError&) {
        // A refused expression is a result.
    }
    rows.setFiltered(false);
    rows.setFilter(QString());
    return 0;
}
