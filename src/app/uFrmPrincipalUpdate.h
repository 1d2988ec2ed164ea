#pragma once
#include "app/bibliotecaParamDoExe.h"
#include "app/uAtualizacaoBancos.h"
#include "app/uExecucao.h"
#include "platform/memtable/MemTableModel.h"
#include "ui_uFrmPrincipalUpdate.h"

#include <QWidget>

#include <functional>

class QMenu;
class TEntregaMensal;

// The program's working window: the update page and the configuration page.
// The update run itself lives in TAtualizacaoBancos; the window shows it.
// The components are the form's, by their names (btnAtualizacao, DBGrid3, ...).
class TFrmPrincipal : public QWidget, public Ui::TFrmPrincipal, private TAtualizacaoObservador {
    Q_OBJECT
public:
    explicit TFrmPrincipal(TDadosPrograma& dados, QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    // Start-up work of the window; in the unattended mode it runs the whole
    // update and ends with the termination request and the silent abort.
    void FormCreate();
    // Refused, with a message, while the connection list has unsaved edits.
    void SelecionaTela(TFrmPrincipalTela pTela);

    bool DbPesquisarScript();
    bool DbAtualizar(int pTentativas);

    TAtualizacaoBancos& atualizacao() { return m_atualizacao; }

    QMenu* PopupMenu1;

    // Commands, as the buttons, the popup menu and the grids call them.
    void btnAtualizacaoPesquisarClick();
    void btnAtualizacaoAtualizarClick();
    void Pesquisar1Click();
    void Atualizar1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void btnConfigParaCimaClick();
    void btnConfigParaBaixoClick();
    void btnConfigSalvarClick();
    void btnConfigCancelarClick();
    void DBGrid4DblClick();

    // Colours of a row as the grids draw it, read from the legend squares
    // each time, so that a legend and its grid always agree.
    QColor corFonteConexao(int row) const;
    QColor corFundoEntrega(int row) const;

    // Ctrl+Delete in the read-only grids, the ledger's space key, the
    // configuration grid's keys and the strips' button placement.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void montarTela();
    void pintarTela();
    void montarImagens();
    void pintarMenu();
    void ligarComandos();
    void ligarGrades();
    void ligarGrade(QTableView* grid, DataSource* source, const QList<MemTableModel::Column>& columns, bool readOnly);
    void ligarTextosDaConexao();
    void mostrarTextosDaConexao();
    void posicionarBotoesAtualizacao();
    void posicionarBotoesConfig();
    bool teclaGradeConfig(int key, Qt::KeyboardModifiers modifiers);
    void focarCampoConfig(const QString& fieldName);
    void alternarChecar();
    using PasseEntrega = bool (TEntregaMensal::*)(QObject*, QString&);
    void passarEntrega(const QString& pComando, PasseEntrega pPasse);
    // The one-row search of the popup menu, then pApos with that view.
    void pesquisarSoAConexaoAtual(const std::function<void()>& pApos);

    // What the update run asks of the window.
    bool telaVisivel() const override;
    QObject* janela() override { return this; }
    void gradesRepintar() override;
    void gradeScriptsRepintar() override;
    void telaRepintar() override { update(); }
    void lerCheckBoxForcar();

    QList<MemTableModel*> m_models;
    TDadosPrograma& m_dados;
    TAtualizacaoBancos m_atualizacao;
    bool m_centralizada = false;
};

extern TFrmPrincipal* FrmPrincipal;
