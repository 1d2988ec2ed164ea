// The main window without a database: its layout, commands, row colours and
// keys, over the sample configuration file.
#include "app/bibliotecaParamDoExe.h"
#include "app/uFrmPrincipalUpdate.h"
#include "data/uDmLoja.h"
#include "lib/bibliotecaDB.h"
#include "platform/AppFolder.h"
#include "platform/Settings.h"
#include "platform/SilentAbort.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

// Expected colours: red and green for connection text, then the ledger backgrounds for a row whose
// first unfinished step is Gerado, Compactado or Enviado.
const QColor kVermelho(0xFF, 0x00, 0x00);
const QColor kVerde(0x00, 0x80, 0x00);
const QColor kNaoGerado(0xFF, 0xBB, 0xBB);
const QColor kNaoCompactado(0xFF, 0xE1, 0xC4);
const QColor kNaoEnviado(0xCE, 0xFF, 0xCE);

// One ledger row's store and its three step flags, written as S/N texts into the table.
struct EstadoEntrega {
    const char* loja;
    const char* gerado;
    const char* compactado;
    const char* enviado;
};

class MainWindow : public ::testing::Test {
protected:
    // The program folder is a fresh temporary directory, and settings are reloaded from it.
    // Reading a command line with only the program name resets the global options, so nothing from
    // the real command line reaches the window. The sample configuration is copied in as
    // PelstromCfg.xml before the data and window are created. Startup messages are cleared, so
    // each test sees only its own.
    void SetUp() override
    {
        setAppFolder(programFolder.path());
        reloadSettings();
        ParamDoExe_LeParamStr(QStringList{QStringLiteral("pelstrom")});
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("config/exemplo.xml")),
            programFolder.filePath(QStringLiteral("PelstromCfg.xml"))));
        dados = std::make_unique<TDadosPrograma>();
        window = std::make_unique<TFrmPrincipal>(*dados);
        ASSERT_TRUE(runGuarded([this] { window->FormCreate(); }));
        screen.host.shown.clear();
    }
    void TearDown() override
    {
        // The window refers to dados, so it goes first.
        window.reset();
        dados.reset();
        clearTerminationRequest();
    }

    MemTable& conexoes() { return dados->loja.cdsCfgConexao; }
    MemTable& livro() { return dados->loja.cdsCfgConexaoEnviado; }

    // The current connection's ledger holds exactly these rows, all months shown.
    void livroCom(const QList<EstadoEntrega>& estados)
    {
        // Turning vXmlShowSoUltimoMes off lets every month through the filter. Rows are tied to
        // the current connection through Nr and dated April 2025. The filter is applied last, so
        // the grid shows the rebuilt rows; an empty list leaves an empty ledger.
        dados->loja.vXmlShowSoUltimoMes = false;
        const int nr = conexoes().fieldByName(QStringLiteral("Nr")).asInteger();
        livro().clearRows();
        for (const EstadoEntrega& e : estados) {
            livro().append();
            livro().fieldByName(QStringLiteral("Nr")).setAsInteger(nr);
            livro().fieldByName(QStringLiteral("Ano")).setAsInteger(2025);
            livro().fieldByName(QStringLiteral("Mes")).setAsInteger(4);
            livro().fieldByName(QStringLiteral("Loja")).setAsString(QString::fromUtf8(e.loja));
            livro().fieldByName(QStringLiteral("Gerado")).setAsString(QString::fromUtf8(e.gerado));
            livro().fieldByName(QStringLiteral("Compactado")).setAsString(QString::fromUtf8(e.compactado));
            livro().fieldByName(QStringLiteral("Enviado")).setAsString(QString::fromUtf8(e.enviado));
            livro().post();
        }
        dados->loja.cdsCfgConexaoEnviadoFilter();
    }

    // Finds the store by scanning stored values directly, without moving the cursor, and returns a
    // 0-based row. A missing store records a failure and returns -1.
    int linhaDaLoja(const QString& loja)
    {
        const int campo = livro().fieldByName(QStringLiteral("Loja")).index();
        for (int row = 0; row < livro().recordCount(); ++row)
            if (livro().valueAt(row, campo).toString() == loja)
                return row;
        ADD_FAILURE() << "no ledger row for " << loja.toStdString();
        return -1;
    }

    // recNo counts from 1. MsgErro drives the error text and the red rows, and QtPelstrom gives
    // the pending-script count. An invalid QVariant stands for a connection never searched.
    void conexaoCom(int recNo, const QString& msgErro, const QVariant& qtPelstrom)
    {
        conexoes().setRecNo(recNo);
        conexoes().edit();
        conexoes().fieldByName(QStringLiteral("MsgErro")).setAsString(msgErro);
        conexoes().fieldByName(QStringLiteral("QtPelstrom")).setValue(qtPelstrom);
        conexoes().post();
    }

    // The background a grid's cell painter gives one cell, away from its text.
    static QColor fundoPintado(QTableView* grid, int row, int column)
    {
        // The delegate paints into a magenta-filled image, so any pixel it leaves unpainted shows
        // as magenta. Clearing State_Selected leaves the colour choice to the row rules rather
        // than to the view's selection. Pixel (57, 2) lies near the top right of the 60 x 20 cell.
        QStyleOptionViewItem opcao;
        opcao.initFrom(grid->viewport());
        opcao.rect = QRect(0, 0, 60, 20);
        opcao.state &= ~QStyle::State_Selected;
        QImage imagem(opcao.rect.size(), QImage::Format_RGB32);
        imagem.fill(Qt::magenta);
        QPainter painter(&imagem);
        grid->itemDelegate()->paint(&painter, opcao, grid->model()->index(row, column));
        painter.end();
        return imagem.pixelColor(57, 2);
    }

    // Members are destroyed in reverse order, so the folder outlives everything that used it.
    QTemporaryDir programFolder;
    RecordingUiScope screen;
    std::unique_ptr<TDadosPrograma> dados;
    std::unique_ptr<TFrmPrincipal> window;
};

// The header text of a horizontal section, as the model reports it.
QString titulo(QTableView* grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal).toString();
}

} // namespace

TEST_F(MainWindow, FixedSizeWindowWithTheGridsColumnsLabelsAndWidths)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Atualizador de bancos"));
    // Equal minimum and maximum sizes fix the window at 1190 x 590. Without the maximise hint it
    // cannot be enlarged either.
    EXPECT_EQ(window->minimumSize(), QSize(1190, 590));
    EXPECT_EQ(window->maximumSize(), QSize(1190, 590));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    struct Coluna {
        QTableView* grid;
        int column;
        QString title;
        int width;
    };
    // A width of -1 skips the width check for that column.
    const QList<Coluna> colunas = {
        {window->DBGrid3, 0, QStringLiteral("Nr."), -1},
        {window->DBGrid2, 0, QStringLiteral("Versão"), 93},
        {window->DBGrid4, 0, QStringLiteral(" "), 16},
        {window->DBGrid4, 1, QStringLiteral("Ano"), 37},
        {window->DBGrid4, 2, QStringLiteral("Mes"), 32},
        {window->DBGrid1, 0, QStringLiteral("XML Automático"), 85},
        {window->DBGrid1, 1, QStringLiteral("Nome"), 136},
        {window->DBGrid1, 2, QStringLiteral("Servidor"), 214},
        {window->DBGrid1, 3, QStringLiteral("Endereço"), 345},
        {window->DBGrid1, 5, QStringLiteral("Usuário"), -1},
        {window->DBGrid5, 2, QStringLiteral("DescLoja"), 173},
    };
    for (const Coluna& c : colunas) {
        SCOPED_TRACE(c.grid->objectName().toStdString() + " " + c.title.toStdString());
        EXPECT_EQ(titulo(c.grid, c.column), c.title);
        if (c.width > 0) {
            EXPECT_EQ(c.grid->columnWidth(c.column), c.width);
        }
    }
    // The last column of a read-only grid fills it; its width is a minimum.
    EXPECT_EQ(titulo(window->DBGrid3, 1), QStringLiteral("Nome"));
    EXPECT_EQ(titulo(window->DBGrid2, 1), QStringLiteral("Data/Hora"));
    EXPECT_EQ(titulo(window->DBGrid4, 3), QStringLiteral("Loja"));
    // Connection numbers are shown as three zero-padded digits, 001 for the first.
    EXPECT_EQ(window->DBGrid3->model()->index(0, 0).data().toString(), QStringLiteral("001"));
    // Neither its title nor its three digits are cut.
    EXPECT_GE(window->DBGrid3->columnWidth(0), window->DBGrid3->horizontalHeader()->sectionSizeHint(0));
    QStyleOptionViewItem opcao;
    opcao.initFrom(window->DBGrid3->viewport());
    opcao.widget = window->DBGrid3;
    EXPECT_GE(window->DBGrid3->columnWidth(0),
        window->DBGrid3->itemDelegate()->sizeHint(opcao, window->DBGrid3->model()->index(0, 0)).width());
    // DBGrid5 stays hidden. The ledger grid selects single cells, while the connection grid
    // selects whole rows and refuses editing.
    EXPECT_TRUE(window->DBGrid5->isHidden());
    EXPECT_EQ(window->DBGrid4->selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_EQ(window->DBGrid3->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(window->DBGrid3->editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_EQ(window->PopupMenu1->actions().size(), 2);
    EXPECT_EQ(window->PopupMenu1->actions()[0]->text().remove(QLatin1Char('&')), QStringLiteral("Pesquisar"));
    EXPECT_EQ(window->PopupMenu1->actions()[1]->text().remove(QLatin1Char('&')), QStringLiteral("Atualizar"));
    EXPECT_TRUE(window->cbAtualizacaoForcar->isChecked());
}

TEST_F(MainWindow, MenuButtonsSwitchPagesAndTheDisabledOneMarksThePageShown)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Page 1 is configuration. The shown page's button is disabled and the other enabled, and
    // focus goes to the connections grid DBGrid1.
    QTest::mouseClick(window->btnConfig, Qt::LeftButton);
    EXPECT_EQ(window->Notebook1->currentIndex(), 1);
    EXPECT_FALSE(window->btnConfig->isEnabled());
    EXPECT_TRUE(window->btnAtualizacao->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), window->DBGrid1);

    QTest::mouseClick(window->btnAtualizacao, Qt::LeftButton);
    EXPECT_EQ(window->Notebook1->currentIndex(), 0);
    EXPECT_FALSE(window->btnAtualizacao->isEnabled());
    EXPECT_TRUE(window->btnConfig->isEnabled());
}

TEST_F(MainWindow, AnEditedConnectionKeepsTheConfigurationPageUntilSavedOrCancelled)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(window->btnConfig, Qt::LeftButton);
    QAbstractItemModel* model = window->DBGrid1->model();
    // Editing a cell through the model puts the current connection into edit.
    ASSERT_TRUE(model->setData(model->index(0, 1), QStringLiteral("Matriz Nova")));

    // While that edit is pending, the page switch is refused with one information message and the
    // configuration page stays.
    QTest::mouseClick(window->btnAtualizacao, Qt::LeftButton);
    EXPECT_EQ(window->Notebook1->currentIndex(), 1);
    EXPECT_FALSE(window->btnConfig->isEnabled());
    EXPECT_EQ(screen.host.texts(QStringLiteral("information")),
        QStringList{QStringLiteral("Antes de alterar a guia deverá salvar as alterações!")});

    // Cancelling discards the edit, so the switch now works and the name is back to the sample
    // file's Matriz.
    QTest::mouseClick(window->btnConfigCancelar, Qt::LeftButton);
    QTest::mouseClick(window->btnAtualizacao, Qt::LeftButton);
    EXPECT_EQ(window->Notebook1->currentIndex(), 0);
    EXPECT_EQ(conexoes().fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("Matriz"));
}

TEST_F(MainWindow, StripButtonsArePlacedFromTheRightEdge)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The buttons are anchored right. Atualizar sits 3 px from the panel's right edge, Pesquisar 2
    // px to its left at the same height, and the force checkbox 30 px left of Atualizar's x.
    const QRect atualizar = window->btnAtualizacaoAtualizar->geometry();
    const QRect pesquisar = window->btnAtualizacaoPesquisar->geometry();
    EXPECT_EQ(atualizar.x(), window->Panel6->width() - atualizar.width() - 3);
    EXPECT_EQ(pesquisar.x(), atualizar.x() - pesquisar.width() - 2);
    EXPECT_EQ(pesquisar.y(), atualizar.y());
    EXPECT_EQ(window->cbAtualizacaoForcar->x(), atualizar.x() - 30);

    // On the configuration page, Cancelar is centred in Panel3 as half-height minus half-height.
    // Salvar is centred on Cancelar's mid-line rather than the panel's.
    window->SelecionaTela(TFrmPrincipalTela::tConfig);
    const QRect cancelar = window->btnConfigCancelar->geometry();
    const QRect salvar = window->btnConfigSalvar->geometry();
    EXPECT_EQ(cancelar.x(), window->Panel3->width() - cancelar.width() - 3);
    EXPECT_EQ(cancelar.y(), window->Panel3->height() / 2 - cancelar.height() / 2);
    EXPECT_EQ(salvar.x(), cancelar.x() - salvar.width() - 2);
    EXPECT_EQ(salvar.y(), cancelar.y() + cancelar.height() / 2 - salvar.height() / 2);
}

TEST_F(MainWindow, BottomStripShowsTheCurrentConnectionsSenderAndError)
{
    // Connection 1 gets an error text and a sender. The strip shows both, the error in 16 px red.
    // Moving to connection 2, which has neither, blanks them.
    conexaoCom(1, QStringLiteral("Banco não foi conectado"), 0);
    conexoes().edit();
    conexoes().fieldByName(QStringLiteral("lkEmailEmi_Usuario")).setAsString(QStringLiteral("nfe@matriz.com.br"));
    conexoes().post();
    EXPECT_EQ(window->DBText1->text(), QStringLiteral("Banco não foi conectado"));
    EXPECT_EQ(window->lblEmailEmissorUsuario->text(), QStringLiteral("nfe@matriz.com.br"));
    EXPECT_EQ(window->DBText1->font().pixelSize(), 16);
    EXPECT_EQ(window->DBText1->palette().color(QPalette::WindowText), kVermelho);
    EXPECT_EQ(window->lblEmailEmissorUsuario->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));

    conexaoCom(2, QString(), 0);
    EXPECT_EQ(window->DBText1->text(), QString());
    EXPECT_EQ(window->lblEmailEmissorUsuario->text(), QString());
}

TEST_F(MainWindow, ConnectionRowsAreRedOnErrorElseGreenWithPendingScripts)
{
    struct Caso {
        const char* name;
        QString msgErro;
        QVariant qtPelstrom;
        QColor fonte;
    };
    // An error text makes the row red whatever the pending count. Without one, a positive
    // QtPelstrom makes it green, and zero or a null value leave it black. corFonteConexao takes a
    // 0-based row, so 1 means record 2.
    const QList<Caso> casos = {
        {"error and pending scripts", QStringLiteral("Banco não foi conectado"), 3, kVermelho},
        {"error, nothing pending", QStringLiteral("Falha"), 0, kVermelho},
        {"pending, no error", QString(), 2, kVerde},
        {"nothing pending", QString(), 0, Qt::black},
        {"never searched", QString(), QVariant(), Qt::black},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        conexaoCom(2, c.msgErro, c.qtPelstrom);
        EXPECT_EQ(window->corFonteConexao(1), c.fonte);
    }
}

TEST_F(MainWindow, LedgerRowsTakeTheColourOfTheirFirstStepNotDone)
{
    struct Caso {
        EstadoEntrega estado;
        QColor fundo;
    };
    // The first flag that is not exactly uppercase S picks the colour, checked as Gerado, then
    // Compactado, then Enviado. An empty Gerado or a lowercase s therefore still counts as not
    // generated. Rows with all three done, and an empty ledger, are white.
    const QList<Caso> casos = {
        {{"01", "N", "N", "N"}, kNaoGerado},
        {{"01", "N", "S", "S"}, kNaoGerado},
        {{"01", "", "S", "S"}, kNaoGerado},
        {{"01", "s", "S", "S"}, kNaoGerado},
        {{"01", "S", "N", "N"}, kNaoCompactado},
        {{"01", "S", "N", "S"}, kNaoCompactado},
        {{"01", "S", "S", "N"}, kNaoEnviado},
        {{"01", "S", "S", "S"}, Qt::white},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.estado.gerado) + "," + c.estado.compactado + "," + c.estado.enviado);
        livroCom({c.estado});
        EXPECT_EQ(window->corFundoEntrega(0), c.fundo);
    }
    livroCom({});
    EXPECT_EQ(window->corFundoEntrega(0), Qt::white) << "empty ledger";
}

TEST_F(MainWindow, LedgerCheckColumnIsWhiteAndTheOthersArePaintedInTheRowsColour)
{
    // Row 01 is made current, so row 02, not generated, is drawn in its own colour rather than a
    // selection shade. Its tick column stays white, while the Ano column takes the not-generated
    // colour.
    livroCom({{"01", "S", "S", "S"}, {"02", "N", "N", "N"}});
    livro().setRecNo(linhaDaLoja(QStringLiteral("01")) + 1);
    const int naoGerada = linhaDaLoja(QStringLiteral("02"));
    EXPECT_EQ(fundoPintado(window->DBGrid4, naoGerada, 0), QColor(Qt::white)) << "lk_Checar";
    EXPECT_EQ(fundoPintado(window->DBGrid4, naoGerada, 1), kNaoGerado);
}

TEST_F(MainWindow, GridsTakeTheLegendSquaresColourWhenTheyDraw)
{
    livroCom({{"01", "N", "N", "N"}});
    conexaoCom(1, QStringLiteral("Falha"), 0);
    const QColor outra(0x12, 0x34, 0x56);
    // The colours are read from the legend squares' palettes on each call, so changing the squares
    // changes the grids. Row 0's ledger background and connection 1's text both follow the new
    // colour.
    for (QWidget* quadrado : {static_cast<QWidget*>(window->pnlXmlNaoGerado), static_cast<QWidget*>(window->pnlNaoConectado)}) {
        QPalette paleta = quadrado->palette();
        paleta.setColor(QPalette::Window, outra);
        quadrado->setPalette(paleta);
    }
    EXPECT_EQ(window->corFundoEntrega(0), outra);
    EXPECT_EQ(window->corFonteConexao(0), outra);
}

TEST_F(MainWindow, DoubleClickOrSpaceTogglesTheLedgerTick)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A double click on the Mes cell, column 2, clears the tick, after which column 0 shows no
    // text; Space sets the tick again. The change is posted, which leaves the table in Browse.
    livroCom({{"01", "N", "N", "N"}});
    const MemField& checar = livro().fieldByName(QStringLiteral("Checar"));
    ASSERT_TRUE(checar.asBoolean()) << "a new ledger row is ticked";
    const QRect celula = window->DBGrid4->visualRect(window->DBGrid4->model()->index(0, 2));

    QTest::mouseDClick(window->DBGrid4->viewport(), Qt::LeftButton, {}, celula.center());
    EXPECT_FALSE(checar.asBoolean());
    EXPECT_EQ(window->DBGrid4->model()->index(0, 0).data().toString(), QString());
    QTest::keyClick(window->DBGrid4, Qt::Key_Space);
    EXPECT_TRUE(checar.asBoolean());
    EXPECT_EQ(livro().state(), TableState::Browse);

    // With an empty ledger, Space changes nothing and reports nothing.
    livroCom({});
    QTest::keyClick(window->DBGrid4, Qt::Key_Space);
    EXPECT_TRUE(livro().isEmpty());
    EXPECT_TRUE(screen.host.shown.isEmpty());
}

TEST_F(MainWindow, CtrlDeleteIsSwallowedInTheReadOnlyGridsOnly)
{
    struct Tecla {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool engolida;
    };
    // Only Ctrl, alone or with the keypad flag, is swallowed; adding Shift or Alt, or pressing no
    // modifier, passes the key on. eventFilter returning true means the event is consumed.
    const QList<Tecla> teclas = {
        {"Ctrl+Delete", Qt::ControlModifier, true},
        {"Ctrl+Delete on the keypad", Qt::ControlModifier | Qt::KeypadModifier, true},
        {"Ctrl+Shift+Delete", Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+Delete", Qt::ControlModifier | Qt::AltModifier, false},
        {"Delete", Qt::NoModifier, false},
    };
    for (QTableView* grid : {window->DBGrid2, window->DBGrid3, window->DBGrid4, window->DBGrid5}) {
        for (const Tecla& t : teclas) {
            SCOPED_TRACE(grid->objectName().toStdString() + " " + t.name);
            QKeyEvent evento(QEvent::KeyPress, Qt::Key_Delete, t.modifiers);
            EXPECT_EQ(window->eventFilter(grid, &evento), t.engolida);
        }
    }
    // A real Ctrl+Delete on the connection list must leave its record count unchanged and show no
    // message.
    const int antes = conexoes().recordCount();
    QTest::keyClick(window->DBGrid3, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(conexoes().recordCount(), antes);
    EXPECT_TRUE(screen.host.shown.isEmpty());
}

// A mnemonic used twice only moves the focus between its buttons.
TEST_F(MainWindow, EachPagesMnemonicsAreUnique)
{
    // The two menu buttons sit outside the pages and work on both, so their letters are checked
    // against each page's own buttons.
    const QList<QWidget*> menu = {window->btnAtualizacao, window->btnConfig};
    for (QWidget* pagina : {window->Notebook1->widget(0), window->Notebook1->widget(1)}) {
        SCOPED_TRACE(pagina->objectName().toStdString());
        QMap<QChar, QString> usadas;
        QList<QAbstractButton*> botoes = pagina->findChildren<QAbstractButton*>();
        for (QWidget* w : menu)
            botoes.append(static_cast<QAbstractButton*>(w));
        for (const QAbstractButton* botao : botoes) {
            // Only the first '&' is read, and a trailing '&' has no letter and is skipped. Letters
            // are compared lower-cased, so &A and &a clash.
            const qsizetype e = botao->text().indexOf(QLatin1Char('&'));
            if (e < 0 || e + 1 >= botao->text().size())
                continue;
            const QChar letra = botao->text().at(e + 1).toLower();
            EXPECT_FALSE(usadas.contains(letra))
                << botao->objectName().toStdString() << " and " << usadas.value(letra).toStdString();
            usadas.insert(letra, botao->objectName());
        }
        // At least four distinct letters are required on each page, so a search that finds no
        // buttons cannot pass.
        EXPECT_GE(usadas.size(), 4);
    }
}

TEST_F(MainWindow, UpAndDownMoveTheCurrentConnection)
{
    // The sample file lists Matriz and then Filial. Moving record 1 down puts Filial first; moving
    // record 2 up restores Matriz.
    window->SelecionaTela(TFrmPrincipalTela::tConfig);
    conexoes().setRecNo(1);
    QTest::mouseClick(window->btnConfigParaBaixo, Qt::LeftButton);
    conexoes().first();
    EXPECT_EQ(conexoes().fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("Filial"));
    conexoes().setRecNo(2);
    QTest::mouseClick(window->btnConfigParaCima, Qt::LeftButton);
    conexoes().first();
    EXPECT_EQ(conexoes().fieldByName(QStringLiteral("Nome")).asString(), QStringLiteral("Matriz"));
}

int main(int argc, char** argv)
{
    // The window and its grids need a QApplication alive for the whole run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
