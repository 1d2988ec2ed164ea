#pragma once
#include <QWidget>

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
    QCheckBox* cbAtualizacaoForcar;
    QStackedWidget* Notebook1;
    QTableView* DBGrid1;
    QTableView* DBGrid2;
    QTableView* DBGrid3;
    QTableView* DBGrid4;

private:
    void montarTela();
    void ligarGrades();
    void refreshGrids();
    void btnAtualizacaoPesquisarClick();
    void btnAtualizacaoAtualizarClick();

    QList<MemTableModel*> models_;
};

extern TFrmPrincipal* FrmPrincipal;

extern const char* const TEXTO_AJUDA_PARAMETROS;
