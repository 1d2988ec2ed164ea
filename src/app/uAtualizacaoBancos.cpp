#include "app/uAtualizacaoBancos.h"

#include "app/bibliotecaParamDoExe.h"
#include "data/uDmAdm.h"
#include "data/uDmLoja.h"
#include "lib/biblioteca.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaWindows.h"
#include "platform/Restaurar.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbQuery.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/firebird/FbWatchdog.h"
#include "platform/ui/Ui.h"

#include <QThread>

#include <algorithm>

TAtualizacaoBancos::TAtualizacaoBancos(TDmLoja& dmLoja, TDmAdm& dmAdm) : m_dmLoja(dmLoja), m_dmAdm(dmAdm) {}

bool TAtualizacaoBancos::telaVisivel() const
{
    return m_observador && m_observador->telaVisivel();
}

// Grids repaint between connections only where someone watches them.
bool TAtualizacaoBancos::gradesVisiveis(int qtConexoes) const
{
    return qtConexoes > 1 && (!pParamAuto || pParamShow);
}

void TAtualizacaoBancos::gradesRepintar()
{
    if (m_observador)
        m_observador->gradesRepintar();
    ui().processEvents();
}

void TAtualizacaoBancos::ExecutarAutomatico()
{
    m_comOutrosUsuarios.clear();
    m_resultadoNaoGravado.clear();
    DbPesquisarScript();
    DbAtualizar(2);
}

// ---------------------------------------------------------------------------
// Search for pending scripts
// ---------------------------------------------------------------------------

void TAtualizacaoBancos::CdsConexaoHabilita(bool pHab)
{
    const bool observada = telaVisivel() && !pParamAuto;
    QObject* janela = m_observador ? m_observador->janela() : nullptr;
    if (!pHab && observada)
        ui().freezePainting(janela, true);
    // dsCfgConexao stays on: it carries the master link of the script table.
    m_dmAdm.dsDbVersao.setEnabled(pHab);
    m_dmLoja.dsCfgConexaoEnviado.setEnabled(pHab);
    m_dmLoja.dsCfgConexaoLoja01.setEnabled(pHab);
    if (pHab && observada) {
        ui().freezePainting(janela, false);
        m_observador->telaRepintar();
    }
}

bool TAtualizacaoBancos::DbPesquisarScript()
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    QObject* janela = m_observador ? m_observador->janela() : nullptr;
    ui().setWindowEnabled(janela, false);
    CdsConexaoHabilita(false);
    const auto reabilitar = qScopeGuard([this, janela] {
        CdsConexaoHabilita(true);
        ui().setWindowEnabled(janela, true);
    });

    const int qtConexoes = conexoes.recordCount();
    if (qtConexoes > 1)
        DbAbrirCds(m_dmAdm.cdsDbVersao, true);
    conexoes.first();
    while (!conexoes.eof()) {
        pesquisarConexaoAtual(qtConexoes);
        conexoes.next();
        if (telaVisivel()) {
            CdsConexaoHabilita(true);
            QThread::msleep(10);
            CdsConexaoHabilita(false);
        }
    }
    conexoes.first();
    m_dmLoja.vCdsCfgConexao_Alteracao = false;
    return true;
}

void TAtualizacaoBancos::pesquisarConexaoAtual(int qtConexoes)
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    const QString nome = conexoes.fieldByName(QStringLiteral("Nome")).asString();
    const int posicao = conexoes.recNo();
    QString msgErro;
    bool conectado = false;
    const QString versao = m_dmLoja.Param01_DbVersao(msgErro, conectado);
    if (conectado)
        entregaPesquisar();
    if (gradesVisiveis(qtConexoes))
        gradesRepintar();
    if (conectado)
        m_dmAdm.DbVersao_Pesquisar(numeroDaConexao(), nome, versao, posicao == 1);
    conexoes.edit();
    conexoes.fieldByName(QStringLiteral("MsgErro")).setAsString(msgErro);
    conexoes.fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(m_dmAdm.cdsDbVersao.recordCount());
    conexoes.post();
}

// Sender account, store list and the start month's ledger rows (delivered at
// once where automatic delivery is on). Their results do not change the
// search: a store without an account or without stores still gets its scripts.
void TAtualizacaoBancos::entregaPesquisar()
{
    // An attachment left open would count as another user of that store
    // until the next operation, and would keep the database from being dropped.
    const auto desconectar = qScopeGuard([this] { m_dmLoja.IBServerLoja.disconnect(); });
    QObject* janela = m_observador ? m_observador->janela() : nullptr;
    QString msgErro;
    bool conectado = false;
    m_dmLoja.cdsCfgConexao_EmailEmiPesquisa(janela, msgErro, conectado, false);
    m_dmLoja.cdsCfgConexaoLoja01_Alimenta(janela, msgErro, conectado, false);
}

// ---------------------------------------------------------------------------
// Application of the pending scripts
// ---------------------------------------------------------------------------

bool TAtualizacaoBancos::DbAtualizar(int pTentativas)
{
    --pTentativas;
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    const int registroAnterior = conexoes.recNo();
    const QString filtroAnterior = conexoes.filtered() ? conexoes.filter() : QString();
    bool resultado = false;
    try {
        resultado = executarTentativa(pTentativas, filtroAnterior);
    } catch (const std::exception&) {
        // The run ends here without a message: what failed was already
        // logged or recorded by the query helpers.
        resultado = false;
    }
    restaurarConexoes(filtroAnterior, registroAnterior);
    return resultado;
}

void TAtualizacaoBancos::restaurarConexoes(const QString& filtro, int registro)
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    runGuarded([&] {
        if (conexoes.state() == TableState::Edit || conexoes.state() == TableState::Insert)
            conexoes.cancel();
        DbCdsFilter(conexoes, filtro);
        if (registro > 0 && registro <= conexoes.recordCount())
            conexoes.setRecNo(registro);
    });
}

bool TAtualizacaoBancos::executarTentativa(int tentativasRestantes, const QString& filtroAnterior)
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    FbConnection& loja = m_dmLoja.IBServerLoja;
    std::unique_ptr<FbTransaction> transacao;
    std::unique_ptr<FbQuery> vQueryExe;
    CriaTransaction(loja, transacao);
    CriaQuery(loja, vQueryExe, transacao.get());

    QStringList processados;
    int qtErros = 0;
    const int qtConexoes = conexoes.recordCount();
    conexoes.first();
    while (!conexoes.eof() && !FbWatchdog::stopped()) {
        if (conexoes.fieldByName(QStringLiteral("MsgErro")).asString().trimmed().isEmpty())
            qtErros += atualizarConexaoAtual(*transacao, *vQueryExe, qtConexoes);
        processados.append(QString::number(conexoes.fieldByName(QStringLiteral("Nr")).asInteger()));
        if (m_observador)
            m_observador->gradeScriptsRepintar();
        conexoes.next();
    }
    if (FbWatchdog::stopped())
        return false;
    if (processados.isEmpty())
        return true; // an empty view: nothing was touched, nothing to search again
    DbCdsFilter(conexoes, QStringLiteral("(Nr in (") + processados.join(QStringLiteral(", ")) + QStringLiteral("))"));

    if (tentativasRestantes <= 0 || qtErros == 0) {
        DbPesquisarScript();
        return true;
    }
    if (!pausarAntesDaNovaTentativa() || !DbPesquisarScript())
        return false;
    DbCdsFilter(conexoes, filtroAnterior);
    return DbAtualizar(tentativasRestantes);
}

// A stop signal cuts the pause short: answers false then.
bool TAtualizacaoBancos::pausarAntesDaNovaTentativa() const
{
    constexpr int passoMs = 100;
    for (int esperado = 0; esperado < pausaAntesDaNovaTentativaMs && !FbWatchdog::stopped(); esperado += passoMs)
        QThread::msleep(std::min(passoMs, pausaAntesDaNovaTentativaMs - esperado));
    return !FbWatchdog::stopped();
}

namespace {
// Undoes the store's open work. On a connection that died the server drops
// that work by itself: the attachment is let go so that the run goes on.
void desfazerTrabalhoDaLoja(FbTransaction& transacao)
{
    try {
        if (transacao.active())
            transacao.rollbackRetaining();
    } catch (const std::exception& e) {
        qWarning("rollback on the store failed: %s", e.what());
        transacao.connection().disconnect();
    }
}
}

int TAtualizacaoBancos::numeroDaConexao() const
{
    return m_dmLoja.cdsCfgConexao.fieldByName(QStringLiteral("Nr")).asInteger();
}

// Answers 1 when the store failed (and deserves the retry), 0 otherwise.
int TAtualizacaoBancos::atualizarConexaoAtual(FbTransaction& transacao, FbQuery& vQueryExe, int qtConexoes)
{
    FbConnection& loja = m_dmLoja.IBServerLoja;
    const auto desconectar = qScopeGuard([&loja] { loja.disconnect(); });
    loja.disconnect();
    try {
        loja.connect();
    } catch (const std::exception& e) {
        // A store that went away since the search fails alone: the others
        // still get their scripts, and the retry tries it again.
        qWarning("store connection failed: %s", e.what());
        return 1;
    }
    try {
        return atualizarConexaoConectada(transacao, vQueryExe, qtConexoes);
    } catch (const std::exception& e) {
        m_resultadoNaoGravado.insert(numeroDaConexao(), errorText(e));
        desfazerTrabalhoDaLoja(transacao);
    }
    return 0;
}

int TAtualizacaoBancos::atualizarConexaoConectada(FbTransaction& transacao, FbQuery& vQueryExe, int qtConexoes)
{
    DbTransactionAbrir(transacao);
    if (DbConectado(vQueryExe)) {
        m_comOutrosUsuarios.insert(numeroDaConexao());
        return 0;
    }
    if (gradesVisiveis(qtConexoes)) {
        gradesRepintar();
        QThread::msleep(50);
    }
    return executarScriptsDaConexao(transacao, vQueryExe);
}

int TAtualizacaoBancos::executarScriptsDaConexao(FbTransaction& transacao, FbQuery& vQueryExe)
{
    MemTable& scripts = m_dmAdm.cdsDbVersao;
    scripts.first();
    while (!scripts.eof()) {
        const QString script = scripts.fieldByName(QStringLiteral("Script")).asString();
        const QString versao = scripts.fieldByName(QStringLiteral("Versao")).asString();
        if (!ScriptExecutar(transacao, vQueryExe, script, versao)) {
            desfazerTrabalhoDaLoja(transacao);
            return 1;
        }
        try {
            transacao.commitRetaining();
        } catch (const std::exception& e) {
            // The row already says "S", but the store kept its old version.
            registrarFalhaDoCommit(e, versao);
            desfazerTrabalhoDaLoja(transacao);
            return 1;
        }
        scripts.next();
    }
    return 0;
}

void TAtualizacaoBancos::registrarFalhaDoCommit(const std::exception& erro, const QString& versao)
{
    try {
        DbVersaoAtualizadoAdd(false, errorText(erro) + QStringLiteral("\r\n\r\ncommit"), versao);
    } catch (const std::exception& e) {
        m_resultadoNaoGravado.insert(numeroDaConexao(), errorText(e));
    }
}

QStringList TAtualizacaoBancos::LojasComFalha() const
{
    QStringList linhas;
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    const int registro = conexoes.recNo();
    for (conexoes.first(); !conexoes.eof(); conexoes.next()) {
        const int nr = conexoes.fieldByName(QStringLiteral("Nr")).asInteger();
        const QString nome = conexoes.fieldByName(QStringLiteral("Nome")).asString();
        const QString msgErro = conexoes.fieldByName(QStringLiteral("MsgErro")).asString().simplified();
        const int pendentes = conexoes.fieldByName(QStringLiteral("QtPelstrom")).asInteger();
        if (!msgErro.isEmpty())
            linhas.append(QStringLiteral("Banco \"%1\": não foi possível conectar: %2").arg(nome, msgErro));
        else if (m_resultadoNaoGravado.contains(nr))
            linhas.append(QStringLiteral("Banco \"%1\": o resultado não pôde ser registrado no banco de "
                                         "administração: %2")
                              .arg(nome, m_resultadoNaoGravado.value(nr).simplified()));
        else if (pendentes > 0 && !m_comOutrosUsuarios.contains(nr))
            linhas.append(QStringLiteral("Banco \"%1\": %2 script(s) continuam pendentes após a atualização")
                              .arg(nome)
                              .arg(pendentes));
    }
    if (registro > 0 && registro <= conexoes.recordCount())
        conexoes.setRecNo(registro);
    return linhas;
}

bool TAtualizacaoBancos::DbConectado(FbQuery& pQuery)
{
    if (forcarAtualizacao)
        return false;
    try {
        // The server lists its own workers (garbage collector, cache writer)
        // there too; only user attachments count.
        const bool temSystemFlag = DbQryAbrir(pQuery,
            QStringLiteral("select 1 from Rdb$Relation_Fields\r\n"
                           "where (Rdb$Relation_Name='MON$ATTACHMENTS')\r\n"
                           "  and (Rdb$Field_Name='MON$SYSTEM_FLAG')"),
            false, false, false, false);
        const QString sql = QStringLiteral("select count(*) as Qt from mon$attachments\r\n"
                                           "where (mon$attachment_id<>current_connection)")
            + ifthen(temSystemFlag, QStringLiteral(" and (mon$system_flag = 0)"), QString());
        if (!DbQryAbrir(pQuery, sql, false, false, false, false))
            return true;
        return pQuery.value(QStringLiteral("Qt")).toLongLong() != 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAtualizacaoBancos::ScriptExecutar(FbTransaction& transacao, FbQuery& pQuery, const QString& pSCript,
    const QString& pVersao)
{
    bool resultado = false;
    QString textoErro;
    QString comandoAtual = pSCript;
    try {
        if (DbExecSQLBanco(pQuery, pSCript, false, false, false)) {
            const QString maiusculo = pSCript.toUpper();
            if (maiusculo.contains(QStringLiteral("PARAM01")) && maiusculo.contains(QStringLiteral("DBVERSAO")))
                transacao.commitRetaining();
            comandoAtual = QStringLiteral("update Param01 set DbVersao=") + DbTextoParaSqlAsp(pVersao);
            resultado = DbExecSQLBanco(pQuery, comandoAtual, false, false, false);
        }
    } catch (const std::exception& e) {
        textoErro = errorText(e) + QStringLiteral("\r\n\r\n") + comandoAtual;
    }
    DbVersaoAtualizadoAdd(resultado, textoErro, pVersao);
    return resultado;
}

bool TAtualizacaoBancos::DbVersaoAtualizadoAdd(bool pAtualizou, const QString& pMsg, const QString& pVersao)
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    const auto campo = [&conexoes](const char* nome) {
        return DbTextoParaSqlAsp(conexoes.fieldByName(QLatin1String(nome)).asString());
    };
    const QStringList valores{DbTextoParaSqlAsp(pVersao), DbTextoParaSqlAsp(WinIpInternet()),
        DbTextoParaSqlAsp(WinMacAddress()), campo("Nome"), campo("Servidor"), campo("Path"),
        QStringLiteral("Cast('Now' as timestamp)"),
        DbTextoParaSqlAsp(ifthen(pAtualizou, QStringLiteral("S"), QStringLiteral("N"))), DbTextoParaSqlAsp(pMsg)};
    const QString sql = QStringLiteral("Update or Insert Into DbVersaoAtualizado \r\n"
                                       "        (Versao, IpInternet, MacAddress, AliasName, DbServidor, DbPath, DataHora, "
                                       "Atualizado, Erro)\r\n VALUES (")
        + valores.join(QStringLiteral(", ")) + QStringLiteral(")\r\nMATCHING (Versao, IpInternet, DbServidor, DbPath)");
    std::unique_ptr<FbQuery> query;
    CriaQuery(m_dmAdm.IBServerAdm, query, nullptr);
    return DbExecSQLBanco(*query, sql, false, false, false);
}
