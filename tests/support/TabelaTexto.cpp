/*
 * Renders table rows as text for test comparisons. linhasVisiveis looks up each field's index
 * once, then joins that field's values in every row the table shows with '|'. todasAsLinhas turns
 * the filter off around that call.
 */
#include "TabelaTexto.h"

#include "platform/memtable/MemTable.h"

QStringList linhasVisiveis(const MemTable& tabela, const QStringList& campos)
{
    QList<int> indices;
    for (const QString& nome : campos)
        indices.append(tabela.fieldByName(nome).index());
    QStringList linhas;
    for (int linha = 0; linha < tabela.recordCount(); ++linha) {
        QStringList valores;
        for (int i : indices)
            valores.append(tabela.valueAt(linha, i).toString());
        linhas.append(valores.join(QLatin1Char('|')));
    }
    return linhas;
}

QStringList todasAsLinhas(MemTable& tabela, const QStringList& campos)
{
    const bool filtrada = tabela.filtered();
    tabela.setFiltered(false);
    const QStringList linhas = linhasVisiveis(tabela, campos);
    // Puts back the earlier filter state, so a table that was unfiltered stays unfiltered.
    tabela.setFiltered(filtrada);
    return linhas;
}
