#pragma once
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>

class FbQuery;
class FbTransaction;
class QObject;
class TDmAdm;
class TDmLoja;

// What the update run tells whoever shows it. The run itself never touches a
// widget: without an observer (the unattended run) nothing is painted.
class TAtualizacaoObservador {
public:
    virtual ~TAtualizacaoObservador() = default;
    // The window is on screen, so the grids are worth repainting.
    virtual bool telaVisivel() const = 0;
    // The window whose painting is frozen and which is disabled during a search.
    virtual QObject* janela() = 0;
    // The connection, script and ledger grids show the tables' current state.
    virtual void gradesRepintar() = 0;
    // The script grid after one connection's scripts ran.
    virtual void gradeScriptsRepintar() = 0;
    // The whole window after its painting was frozen.
    virtual void telaRepintar() = 0;
};

// The search for pending scripts and their application, over the two data
// modules. Errors of a single database are caught here; what ends the run
// (an unreachable admin server) leaves through the silent abort.
class TAtualizacaoBancos {
public:
    TAtualizacaoBancos(TDmLoja& dmLoja, TDmAdm& dmAdm);

    void setObservador(TAtualizacaoObservador* observador) { m_observador = observador; }

    // "Forçar atualização": apply even while other users are attached.
    bool forcarAtualizacao = true;
    // The pause before the unattended run's second attempt.
    int pausaAntesDaNovaTentativaMs = 10000;

    bool DbPesquisarScript();
    bool DbAtualizar(int pTentativas);
    // Search, then apply with two attempts: the unattended run's work.
    void ExecutarAutomatico();

    // After a run: one Portuguese line per store that could not be reached,
    // still has pending scripts (other than for other users attached) or
    // whose result could not be recorded. Empty when every store is current.
    QStringList LojasComFalha() const;

    // Local routines of the two operations, public for the tests.
    void CdsConexaoHabilita(bool pHab);
    bool DbConectado(FbQuery& pQuery);
    bool ScriptExecutar(FbTransaction& transacao, FbQuery& pQuery, const QString& pSCript, const QString& pVersao);
    bool DbVersaoAtualizadoAdd(bool pAtualizou, const QString& pMsg, const QString& pVersao);

private:
    bool telaVisivel() const;
    bool gradesVisiveis(int qtConexoes) const;
    void gradesRepintar();
    void pesquisarConexaoAtual(int qtConexoes);
    void entregaPesquisar();
    bool executarTentativa(int tentativasRestantes, const QString& filtroAnterior);
    bool pausarAntesDaNovaTentativa() const;
    int atualizarConexaoAtual(FbTransaction& transacao, FbQuery& vQueryExe, int qtConexoes);
    int executarScriptsDaConexao(FbTransaction& transacao, FbQuery& vQueryExe);
    void restaurarConexoes(const QString& filtro, int registro);

    int atualizarConexaoConectada(FbTransaction& transacao, FbQuery& vQueryExe, int qtConexoes);
    void registrarFalhaDoCommit(const std::exception& erro, const QString& versao);
    int numeroDaConexao() const;

    TDmLoja& m_dmLoja;
    TDmAdm& m_dmAdm;
    // Connections left alone because other users were attached.
    QSet<int> m_comOutrosUsuarios;
    // Connections whose result row could not be written, with the reason.
    QMap<int, QString> m_resultadoNaoGravado;
    TAtualizacaoObservador* m_observador = nullptr;
};
