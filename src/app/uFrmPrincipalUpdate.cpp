#include "app/uFrmPrincipalUpdate.h"

#include "app/SenhaDelegate.h"
#include "app/bibliotecaParamDoExe.h"
#include "lib/biblioteca.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "platform/Restaurar.h"
#include "platform/SilentAbort.h"
#include "platform/TravaExecucao.h"
#include "platform/memtable/MemTableModel.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

TFrmPrincipal* FrmPrincipal = nullptr;

namespace {
QTableView* novaGrade(QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

struct Coluna {
    const char* campo;
    int largura;
    const char* titulo = nullptr;
};

QList<MemTableModel::Column> colunas(std::initializer_list<Coluna> lista)
{
    QList<MemTableModel::Column> result;
    for (const Coluna& c : lista)
        result.append(MemTableModel::Column{QString::fromUtf8(c.campo),
            c.titulo ? QString::fromUtf8(c.titulo) : QString(), c.largura});
    return result;
}

}

TFrmPrincipal::TFrmPrincipal(TDadosPrograma& dados, QWidget* parent)
    : QWidget(parent), m_dados(dados), m_atualizacao(dados.loja, dados.adm)
{
    m_atualizacao.setObservador(this);
    montarTela();
    ligarGrades();
}

TFrmPrincipal::~TFrmPrincipal()
{
    for (QTableView* grid : {DBGrid1, DBGrid2, DBGrid3, DBGrid4})
        grid->setModel(nullptr);
    qDeleteAll(models_);
}

void TFrmPrincipal::montarTela()
{
    setWindowTitle(QStringLiteral("Atualizador de bancos"));
    resize(1190, 590);

    btnAtualizacao = new QPushButton(QStringLiteral("Atualização"));
    btnConfig = new QPushButton(QStringLiteral("Configuração"));
    auto* menu = new QHBoxLayout;
    menu->addWidget(btnAtualizacao);
    menu->addWidget(btnConfig);
    menu->addStretch();

    auto* paginaAtualizacao = new QWidget;
    DBGrid3 = novaGrade(paginaAtualizacao);
    DBGrid2 = novaGrade(paginaAtualizacao);
    DBGrid4 = novaGrade(paginaAtualizacao);
    cbAtualizacaoForcar = new QCheckBox(QStringLiteral("Forçar atualização"));
    cbAtualizacaoForcar->setChecked(true);
    btnAtualizacaoPesquisar = new QPushButton(QStringLiteral("Pesquisar"));
    btnAtualizacaoAtualizar = new QPushButton(QStringLiteral("Atualizar"));
    auto* grades = new QHBoxLayout;
    grades->addWidget(DBGrid3, 3);
    grades->addWidget(DBGrid2, 2);
    grades->addWidget(DBGrid4, 2);
    auto* rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(cbAtualizacaoForcar);
    rodape->addWidget(btnAtualizacaoPesquisar);
    rodape->addWidget(btnAtualizacaoAtualizar);
    auto* atualizacao = new QVBoxLayout(paginaAtualizacao);
    atualizacao->addLayout(grades);
    atualizacao->addLayout(rodape);

    auto* paginaConfig = new QWidget;
    DBGrid1 = new QTableView(paginaConfig);
    btnConfigParaCima = new QPushButton(QStringLiteral("▲"));
    btnConfigParaBaixo = new QPushButton(QStringLiteral("▼"));
    btnConfigSalvar = new QPushButton(QStringLiteral("Salvar"));
    btnConfigCancelar = new QPushButton(QStringLiteral("Cancelar"));
    auto* ordenamento = new QVBoxLayout;
    ordenamento->addWidget(btnConfigParaCima);
    ordenamento->addWidget(btnConfigParaBaixo);
    ordenamento->addStretch();
    auto* lista = new QHBoxLayout;
    lista->addLayout(ordenamento);
    lista->addWidget(DBGrid1);
    auto* rodapeConfig = new QHBoxLayout;
    rodapeConfig->addStretch();
    rodapeConfig->addWidget(btnConfigSalvar);
    rodapeConfig->addWidget(btnConfigCancelar);
    auto* config = new QVBoxLayout(paginaConfig);
    config->addLayout(lista);
    config->addLayout(rodapeConfig);

    Notebook1 = new QStackedWidget;
    Notebook1->addWidget(paginaAtualizacao);
    Notebook1->addWidget(paginaConfig);
    auto* janela = new QVBoxLayout(this);
    janela->addLayout(menu);
    janela->addWidget(Notebook1);

    connect(btnAtualizacao, &QPushButton::clicked, this,
        [this] { runGuarded([this] { SelecionaTela(TFrmPrincipalTela::tDbAtualizacao); }); });
    connect(btnConfig, &QPushButton::clicked, this,
        [this] { runGuarded([this] { SelecionaTela(TFrmPrincipalTela::tConfig); }); });
    const auto comando = [this](QPushButton* botao, void (TFrmPrincipal::*handler)()) {
        connect(botao, &QPushButton::clicked, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    comando(btnConfigSalvar, &TFrmPrincipal::btnConfigSalvarClick);
    comando(btnConfigCancelar, &TFrmPrincipal::btnConfigCancelarClick);
    connect(btnConfigParaCima, &QPushButton::clicked, this,
        [this] { runGuarded([this] { m_dados.loja.ConexaoMover(this, TMoverPara::pParaCima, 1); }); });
    connect(btnConfigParaBaixo, &QPushButton::clicked, this,
        [this] { runGuarded([this] { m_dados.loja.ConexaoMover(this, TMoverPara::pParaBaixo, 1); }); });
    connect(btnAtualizacaoPesquisar, &QPushButton::clicked, this,
        [this] { runGuarded([this] { btnAtualizacaoPesquisarClick(); }); });
    connect(btnAtualizacaoAtualizar, &QPushButton::clicked, this,
        [this] { runGuarded([this] { btnAtualizacaoAtualizarClick(); }); });
}

void TFrmPrincipal::ligarGrades()
{
    const auto ligar = [this](QTableView* grid, DataSource* source, const QList<MemTableModel::Column>& columns,
                           bool readOnly) {
        auto* model = new MemTableModel(source);
        if (!columns.isEmpty())
            model->setColumns(columns);
        model->setReadOnly(readOnly);
        grid->setModel(model);
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].width > 0)
                grid->setColumnWidth(i, columns[i].width);
        models_.append(model);
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
            [model](const QModelIndex& current) { model->setCurrentRow(current.row()); });
        connect(model, &MemTableModel::currentRowChanged, grid, [grid](int row) {
            if (row >= 0 && grid->currentIndex().row() != row)
                grid->setCurrentIndex(grid->model()->index(row, qMax(0, grid->currentIndex().column())));
        });
    };
    ligar(DBGrid3, &m_dados.loja.dsCfgConexao, colunas({{"Nr", 40}, {"Nome", 289}}), true);
    ligar(DBGrid2, &m_dados.adm.dsDbVersao, colunas({{"Versao", 93}, {"DataHora", 130}}), true);
    ligar(DBGrid4, &m_dados.loja.dsCfgConexaoEnviado,
        colunas({{"lk_Checar", 24, " "}, {"Ano", 45}, {"Mes", 40}, {"Loja", 45}}), true);
    ligar(DBGrid1, &m_dados.loja.dsCfgConexao,
        colunas({{"XmlGerarAutomatico", 110}, {"Nome", 136}, {"Servidor", 214}, {"Path", 345}, {"Porta", 60},
            {"Usuario", 100, "Usuário"}, {"Senha", 122}}),
        false);
    DBGrid1->setItemDelegateForColumn(6, new SenhaDelegate(DBGrid1));
    DBGrid1->installEventFilter(this);
    connect(&m_dados.loja, &TDmLoja::focoNoCampo, this, &TFrmPrincipal::focarCampoConfig);
}

bool TFrmPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (teclaGradeConfig(key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrmPrincipal::teclaGradeConfig(int key, Qt::KeyboardModifiers modifiers)
{
    QAbstractItemModel* model = DBGrid1->model();
    const int atual = DBGrid1->currentIndex().row();
    const bool naUltima = atual == model->rowCount() - 1;
    if (key == Qt::Key_Insert || (key == Qt::Key_Down && naUltima && m_dados.loja.cdsCfgConexao.state() != TableState::Insert)) {
        DBGrid1->model()->submit();
        if (model->insertRows(model->rowCount(), 1))
            DBGrid1->setCurrentIndex(model->index(model->rowCount() - 1, 1));
        return true;
    }
    if (key == Qt::Key_Delete && (modifiers & Qt::ControlModifier) && atual >= 0) {
        if (Confirma(this, QStringLiteral("Excluir a conexão selecionada?"), true))
            model->removeRows(atual, 1);
        return true;
    }
    return false;
}

void TFrmPrincipal::focarCampoConfig(const QString& fieldName)
{
    auto* model = qobject_cast<MemTableModel*>(DBGrid1->model());
    const QList<MemTableModel::Column> columns = model->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            DBGrid1->setCurrentIndex(model->index(qMax(0, DBGrid1->currentIndex().row()), i));
}

void TFrmPrincipal::FormCreate()
{
    SelecionaTela(IniciarDados(this));

    if (!pParamAuto) {
        btnAtualizacaoAtualizar->setEnabled(false);
        return;
    }
    if (pParamShow)
        show();
    else
        setWindowState(Qt::WindowMinimized);
    lerCheckBoxForcar();
    ExecutarAutomaticoEEncerrar(m_atualizacao);
}

void TFrmPrincipal::SelecionaTela(TFrmPrincipalTela pTela)
{
    if (m_dados.loja.vCdsCfgConexao_Alteracao) {
        Informacao(this, QStringLiteral("Antes de alterar a guia deverá salvar as alterações!"));
        return;
    }
    btnAtualizacao->setEnabled(pTela != TFrmPrincipalTela::tDbAtualizacao);
    btnConfig->setEnabled(pTela != TFrmPrincipalTela::tConfig);
    Notebook1->setCurrentIndex(int(pTela));
    if (pTela == TFrmPrincipalTela::tConfig && isVisible())
        DBGrid1->setFocus();
}

void TFrmPrincipal::btnAtualizacaoPesquisarClick()
{
    DbPesquisarScript();
    if (!btnAtualizacaoAtualizar->isEnabled())
        btnAtualizacaoAtualizar->setEnabled(true);
}

void TFrmPrincipal::btnAtualizacaoAtualizarClick()
{
    MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    const QString filtroAnterior = conexoes.filtered() ? conexoes.filter() : QString();
    executarERestaurar(
        [&] {
            DbCdsFilter(conexoes, QStringLiteral("(QtPelstrom>=1)"));
            DbAtualizar(1);
        },
        [&] { DbCdsFilter(conexoes, filtroAnterior); });
}

void TFrmPrincipal::btnConfigSalvarClick()
{
    MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    if (conexoes.state() == TableState::Edit || conexoes.state() == TableState::Insert)
        conexoes.post();
    if (conexoes.isEmpty()) {
        Informacao(this, QStringLiteral("É necessário cadastra pelo menos uma conexão!"));
        return;
    }
    m_dados.loja.XmlConfigGrava(this);
    m_dados.loja.vCdsCfgConexao_Alteracao = false;
}

void TFrmPrincipal::btnConfigCancelarClick()
{
    MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    if (conexoes.state() == TableState::Edit || conexoes.state() == TableState::Insert)
        conexoes.cancel();
    // Also with every connection removed: a cancel brings the saved list back.
    if (m_dados.loja.XmlConfigArquivoExiste(nullptr, false))
        m_dados.loja.XmlConfigLe(nullptr);
    else
        DbAbrirCds(conexoes, true);
    m_dados.loja.vCdsCfgConexao_Alteracao = false;
}

// ---------------------------------------------------------------------------
// The update run, shown in this window
// ---------------------------------------------------------------------------

bool TFrmPrincipal::telaVisivel() const
{
    return isVisible();
}

void TFrmPrincipal::gradesRepintar()
{
    for (QTableView* grid : {DBGrid3, DBGrid2, DBGrid4})
        grid->viewport()->update();
}

void TFrmPrincipal::gradeScriptsRepintar()
{
    DBGrid2->viewport()->update();
}

void TFrmPrincipal::lerCheckBoxForcar()
{
    m_atualizacao.forcarAtualizacao = cbAtualizacaoForcar->isChecked();
}

bool TFrmPrincipal::DbPesquisarScript()
{
    lerCheckBoxForcar();
    return m_atualizacao.DbPesquisarScript();
}

bool TFrmPrincipal::DbAtualizar(int pTentativas)
{
    // Never while an unattended run works on the same stores.
    TravaExecucao trava;
    if (!trava.tentar(ArquivoTravaExecucao())) {
        Informacao(this, trava.erro() + QStringLiteral("\r\nAguarde o término para atualizar."));
        return false;
    }
    lerCheckBoxForcar();
    return m_atualizacao.DbAtualizar(pTentativas);
}
