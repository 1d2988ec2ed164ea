#include "app/uFrmPrincipalUpdate.h"

#include "app/SenhaDelegate.h"
#include "app/bibliotecaParamDoExe.h"
#include "data/uDmAdm.h"
#include "data/bibliotecaDb_Gdb.h"
#include "data/uDmLoja.h"
#include "lib/biblioteca.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "lib/bibliotecaWindows.h"
#include "platform/SilentAbort.h"
#include "platform/firebird/FbQuery.h"
#include "platform/firebird/FbTransaction.h"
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
#include <QThread>
#include <QVBoxLayout>

TFrmPrincipal* FrmPrincipal = nullptr;

const char* const TEXTO_AJUDA_PARAMETROS =
    "Parametros válidos:\r\n\r\n   A   = Executar automaticamente e fechar \r\n         o aplicativo após a execução\r\n"
    "   Show= Mostrar a tela, caso não informe\r\n         esse parâmetro o aplicativo irá inicia\r\n"
    "         na barra do relógio.\r\n  IpScript:<Ip> = Ip do servido de script\r\n";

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

// Grids repaint between connections only where someone watches them.
bool gradesVisiveis(int qtConexoes)
{
    return qtConexoes > 1 && (!pParamAuto || (pParamAuto && pParamShow));
}
}

TFrmPrincipal::TFrmPrincipal(QWidget* parent) : QWidget(parent)
{
    montarTela();
}

TFrmPrincipal::~TFrmPrincipal()
{
    for (auto* model : models_)
        delete model;
    delete DmAdm;
    DmAdm = nullptr;
    delete DmLoja;
    DmLoja = nullptr;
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
        [this] { runGuarded([this] { DmLoja->ConexaoMover(this, TMoverPara::pParaCima, 1); }); });
    connect(btnConfigParaBaixo, &QPushButton::clicked, this,
        [this] { runGuarded([this] { DmLoja->ConexaoMover(this, TMoverPara::pParaBaixo, 1); }); });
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
    ligar(DBGrid3, &DmLoja->dsCfgConexao, colunas({{"Nr", 40}, {"Nome", 289}}), true);
    ligar(DBGrid2, &DmAdm->dsDbVersao, colunas({{"Versao", 93}, {"DataHora", 130}}), true);
    ligar(DBGrid4, &DmLoja->dsCfgConexaoEnviado,
        colunas({{"lk_Checar", 24, " "}, {"Ano", 45}, {"Mes", 40}, {"Loja", 45}}), true);
    ligar(DBGrid1, &DmLoja->dsCfgConexao,
        colunas({{"XmlGerarAutomatico", 110}, {"Nome", 136}, {"Servidor", 214}, {"Path", 345}, {"Porta", 60},
            {"Usuario", 100, "Usuário"}, {"Senha", 122}}),
        false);
    DBGrid1->setItemDelegateForColumn(6, new SenhaDelegate(DBGrid1));
    DBGrid1->installEventFilter(this);
    connect(DmLoja, &TDmLoja::focoNoCampo, this, &TFrmPrincipal::focarCampoConfig);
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
    if (key == Qt::Key_Insert || (key == Qt::Key_Down && naUltima && DmLoja->cdsCfgConexao.state() != TableState::Insert)) {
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
    DataConfirmada = QDate::currentDate();
    if (pParamHelp)
        Informacao(this, QString::fromUtf8(TEXTO_AJUDA_PARAMETROS));

    DmLoja = new TDmLoja;
    DmAdm = new TDmAdm(*DmLoja);
    ligarGrades();

    if (DmLoja->XmlConfigArquivoExiste(nullptr, false))
        DmLoja->XmlConfigLe(nullptr);
    SelecionaTela(ifthen(DmLoja->XmlConfigArquivoExiste(this, true), TFrmPrincipalTela::tDbAtualizacao,
        TFrmPrincipalTela::tConfig));

    if (!pParamAuto) {
        btnAtualizacaoAtualizar->setEnabled(false);
        return;
    }
    if (pParamShow)
        show();
    else
        setWindowState(Qt::WindowMinimized);
    DbPesquisarScript();
    DbAtualizar(2);
    requestTermination();
    Abort();
}

void TFrmPrincipal::SelecionaTela(TFrmPrincipalTela pTela)
{
    if (DmLoja && DmLoja->vCdsCfgConexao_Alteracao) {
        Informacao(this, QStringLiteral("Antes de alterar a guia deverá salvar as alterações!"));
        return;
    }
    btnAtualizacao->setEnabled(pTela != TFrmPrincipalTela::tDbAtualizacao);
    btnConfig->setEnabled(pTela != TFrmPrincipalTela::tConfig);
    Notebook1->setCurrentIndex(int(pTela));
    if (pTela == TFrmPrincipalTela::tConfig && isVisible())
        DBGrid1->setFocus();
}

void TFrmPrincipal::refreshGrids()
{
    for (QTableView* grid : {DBGrid3, DBGrid2, DBGrid4})
        grid->viewport()->update();
    ui().processEvents();
}

void TFrmPrincipal::btnAtualizacaoPesquisarClick()
{
    DbPesquisarScript();
    if (!btnAtualizacaoAtualizar->isEnabled())
        btnAtualizacaoAtualizar->setEnabled(true);
}

void TFrmPrincipal::btnAtualizacaoAtualizarClick()
{
    MemTable& conexoes = DmLoja->cdsCfgConexao;
    const QString filtroAnterior = conexoes.filtered() ? conexoes.filter() : QString();
    struct RestaurarFiltro {
        MemTable& table;
        QString filter;
        ~RestaurarFiltro() { DbCdsFilter(table, filter); }
    } restaurar{conexoes, filtroAnterior};
    DbCdsFilter(conexoes, QStringLiteral("(QtPelstrom>=1)"));
    DbAtualizar(1);
}

void TFrmPrincipal::btnConfigSalvarClick()
{
    MemTable& conexoes = DmLoja->cdsCfgConexao;
    if (conexoes.state() == TableState::Edit || conexoes.state() == TableState::Insert)
        conexoes.post();
    if (conexoes.isEmpty()) {
        Informacao(this, QStringLiteral("É necessário cadastra pelo menos uma conexão!"));
        return;
    }
    DmLoja->XmlConfigGrava(this);
    DmLoja->vCdsCfgConexao_Alteracao = false;
}

void TFrmPrincipal::btnConfigCancelarClick()
{
    MemTable& conexoes = DmLoja->cdsCfgConexao;
    if (conexoes.state() == TableState::Edit || conexoes.state() == TableState::Insert)
        conexoes.cancel();
    // Also with every connection removed: a cancel brings the saved list back.
    if (DmLoja->XmlConfigArquivoExiste(nullptr, false))
        DmLoja->XmlConfigLe(nullptr);
    else
        DbAbrirCds(conexoes, true);
    DmLoja->vCdsCfgConexao_Alteracao = false;
}

// ---------------------------------------------------------------------------
// Search for pending scripts
// ---------------------------------------------------------------------------

void TFrmPrincipal::CdsConexaoHabilita(bool pHab)
{
    const bool observada = isVisible() && !pParamAuto;
    if (!pHab && observada)
        ui().freezePainting(this, true);
    // dsCfgConexao stays on: it carries the master link of the script table.
    DmAdm->dsDbVersao.setEnabled(pHab);
    DmLoja->dsCfgConexaoEnviado.setEnabled(pHab);
    DmLoja->dsCfgConexaoLoja01.setEnabled(pHab);
    if (pHab && observada) {
        ui().freezePainting(this, false);
        update();
    }
}

bool TFrmPrincipal::DbPesquisarScript()
{
    MemTable& conexoes = DmLoja->cdsCfgConexao;
    setEnabled(false);
    CdsConexaoHabilita(false);
    struct Reabilitar {
        TFrmPrincipal* form;
        ~Reabilitar()
        {
            form->CdsConexaoHabilita(true);
            form->setEnabled(true);
        }
    } reabilitar{this};

    const int qtConexoes = conexoes.recordCount();
    if (qtConexoes > 1)
        DbAbrirCds(DmAdm->cdsDbVersao, true);
    conexoes.first();
    while (!conexoes.eof()) {
        pesquisarConexaoAtual(qtConexoes);
        conexoes.next();
        if (isVisible()) {
            CdsConexaoHabilita(true);
            QThread::msleep(10);
            CdsConexaoHabilita(false);
        }
    }
    conexoes.first();
    DmLoja->vCdsCfgConexao_Alteracao = false;
    return true;
}

void TFrmPrincipal::pesquisarConexaoAtual(int qtConexoes)
{
    MemTable& conexoes = DmLoja->cdsCfgConexao;
    const QString nome = conexoes.fieldByName(QStringLiteral("Nome")).asString();
    const int posicao = conexoes.recNo();
    QString msgErro;
    bool conectado = false;
    const QString versao = DmLoja->Param01_DbVersao(msgErro, conectado);
    if (gradesVisiveis(qtConexoes))
        refreshGrids();
    if (conectado)
        DmAdm->DbVersao_Pesquisar(nome, versao, posicao == 1);
    conexoes.edit();
    conexoes.fieldByName(QStringLiteral("MsgErro")).setAsString(msgErro);
    conexoes.fieldByName(QStringLiteral("QtPelstrom")).setAsInteger(DmAdm->cdsDbVersao.recordCount());
    conexoes.post();
}

// ---------------------------------------------------------------------------
// Application of the pending scripts
// ---------------------------------------------------------------------------

bool TFrmPrincipal::DbAtualizar(int pTentativas)
{
    --pTentativas;
    MemTable& conexoes = DmLoja->cdsCfgConexao;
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

void TFrmPrincipal::restaurarConexoes(const QString& filtro, int registro)
{
    MemTable& conexoes = DmLoja->cdsCfgConexao;
    runGuarded([&] {
        if (conexoes.state() == TableState::Edit || conexoes.state() == TableState::Insert)
            conexoes.cancel();
        DbCdsFilter(conexoes, filtro);
        if (registro > 0 && registro <= conexoes.recordCount())
            conexoes.setRecNo(registro);
    });
}

bool TFrmPrincipal::executarTentativa(int tentativasRestantes, const QString& filtroAnterior)
{
    MemTable& conexoes = DmLoja->cdsCfgConexao;
    FbConnection& loja = DmLoja->IBServerLoja;
    std::unique_ptr<FbTransaction> transacao;
    std::unique_ptr<FbQuery> vQueryExe;
    CriaTransaction(loja, transacao);
    CriaQuery(loja, vQueryExe, transacao.get());

    QStringList processados;
    int qtErros = 0;
    const int qtConexoes = conexoes.recordCount();
    conexoes.first();
    while (!conexoes.eof()) {
        if (conexoes.fieldByName(QStringLiteral("MsgErro")).asString().trimmed().isEmpty())
            qtErros += atualizarConexaoAtual(*transacao, *vQueryExe, qtConexoes);
        processados.append(QString::number(conexoes.fieldByName(QStringLiteral("Nr")).asInteger()));
        DBGrid2->viewport()->update();
        conexoes.next();
    }
    if (processados.isEmpty())
        return true; // an empty view: nothing was touched, nothing to search again
    DbCdsFilter(conexoes, QStringLiteral("(Nr in (") + processados.join(QStringLiteral(", ")) + QStringLiteral("))"));

    if (tentativasRestantes <= 0 || qtErros == 0) {
        DbPesquisarScript();
        return true;
    }
    QThread::msleep(10000);
    if (!DbPesquisarScript())
        return false;
    DbCdsFilter(conexoes, filtroAnterior);
    return DbAtualizar(tentativasRestantes);
}

int TFrmPrincipal::atualizarConexaoAtual(FbTransaction& transacao, FbQuery& vQueryExe, int qtConexoes)
{
    FbConnection& loja = DmLoja->IBServerLoja;
    struct Desconectar {
        FbConnection& connection;
        ~Desconectar() { connection.disconnect(); }
    } desconectar{loja};
    loja.disconnect();
    loja.connect(); // a database that cannot be opened ends the whole run
    try {
        DbTransactionAbrir(transacao);
        if (DbConectado(vQueryExe))
            return 0;
        if (gradesVisiveis(qtConexoes)) {
            refreshGrids();
            QThread::msleep(50);
        }
        return executarScriptsDaConexao(transacao, vQueryExe);
    } catch (const std::exception&) {
        // The database's open work is undone; the run goes on.
        if (transacao.active())
            transacao.rollbackRetaining();
    }
    return 0;
}

int TFrmPrincipal::executarScriptsDaConexao(FbTransaction& transacao, FbQuery& vQueryExe)
{
    MemTable& scripts = DmAdm->cdsDbVersao;
    scripts.first();
    while (!scripts.eof()) {
        const QString script = scripts.fieldByName(QStringLiteral("Script")).asString();
        const QString versao = scripts.fieldByName(QStringLiteral("Versao")).asString();
        if (!ScriptExecutar(transacao, vQueryExe, script, versao)) {
            transacao.rollbackRetaining();
            return 1;
        }
        transacao.commitRetaining();
        scripts.next();
    }
    return 0;
}

bool TFrmPrincipal::DbConectado(FbQuery& pQuery)
{
    if (cbAtualizacaoForcar->isChecked())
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

bool TFrmPrincipal::ScriptExecutar(FbTransaction& transacao, FbQuery& pQuery, const QString& pSCript,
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

bool TFrmPrincipal::DbVersaoAtualizadoAdd(bool pAtualizou, const QString& pMsg, const QString& pVersao)
{
    MemTable& conexoes = DmLoja->cdsCfgConexao;
    const auto campo = [&conexoes](const char* nome) {
        return DbTextoParaSqlAsp(conexoes.fieldByName(QLatin1String(nome)).asString());
    };
    const QStringList valores{DbTextoParaSqlAsp(pVersao), DbTextoParaSqlAsp(WinIpInternet()),
        DbTextoParaSqlAsp(WinMacAddress()), campo("Nome"), campo("Servidor"), campo("Path"),
        QStringLiteral("Cast('Now' as timestamp)"), DbTextoParaSqlAsp(ifthen(pAtualizou, QStringLiteral("S"), QStringLiteral("N"))),
        DbTextoParaSqlAsp(pMsg)};
    const QString sql = QStringLiteral("Update or Insert Into DbVersaoAtualizado \r\n"
                                       "        (Versao, IpInternet, MacAddress, AliasName, DbServidor, DbPath, DataHora, "
                                       "Atualizado, Erro)\r\n VALUES (")
        + valores.join(QStringLiteral(", ")) + QStringLiteral(")\r\nMATCHING (Versao, IpInternet, DbServidor, DbPath)");
    std::unique_ptr<FbQuery> query;
    CriaQuery(DmAdm->IBServerAdm, query, nullptr);
    return DbExecSQLBanco(*query, sql, false, false, false);
}
