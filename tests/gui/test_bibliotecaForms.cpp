/*
 * Exercises the form helpers that place, inspect and decorate Qt widgets. They align one control
 * inside a container or beside a neighbour, read visibility, parent and top, and map Qt classes to
 * placement kinds. They also give a window its borderless look: rounded masks, a caption strip, a
 * gradient picture and a white message area. Each test builds its widgets on the stack or as
 * children of a stack widget, calls one helper and checks the resulting geometry, palette, frame
 * or mask. RecordingUiScope captures the messages the helpers would show, so error reporting is
 * checked without dialogs.
 */
#include "lib/widgets/bibliotecaForms.Panel.h"
#include "lib/widgets/bibliotecaForms.h"
#include "lib/widgets/bibliotecaImagem.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using H = TFormAlinhaHorizontal;
using V = TFormAlinhaVertical;

namespace {

// A strip 300 x 40 with a fixed button A and the button B to place.
class Alinhamento : public ::testing::Test {
protected:
    // The strip is 300 x 40, and A sits 3 px from its right edge (222 + 75 = 297) at height 8.
    void SetUp() override
    {
        painel.setObjectName(QStringLiteral("painel"));
        painel.setGeometry(0, 0, 300, 40);
        a->setGeometry(222, 8, 75, 25);
    }

    // Resets B to (10, 5) with the requested size before each placement. Every case then starts
    // from the same spot, and an unchanged case reads back (10, 5).
    QRect colocar(QObject* fixo, QSize tamanhoB, H h, V v, bool aVisivel = true)
    {
        a->setVisible(aVisivel);
        b->setGeometry(QRect(QPoint(10, 5), tamanhoB));
        FormAlinhaComponent(fixo, b, h, v);
        return b->geometry();
    }

    RecordingUiScope tela;
    QFrame painel;
    // Both buttons are children of painel, which deletes them; painel is declared first, so it
    // exists when they are created.
    QPushButton* a = new QPushButton(QStringLiteral("A"), &painel);
    QPushButton* b = new QPushButton(QStringLiteral("B"), &painel);
};

} // namespace

TEST_F(Alinhamento, InsideTheContainerBesideAVisibleOrHiddenNeighbour)
{
    struct Caso {
        const char* nome;
        bool noContainer;
        bool aVisivel;
        QSize tamanhoB;
        H h;
        V v;
        QPoint esperado;
    };
    const QSize botao(75, 25);
    const QSize menor(50, 20);
    // Inside the container the margins are 3 on the left, right and bottom and 2 at the top, and
    // centring is half minus half: 300 - 50 - 3 = 247 and 40/2 - 20/2 = 10. Beside a visible A the
    // gap is 2: left of it 222 - 50 - 2 = 170, right of it 222 + 75 + 2 = 299, above it 8 - 20 - 2
    // = -14, and centred on it 222 + 75/2 - 50/2 = 234.
    const Caso casos[] = {
        {"container right, centred", true, true, botao, H::aLDireita, V::aTCentro, {222, 8}},
        {"container right, centred (smaller)", true, true, menor, H::aLDireita, V::aTCentro, {247, 10}},
        {"container left, top", true, true, menor, H::aLEsquerda, V::aTSuperior, {3, 2}},
        {"container centre, bottom", true, true, menor, H::aLCentro, V::aTInferior, {125, 17}},
        {"container unchanged", true, true, menor, H::aLNenhum, V::aTNenhum, {10, 5}},
        {"left of a visible neighbour", false, true, botao, H::aLEsquerda, V::aTCentro, {145, 8}},
        {"left of a visible neighbour (smaller)", false, true, menor, H::aLEsquerda, V::aTCentro, {170, 10}},
        {"right of and below a visible neighbour", false, true, menor, H::aLDireita, V::aTInferior, {299, 35}},
        {"centred over a visible neighbour, above it", false, true, menor, H::aLCentro, V::aTSuperior, {234, -14}},
        {"visible neighbour, unchanged", false, true, menor, H::aLNenhum, V::aTNenhum, {10, 5}},
        {"hidden neighbour's place", false, false, botao, H::aLEsquerda, V::aTCentro, {222, 8}},
        {"hidden neighbour's right edge", false, false, menor, H::aLEsquerda, V::aTCentro, {247, 8}},
        {"hidden neighbour's left edge, its top", false, false, menor, H::aLDireita, V::aTNenhum, {222, 8}},
        {"hidden neighbour, centre keeps the left", false, false, menor, H::aLCentro, V::aTSuperior, {10, 8}},
    };
    // A hidden A gives up its place instead of leaving a gap. Placed left, B's right edge meets
    // A's: 222 + 75 - 50 = 247. Placed right, B starts at A's left edge, and centring leaves x at
    // 10. In all four hidden cases y becomes A's top, 8, whatever the vertical choice.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // noContainer picks either the panel as the container or button A as the neighbour.
        QObject* fixo = c.noContainer ? static_cast<QObject*>(&painel) : a;
        EXPECT_EQ(colocar(fixo, c.tamanhoB, c.h, c.v, c.aVisivel), QRect(c.esperado, c.tamanhoB));
    }
    // None of these placements may report a message.
    EXPECT_TRUE(tela.host.shown.isEmpty());
}

TEST_F(Alinhamento, WithoutAFixedControlTheParentIsTheContainer)
{
    // With only the moved control given, its parent painel is the container. A 75 x 25 button then
    // lands where A is: 300 - 75 - 3 = 222 and 20 - 12 = 8.
    b->setGeometry(0, 0, 75, 25);
    FormAlinhaComponent(b, H::aLDireita, V::aTCentro);
    EXPECT_EQ(b->pos(), QPoint(222, 8));
}

TEST_F(Alinhamento, AControlOfAnUnknownKindIsReportedAndNothingMoves)
{
    // The helper has no placement for a QTableView. The error names the view by its objectName,
    // and neither control moves.
    auto* grade = new QTableView(&painel);
    grade->setObjectName(QStringLiteral("DBGrid9"));
    grade->setGeometry(0, 0, 100, 30);
    const QStringList esperado{QStringLiteral("Não foi possível alinhar o objeto 'DBGrid9' pois não foi programado!")};

    colocar(grade, {50, 20}, H::aLDireita, V::aTCentro);
    EXPECT_EQ(b->pos(), QPoint(10, 5));
    EXPECT_EQ(tela.host.texts(QStringLiteral("error")), esperado) << "one message, reading stops";

    // Clearing the recorder makes the second call's count start from zero. The comparison then
    // again demands exactly one error, this time with the grid as the control being moved.
    tela.host.shown.clear();
    FormAlinhaComponent(&painel, grade, H::aLDireita, V::aTCentro);
    EXPECT_EQ(grade->pos(), QPoint(0, 0));
    EXPECT_EQ(tela.host.texts(QStringLiteral("error")), esperado);
}

TEST(FormComponent, VisibilityIsTheControlsOwnFlagAndWindowsAreAccepted)
{
    RecordingUiScope tela;
    // The window is never shown, so QWidget::isVisible would be false for its child. The helper
    // reports true until hide() is called, which means it reads the widget's own hidden flag.
    QWidget janela; // never shown
    auto* painel = new QFrame(&janela);
    bool visivel = false;
    EXPECT_TRUE(FormComponentVisible(painel, visivel));
    EXPECT_TRUE(visivel);
    painel->hide();
    EXPECT_TRUE(FormComponentVisible(painel, visivel));
    EXPECT_FALSE(visivel);

    QWidget* pai = nullptr;
    EXPECT_TRUE(FormComponentParent(painel, pai));
    EXPECT_EQ(pai, &janela);
    // A top of 40 set on a window through the helper reads back as 40. A null control returns
    // false and is reported once as an error.
    EXPECT_TRUE(FormComponentTopConf(&janela, 40));
    int topo = 0;
    EXPECT_TRUE(FormComponentTop(&janela, topo));
    EXPECT_EQ(topo, 40);
    EXPECT_FALSE(FormComponentTop(nullptr, topo));
    EXPECT_TRUE(tela.host.texts(QStringLiteral("error")).size() == 1);
}

TEST(ControlKinds, QtClassesMapToThePlacementKinds)
{
    // A parentless QWidget is a window, and a child QWidget counts as a panel like QFrame. Any
    // class without a mapping, here QTableView, is Outro.
    QWidget janela;
    struct Caso {
        QWidget* controle;
        TTipoControle tipo;
    };
    const Caso casos[] = {
        {&janela, TTipoControle::Janela},
        {new QFrame(&janela), TTipoControle::Painel},
        {new QWidget(&janela), TTipoControle::Painel},
        {new QLabel(&janela), TTipoControle::Rotulo},
        {new QPushButton(&janela), TTipoControle::Botao},
        {new QTableView(&janela), TTipoControle::Outro},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TipoControle(c.controle), c.tipo) << c.controle->metaObject()->className();
}

TEST(ConfigForm, FrameInTheFrameColourAroundARoundedPanel)
{
    // The window keeps its 386 x 186 size and loses the system frame. The panel goes to (2, 2) at
    // 378 x 178 without its own frame, so the window's palette colour shows around it as the
    // border. Each of the two widgets gets a mask that excludes the corner pixel but keeps the top
    // edge's midpoint: rounded corners, straight sides.
    QWidget janela;
    janela.resize(386, 186);
    auto* pnlForm = new QFrame(&janela);
    pnlForm->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ConfigForm_Borda(&janela, pnlForm);

    EXPECT_TRUE(janela.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(janela.size(), QSize(386, 186));
    EXPECT_EQ(pnlForm->geometry(), QRect(2, 2, 378, 178));
    EXPECT_EQ(pnlForm->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(janela.palette().color(QPalette::Window), QColor(19, 89, 149));
    EXPECT_TRUE(janela.autoFillBackground());
    for (QWidget* w : {static_cast<QWidget*>(&janela), static_cast<QWidget*>(pnlForm)}) {
        EXPECT_FALSE(w->mask().contains(QPoint(0, 0))) << "rounded corner";
        EXPECT_TRUE(w->mask().contains(w->rect().center()));
        EXPECT_TRUE(w->mask().contains(QPoint(w->width() / 2, 0))) << "straight edge";
    }
}

TEST(ConfigForm, TitleStripShowsTheCaptionOverOneGradientPicture)
{
    RecordingUiScope tela;
    QWidget janela;
    janela.setWindowTitle(QStringLiteral("Informação"));
    auto* faixa = new QFrame(&janela);
    faixa->setGeometry(0, 0, 375, 25);
    auto* rotulo = new QLabel(faixa);
    rotulo->setGeometry(120, 2, 105, 13);
    auto* fechar = new QPushButton(faixa);
    fechar->setGeometry(0, 0, 20, 15);
    auto* ajuda = new QPushButton(faixa);
    ajuda->setGeometry(0, 0, 20, 15);

    // The second call stands for a window shown twice; the strip must still hold one gradient
    // label.
    ConfigForm_Caption(&janela, faixa, rotulo, {fechar, ajuda});
    ConfigForm_Caption(&janela, faixa, rotulo, {fechar, ajuda}); // shown a second time

    // The caption spans the strip less 4 px on each side (375 - 8 = 367) and shows the window
    // title. The close button goes 3 px from the right, 375 - 20 - 3 = 352, at 25/2 - 15/2 = 12 -
    // 7 = 5. The help button sits 2 px left of it, 352 - 20 - 2 = 330, at the same height.
    EXPECT_EQ(rotulo->geometry(), QRect(4, 2, 367, 13));
    EXPECT_EQ(rotulo->text(), QStringLiteral("Informação"));
    EXPECT_EQ(fechar->pos(), QPoint(375 - 20 - 3, 12 - 7));
    EXPECT_EQ(ajuda->pos(), QPoint(352 - 20 - 2, 5));
    EXPECT_TRUE(fechar->isFlat());
    EXPECT_EQ(faixa->palette().color(QPalette::Window), QColor(204, 205, 217));

    const auto imagens = faixa->findChildren<QLabel*>(QStringLiteral("ImgDegrade"));
    ASSERT_EQ(imagens.size(), 1) << "one gradient, however often the window shows";
    // As the first child, the gradient is at the bottom of the stacking order, so the label and
    // buttons paint over it.
    EXPECT_EQ(faixa->children().indexOf(imagens[0]), 0) << "behind the other controls";
    const QImage degrade = imagens[0]->pixmap().toImage();
    EXPECT_EQ(degrade.size(), QSize(375, 25));
    EXPECT_EQ(degrade.pixelColor(100, 0), QColor(254, 254, 254));
    EXPECT_EQ(degrade.pixelColor(100, 24), QColor(205, 206, 218));
}

TEST(Gradiente, BandsAndRectanglesRoundHalfToEven)
{
    struct Caso {
        const char* nome;
        QSize tamanho;
        TColor inicio, fim;
        bool retangular;
        QPoint ponto;
        QColor esperado;
    };
    // Gradient values round half to even. On a 2 x 1 strip from black to (1, 3, 5), the first
    // pixel is at the halfway step: 0.5, 1.5 and 2.5 round to 0, 2 and 2. In rectangle mode on 4 x
    // 4 from white to black, the edge is 255 - 255/4 = 191.25 → 191 and the inner ring is 127.5 →
    // 128. A 2 x 4 strip steps by its height, so row 3 gets 4 × 3/4 = 3.
    const Caso casos[] = {
        {"first row: last step of its band", {375, 25}, clWhite, vForm_ColorCaption, false, {0, 0}, {254, 254, 254}},
        {"last row: step 367", {375, 25}, clWhite, vForm_ColorCaption, false, {374, 24}, {205, 206, 218}},
        {"halves to the even neighbour", {2, 1}, clBlack, CorRGB(1, 3, 5), false, {0, 0}, {0, 2, 2}},
        {"rectangles: edge", {4, 4}, clWhite, clBlack, true, {0, 0}, {191, 191, 191}},
        {"rectangles: centre", {4, 4}, clWhite, clBlack, true, {1, 2}, {128, 128, 128}},
        {"vertical strip: steps by height", {2, 4}, clBlack, CorRGB(4, 4, 4), false, {1, 3}, {3, 3, 3}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QImage imagem = ImgGradiente(c.tamanho, c.inicio, c.fim, c.retangular);
        ASSERT_EQ(imagem.size(), c.tamanho);
        EXPECT_EQ(imagem.pixelColor(c.ponto), c.esperado);
    }
    // A zero width yields a null QImage.
    EXPECT_TRUE(ImgGradiente(QSize(0, 25), clWhite, clBlack, false).isNull());
}

TEST(ConfigForm, MessageAreaFillsWhatTheTitleLeavesInWhite)
{
    QFrame pnlForm;
    pnlForm.resize(378, 178);
    auto* caixa = new QVBoxLayout(&pnlForm);
    caixa->setContentsMargins(0, 0, 0, 0);
    caixa->setSpacing(0);
    auto* titulo = new QFrame;
    titulo->setFixedHeight(25);
    auto* mensagem = new QFrame;
    mensagem->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    caixa->addWidget(titulo);
    caixa->addWidget(mensagem);
    // Configured before the panel is shown; activating the layout afterwards computes geometry.
    // Below the 25 px title the area gets 178 - 25 = 153 of height at full width, with no frame
    // and a filled white background.
    ConfigForm_TelaMsg(mensagem);
    pnlForm.show();
    caixa->activate();

    EXPECT_EQ(mensagem->geometry(), QRect(0, 25, 378, 153));
    EXPECT_EQ(mensagem->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(mensagem->palette().color(QPalette::Window), Qt::white);
    EXPECT_TRUE(mensagem->autoFillBackground());

    // A frame outside any layout is instead resized to cover its parent's whole rectangle.
    auto* solto = new QFrame(titulo);
    ConfigForm_TelaMsg(solto);
    EXPECT_EQ(solto->geometry(), titulo->rect()) << "without a layout it takes the parent's area";
}

TEST(PanelBevel, BevelsBecomeTheFrameAndCanBeRemoved)
{
    QFrame painel;
    // A bevel pair maps to a Panel frame of width 2, whose shadow follows the bevel the test calls
    // outer. With both cuts set to none, the flat kind alone gives a Box.
    Panel_Bevel({&painel}, TBevelCut::bvLowered, TBevelCut::bvRaised, TBevelKind::bkNone);
    EXPECT_EQ(painel.frameShape(), QFrame::Panel);
    EXPECT_EQ(painel.frameShadow(), QFrame::Raised) << "the outer bevel shows";
    EXPECT_EQ(painel.lineWidth(), 2);
    Panel_Bevel({&painel}, TBevelCut::bvNone, TBevelCut::bvNone, TBevelKind::bkFlat);
    EXPECT_EQ(painel.frameShape(), QFrame::Box);
    // Removal accepts a null entry in the list and leaves the panel with no frame.
    Panel_BevelRemoveAll({&painel, nullptr});
    EXPECT_EQ(painel.frameShape(), QFrame::NoFrame);
}

int main(int argc, char** argv)
{
    // Widgets need a QApplication before any test builds them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
