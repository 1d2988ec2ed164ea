#include "lib/bibliotecaDB.h"

#include "lib/biblioteca.h"
#include "platform/ui/Ui.h"

// ---------------------------------------------------------------------------
// In-memory table helpers
// ---------------------------------------------------------------------------

void CriaCds(std::unique_ptr<MemTable>& pCds)
{
    pCds = std::make_unique<MemTable>();
}

bool CriaCds(MemTable* pCdsBase, std::unique_ptr<MemTable>& pCdsNovo, bool pCopiaDados)
{
    CriaCds(pCdsNovo);
    if (!pCdsBase)
        return true;
    for (int i = 0; i < pCdsBase->fieldCount(); ++i) {
        const MemField& f = pCdsBase->field(i);
        pCdsNovo->addField(f.name(), f.type(), f.size());
    }
    if (pCopiaDados)
        DbCdsParaCds(*pCdsBase, *pCdsNovo, true);
    else
        DbAbrirCds(*pCdsNovo, true);
    for (int i = 0; i < pCdsBase->fieldCount(); ++i)
        pCdsNovo->field(i).setDisplayLabel(pCdsBase->field(i).displayLabel());
    return true;
}

void DbAbrirCds(MemTable& pCds, bool pLimparCds)
{
    if (!pCds.isActive())
        pCds.open();
    if (pLimparCds) {
        pCds.clearRows();
        DbCdsFilter(pCds, QString());
    }
    pCds.setIndexFieldNames(QString());
}

bool DbCdsFilter(MemTable& pCds, const QString& pFilter)
{
    if (!pCds.isActive())
        return true;
    // One notice for the grids instead of one per step.
    pCds.disableControls();
    struct Enable {
        MemTable& table;
        ~Enable() { table.enableControls(); }
    } enable{pCds};
    pCds.setFiltered(false);
    if (pFilter.trimmed().isEmpty()) {
        pCds.setFilter(QString());
        return true;
    }
    pCds.setFilter(pFilter);
    pCds.setFiltered(true);
    return true;
}

bool DbExisteCampo(const MemTable& pCds, const QString& pNameField)
{
    return pCds.findField(pNameField) != nullptr;
}

void DbCdsParaCds_Ln(MemTable& pCdsOrigem, MemTable& pCdsDestino, bool pRegNew, bool pRegAutoPost)
{
    if (pRegNew)
        pCdsDestino.append();
    else
        pCdsDestino.edit();
    for (int i = 0; i < pCdsDestino.fieldCount(); ++i) {
        MemField& destino = pCdsDestino.field(i);
        if (destino.isCalculated())
            continue;
        if (const MemField* origem = pCdsOrigem.findField(destino.name()))
            destino.setValue(origem->value());
    }
    if (pRegAutoPost)
        pCdsDestino.post();
}

namespace {

void copyVisibleRows(MemTable& origem, MemTable& destino, bool limpar)
{
    DbAbrirCds(destino, limpar);
    origem.first();
    while (!origem.eof()) {
        DbCdsParaCds_Ln(origem, destino, true, true);
        origem.next();
    }
    destino.first();
}

} // namespace

void DbCdsParaCds(MemTable& pCdsOrigem, MemTable& pCdsDestino, bool pLimparCds)
{
    MostrarOcupado(true);
    const int recNo = pCdsOrigem.recNo();
    auto restore = [&] {
        if (pCdsOrigem.isActive() && recNo > 0)
            pCdsOrigem.setRecNo(recNo);
        MostrarOcupado(false);
    };
    try {
        copyVisibleRows(pCdsOrigem, pCdsDestino, pLimparCds);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    ui().processEvents();
}

// ---------------------------------------------------------------------------
// SQL literals
// ---------------------------------------------------------------------------

QString DbRealParaSql(double pNumero)
{
    // QString::number never groups digits and always writes '.'.
    return QString::number(pNumero, 'g', 15);
}

QString DbDataParaSql(const QDate& pData)
{
    return pData.toString(QStringLiteral("dd.MM.yyyy"));
}

QString DbDataParaSql(const QDateTime& pData)
{
    return DbDataParaSql(pData.date());
}

QString DbDataParaSqlAsp(const QDate& pData)
{
    return DbTextoParaSqlAsp(DbDataParaSql(pData));
}

QString DbDataParaSqlAsp(const QDateTime& pData)
{
    return DbDataParaSqlAsp(pData.date());
}

QString DbTextoParaSqlAsp(const QString& pTexto)
{
    QString quoted = pTexto;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
