/*
 * Searches every row of the connection list for pending scripts, then applies them, on this thread
 * or through parallel workers, and records each store's outcome here. The search reads each
 * store's version (directly, or from the parallel readers started up front), optionally runs the
 * delivery step, looks up the store's pending scripts in the admin data module, and writes MsgErro
 * and the pending count into the row. Application only visits rows whose MsgErro is empty. The
 * rows it visited are then searched again, and while failures remain and attempts are left, the
 * run pauses and retries. m_comOutrosUsuarios and m_resultadoNaoGravado collect outcomes that
 * LojasComFalha later turns into report lines; the observer is optional throughout.
 */
#include "app/uAtualizacaoBancos.h"

#include "app/bibliotecaParamDoExe.h"
#include "app/uAtualizacaoParalela.h"
#include "app/uRelatorioExecucao.h"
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

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

TAtualizacaoBancos::TAtualizacaoBancos(TDmLoja& dmLoja, TDmAdm& dmAdm) : m_dmLoja(dmLoja), m_dmAdm(dmAdm) {}

bool TAtualizacaoBancos::telaVisivel() const
{
    // Without an observer the screen counts as hidden, so nothing is repainted.
    return m_observador && m_observador->telaVisivel();
}

// Grids repaint between connections only where someone watches them.
bool TAtualizacaoBancos::gradesVisiveis(int qtConexoes) const
{
    // Repaints only when there is more than one connection, and either the automatic parameter is
    // off or the show parameter is on.
    return qtConexoes > 1 && (!pParamAuto || pParamShow);
}

void TAtualizacaoBancos::gradesRepintar()
{
    if (m_observador)
        m_observador->gradesRepintar();
    // Events are processed even without an observer.
    ui().processEvents();
}

void TAtualizacaoBancos::ExecutarAutomatico()
{
    // Both sets are cleared so that LojasComFalha reports only this run.
    m_comOutrosUsuarios.clear();
    m_resultadoNaoGravado.clear();
    DbPesquisarScript();
    // With 2, DbAtualizar decrements on entry and hands 1 remaining attempt to executarTentativa,
    // which allows one retry.
    DbAtualizar(2);
}

// ---------------------------------------------------------------------------
// Search for pending scripts
// ---------------------------------------------------------------------------

void TAtualizacaoBancos::CdsConexaoHabilita(bool pHab)
{
    // Painting is frozen only for a visible window outside the automatic run.
    const bool observada = telaVisivel() && !pParamAuto;
    QObject* janela = m_observador ? m_observador->janela() : nullptr;
    // Freezing happens before the data sets are switched off, and thawing happens after they are
    // switched back on, followed by one repaint of the whole window.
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
    // The parallel readers start at once; the search then takes their results row by row.
    if (paralelo > 1)
        return pesquisar(LerVersoesEmParalelo(m_dmLoja, paralelo, comEntrega));
    // The sequential reader ignores the position and reads the row the list is currently on.
    return pesquisar([this](int) { return lerVersaoAtual(); });
}

TVersaoLida TAtualizacaoBancos::lerVersaoAtual()
{
    QElapsedTimer relogio;
    relogio.start();
    TVersaoLida lida;
    // The data module fills msgErro and conectado through its out parameters.
    lida.versao = m_dmLoja.Param01_DbVersao(lida.msgErro, lida.conectado);
    lida.milissegundos = relogio.elapsed();
    return lida;
}

bool TAtualizacaoBancos::pesquisar(const LeitorDeVersao& lerVersao)
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    QObject* janela = m_observador ? m_observador->janela() : nullptr;
    ui().setWindowEnabled(janela, false);
    CdsConexaoHabilita(false);
    // The scope guard re-enables the data sets and the window on every exit, exceptions included.
    const auto reabilitar = qScopeGuard([this, janela] {
        CdsConexaoHabilita(true);
        ui().setWindowEnabled(janela, true);
    });

    const int qtConexoes = conexoes.recordCount();
    if (qtConexoes > 1)
        DbAbrirCds(m_dmAdm.cdsDbVersao, true);
    conexoes.first();
    while (!conexoes.eof()) {
        // recNo is the 1-based position the parallel reader waits on.
        pesquisarConexaoAtual(qtConexoes, lerVersao(conexoes.recNo()));
        conexoes.next();
        // While the window is visible, the data sets are switched on for 10 ms between rows so
        // that the grids can show progress.
        if (telaVisivel()) {
            CdsConexaoHabilita(true);
            QThread::msleep(10);
            CdsConexaoHabilita(false);
        }
    }
    conexoes.first();
    // This is reset after the search's own edits of MsgErro and QtPelstrom.
    m_dmLoja.vCdsCfgConexao_Alteracao = false;
    return true;
}

void TAtualizacaoBancos::pesquisarConexaoAtual(int qtConexoes, const TVersaoLida& lida)
{
    QElapsedTimer relogio;
    relogio.start();
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    const QString nome = conexoes.fieldByName(QStringLiteral("Nome")).asString();
    // The position is read before the calls below; only the first row passes true to
    // DbVersao_Pesquisar.
    const int posicao = conexoes.recNo();
    // The version is stored per connection number for versaoPesquisada, whether or not the store
    // was reached.
    m_versoes.insert(numeroDaConexao(), lida.versao);
    if (lida.conectado && comEntrega)
        entregaPesquisarRelatada(numeroDaConexao(), lida);
    if (gradesVisiveis(qtConexoes))
        gradesRepintar();
    if (lida.conectado)
        m_dmAdm.DbVersao_Pesquisar(numeroDaConexao(), nome, lida.versao, posicao == 1);
    // MsgErro is written on every row, and an empty value marks the store as reached. The
    // application step picks its rows by this.
    conexoes.edit();
    conexoes.fieldByName(QStringLiteral("MsgErro")).setAsString(lida.msgErro);
    // The pending count is what LojasComFalha later reports as still pending.
    conexoes.fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(m_dmAdm.cdsDbVersao.recordCount());
    conexoes.post();
    if (m_relatorio)
        m_relatorio->lojaPesquisada(identidadeAtual(), lida, relogio.elapsed());
}

QString TAtualizacaoBancos::entregaPesquisarRelatada(int nr, const TVersaoLida& lida)
{
    if (!m_relatorio)
        return entregaPesquisar(lida);
    // The ledger lines are captured before and after, so the report can show what the delivery
    // changed.
    const QList<TLinhaEntrega> antes = LinhasDeEntrega(m_dmLoja, nr);
    const QString erro = entregaPesquisar(lida);
    m_relatorio->entregaPesquisada(nr, antes, LinhasDeEntrega(m_dmLoja, nr), erro);
    return erro;
}

// Sender account, store list and the start month's ledger rows (delivered at
// once where automatic delivery is on). Their results do not change the
// search: a store without an account or without stores still gets its scripts.
// Answers what went wrong, for the report.
QString TAtualizacaoBancos::entregaPesquisar(const TVersaoLida& lida)
{
    // An attachment left open would count as another user of that store
    // until the next operation, and would keep the database from being dropped.
    const auto desconectar = qScopeGuard([this] { m_dmLoja.IBServerLoja.disconnect(); });
    QObject* janela = m_observador ? m_observador->janela() : nullptr;
    QString msgEmail;
    QString msgLojas;
    bool conectado = false;
    // The entrega value is present only when a parallel reader already read it; otherwise both
    // searches run here on the data module's connection.
    if (lida.entrega) {
        m_dmLoja.cdsCfgConexao_EntregaRegistrar(janela, *lida.entrega, msgEmail, msgLojas);
    } else {
        m_dmLoja.cdsCfgConexao_EmailEmiPesquisa(janela, msgEmail, conectado, false);
        m_dmLoja.cdsCfgConexaoLoja01_Alimenta(janela, msgLojas, conectado, false);
    }
    QStringList erros;
    // Trimmed non-empty messages are joined with newlines; when both are empty the answer is an
    // empty string.
    for (const QString& msg : {msgEmail.trimmed(), msgLojas.trimmed()})
        if (!msg.isEmpty())
            erros.append(msg);
    return erros.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------
// Application of the pending scripts
// ---------------------------------------------------------------------------

bool TAtualizacaoBancos::DbAtualizar(int pTentativas)
{
    --pTentativas;
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    const int registroAnterior = conexoes.recNo();
    // The caller's filter (empty when none is active) and the current row are restored afterwards.
    const QString filtroAnterior = conexoes.filtered() ? conexoes.filter() : QString();
    bool resultado = false;
    try {
        resultado = executarTentativa(pTentativas, filtroAnterior);
    } catch (const std::exception&) {
        // The run ends here without a message: what failed was already
        // logged or recorded by the query helpers.
        resultado = false;
    }
    // Restoration runs after an exception too, since the catch above swallows it.
    restaurarConexoes(filtroAnterior, registroAnterior);
    return resultado;
}

void TAtualizacaoBancos::restaurarConexoes(const QString& filtro, int registro)
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    runGuarded([&] {
        // A row left in edit or insert is cancelled before the filter is reapplied.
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
    // The transaction and query are owned here and released on every return.
    CriaTransaction(loja, transacao);
    CriaQuery(loja, vQueryExe, transacao.get());

    QStringList processados;
    const int qtErros = paralelo > 1 ? aplicarConexoesEmParalelo(processados)
                                     : aplicarConexoes(*transacao, *vQueryExe, processados);
    // A stop signal ends the attempt without searching again.
    if (FbWatchdog::stopped())
        return false;
    if (processados.isEmpty())
        return true; // an empty view: nothing was touched, nothing to search again
    // The list is narrowed to the visited rows, so the new search covers only them. For example,
    // rows 3 and 7 give "(Nr in (3, 7))".
    DbCdsFilter(conexoes, QStringLiteral("(Nr in (") + processados.join(QStringLiteral(", ")) + QStringLiteral("))"));

    // With no attempt left, or with no failure, one last search refreshes MsgErro and the pending
    // counts, and the run succeeds.
    if (tentativasRestantes <= 0 || qtErros == 0) {
        DbPesquisarScript();
        return true;
    }
    // Otherwise the run pauses, searches again, restores the caller's filter, and recurses with
    // the remaining attempts. With 1 remaining, the recursion decrements to 0 and stops after its
    // search.
    if (!pausarAntesDaNovaTentativa() || !DbPesquisarScript())
        return false;
    DbCdsFilter(conexoes, filtroAnterior);
    return DbAtualizar(tentativasRestantes);
}

// A stop signal cuts the pause short: answers false then.
bool TAtualizacaoBancos::pausarAntesDaNovaTentativa() const
{
    constexpr int passoMs = 100;
    // The wait happens in steps of at most 100 ms, so a stop is noticed within a step. A pause of
    // 250 sleeps 100, 100, then 50.
    for (int esperado = 0; esperado < pausaAntesDaNovaTentativaMs && !FbWatchdog::stopped(); esperado += passoMs)
        QThread::msleep(std::min(passoMs, pausaAntesDaNovaTentativaMs - esperado));
    return !FbWatchdog::stopped();
}

int TAtualizacaoBancos::aplicarConexoes(FbTransaction& transacao, FbQuery& vQueryExe, QStringList& processados)
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    int qtErros = 0;
    const int qtConexoes = conexoes.recordCount();
    conexoes.first();
    while (!conexoes.eof() && !FbWatchdog::stopped()) {
        // Unreachable rows are skipped but still appended to processados, so they are searched
        // again.
        if (conexoes.fieldByName(QStringLiteral("MsgErro")).asString().trimmed().isEmpty())
            qtErros += atualizarConexaoAtual(transacao, vQueryExe, qtConexoes);
        processados.append(QString::number(numeroDaConexao()));
        // The script grid is repainted after each row.
        if (m_observador)
            m_observador->gradeScriptsRepintar();
        conexoes.next();
    }
    return qtErros;
}

// Each store gets connections of its own; the list is walked, and the
// results recorded, on this thread only.
int TAtualizacaoBancos::aplicarConexoesEmParalelo(QStringList& processados)
{
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    std::vector<TTrabalhoAplicacao> trabalhos;
    for (conexoes.first(); !conexoes.eof(); conexoes.next()) {
        // Connections, identity and scripts are gathered here on the main thread, because the
        // workers touch no in-memory table.
        if (conexoes.fieldByName(QStringLiteral("MsgErro")).asString().trimmed().isEmpty())
            trabalhos.push_back({ConexaoLojaAtual(m_dmLoja), ConexaoAdm(m_dmAdm), identidadeAtual(),
                scriptsPendentesAtuais()});
        processados.append(QString::number(numeroDaConexao()));
    }
    // This blocks until every store is done. Results come in work order, so resultados[i] belongs
    // to trabalhos[i].
    const QList<TAplicacaoResultado> resultados = AplicarEmParalelo(trabalhos, paralelo, forcarAtualizacao);
    int qtErros = 0;
    for (size_t i = 0; i < trabalhos.size(); ++i)
        qtErros += registrarAplicacao(trabalhos[i].identidade, resultados.at(static_cast<qsizetype>(i)));
    return qtErros;
}

int TAtualizacaoBancos::numeroDaConexao() const
{
    return m_dmLoja.cdsCfgConexao.fieldByName(QStringLiteral("Nr")).asInteger();
}

TLojaIdentidade TAtualizacaoBancos::identidadeAtual() const
{
    const MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    const auto texto = [&conexoes](const char* nome) { return conexoes.fieldByName(QLatin1String(nome)).asString(); };
    // The fields go in declaration order: nr, nome, servidor, path.
    return {numeroDaConexao(), texto("Nome"), texto("Servidor"), texto("Path")};
}

QList<TScriptPendente> TAtualizacaoBancos::scriptsPendentesAtuais() const
{
    MemTable& scripts = m_dmAdm.cdsDbVersao;
    QList<TScriptPendente> pendentes;
    // The script table follows the current connection through the master link, so this reads that
    // store's scripts in table order.
    for (scripts.first(); !scripts.eof(); scripts.next())
        pendentes.append({scripts.fieldByName(QStringLiteral("Versao")).asString(),
            scripts.fieldByName(QStringLiteral("Script")).asString()});
    // The table is rewound so that aposScript's next() starts on the first script.
    scripts.first();
    return pendentes;
}

// Answers 1 when the store failed (and deserves the retry), 0 otherwise.
int TAtualizacaoBancos::atualizarConexaoAtual(FbTransaction& transacao, FbQuery& vQueryExe, int qtConexoes)
{
    const TLojaIdentidade identidade = identidadeAtual();
    // In the sequential path, every row shares the data module's store connection and the single
    // transaction and query.
    TAplicacaoLoja aplicacao(m_dmLoja.IBServerLoja, transacao, vQueryExe, m_dmAdm.IBServerAdm, identidade);
    aplicacao.forcarAtualizacao = forcarAtualizacao;
    // After the other-users check, the grids are repainted and the thread waits 50 ms when someone
    // is watching.
    aplicacao.antesDosScripts = [this, qtConexoes] {
        if (gradesVisiveis(qtConexoes)) {
            gradesRepintar();
            QThread::msleep(50);
        }
    };
    // The script grid follows the script being applied.
    aplicacao.aposScript = [this] { m_dmAdm.cdsDbVersao.next(); };
    // The answer is 1 for a failed store and 0 otherwise, summed by aplicarConexoes.
    return registrarAplicacao(identidade, aplicacao.aplicar(scriptsPendentesAtuais()));
}

int TAtualizacaoBancos::registrarAplicacao(const TLojaIdentidade& identidade, const TAplicacaoResultado& resultado)
{
    // Stores skipped for other users are remembered so LojasComFalha does not report their pending
    // scripts.
    if (resultado.comOutrosUsuarios)
        m_comOutrosUsuarios.insert(identidade.nr);
    if (!resultado.resultadoNaoGravado.isEmpty())
        m_resultadoNaoGravado.insert(identidade.nr, resultado.resultadoNaoGravado);
    if (m_relatorio)
        m_relatorio->lojaAplicada(identidade, resultado);
    // Only falhou counts toward the retry; a store with other users attached does not, unless
    // falhou is also set.
    return resultado.falhou ? 1 : 0;
}

QStringList TAtualizacaoBancos::LojasComFalha() const
{
    QStringList linhas;
    MemTable& conexoes = m_dmLoja.cdsCfgConexao;
    // The walk moves the cursor, so the row is restored afterwards, but only while it is still in
    // range.
    const int registro = conexoes.recNo();
    for (conexoes.first(); !conexoes.eof(); conexoes.next()) {
        const int nr = conexoes.fieldByName(QStringLiteral("Nr")).asInteger();
        const QString nome = conexoes.fieldByName(QStringLiteral("Nome")).asString();
        const QString msgErro = conexoes.fieldByName(QStringLiteral("MsgErro")).asString().simplified();
        const int pendentes = conexoes.fieldByName(QStringLiteral("QtPelstrom")).asInteger();
        // Precedence is: connection error first, then an unrecorded result, then pending scripts
        // (except for stores with other users attached). A row with MsgErro set never reports its
        // pending count.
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

