/*
 * Reads the store database for the delivery and writes what it finds into the data module's
 * tables: the sender mail account goes into the current connection row, the active stores into the
 * store list, and start-month rows into the ledger. EntregaLer reads on a worker thread and
 * returns rows and error texts. EmailEmiGravar, Loja01Gravar and NewMesDasLojas later write those
 * into the tables, while EmailEmiPesquisa, Loja01Alimenta and NewMes read and write in one go on
 * the store connection. Exportar, Compactar and EnviarEmail act on the current ledger row and
 * record progress as S marks in Gerado, Compactado and Enviado. They, the start-month methods and
 * Loja01Gravar hold an OrdemLivre while they work.
 */
#include "data/uDmLojaEntrega.h"

#include "data/uDmLoja.h"
#include "delivery/XmlEntrega.h"
#include "delivery/bibliotecaEMail.h"
#include "lib/bibliotecaDB.h"
#include "platform/Restaurar.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbQuery.h"

#include <memory>

namespace {
// The marks a ledger row keeps in Gerado, Compactado and Enviado: a row starts with N in all
// three, and each step that succeeds sets its own mark to S.
const QString kSim = QStringLiteral("S");
const QString kNao = QStringLiteral("N");

// Param01.Nfe_Email picks the account in Cad_Email; because of the inner join, a database with no
// account set there gives no rows, and the connection row is then left as it was.
const QString kSqlEmail = QStringLiteral(
    "select\r\n"
    "  ce.id as lkEmailEmi_id, ce.Porta as lkEmailEmi_Porta, ce.Smtp as lkEmailEmi_Smtp,\r\n"
    "  ce.Usuario as lkEmailEmi_Usuario, ce.Senha as lkEmailEmi_Senha,\r\n"
    "  ce.Ssl as lkEmailEmi_Ssl, ce.Replay as lkEmailEmi_Replay\r\n"
    "from Param01 pm\r\n"
    "     inner Join Cad_Email ce on (ce.id=pm.Nfe_Email)");
// The left join keeps a store that has no accountant, with empty accountant texts. Only stores
// with Ativa='S' come back, in CodLoja order.
const QString kSqlLojas = QStringLiteral(
    "select l.CodLoja, l.DescLoja, l.Razao_Social, l.Cnpj, l.Email,\r\n"
    "       lc.Nome as lkContador_Nome, lc.EMail as lkContador_EMail\r\n"
    "from loja01 l\r\n"
    "     left join Loja01_Contador lc on (lc.Contador_Id=l.Contador_Id)\r\n"
    "where (l.Ativa='S')\r\n"
    "order by l.CodLoja");

// Opens sql on the store connection as every query of the delivery does:
// the error box on, the program left running. True when it gave rows.
bool abrir(FbConnection& conexao, std::unique_ptr<FbQuery>& query, const QString& sql, bool pThread = false)
{
    CriaQuery(conexao, query, nullptr);
    return DbQryAbrir(*query, sql, false, pThread, false, true);
}

// Every row of sql, by upper-case column name; none when it gave none.
QList<QVariantMap> lerLinhas(FbConnection& conexao, const QString& sql, bool pThread)
{
    // Keys are upper-cased so copiarTexto and copiarInteiro can find a column whatever case the
    // database gave its name, e.g. lkEmailEmi_Porta is looked up as LKEMAILEMI_PORTA.
    std::unique_ptr<FbQuery> query;
    QList<QVariantMap> linhas;
    if (!abrir(conexao, query, sql, pThread))
        return linhas;
    for (; !query->eof(); query->next()) {
        QVariantMap linha;
        for (int i = 0; i < query->fieldCount(); ++i)
            linha.insert(query->fieldInfo(i).name.toUpper(), query->value(i));
        linhas.append(linha);
    }
    return linhas;
}

void copiarTexto(const QVariantMap& linha, MemTable& tabela, const QString& campo)
{
    // A column the row lacks gives an empty text.
    tabela.fieldByName(campo).setAsString(linha.value(campo.toUpper()).toString());
}

void copiarInteiro(const QVariantMap& linha, MemTable& tabela, const QString& campo)
{
    const QVariant valor = linha.value(campo.toUpper());
    MemField& destino = tabela.fieldByName(campo);
    // A column the row lacks clears the field instead of writing 0.
    if (valor.isValid())
        destino.setAsInteger(valor.toInt());
    else
        destino.clear();
}

// The query's failure as the frame of a store operation would give it.
QList<QVariantMap> lerLinhasOuErro(FbConnection& conexao, const QString& sql, QString& pMsgErro)
{
    // Reads as a worker thread, and catches the error so that one failed query still lets the
    // other query run and keep its own message.
    try {
        return lerLinhas(conexao, sql, true);
    } catch (const std::exception& e) {
        pMsgErro = errorText(e);
        return {};
    }
}
}

TEntregaLida EntregaLer(FbConnection& pConexao)
{
    TEntregaLida lida;
    // Each query keeps its own error text, so the caller can report the mail account and the store
    // list apart.
    lida.email = lerLinhasOuErro(pConexao, kSqlEmail, lida.msgErroEmail);
    lida.lojas = lerLinhasOuErro(pConexao, kSqlLojas, lida.msgErroLojas);
    return lida;
}

bool TDmLojaEntrega::EmailEmiPesquisa()
{
    return EmailEmiGravar(lerLinhas(m_dm.IBServerLoja, kSqlEmail, false));
}

bool TDmLojaEntrega::EmailEmiGravar(const QList<QVariantMap>& pLinhas)
{
    MemTable& conexoes = m_dm.cdsCfgConexao;
    // Every row edits the same current connection row, so if the query gave several rows, the last
    // one wins. No rows leaves the row untouched and answers false.
    for (const QVariantMap& linha : pLinhas) {
        conexoes.edit();
        copiarInteiro(linha, conexoes, QStringLiteral("lkEmailEmi_id"));
        copiarInteiro(linha, conexoes, QStringLiteral("lkEmailEmi_Porta"));
        for (const char* campo : {"lkEmailEmi_Smtp", "lkEmailEmi_Usuario", "lkEmailEmi_Senha", "lkEmailEmi_Ssl",
                 "lkEmailEmi_Replay"})
            copiarTexto(linha, conexoes, QLatin1String(campo));
        conexoes.post();
    }
    return !pLinhas.isEmpty();
}

bool TDmLojaEntrega::Loja01Alimenta()
{
    return Loja01Gravar(lerLinhas(m_dm.IBServerLoja, kSqlLojas, false));
}

bool TDmLojaEntrega::Loja01Gravar(const QList<QVariantMap>& pLinhas)
{
    // An empty read leaves the connection's existing store rows in place instead of wiping them.
    if (pLinhas.isEmpty())
        return false;
    const TDmLoja::OrdemLivre ordem(m_dm);
    const int nr = conexaoNr();
    MemTable& lojas = m_dm.cdsCfgConexaoLoja01;
    // Each locate finds the next remaining row of this connection, so the loop deletes them all
    // and stops when none is left.
    while (lojas.locate({QStringLiteral("Nr")}, {nr}))
        lojas.deleteRecord();
    for (const QVariantMap& linha : pLinhas) {
        lojas.append();
        lojas.fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
        for (const char* campo :
            {"CodLoja", "DescLoja", "Razao_Social", "Cnpj", "Email", "lkContador_Nome", "lkContador_EMail"})
            copiarTexto(linha, lojas, QLatin1String(campo));
        lojas.post();
    }
    return true;
}

bool TDmLojaEntrega::NewMesDasLojas(QObject* pChamadoPeloForm, const QList<QVariantMap>& pLojasAtivas,
    QString& pMsgErro, bool& pDbConnected)
{
    const TDmLoja::OrdemLivre ordem(m_dm);
    const QStringList comMes = lojasComMesInicial();
    // Only stores that have no start-month row yet get one, so running this again adds no
    // duplicates. The answer is true even when no store was added.
    for (const QVariantMap& loja : pLojasAtivas) {
        const QString codigo = loja.value(QStringLiteral("CODLOJA")).toString();
        if (!comMes.contains(codigo))
            mesInicialAcrescentar(codigo);
    }
    entregarSeAutomatica(pChamadoPeloForm, pMsgErro, pDbConnected);
    return true;
}

bool TDmLojaEntrega::NewMes(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected)
{
    const TDmLoja::OrdemLivre ordem(m_dm);
    QStringList comMes = lojasComMesInicial();
    // The codes are passed through DbTextoParaSqlAsp before they go into the in list of the query.
    for (QString& loja : comMes)
        loja = DbTextoParaSqlAsp(loja);
    std::unique_ptr<FbQuery> query;
    // An empty list drops the whole clause, since an empty in () is not valid SQL. A query that
    // gives no rows answers false, with no new rows and no automatic delivery.
    if (!abrir(m_dm.IBServerLoja, query,
            QStringLiteral("select l.CodLoja\r\nfrom loja01 l\r\nwhere (l.Ativa='S')\r\n")
                + (comMes.isEmpty() ? QString()
                                    : QStringLiteral("  and not(l.CodLoja in (") + comMes.join(QStringLiteral(", "))
                                            + QStringLiteral("))\r\n"))
                + QStringLiteral("order by l.CodLoja")))
        return false;
    for (; !query->eof(); query->next())
        mesInicialAcrescentar(query->value(QStringLiteral("CodLoja")).toString());
    // Releases the query before the delivery, which runs its own work on the same store
    // connection.
    query.reset();
    entregarSeAutomatica(pChamadoPeloForm, pMsgErro, pDbConnected);
    return true;
}

void TDmLojaEntrega::entregarSeAutomatica(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected)
{
    if (m_dm.cdsCfgConexao.fieldByName(QStringLiteral("XmlGerarAutomatico")).asString() == kSim)
        entregaAutomatica(pChamadoPeloForm, pMsgErro, pDbConnected);
}

QStringList TDmLojaEntrega::lojasComMesInicial()
{
    MemTable& enviado = m_dm.cdsCfgConexaoEnviado;
    // An unfiltered ledger records an empty filter, so the restore step leaves it unfiltered
    // again.
    const QString filtro = enviado.filtered() ? enviado.filter() : QString();
    return executarERestaurar(
        [&] {
            // Built from the connection itself, not from the current filter:
            // a ledger not yet filtered must not mix in other connections.
            DbCdsFilter(enviado,
                QStringLiteral("Nr=") + DbRealParaSql(conexaoNr()) + QStringLiteral(" and ano=")
                    + DbRealParaSql(m_dm.vXmlEnvAno) + QStringLiteral(" and mes=") + DbRealParaSql(m_dm.vXmlEnvMes));
            QStringList lojas;
            for (enviado.first(); !enviado.eof(); enviado.next())
                lojas.append(enviado.fieldByName(QStringLiteral("Loja")).asString());
            return lojas;
        },
        [&] { DbCdsFilter(enviado, filtro); });
}

void TDmLojaEntrega::mesInicialAcrescentar(const QString& pCodLoja)
{
    MemTable& enviado = m_dm.cdsCfgConexaoEnviado;
    enviado.append();
    enviado.fieldByName(QStringLiteral("Nr")).setAsInteger(conexaoNr());
    enviado.fieldByName(QStringLiteral("Ano")).setAsInteger(m_dm.vXmlEnvAno);
    enviado.fieldByName(QStringLiteral("Mes")).setAsInteger(m_dm.vXmlEnvMes);
    enviado.fieldByName(QStringLiteral("Loja")).setAsString(pCodLoja);
    for (const char* campo : {"Gerado", "Compactado", "Enviado"})
        enviado.fieldByName(QLatin1String(campo)).setAsString(kNao);
    enviado.post();
}

QString TDmLojaEntrega::situacao() const
{
    const MemTable& enviado = m_dm.cdsCfgConexaoEnviado;
    return enviado.fieldByName(QStringLiteral("Gerado")).asString()
        + enviado.fieldByName(QStringLiteral("Compactado")).asString()
        + enviado.fieldByName(QStringLiteral("Enviado")).asString();
}

void TDmLojaEntrega::entregaAutomatica(QObject* pChamadoPeloForm, QString& pMsgErro, bool& pDbConnected)
{
    MemTable& enviado = m_dm.cdsCfgConexaoEnviado;
    const auto campo = [&enviado](const char* nome) { return enviado.fieldByName(QLatin1String(nome)).asString(); };
    int alteracoes = 0;
    // Walks every row the ledger shows. Rows already marked S, S and S are skipped, and the
    // connection is left open from row to row because false is passed for the automatic
    // disconnect.
    for (enviado.first(); !enviado.eof(); enviado.next()) {
        if (campo("Gerado") != kNao && campo("Compactado") != kNao && campo("Enviado") != kNao)
            continue;
        // The three marks joined, e.g. NNN. Comparing them after the steps counts a row as changed
        // when any step got further, as in NNN to SNN or SSS.
        const QString antes = situacao();
        // Each step's own result is not needed: the row's marks tell how far it got.
        if (campo("Gerado") == kNao)
            m_dm.cdsCfgConexaoEnviado_Nota01Export(pMsgErro, pDbConnected, false);
        // The mailing step rebuilds the archive itself, so the compacting step never runs apart
        // here. A failed export leaves Gerado at N and skips the mail.
        if (campo("Gerado") == kSim && campo("Enviado") == kNao)
            m_dm.cdsCfgConexaoEnviado_Nota01EnviarEmail(pMsgErro, pDbConnected, false);
        if (situacao() != antes)
            ++alteracoes;
    }
    // The configuration file is written only when some row's marks changed.
    if (alteracoes > 0)
        m_dm.XmlConfigGrava(pChamadoPeloForm);
}

bool TDmLojaEntrega::PathXml(QString& pPath)
{
    // The folder is chosen by connection name, year, month and store of the current ledger row
    // (see mesLoja).
    return XmlPastaCriar(settings().pastaRaiz, mesLoja(), pPath);
}

bool TDmLojaEntrega::Exportado(QString& pMsgErro) const
{
    if (m_dm.cdsCfgConexaoEnviado.fieldByName(QStringLiteral("Gerado")).asString() == kSim)
        return true;
    pMsgErro = QStringLiteral("Não existem arquivos para serem compactados.");
    return false;
}

bool TDmLojaEntrega::Exportar(QString& pMsgErro)
{
    const TDmLoja::OrdemLivre ordem(m_dm);
    // Gerado is set only after the export succeeds, so a failure leaves the row to be tried again.
    if (!XmlExportar(m_dm.IBServerLoja, settings().pastaRaiz, mesLoja(), pMsgErro))
        return false;
    marcar(QStringLiteral("Gerado"));
    return true;
}

bool TDmLojaEntrega::Compactar(QString& pZipFile, QString& pMsgErro)
{
    const TDmLoja::OrdemLivre ordem(m_dm);
    if (!XmlCompactar(settings().pastaRaiz, mesLoja(), pZipFile, pMsgErro))
        return false;
    marcar(QStringLiteral("Compactado"));
    return true;
}

bool TDmLojaEntrega::EnviarEmail(QString& pMsgErro)
{
    const TDmLoja::OrdemLivre ordem(m_dm);
    const MemTable& conexao = m_dm.cdsCfgConexao;
    const auto texto = [&conexao](const char* nome) { return conexao.fieldByName(QLatin1String(nome)).asString(); };
    TCadEmail conta;
    // An account that cannot be set up from the connection row answers false before anything is
    // compacted or marked.
    if (!EMailEmissorConfig(conta, conexao.fieldByName(QStringLiteral("lkEmailEmi_Porta")).asInteger(),
            texto("lkEmailEmi_Smtp"), texto("lkEmailEmi_Usuario"), texto("lkEmailEmi_Senha"), texto("lkEmailEmi_Ssl"),
            pMsgErro))
        return false;
    XmlLojaContador loja;
    // A ledger store missing from the store list is sent without its store and accountant data
    // (nullptr).
    const bool lojaAtiva = lojaDaLinha(loja);
    QString zip;
    const XmlEnvio envio = XmlCompactarEEnviar(settings().pastaRaiz, mesLoja(), conta, lojaAtiva ? &loja : nullptr,
        zip, pMsgErro);
    // Compacting and sending are marked apart: an archive that was built but not mailed still sets
    // Compactado, and only Enviado answers true.
    if (envio != XmlEnvio::NaoCompactado)
        marcar(QStringLiteral("Compactado"));
    if (envio == XmlEnvio::Enviado)
        marcar(QStringLiteral("Enviado"));
    return envio == XmlEnvio::Enviado;
}

bool TDmLojaEntrega::lojaDaLinha(XmlLojaContador& pLoja)
{
    const MemTable& enviado = m_dm.cdsCfgConexaoEnviado;
    MemTable& lojas = m_dm.cdsCfgConexaoLoja01;
    // Moves the store list's cursor to the row with the ledger row's connection number and store
    // code.
    if (!lojas.locate({QStringLiteral("Nr"), QStringLiteral("CodLoja")},
            {enviado.fieldByName(QStringLiteral("Nr")).asInteger(),
                enviado.fieldByName(QStringLiteral("Loja")).asString()}))
        return false;
    const auto texto = [&lojas](const char* nome) { return lojas.fieldByName(QLatin1String(nome)).asString(); };
    pLoja = {texto("Razao_Social"), texto("Cnpj"), texto("lkContador_Nome"), texto("lkContador_EMail")};
    return true;
}

void TDmLojaEntrega::marcar(const QString& pCampo)
{
    MemTable& enviado = m_dm.cdsCfgConexaoEnviado;
    // Edits the ledger's current row, so the caller must have that row current.
    enviado.edit();
    enviado.fieldByName(pCampo).setAsString(kSim);
    enviado.post();
}

XmlMesLoja TDmLojaEntrega::mesLoja() const
{
    const MemTable& enviado = m_dm.cdsCfgConexaoEnviado;
    // The connection name comes from the current connection row, while the year, month and store
    // come from the current ledger row, so both must point at matching rows.
    return {m_dm.cdsCfgConexao.fieldByName(QStringLiteral("Nome")).asString(),
        enviado.fieldByName(QStringLiteral("Ano")).asInteger(), enviado.fieldByName(QStringLiteral("Mes")).asInteger(),
        enviado.fieldByName(QStringLiteral("Loja")).asString()};
}

int TDmLojaEntrega::conexaoNr() const
{
    return m_dm.cdsCfgConexao.fieldByName(QStringLiteral("Nr")).asInteger();
}
