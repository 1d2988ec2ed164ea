/*
 * Sorts widgets into the kinds the placement code knows, reads and moves them, and dresses forms
 * with frameless windows, caption strips over a gradient, message panels and rounded corners.
 * Every read or move goes through ler, which acts only on a classified kind and reports an error
 * for any other. FormAlinhaComponent reads the fixed control with lerFixo and the moving one with
 * lerAlinhado. It then decides whether the fixed control is the parent, a visible neighbour or a
 * hidden neighbour, and writes the top and left that novoTopo and novaEsquerda compute.
 * ConfigForm_Caption relies on that alignment to chain its buttons from the right.
 */
#include "lib/widgets/bibliotecaForms.h"

#include "lib/bibliotecaFormsDialogs.h"
#include "lib/widgets/bibliotecaForms.Panel.h"
#include "lib/widgets/bibliotecaImagem.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>

namespace {

// Object name that marks the gradient label inside a panel, so ConfigForm_CriaDegrade finds and
// reuses that label instead of adding another.
const char* const nomeDegrade = "ImgDegrade";
// Corner diameter for FormArredondarCantos; half of it, 10, becomes the radius of each rounded
// corner.
constexpr int cantoDiametro = 20;

// A widget whose class is exactly QWidget counts as a panel, as does any QFrame that is not a
// scroll area, splitter or toolbox. Labels and stacked widgets are frames too, but TipoControle
// tests them first, so they never reach here.
bool ehPainel(const QWidget* w)
{
    if (w->metaObject() == &QWidget::staticMetaObject)
        return true;
    return qobject_cast<const QFrame*>(w) && !qobject_cast<const QAbstractScrollArea*>(w)
        && !qobject_cast<const QSplitter*>(w) && !qobject_cast<const QToolBox*>(w);
}

// Gives the widget when its kind is known; otherwise shows an error naming the object and gives
// null. A null pointer also lands here, because TipoControle answers Outro for it, and the message
// then carries an empty name.
QWidget* controleAceito(QObject* pObj)
{
    if (TipoControle(pObj) != TTipoControle::Outro)
        return static_cast<QWidget*>(pObj);
    const QString nome = pObj ? pObj->objectName() : QString();
    Erro(QStringLiteral("Não foi possível alinhar o objeto '%1' pois não foi programado!").arg(nome));
    return nullptr;
}

// Runs the reader only on an accepted widget. The answer tells callers whether their output was
// written; an output that was not read keeps its earlier value.
template <typename Leitura>
bool ler(QObject* pObj, Leitura leitura)
{
    QWidget* w = controleAceito(pObj);
    if (w)
        leitura(*w);
    return w != nullptr;
}

// Bevels are stripped first so the frame's shape does not draw over the new colour;
// autoFillBackground makes the palette's Window colour actually get painted.
void pintarFundo(QWidget* w, TColor cor)
{
    if (auto* painel = qobject_cast<QFrame*>(w))
        Panel_BevelRemoveAll({painel});
    QPalette paleta = w->palette();
    paleta.setColor(QPalette::Window, CorToQColor(cor));
    w->setPalette(paleta);
    w->setAutoFillBackground(true);
}

// Only top-level windows change, and a window that is already frameless is left alone, so repeated
// calls do not hide and show it again.
void tornarSemBorda(QWidget* janela)
{
    if (!janela->isWindow() || janela->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    const bool visivel = janela->isVisible();
    janela->setWindowFlag(Qt::FramelessWindowHint, true);
    if (visivel)
        janela->show(); // changing the flags hides a window
}

// Tool buttons become auto-raise and push buttons flat; any other kind of button keeps its look.
void tornarPlano(QWidget* botao)
{
    if (auto* rapido = qobject_cast<QToolButton*>(botao))
        rapido->setAutoRaise(true);
    else if (auto* comum = qobject_cast<QPushButton*>(botao))
        comum->setFlat(true);
}

// Geometry read from a control. visivel is filled only for the fixed control and pai only for the
// aligned one.
struct Medidas {
    bool visivel = false;
    int altura = 0, largura = 0, topo = 0, esquerda = 0;
    QWidget* pai = nullptr;
};

// Stops at the first failed read, so an unknown control shows one error and the alignment is
// abandoned.
bool lerFixo(QObject* pObj, Medidas& m)
{
    return FormComponentVisible(pObj, m.visivel) && FormComponentHeight(pObj, m.altura)
        && FormComponentWidth(pObj, m.largura) && FormComponentTop(pObj, m.topo)
        && FormComponentLeft(pObj, m.esquerda);
}

bool lerAlinhado(QObject* pObj, Medidas& m)
{
    return FormComponentHeight(pObj, m.altura) && FormComponentWidth(pObj, m.largura)
        && FormComponentTop(pObj, m.topo) && FormComponentLeft(pObj, m.esquerda) && FormComponentParent(pObj, m.pai);
}

// Container means the fixed control is the aligned one's parent, so positions count from 0 inside
// it; the two neighbour cases work in the coordinates of the parent they share.
enum class Relacao { Container, VizinhoVisivel, VizinhoOculto };

// Inside a container 30 high, a control 20 high gets 30 - 20 - 3 = 7 for aTInferior and 15 - 10 =
// 5 for aTCentro. A hidden neighbour hands over its own top for every alignment, aTNenhum
// included; otherwise aTNenhum keeps the control's top.
int novoTopo(TFormAlinhaVertical v, Relacao r, const Medidas& f, const Medidas& a)
{
    if (r == Relacao::VizinhoOculto)
        return f.topo;
    const bool c = r == Relacao::Container;
    switch (v) {
    case TFormAlinhaVertical::aTSuperior:
        return c ? 2 : f.topo - a.altura - 2;
    case TFormAlinhaVertical::aTInferior:
        return c ? f.altura - a.altura - 3 : f.topo + f.altura + 2;
    case TFormAlinhaVertical::aTCentro:
        return (c ? 0 : f.topo) + f.altura / 2 - a.altura / 2;
    case TFormAlinhaVertical::aTNenhum:
        break;
    }
    return a.topo;
}

// Take a neighbour at left 100 and width 50, and a control 30 wide. aLEsquerda places the control
// at 100 - 30 - 2 = 68 when the neighbour is visible, and at 100 + 50 - 30 = 120 when it is
// hidden, so the two share a right edge. Beside a hidden neighbour, aLDireita takes that
// neighbour's left and aLCentro keeps the control's own.
int novaEsquerda(TFormAlinhaHorizontal h, Relacao r, const Medidas& f, const Medidas& a)
{
    switch (h) {
    case TFormAlinhaHorizontal::aLEsquerda:
        if (r == Relacao::VizinhoOculto)
            return f.esquerda + f.largura - a.largura;
        return r == Relacao::Container ? 3 : f.esquerda - a.largura - 2;
    case TFormAlinhaHorizontal::aLDireita:
        if (r == Relacao::VizinhoOculto)
            return f.esquerda;
        return r == Relacao::Container ? f.largura - a.largura - 3 : f.esquerda + f.largura + 2;
    case TFormAlinhaHorizontal::aLCentro:
        if (r == Relacao::VizinhoOculto)
            return a.esquerda;
        return (r == Relacao::Container ? 0 : f.esquerda) + f.largura / 2 - a.largura / 2;
    case TFormAlinhaHorizontal::aLNenhum:
        break;
    }
    return a.esquerda;
}

} // namespace

// Order matters: any top-level widget is a Janela whatever its class. A QCheckBox is caught before
// the general button test, and a QLabel before the panel test, which would also accept it as a
// frame.
TTipoControle TipoControle(const QObject* pObj)
{
    const auto* w = qobject_cast<const QWidget*>(pObj);
    if (!w)
        return TTipoControle::Outro;
    if (w->isWindow())
        return TTipoControle::Janela;
    if (qobject_cast<const QGroupBox*>(w))
        return TTipoControle::Grupo;
    if (qobject_cast<const QStackedWidget*>(w) || qobject_cast<const QTabWidget*>(w))
        return TTipoControle::Notebook;
    if (qobject_cast<const QCheckBox*>(w))
        return TTipoControle::CheckBox;
    if (qobject_cast<const QAbstractButton*>(w))
        return TTipoControle::Botao;
    if (qobject_cast<const QLabel*>(w))
        return TTipoControle::Rotulo;
    if (qobject_cast<const QLineEdit*>(w))
        return TTipoControle::Edicao;
    return ehPainel(w) ? TTipoControle::Painel : TTipoControle::Outro;
}

// The steps run in this order because FormArredondarCantos builds each mask from the widget's
// current rect, so the panel's geometry must be final before the corners are cut.
void ConfigForm_Borda(QWidget* pForm, QWidget* pPnlForm)
{
    if (!pForm)
        return;
    tornarSemBorda(pForm);
    pintarFundo(pForm, vForm_Color);
    if (!pPnlForm)
        return;
    // The panel stands where the client area begins, inside the frame.
    pPnlForm->setGeometry(vForm_BordaLargura, vForm_BordaLargura, pForm->width() - 4 * vForm_BordaLargura,
        pForm->height() - 4 * vForm_BordaLargura);
    if (auto* painel = qobject_cast<QFrame*>(pPnlForm))
        Panel_BevelRemoveAll({painel});
    FormArredondarCantos({pPnlForm, pForm});
}

// The window and the strip are required; the label and the buttons are optional.
void ConfigForm_Caption(QWidget* pForm, QWidget* pPnl, QLabel* pLblCaption, const QList<QWidget*>& pButtons)
{
    if (!pForm || !pPnl)
        return;
    pintarFundo(pPnl, vForm_ColorCaption);
    // The first button goes to the right end of its parent, centred vertically. Each later button
    // sits 2 pixels to the left of the one before, or takes that one's place when it is hidden.
    for (int i = 0; i < pButtons.size(); ++i) {
        tornarPlano(pButtons[i]);
        if (i == 0)
            FormAlinhaComponent(pButtons[i], TFormAlinhaHorizontal::aLDireita, TFormAlinhaVertical::aTCentro);
        else
            FormAlinhaComponent(pButtons[i - 1], pButtons[i], TFormAlinhaHorizontal::aLEsquerda,
                TFormAlinhaVertical::aTCentro);
    }
    if (pLblCaption) {
        // The caption keeps its top and height but spans the strip less 4 pixels on each side.
        pLblCaption->setGeometry(4, pLblCaption->y(), pPnl->width() - 8, pLblCaption->height());
        pLblCaption->setText(pForm->windowTitle());
    }
    // Painted after the strip's colour and children are set; the gradient label is then lowered
    // behind them.
    ConfigForm_CriaDegrade(pPnl, clWhite, vForm_ColorCaption, false);
}

// Returns null only for a null panel; otherwise it returns the panel's single gradient label.
QLabel* ConfigForm_CriaDegrade(QWidget* pPnl, TColor CorIni, TColor CorFim, bool Retangular)
{
    if (!pPnl)
        return nullptr;
    // Shown again and again: one picture per panel, not one per showing.
    auto* imagem = pPnl->findChild<QLabel*>(QLatin1String(nomeDegrade), Qt::FindDirectChildrenOnly);
    // The label ignores the mouse so that clicks and hovers reach the panel underneath it.
    if (!imagem) {
        imagem = new QLabel(pPnl);
        imagem->setObjectName(QLatin1String(nomeDegrade));
        imagem->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The geometry is reset on every call so the picture follows the panel's current size, and
    // ImgPaintGradiente then draws at exactly that size.
    imagem->setGeometry(pPnl->rect());
    imagem->lower();
    imagem->show();
    ImgPaintGradiente(imagem, CorIni, CorFim, Retangular);
    return imagem;
}

// A null panel or a panel without a parent is left untouched.
void ConfigForm_TelaMsg(QWidget* pPnl)
{
    QWidget* pai = pPnl ? pPnl->parentWidget() : nullptr;
    if (!pai)
        return;
    // Only a box layout that actually manages the panel gets the stretch. In any other case the
    // geometry is set once to the parent's contents rect and does not follow later resizes.
    auto* caixa = qobject_cast<QBoxLayout*>(pai->layout());
    if (caixa && caixa->indexOf(pPnl) >= 0)
        caixa->setStretchFactor(pPnl, 1); // what the siblings leave free
    else
        pPnl->setGeometry(pai->contentsRect());
    ConfigForm_TelaMsgCompl({pPnl});
}

void ConfigForm_TelaMsgCompl(const QList<QWidget*>& pPnls)
{
    // Null entries are skipped.
    for (QWidget* painel : pPnls)
        if (painel)
            pintarFundo(painel, vForm_TelaColorMsg);
}

// Each mask is cut from the widget's size at the time of the call; a later resize keeps the old
// outline until this runs again. Null entries are skipped.
void FormArredondarCantos(const QList<QWidget*>& Control)
{
    for (QWidget* w : Control) {
        if (!w)
            continue;
        QPainterPath contorno;
        contorno.addRoundedRect(QRectF(w->rect()), cantoDiametro / 2.0, cantoDiametro / 2.0);
        // The rounded path is flattened to a polygon because a QRegion is made of whole pixels.
        w->setMask(QRegion(contorno.toFillPolygon().toPolygon()));
        w->update();
    }
}

bool FormComponentTop(QObject* pObj, int& pTop)
{
    return ler(pObj, [&](QWidget& w) { pTop = w.y(); });
}

bool FormComponentLeft(QObject* pObj, int& pLeft)
{
    return ler(pObj, [&](QWidget& w) { pLeft = w.x(); });
}

bool FormComponentHeight(QObject* pObj, int& pHeight)
{
    return ler(pObj, [&](QWidget& w) { pHeight = w.height(); });
}

bool FormComponentWidth(QObject* pObj, int& pWidth)
{
    return ler(pObj, [&](QWidget& w) { pWidth = w.width(); });
}

// The control's own flag: a control stays "visible" inside a window not shown yet.
bool FormComponentVisible(QObject* pObj, bool& pVisible)
{
    return ler(pObj, [&](QWidget& w) { pVisible = !w.isHidden(); });
}

bool FormComponentParent(QObject* pObj, QWidget*& pParent)
{
    return ler(pObj, [&](QWidget& w) { pParent = w.parentWidget(); });
}

// Only the top changes; the current left is kept, and the left setter below mirrors this.
bool FormComponentTopConf(QObject* pObj, int pTop)
{
    return ler(pObj, [&](QWidget& w) { w.move(w.x(), pTop); });
}

bool FormComponentLeftConf(QObject* pObj, int pLeft)
{
    return ler(pObj, [&](QWidget& w) { w.move(pLeft, w.y()); });
}

// The container arithmetic uses only the parent's height and width, so a window parent's screen
// position never comes into it. The top is written before the left, and each write keeps the other
// coordinate.
void FormAlinhaComponent(QObject* pObjFixo, QObject* pObjAlinhar, TFormAlinhaHorizontal pHorizontal,
    TFormAlinhaVertical pVertical)
{
    Medidas fixo;
    Medidas alinhar;
    if (!lerFixo(pObjFixo, fixo) || !lerAlinhado(pObjAlinhar, alinhar))
        return;
    // The parent test comes first, so even a hidden parent counts as a container.
    const Relacao relacao = alinhar.pai == pObjFixo ? Relacao::Container
        : fixo.visivel                              ? Relacao::VizinhoVisivel
                                                    : Relacao::VizinhoOculto;
    FormComponentTopConf(pObjAlinhar, novoTopo(pVertical, relacao, fixo, alinhar));
    FormComponentLeftConf(pObjAlinhar, novaEsquerda(pHorizontal, relacao, fixo, alinhar));
}

// Does nothing for a top-level widget or an unknown kind; FormComponentParent has already reported
// the unknown kind.
void FormAlinhaComponent(QObject* pObj, TFormAlinhaHorizontal pHorizontal, TFormAlinhaVertical pVertical)
{
    QWidget* pai = nullptr;
    if (FormComponentParent(pObj, pai) && pai)
        FormAlinhaComponent(pai, pObj, pHorizontal, pVertical);
}
