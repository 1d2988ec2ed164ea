/*
 * Holds the admin database connection and an in-memory table of pending scripts for every
 * connection. The table is a detail of the store module's connection list, matched by Nr to DbNr.
 * DbVersao_Pesquisar adds one connection's active scripts from the admin database.
 * limparScriptsDaConexao clears the table before such a load. trocarConexoes renumbers rows when
 * two connections exchange places, so their scripts follow them.
 */
#include "data/uDmAdm.h"

#include "data/uDmLoja.h"
#include "data/bibliotecaDb_Gdb.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaWindows.h"
#include "platform/Settings.h"
#include "platform/firebird/FbQuery.h"

#include <QScopeGuard>

TDmAdm* DmAdm = nullptr;

TDmAdm::TDmAdm(TDmLoja& dmLoja, QObject* parent) : QObject(parent), m_dmLoja(dmLoja)
{
    // The settings are read at each connect, so changed admin settings take effect at the next
    // connection.
    IBServerAdm.setBeforeConnect([this](FbConnection& sender) { IBServerAdmBeforeConnect(sender); });
    cdsDbVersao.addField(QStringLiteral("DbNr"), FieldType::Integer);
    cdsDbVersao.addField(QStringLiteral("DbNome"), FieldType::String, 30);
    cdsDbVersao.addField(QStringLiteral("Versao"), FieldType::String, 15).setDisplayLabel(QStringLiteral("Versão"));
    cdsDbVersao.addField(QStringLiteral("DataHora"), FieldType::DateTime).setDisplayLabel(QStringLiteral("Data/Hora"));
    cdsDbVersao.addField(QStringLiteral("Ativo"), FieldType::String, 1);
    cdsDbVersao.addField(QStringLiteral("Script"), FieldType::Memo);
    // By number: a name may end in a blank that the server's literal loses,
    // and two connections may share a name.
    ligarAConexao();
    DbAbrirCds(cdsDbVersao, true);
    // Keeps DbNr in step when the store module swaps two connections.
    connect(&dmLoja, &TDmLoja::conexoesTrocadas, this, &TDmAdm::trocarConexoes);
}

TDmAdm::~TDmAdm() = default;

void TDmAdm::IBServerAdmBeforeConnect(FbConnection& Sender)
{
    Sender.setClientLibrary(DbFbPathClientDLL());
    Sender.setUser(settings().admUsuario);
    Sender.setPassword(settings().admSenha);
    Sender.setServer(settings().admServidor);
    Sender.setDatabase(settings().admBanco);
}

bool TDmAdm::DbVersao_Pesquisar(int pDbNr, const QString& pDbNome, const QString& pUltimaVersao, bool pLimparCds)
{
    if (pLimparCds)
        limparScriptsDaConexao();
    std::unique_ptr<FbQuery> query;
    CriaQuery(IBServerAdm, query, nullptr);
    // DbNr and DbNome are written into the select as constants, so every loaded row carries the
    // connection that the master link matches. An empty pUltimaVersao drops the version condition
    // and loads every active script. The order by version and then date puts pending scripts in
    // the order they are applied.
    const QString sql = QStringLiteral("select ") + QString::number(pDbNr) + QStringLiteral(" as DbNr, ")
        + DbTextoParaSqlAsp(pDbNome) + QStringLiteral(" as DbNome, v.Versao, v.DataHora, v.Ativo, v.Script\r\n")
        + QStringLiteral("from DbVersao v\r\n")
        + QStringLiteral("where (v.Ativo='S')\r\n")
        + ifthen(pUltimaVersao.isEmpty(), QString(),
            QStringLiteral("  and (v.versao>") + DbTextoParaSqlAsp(pUltimaVersao) + QStringLiteral(")\r\n"))
        + QStringLiteral("order by v.Versao, v.DataHora");
    DbQryAbrir(*query, sql, false, false, true, true);
    DbQrueyParaCds(*query, cdsDbVersao, false);
    return true;
}

void TDmAdm::ligarAConexao()
{
    cdsDbVersao.setMasterSource(&m_dmLoja.dsCfgConexao, QStringLiteral("Nr"), QStringLiteral("DbNr"));
}

void TDmAdm::trocarConexoes(int nrA, int nrB)
{
    // Every row, not only the current connection's.
    cdsDbVersao.setMasterSource(nullptr, {}, {});
    // The guard puts the master link back when the method ends, whether it returns or throws.
    const auto religar = qScopeGuard([this] { ligarAConexao(); });
    MemField& dbNr = cdsDbVersao.fieldByName(QStringLiteral("DbNr"));
    for (cdsDbVersao.first(); !cdsDbVersao.eof(); cdsDbVersao.next()) {
        const int nr = dbNr.asInteger();
        // Each row is visited once and changed at most once. With nrA 3 and nrB 5, a row of 3
        // becomes 5 and a row of 5 becomes 3, with no swap back.
        if (nr != nrA && nr != nrB)
            continue;
        cdsDbVersao.edit();
        dbNr.setAsInteger(nr == nrA ? nrB : nrA);
        cdsDbVersao.post();
    }
}

void TDmAdm::limparScriptsDaConexao()
{
    // When the connection list is not filtered, the whole table is reopened at once.
    if (!m_dmLoja.cdsCfgConexao.filtered()) {
        DbAbrirCds(cdsDbVersao, true);
        return;
    }
    // Through the master link only this connection's rows are visible.
    DbAbrirCds(cdsDbVersao, false);
    cdsDbVersao.first();
    while (!cdsDbVersao.isEmpty())
        cdsDbVersao.deleteRecord();
}
