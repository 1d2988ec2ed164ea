#pragma once
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "app/uAplicacaoLoja.h"
#include "data/uDmLojaEntrega.h"

#include <optional>

#include <exception>
#include <functional>

class FbConnection;
class FbQuery;
class FbTransaction;
class QObject;
class TDmAdm;
class TDmLoja;
class TRelatorioExecucao;

// The version a store database records, as the search reads it.
struct TVersaoLida {
    QString versao;
    QString msgErro;
    bool conectado = false;
    qint64 milissegundos = 0;
    // What the delivery step needs of the store, when a worker read it too.
    std::optional<TEntregaLida> entrega;
};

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
    // Where the unattended run's report collects what happened; none by default.
    void setRelatorio(TRelatorioExecucao* relatorio) { m_relatorio = relatorio; }

    // "Forçar atualização": apply even while other users are attached.
    bool forcarAtualizacao = true;
    // The pause before the unattended run's second attempt.
    int pausaAntesDaNovaTentativaMs = 10000;
    // Store databases searched and updated at once; 1 is one after the other.
    // Only the unattended run without a window raises it.
    int paralelo = 1;
    // Off: the search leaves the delivery alone (the status check).
    bool comEntrega = true;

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

    // The current connection's identity, for its result rows and the report.
    TLojaIdentidade identidadeAtual() const;
    // The pending scripts of the current connection, in order.
    QList<TScriptPendente> scriptsPendentesAtuais() const;
    // The version the last search read from connection nr (empty when unknown).
    QString versaoPesquisada(int nr) const { return m_versoes.value(nr); }

private:
    using LeitorDeVersao = std::function<TVersaoLida(int posicao)>;
    bool pesquisar(const LeitorDeVersao& lerVersao);
    TVersaoLida lerVersaoAtual();
    QString entregaPesquisarRelatada(int nr, const TVersaoLida& lida);
    int aplicarConexoes(FbTransaction& transacao, FbQuery& vQueryExe, QStringList& processados);
    int aplicarConexoesEmParalelo(QStringList& processados);
    int registrarAplicacao(const TLojaIdentidade& identidade, const TAplicacaoResultado& resultado);

    bool telaVisivel() const;
    bool gradesVisiveis(int qtConexoes) const;
    void gradesRepintar();
    void pesquisarConexaoAtual(int qtConexoes, const TVersaoLida& lida);
    QString entregaPesquisar(const TVersaoLida& lida);
    bool executarTentativa(int tentativasRestantes, const QString& filtroAnterior);
    bool pausarAntesDaNovaTentativa() const;
    int atualizarConexaoAtual(FbTransaction& transacao, FbQuery& vQueryExe, int qtConexoes);
    void restaurarConexoes(const QString& filtro, int registro);
    int numeroDaConexao() const;

    TDmLoja& m_dmLoja;
    TDmAdm& m_dmAdm;
    // Connections left alone because other users were attached.
    QSet<int> m_comOutrosUsuarios;
    // Connections whose result row could not be written, with the reason.
    QMap<int, QString> m_resultadoNaoGravado;
    QMap<int, QString> m_versoes;
    TAtualizacaoObservador* m_observador = nullptr;
    TRelatorioExecucao* m_relatorio = nullptr;
};
