#pragma once
#include <QWidget>

class FbQuery;
class FbTransaction;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTableView;
class MemTableModel;

enum class TFrmPrincipalTela { tDbAtualizacao = 0, tConfig = 1 };

// The program's working window: the update page and the configuration page.
class TFrmPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit TFrmPrincipal(QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    // Start-up work of the window; in the unattended mode it runs the whole
    // update and ends with the termination request and the silent abort.
    void FormCreate();
    void SelecionaTela(TFrmPrincipalTela pTela);

    bool DbPesquisarScript();
    bool DbAtualizar(int pTentativas);

    QPushButton* btnAtualizacao;
    QPushButton* btnConfig;
    QPushButton* btnAtualizacaoPesquisar;
    QPushButton* btnAtualizacaoAtualizar;
    QPushButton* btnConfigParaCima;
    QPushButton* btnConfigParaBaixo;
    QPushButton* btnConfigSalvar;
    QPushButton* btnConfigCancelar;
    QCheckBox* cbAtualizacaoForcar;
    QStackedWidget* Notebook1;
    QTableView* DBGrid1;
    QTableView* DBGrid2;
    QTableView* DBGrid3;
    QTableView* DBGrid4;

    // Local routines of the two operations, public for the tests.
    void CdsConexaoHabilita(bool pHab);
    bool DbConectado(FbQuery& pQuery);
    bool ScriptExecutar(FbTransaction& transacao, FbQuery& pQuery, const QString& pSCript, const QString& pVersao);
    bool DbVersaoAtualizadoAdd(bool pAtualizou, const QString& pMsg, const QString& pVersao);

    // The configuration grid's keys: Insert (or Down on the last row) adds a
    // connection, Ctrl+Delete removes the current one after a confirmation.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool teclaGradeConfig(int key, Qt::KeyboardModifiers modifiers);
    void focarCampoConfig(const QString& fieldName);
    void montarTela();
    void ligarGrades();
    void refreshGrids();
    void pesquisarConexaoAtual(int qtConexoes);
    bool executarTentativa(int tentativasRestantes, const QString& filtroAnterior);
    int atualizarConexaoAtual(FbTransaction& transacao, FbQuery& vQueryExe, int qtConexoes);
    int executarScriptsDaConexao(FbTransaction& transacao, FbQuery& vQueryExe);
    void restaurarConexoes(const QString& filtro, int registro);
    void btnAtualizacaoPesquisarClick();
    void btnAtualizacaoAtualizarClick();

public:
    void btnConfigSalvarClick();
    void btnConfigCancelarClick();

    QList<MemTableModel*> models_;
};

extern TFrmPrincipal* FrmPrincipal;

extern const char* const TEXTO_AJUDA_PARAMETROS;
