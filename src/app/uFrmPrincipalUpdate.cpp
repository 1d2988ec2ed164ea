/*
 * Builds and drives the main window. An update page searches and applies scripts to the configured
 * connections and runs the monthly delivery passes; a configuration page edits and saves the
 * connection list. The constructor wires it up in order: layout, colours, pictures, grids bound to
 * the store and admin modules' data sources, the strip's texts, then the commands, each run inside
 * runGuarded. Grids show MemTable data through MemTableModel objects the window owns, with the
 * current row kept in step both ways, and row colours are read from the legend squares at each
 * repaint. Updates take the unattended run's lock file, and FormCreate hands the window to
 * ExecutarAutomaticoEEncerrar under the automatic option.
 */
#include "app/uFrmPrincipalUpdate.h"

#include "app/SenhaDelegate.h"
#include "app/bibliotecaParamDoExe.h"
#include "app/uEntregaMensal.h"
#include "lib/biblioteca.h"
#include "lib/bibliotecaDB.h"
#include "lib/bibliotecaFormsDialogs.h"
#include "lib/widgets/bibliotecaDbGrid.h"
#include "lib/widgets/uBibliotecaImagens.h"
#include "platform/Restaurar.h"
#include "platform/SilentAbort.h"
#include "platform/TravaExecucao.h"
#include "platform/memtable/MemTableModel.h"
#include "platform/ui/Ui.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QtMath>
#include <QScreen>
#include <QStyle>

#include <algorithm>

TFrmPrincipal* FrmPrincipal = nullptr;

namespace {

// The only value that marks a delivery step as done in corFundoEntrega.
const QString kS = QStringLiteral("S");

// A grid column as written in ligarGrades: field name, width in pixels, and an optional title.
// ligarGrade applies only positive widths, so -1 keeps the view's default.
struct Coluna {
    const char* campo;
    int largura;
    const char* titulo = nullptr;
};

QList<MemTableModel::Column> colunas(std::initializer_list<Coluna> lista)
{
    // A missing title becomes an empty QString, and the model decides what it shows then.
    QList<MemTableModel::Column> result;
    for (const Coluna& c : lista)
        result.append(MemTableModel::Column{QString::fromUtf8(c.campo),
            c.titulo ? QString::fromUtf8(c.titulo) : QString(), c.largura});
    return result;
}

void pintarFundo(QWidget* widget, const QColor& cor)
{
    QPalette paleta = widget->palette();
    paleta.setColor(QPalette::Window, cor);
    widget->setPalette(paleta);
    // Auto-fill makes the Window colour actually paint. corDoQuadrado later reads this colour back
    // to paint the grids.
    widget->setAutoFillBackground(true);
}

void pintarTexto(QWidget* widget, const QColor& cor)
{
    QPalette paleta = widget->palette();
    paleta.setColor(QPalette::WindowText, cor);
    widget->setPalette(paleta);
}

QColor corDoQuadrado(const QWidget* quadrado)
{
    // The legend squares are the source of the grids' colours, so changing a square's palette
    // recolours the matching rows.
    return quadrado->palette().color(QPalette::Window);
}

// Ctrl as the only modifier (the keypad's Delete counts as Delete).
bool soControl(Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Delete on the keypad passes. Ctrl+Shift+Delete and plain Delete fail.
    return (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool editando(const MemTable& table)
{
    // Both Edit and Insert count, since either one holds a pending row that post or cancel must
    // settle.
    return table.state() == TableState::Edit || table.state() == TableState::Insert;
}

void alinharADireitaDoPai(QWidget* controle, bool centrarNaAltura)
{
    const QWidget* pai = controle->parentWidget();
    // The control sits 3 pixels inside the parent's right edge. Example: parent 500 wide, button
    // 80 gives x 417. Its height is centred or left as it was.
    controle->move(pai->width() - controle->width() - 3,
        centrarNaAltura ? pai->height() / 2 - controle->height() / 2 : controle->y());
}

void alinharAEsquerdaDe(const QWidget* fixo, QWidget* controle, bool centrarNaAltura)
{
    // The control ends 2 pixels left of fixo. Example: fixo at x 417 and a control 80 wide gives x
    // 335.
    controle->move(fixo->x() - controle->width() - 2,
        centrarNaAltura ? fixo->y() + fixo->height() / 2 - controle->height() / 2 : controle->y());
}

// The normal glyph of a two-glyph picture (normal and disabled side by side).
QPixmap primeiroGlifo(TNomeImagem imagem)
{
    const QPixmap figura = ImageDinamico(imagem);
    // Example: a 64×32 two-glyph picture gives its left 32×32 half.
    return NomeImagemNumGlyphs(imagem) == 2 ? figura.copy(0, 0, figura.width() / 2, figura.height()) : figura;
}

// At 26 pixels "Nr." and "001" were cut to "0...": the column takes what its
// title and three digits need in the window's font and scale.
void alargarColunaNr(QTableView* grid)
{
    // Twice the focus frame's margin plus one, plus 4. Example: a margin of 2 gives 2*(2+1)+4 = 10
    // pixels.
    const int margens = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 4;
    const int digitos = grid->fontMetrics().horizontalAdvance(QStringLiteral("000")) + margens;
    // The widest of the current width, three digits with margins, and the header's own hint, so
    // the column only widens.
    grid->setColumnWidth(0, std::max({grid->columnWidth(0), digitos, grid->horizontalHeader()->sectionSizeHint(0)}));
}

} // namespace

TFrmPrincipal::TFrmPrincipal(TDadosPrograma& dados, QWidget* parent)
    : QWidget(parent), m_dados(dados), m_atualizacao(dados.loja, dados.adm)
{
    // The window is registered as the update's observer before any widget exists.
    m_atualizacao.setObservador(this);
    // setupUi creates the widgets that every later step uses, so it must run first.
    setupUi(this);
    montarTela();
    pintarTela();
    montarImagens();
    ligarGrades();
    ligarTextosDaConexao();
    ligarComandos();
}

TFrmPrincipal::~TFrmPrincipal()
{
    // Views are detached from their models before the models are deleted, so no view holds a freed
    // model.
    for (QTableView* grid : {DBGrid1, DBGrid2, DBGrid3, DBGrid4, DBGrid5})
        grid->setModel(nullptr);
    qDeleteAll(m_models);
}

void TFrmPrincipal::montarTela()
{
    // Only title, system menu and close button: the window cannot be minimised or maximised from
    // its frame.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    // montarImagens scales the bar to width(), so the fixed size must be set before it runs.
    setFixedSize(1190, 590);
    // DBGrid5 is bound in ligarGrades but stays hidden.
    DBGrid5->hide();
    splitter->setSizes({390, 330, 470});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(Pesquisar1);
    PopupMenu1->addAction(Atualizar1);
    DBGrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is in the viewport's coordinates, so it is mapped from there to place the
    // menu.
    connect(DBGrid3, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenu1->popup(DBGrid3->viewport()->mapToGlobal(pos)); });

    btnConfigParaCima->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnConfigParaBaixo->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnConfigParaCima->setAccessibleName(QStringLiteral("Mover para cima"));
    btnConfigParaBaixo->setAccessibleName(QStringLiteral("Mover para baixo"));

    for (QWidget* faixa : {Panel6, Panel3})
        faixa->installEventFilter(this);
}

void TFrmPrincipal::pintarTela()
{
    QFont fonte = font();
    // Tahoma's narrow letters keep the columns' texts whole; where it is
    // missing, a sans of similar width.
    fonte.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
        QStringLiteral("Lato")});
    // 8 points. The error text below gets its own 16-pixel size.
    fonte.setPointSize(8);
    setFont(fonte);

    pintarFundo(Panel4, Qt::white);
    pintarFundo(pnlNaoConectado, QColor(0xFF, 0x00, 0x00));
    pintarFundo(pnlQtPelstrom, QColor(0x00, 0x80, 0x00));
    pintarFundo(pnlXmlNaoGerado, QColor(0xFF, 0xBB, 0xBB));
    pintarFundo(pnlXmlNaoCompactado, QColor(0xFF, 0xE1, 0xC4));
    pintarFundo(pnlXmlNaoEnviado, QColor(0xCE, 0xFF, 0xCE));

    pintarTexto(lblEmailEmissorUsuario, QColor(0x00, 0x00, 0x80));
    pintarTexto(DBText1, QColor(0xFF, 0x00, 0x00));
    QFont fonteMsgErro = DBText1->font();
    fonteMsgErro.setPixelSize(16);
    DBText1->setFont(fonteMsgErro);
}

void TFrmPrincipal::montarImagens()
{
    Image3->setPixmap(ImageDinamico(TNomeImagem::LOGOTIPO).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image4->setPixmap(ImageLateral(TImagemLateral::Conexoes));
    Image5->setPixmap(ImageLateral(TImagemLateral::Scripts));
    Image6->setPixmap(ImageLateral(TImagemLateral::EntregasXml));
    Image1->setPixmap(ImageDinamico(TNomeImagem::EMail));
    Image2->setPixmap(primeiroGlifo(TNomeImagem::BtnParametroSistema));

    // The bar picture stretched under the menu buttons, in device pixels so
    // that a scaled screen gets the whole width.
    const qreal escala = devicePixelRatioF();
    // Example: at scale 1.5 and width 1190, the picture is 1785 device pixels wide.
    QPixmap barra = ImageDinamico(TNomeImagem::PNL_BARRA).scaled(qCeil(width() * escala),
        qCeil(pnlMenu->maximumHeight() * escala), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The device pixel ratio makes the scaled picture paint at the logical size.
    barra.setDevicePixelRatio(escala);
    QPalette paleta = pnlMenu->palette();
    paleta.setBrush(QPalette::Window, barra);
    pnlMenu->setPalette(paleta);
    pnlMenu->setAutoFillBackground(true);

    const std::pair<QAbstractButton*, TNomeImagem> icones[] = {
        {btnAtualizacao, TNomeImagem::Atualizar},
        {btnConfig, TNomeImagem::BtnParametroSistema},
        {btnAtualizacaoPesquisar, TNomeImagem::PESQUISAR},
        {btnAtualizacaoAtualizar, TNomeImagem::Atualizar},
        {SpeedButton1, TNomeImagem::ArquivoGravar},
        {SpeedButton2, TNomeImagem::Lote},
        {SpeedButton3, TNomeImagem::EMail},
        {btnConfigSalvar, TNomeImagem::SALVAR},
        {btnConfigCancelar, TNomeImagem::CANCELAR},
    };
    for (const auto& [botao, imagem] : icones)
        ImageDinamicoIconeTSpeedButton(botao, imagem);
    pintarMenu();
}

// Light text on the dark bar picture. The disabled button marks the page
// shown, so it must not look greyed out: it keeps its colours and gets a
// lighter plate with an underline, like a selected tab.
void TFrmPrincipal::pintarMenu()
{
    // The style text is built once and shared by both buttons.
    static const QString estilo = QStringLiteral(
        "QToolButton { color: #F4F7FB; border: 1px solid transparent; border-radius: 4px; padding: 2px 10px 2px 6px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 36); }"
        "QToolButton:focus { border: 1px dotted rgba(255, 255, 255, 190); }"
        "QToolButton:disabled { color: #FFFFFF; background: rgba(255, 255, 255, 48);"
        " border-bottom: 3px solid #F5B82E; }");
    for (QToolButton* botao : {btnAtualizacao, btnConfig}) {
        botao->setIconSize(QSize(32, 32));
        // Coloured pictures drown in the bar's blue; white outlines read.
        QPixmap figura = botao->icon().pixmap(botao->iconSize(), devicePixelRatioF());
        QPainter pintor(&figura);
        // SourceIn keeps the picture's alpha and replaces every colour, leaving a light outline.
        pintor.setCompositionMode(QPainter::CompositionMode_SourceIn);
        pintor.fillRect(figura.rect(), QColor(0xF4, 0xF7, 0xFB));
        pintor.end();
        QIcon icone;
        icone.addPixmap(figura, QIcon::Normal);
        // The same picture is used for Disabled, so the button of the current page is not greyed.
        icone.addPixmap(figura, QIcon::Disabled);
        botao->setIcon(icone);
        botao->setStyleSheet(estilo);
    }
}

void TFrmPrincipal::ligarComandos()
{
    // No exception may cross the event loop: every command runs in the guard.
    const auto guardado = [this](auto handler) {
        // std::invoke takes both lambdas with a TFrmPrincipal* and member function pointers.
        return [this, handler] { runGuarded([this, handler] { std::invoke(handler, this); }); };
    };
    const auto botao = [&](QAbstractButton* origem, auto handler) {
        // Each button's clicked signal gets a guarded call to its handler, tied to this window.
        connect(origem, &QAbstractButton::clicked, this, guardado(handler));
    };
    botao(btnAtualizacao, [](TFrmPrincipal* w) { w->SelecionaTela(TFrmPrincipalTela::tDbAtualizacao); });
    botao(btnConfig, [](TFrmPrincipal* w) { w->SelecionaTela(TFrmPrincipalTela::tConfig); });
    botao(btnAtualizacaoPesquisar, &TFrmPrincipal::btnAtualizacaoPesquisarClick);
    botao(btnAtualizacaoAtualizar, &TFrmPrincipal::btnAtualizacaoAtualizarClick);
    botao(SpeedButton1, &TFrmPrincipal::SpeedButton1Click);
    botao(SpeedButton2, &TFrmPrincipal::SpeedButton2Click);
    botao(SpeedButton3, &TFrmPrincipal::SpeedButton3Click);
    botao(btnConfigParaCima, &TFrmPrincipal::btnConfigParaCimaClick);
    botao(btnConfigParaBaixo, &TFrmPrincipal::btnConfigParaBaixoClick);
    botao(btnConfigSalvar, &TFrmPrincipal::btnConfigSalvarClick);
    botao(btnConfigCancelar, &TFrmPrincipal::btnConfigCancelarClick);
    // The grid's context menu actions get the same guard.
    connect(Pesquisar1, &QAction::triggered, this, guardado(&TFrmPrincipal::Pesquisar1Click));
    connect(Atualizar1, &QAction::triggered, this, guardado(&TFrmPrincipal::Atualizar1Click));
}

void TFrmPrincipal::ligarGrade(QTableView* grid, DataSource* source, const QList<MemTableModel::Column>& columns,
    bool readOnly)
{
    // The model has no parent. m_models holds it, and the destructor frees it.
    auto* model = new MemTableModel(source);
    model->setColumns(columns);
    model->setReadOnly(readOnly);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    // Only the read-only grids stretch their last column.
    grid->horizontalHeader()->setStretchLastSection(readOnly);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setMinimumSectionSize(12);
    // Only positive widths are set; -1 leaves the view's default.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0)
            grid->setColumnWidth(i, columns[i].width);
    m_models.append(model);
    // A view posts its model's edits when its current row changes; the
    // read-only grids edit nothing, and must not post a row the program is
    // inserting into their table while they follow it.
    if (readOnly)
        disconnect(grid->selectionModel(), nullptr, model, nullptr);
    // Following the table's own move does not move it again.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid, [model](const QModelIndex& current) {
        // The row is compared first, so a move that came from the table is not passed back to it.
        if (current.row() != model->currentRow())
            model->setCurrentRow(current.row());
    });
    connect(model, &MemTableModel::currentRowChanged, grid, [grid](int row) {
        // A row below 0 is ignored. The column is kept, at least 0, when the row changes.
        if (row >= 0 && grid->currentIndex().row() != row)
            grid->setCurrentIndex(grid->model()->index(row, qMax(0, grid->currentIndex().column())));
    });
}

void TFrmPrincipal::ligarGrades()
{
    // DBGrid3 and DBGrid1 share dsCfgConexao, so both follow the same current connection.
    ligarGrade(DBGrid3, &m_dados.loja.dsCfgConexao, colunas({{"Nr", 26}, {"Nome", 289}}), true);
    // Runs after ligarGrade, once the header has its model and title.
    alargarColunaNr(DBGrid3);
    ligarGrade(DBGrid2, &m_dados.adm.dsDbVersao, colunas({{"Versao", 93, "Versão"}, {"DataHora", 66, "Data/Hora"}}),
        true);
    ligarGrade(DBGrid4, &m_dados.loja.dsCfgConexaoEnviado,
        colunas({{"lk_Checar", 16, " "}, {"Ano", 37}, {"Mes", 32}, {"Loja", 31}}), true);
    ligarGrade(DBGrid5, &m_dados.loja.dsCfgConexaoLoja01,
        colunas({{"Nr", 31}, {"CodLoja", -1}, {"DescLoja", 173}, {"Email", 121}, {"lkContador_Nome", 160},
            {"lkContador_EMail", 255}}),
        true);
    ligarGrade(DBGrid1, &m_dados.loja.dsCfgConexao,
        colunas({{"XmlGerarAutomatico", 85, "XML Automático"}, {"Nome", 136}, {"Servidor", 214},
            {"Path", 345, "Endereço"}, {"Porta", -1}, {"Usuario", -1, "Usuário"}, {"Senha", 122}}),
        false);
    // Column 6 is Senha in the list above.
    DBGrid1->setItemDelegateForColumn(6, new SenhaDelegate(DBGrid1));
    // Single cells are selected, so each field of a connection is edited on its own.
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);

    // The colours are asked for at each cell, so a legend square's colour
    // shows in its grid at the next repaint.
    auto* pintorConexoes = new TDbGridPintor(DBGrid3, false);
    // The font colour is chosen per row by corFonteConexao.
    pintorConexoes->setCorFonte([this](int row) { return QColorToCor(corFonteConexao(row)); });
    new TDbGridPintor(DBGrid2, false);
    auto* pintorEntregas = new TDbGridPintor(DBGrid4, false);
    // The background of each delivery row comes from corFundoEntrega.
    pintorEntregas->setCorFundo([this](int row) { return QColorToCor(corFundoEntrega(row)); });

    for (QTableView* grid : {DBGrid1, DBGrid2, DBGrid3, DBGrid4, DBGrid5})
        grid->installEventFilter(this);
    // Double clicks reach the viewport, not the view, so eventFilter checks DBGrid4's viewport.
    DBGrid4->viewport()->installEventFilter(this);
    // The store module asks for a field, and the configuration grid moves to that column.
    connect(&m_dados.loja, &TDmLoja::focoNoCampo, this, &TFrmPrincipal::focarCampoConfig);
}

// The strip's data-bound texts follow the connection list's current row.
void TFrmPrincipal::ligarTextosDaConexao()
{
    DataSource& fonte = m_dados.loja.dsCfgConexao;
    // Data changes, record edits and scrolling all refresh the texts.
    for (auto sinal : {&DataSource::changed, &DataSource::recordChanged, &DataSource::scrolled})
        connect(&fonte, sinal, this, &TFrmPrincipal::mostrarTextosDaConexao);
    // Filled once now, before any signal.
    mostrarTextosDaConexao();
}

void TFrmPrincipal::mostrarTextosDaConexao()
{
    const MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    // An inactive or empty table leaves both texts empty.
    const bool temLinha = conexoes.isActive() && !conexoes.isEmpty();
    const auto texto = [&](const char* campo) {
        return temLinha ? conexoes.fieldByName(QString::fromLatin1(campo)).asString() : QString();
    };
    lblEmailEmissorUsuario->setText(texto("lkEmailEmi_Usuario"));
    DBText1->setText(texto("MsgErro"));
}

void TFrmPrincipal::showEvent(QShowEvent* event)
{
    // The window is centred only on the first show, so a later show keeps where the user moved it.
    if (!m_centralizada) {
        m_centralizada = true;
        if (const QScreen* tela = screen())
            move(tela->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

bool TFrmPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == Panel6)
            posicionarBotoesAtualizacao();
        else if (watched == Panel3)
            posicionarBotoesConfig();
        // False lets the strips resize as usual.
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == DBGrid4->viewport()) {
        // The double click toggles the row and still reaches the view.
        runGuarded([this] { DBGrid4DblClick(); });
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Every key on the configuration grid goes to teclaGradeConfig, whose answer decides whether
    // the view sees it.
    if (watched == DBGrid1)
        return teclaGradeConfig(key->key(), key->modifiers());
    // Rows are deleted only on the configuration page.
    if (key->key() == Qt::Key_Delete && soControl(key->modifiers()))
        return watched == DBGrid2 || watched == DBGrid3 || watched == DBGrid4 || watched == DBGrid5;
    // Space toggles the ticked row but is still passed on.
    if (watched == DBGrid4 && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier)
        runGuarded([this] { alternarChecar(); });
    return false;
}

bool TFrmPrincipal::teclaGradeConfig(int key, Qt::KeyboardModifiers modifiers)
{
    QAbstractItemModel* model = DBGrid1->model();
    const int atual = DBGrid1->currentIndex().row();
    // With an empty model, atual and rowCount-1 are both -1, so Down on an empty list also adds a
    // row.
    const bool naUltima = atual == model->rowCount() - 1;
    // Insert, or Down on the last row when no insert is pending, appends a row. This avoids a
    // second blank row.
    if (key == Qt::Key_Insert
        || (key == Qt::Key_Down && naUltima && m_dados.loja.cdsCfgConexao.state() != TableState::Insert)) {
        // Pending edits are submitted before the new row is added.
        DBGrid1->model()->submit();
        if (model->insertRows(model->rowCount(), 1))
            DBGrid1->setCurrentIndex(model->index(model->rowCount() - 1, 1));
        return true;
    }
    // Any modifier set holding Ctrl counts here, unlike soControl. A current row is required.
    if (key == Qt::Key_Delete && (modifiers & Qt::ControlModifier) && atual >= 0) {
        if (Confirma(this, QStringLiteral("Excluir a conexão selecionada?"), true))
            model->removeRows(atual, 1);
        // The key is consumed even when the user declines.
        return true;
    }
    return false;
}

void TFrmPrincipal::focarCampoConfig(const QString& fieldName)
{
    // DBGrid1's model is the MemTableModel set in ligarGrades.
    auto* model = qobject_cast<MemTableModel*>(DBGrid1->model());
    const QList<MemTableModel::Column> columns = model->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            DBGrid1->setCurrentIndex(model->index(qMax(0, DBGrid1->currentIndex().row()), i));
}

// ---------------------------------------------------------------------------
// Start and pages
// ---------------------------------------------------------------------------

void TFrmPrincipal::FormCreate()
{
    // IniciarDados reads the configuration and decides which page opens.
    SelecionaTela(IniciarDados(this));

    // Without the automatic option, "Atualizar" stays disabled until a search.
    if (!pParamAuto) {
        btnAtualizacaoAtualizar->setEnabled(false);
        return;
    }
    // Under the automatic option, the window is shown with SHOW and minimised otherwise.
    if (pParamShow)
        show();
    else
        setWindowState(Qt::WindowMinimized);
    // The check box is read into the update object before the run.
    lerCheckBoxForcar();
    // ExecutarAutomaticoEEncerrar never returns.
    ExecutarAutomaticoEEncerrar(m_atualizacao);
}

void TFrmPrincipal::SelecionaTela(TFrmPrincipalTela pTela)
{
    // Unsaved connection changes block any page switch until they are saved or cancelled.
    if (m_dados.loja.vCdsCfgConexao_Alteracao) {
        Informacao(this, QStringLiteral("Antes de alterar a guia deverá salvar as alterações!"));
        return;
    }
    // Both buttons are enabled, then the current page's one is disabled, which pintarMenu draws as
    // the selected tab.
    btnAtualizacao->setEnabled(true);
    btnConfig->setEnabled(true);
    if (pTela == TFrmPrincipalTela::tDbAtualizacao) {
        btnAtualizacao->setEnabled(false);
        posicionarBotoesAtualizacao();
        Notebook1->setCurrentIndex(0);
        return;
    }
    btnConfig->setEnabled(false);
    posicionarBotoesConfig();
    Notebook1->setCurrentIndex(1);
    // Focus is set only once the window is visible.
    if (isVisible())
        DBGrid1->setFocus();
}

// "Atualizar" at the strip's right, "Pesquisar" beside it, each keeping its
// height; the check box starts 30 pixels left of "Atualizar".
void TFrmPrincipal::posicionarBotoesAtualizacao()
{
    alinharADireitaDoPai(btnAtualizacaoAtualizar, false);
    alinharAEsquerdaDe(btnAtualizacaoAtualizar, btnAtualizacaoPesquisar, false);
    // Example: "Atualizar" at x 417 puts the check box at 387.
    cbAtualizacaoForcar->move(btnAtualizacaoAtualizar->x() - 30, cbAtualizacaoForcar->y());
}

void TFrmPrincipal::posicionarBotoesConfig()
{
    alinharADireitaDoPai(btnConfigCancelar, true);
    alinharAEsquerdaDe(btnConfigCancelar, btnConfigSalvar, true);
}

// ---------------------------------------------------------------------------
// Update page
// ---------------------------------------------------------------------------

void TFrmPrincipal::btnAtualizacaoPesquisarClick()
{
    // Any search enables "Atualizar", whatever it answers.
    DbPesquisarScript();
    if (!btnAtualizacaoAtualizar->isEnabled())
        btnAtualizacaoAtualizar->setEnabled(true);
}

void TFrmPrincipal::btnAtualizacaoAtualizarClick()
{
    MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    // An unfiltered table saves an empty filter, which the restore step applies as none.
    const QString filtroAnterior = conexoes.filtered() ? conexoes.filter() : QString();
    executarERestaurar(
        [&] {
            // Only connections with pending scripts (QtPelstrom>=1) are updated, with one attempt.
            DbCdsFilter(conexoes, QStringLiteral("(QtPelstrom>=1)"));
            DbAtualizar(1);
        },
        [&] { DbCdsFilter(conexoes, filtroAnterior); });
}

void TFrmPrincipal::pesquisarSoAConexaoAtual(const std::function<void()>& pApos)
{
    MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    // An empty list has no current row to search.
    if (conexoes.isEmpty())
        return;
    ui().freezePainting(this, true);
    // Painting stays frozen until this scope is left.
    const auto liberarPintura = qScopeGuard([this] { ui().freezePainting(this, false); });
    const QString filtroAnterior = conexoes.filtered() ? conexoes.filter() : QString();
    // The record number is restored only if it is still within 1..recordCount once the filter is
    // back.
    const int registroAnterior = conexoes.recNo();
    // The current row's Nr is captured before filtering, when the row changes.
    const QString nr = DbRealParaSql(conexoes.fieldByName(QStringLiteral("Nr")).asInteger());
    executarERestaurar(
        [&] {
            // The table is narrowed to the one connection, so the search or update sees only it.
            DbCdsFilter(conexoes, QStringLiteral("(Nr=") + nr + QStringLiteral(")"));
            pApos();
        },
        [&] {
            DbCdsFilter(conexoes, filtroAnterior);
            if (registroAnterior > 0 && registroAnterior <= conexoes.recordCount())
                conexoes.setRecNo(registroAnterior);
        });
}

void TFrmPrincipal::Pesquisar1Click()
{
    pesquisarSoAConexaoAtual([this] {
        DbPesquisarScript();
        if (!btnAtualizacaoAtualizar->isEnabled())
            btnAtualizacaoAtualizar->setEnabled(true);
    });
}

// Does not wait for "Atualizar" to be enabled: a row never searched is
// searched first.
void TFrmPrincipal::Atualizar1Click()
{
    pesquisarSoAConexaoAtual([this] {
        const MemField& qtPelstrom = m_dados.loja.cdsCfgConexao.fieldByName(QStringLiteral("QtPelstrom"));
        // QtPelstrom is read again after the search, which may have changed it.
        if (qtPelstrom.asInteger() <= 0)
            DbPesquisarScript();
        // Painting is released before the update, so its progress shows.
        ui().freezePainting(this, false);
        // Applies only when the row has pending scripts.
        if (qtPelstrom.asInteger() >= 1)
            DbAtualizar(1);
    });
}

void TFrmPrincipal::SpeedButton1Click()
{
    passarEntrega(QStringLiteral("Gerar"), &TEntregaMensal::Gerar);
}

void TFrmPrincipal::SpeedButton2Click()
{
    passarEntrega(QStringLiteral("Compactar"), &TEntregaMensal::Compactar);
}

void TFrmPrincipal::SpeedButton3Click()
{
    passarEntrega(QStringLiteral("Enviar"), &TEntregaMensal::Enviar);
}

// A pass that stops says where and why: without it a month without invoices
// or a refused mail would look like a button that did nothing.
void TFrmPrincipal::passarEntrega(const QString& pComando, PasseEntrega pPasse)
{
    // A new pass object is made for each click, so its stopped row starts empty.
    TEntregaMensal entrega(m_dados.loja);
    QString msgErro;
    if ((entrega.*pPasse)(this, msgErro))
        return;
    // Example: "\"Gerar\" parou na loja 02 de 04/2025.", with the operation's message after a
    // blank line when there is one.
    QString texto = QStringLiteral("\"%1\" parou na %2.").arg(pComando, entrega.linhaInterrompida());
    if (!msgErro.isEmpty())
        texto += QStringLiteral("\r\n\r\n") + msgErro;
    Informacao(this, texto);
}

void TFrmPrincipal::DBGrid4DblClick()
{
    alternarChecar();
}

void TFrmPrincipal::alternarChecar()
{
    MemTable& livro = m_dados.loja.cdsCfgConexaoEnviado;
    // An inactive or empty ledger has no row to toggle.
    if (!livro.isActive() || livro.isEmpty())
        return;
    livro.edit();
    MemField& checar = livro.fieldByName(QStringLiteral("Checar"));
    checar.setAsBoolean(!checar.asBoolean());
    // Posted right away, so a tick takes effect without a separate save.
    livro.post();
}

// ---------------------------------------------------------------------------
// Configuration page
// ---------------------------------------------------------------------------

void TFrmPrincipal::btnConfigParaCimaClick()
{
    // Moves the current connection one place.
    m_dados.loja.ConexaoMover(this, TMoverPara::pParaCima, 1);
}

void TFrmPrincipal::btnConfigParaBaixoClick()
{
    m_dados.loja.ConexaoMover(this, TMoverPara::pParaBaixo, 1);
}

void TFrmPrincipal::btnConfigSalvarClick()
{
    MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    // A pending edit is posted before the empty check, so a row being typed counts.
    if (editando(conexoes))
        conexoes.post();
    if (conexoes.isEmpty()) {
        // Nothing is written while the list is empty.
        Informacao(this, QStringLiteral("É necessário cadastra pelo menos uma conexão!"));
        return;
    }
    m_dados.loja.XmlConfigGrava(this);
    // Clears the flag that blocks page switches.
    m_dados.loja.vCdsCfgConexao_Alteracao = false;
}

void TFrmPrincipal::btnConfigCancelarClick()
{
    MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    if (editando(conexoes))
        conexoes.cancel();
    // Also with every connection removed: a cancel brings the saved list back.
    if (m_dados.loja.XmlConfigArquivoExiste(nullptr, false))
        m_dados.loja.XmlConfigLe(nullptr);
    else
        DbAbrirCds(conexoes, true);
    m_dados.loja.vCdsCfgConexao_Alteracao = false;
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

// An error decides before a pending count.
QColor TFrmPrincipal::corFonteConexao(int row) const
{
    const MemTable& conexoes = m_dados.loja.cdsCfgConexao;
    // Rows outside the table are painted black.
    if (row < 0 || row >= conexoes.recordCount())
        return Qt::black;
    const auto valor = [&](const char* campo) {
        return conexoes.valueAt(row, conexoes.fieldByName(QString::fromLatin1(campo)).index());
    };
    // A connection error shows in the "not connected" square's colour.
    if (!valor("MsgErro").toString().isEmpty())
        return corDoQuadrado(pnlNaoConectado);
    // Pending scripts show in the count square's colour.
    if (valor("QtPelstrom").toInt() > 0)
        return corDoQuadrado(pnlQtPelstrom);
    return Qt::black;
}

// The first step not done gives the colour; only the exact "S" counts as done.
QColor TFrmPrincipal::corFundoEntrega(int row) const
{
    const MemTable& livro = m_dados.loja.cdsCfgConexaoEnviado;
    // Rows outside the ledger, or an inactive ledger, stay white.
    if (!livro.isActive() || row < 0 || row >= livro.recordCount())
        return Qt::white;
    const auto feito = [&](const char* campo) {
        // Example: "s" or "S " counts as not done.
        return livro.valueAt(row, livro.fieldByName(QString::fromLatin1(campo)).index()).toString() == kS;
    };
    // Generate, then compact, then send: the first missing step gives the colour.
    if (!feito("Gerado"))
        return corDoQuadrado(pnlXmlNaoGerado);
    if (!feito("Compactado"))
        return corDoQuadrado(pnlXmlNaoCompactado);
    if (!feito("Enviado"))
        return corDoQuadrado(pnlXmlNaoEnviado);
    return Qt::white;
}

// ---------------------------------------------------------------------------
// The update run, shown in this window
// ---------------------------------------------------------------------------

bool TFrmPrincipal::telaVisivel() const
{
    // Tells the update whether the window is shown.
    return isVisible();
}

void TFrmPrincipal::gradesRepintar()
{
    // Only the three update-page grids are repainted.
    for (QTableView* grid : {DBGrid3, DBGrid2, DBGrid4})
        grid->viewport()->update();
}

void TFrmPrincipal::gradeScriptsRepintar()
{
    // Only the scripts grid is repainted.
    DBGrid2->viewport()->update();
}

void TFrmPrincipal::lerCheckBoxForcar()
{
    // The check box is copied before each search and update, so a change made meanwhile counts.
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
    // The same lock file as the unattended run. A refusal says why and leaves the stores
    // untouched.
    if (!trava.tentar(ArquivoTravaExecucao())) {
        Informacao(this, trava.erro() + QStringLiteral("\r\nAguarde o término para atualizar."));
        return false;
    }
    lerCheckBoxForcar();
    // The number of attempts goes straight to the update object.
    return m_atualizacao.DbAtualizar(pTentativas);
}
