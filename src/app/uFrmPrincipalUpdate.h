#pragma once
#include "app/bibliotecaParamDoExe.h"
#include "app/uAtualizacaoBancos.h"
#include "app/uExecucao.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTableView;
class MemTableModel;

// The program's working window: the update page and the configuration page.
// The update run itself lives in TAtualizacaoBancos; the window shows it.
class TFrmPrincipal : public QWidget, private TAtualizacaoObservador {
    Q_OBJECT
public:
    explicit TFrmPrincipal(TDadosPrograma& dados, QWidget* parent = nullptr);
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

    TAtualizacaoBancos& atualizacao() { return m_atualizacao; }

    // The configuration grid's keys: Insert (or Down on the last row) adds a
    // connection, Ctrl+Delete removes the current one after a confirmation.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool teclaGradeConfig(int key, Qt::KeyboardModifiers modifiers);
    void focarCampoConfig(const QString& fieldName);
    void montarTela();
    void ligarGrades();
    // What the update run asks of the window.
    bool telaVisivel() const override;
    QObject* janela() override { return this; }
    void gradesRepintar() override;
    void gradeScriptsRepintar() override;
    void telaRepintar() override { update(); }
    void lerCheckBoxForcar();
    void btnAtualizacaoPesquisarClick();
    void btnAtualizacaoAtualizarClick();

public:
    void btnConfigSalvarClick();
    void btnConfigCancelarClick();

    QList<MemTableModel*> models_;

private:
    TDadosPrograma& m_dados;
    TAtualizacaoBancos m_atualizacao;
};

extern TFrmPrincipal* FrmPrincipal;
