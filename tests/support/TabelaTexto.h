#pragma once
#include <QString>
#include <QStringList>

class MemTable;

// The visible rows of a table as "value|value|..." texts of the given fields,
// read without moving the current row.
QStringList linhasVisiveis(const MemTable& tabela, const QStringList& campos);
// Every row, also those outside the filter (the filter is switched off and on again).
QStringList todasAsLinhas(MemTable& tabela, const QStringList& campos);
