/*
 * Builds the busy window: a fixed-size frame with a title strip and a message panel that stacks
 * the copy animation or a progress gauge above an icon line and the caller's message. The
 * constructor lays out the widgets once. Each showing applies the border, caption and message
 * styling again, centres the window on its screen and starts the animation when that page is
 * current. The BusyWindow overrides switch pages, set the gauge and message, and stop the
 * animation. TfrmAguarde_Registrar installs a factory that builds a new window on each call.
 */
#include "lib/widgets/ufrmAguarde.h"

#include "lib/widgets/bibliotecaForms.Panel.h"
#include "lib/widgets/bibliotecaForms.h"
#include "lib/widgets/uBibliotecaImagens.h"
#include "platform/ui/widgets/CopyAnimation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Heights in pixels: the title strip, and the smallest height kept for the message label so one
// wrapped line does not collapse it.
constexpr int alturaTitulo = 25;
constexpr int alturaMensagem = 34;

QString navy()
{
    return CorToQColor(clNavy).name();
}

// The percentage sits in the middle: white once the navy bar reaches it.
QString estiloGauge(bool textoSobreABarra)
{
    // %1 is navy for both the border and the filled chunk; %2 is the text colour, white when
    // textoSobreABarra, otherwise black.
    return QStringLiteral("QProgressBar { border: 1px solid %1; border-radius: 3px; background: #ffffff;"
                          " color: %2; font-weight: bold; }"
                          " QProgressBar::chunk { background: %1; }")
        .arg(navy(), textoSobreABarra ? QStringLiteral("#ffffff") : QStringLiteral("#000000"));
}
}

// Only pnlForm and lblPnlCaption are given parents here; the other widgets get theirs when the
// layouts below and in montarAreaMensagem take them.
TfrmAguarde::TfrmAguarde()
    : pnlForm(new QFrame(this))
    , pnlCaption(new QFrame)
    , lblPnlCaption(new QLabel(QStringLiteral("Informação"), pnlCaption))
    , pnlMSG(new QFrame)
    , Notebook1(new QStackedWidget)
    , Animate1(new CopyAnimation)
    , Gauge1(new QProgressBar)
    , Image1(new QLabel)
    , LblAgruardeProcessando(new QLabel(QStringLiteral("Aguarde. Processando...")))
    , LblMensagem(new QLabel)
{
    setFixedSize(386, 186);
    pnlForm->setGeometry(0, 0, 377, 183);
    pnlCaption->setFixedHeight(alturaTitulo);
    // The caption label is placed at fixed coordinates inside the strip, not by a layout.
    lblPnlCaption->setGeometry(120, 0, 105, alturaTitulo);
    lblPnlCaption->setAlignment(Qt::AlignCenter);
    QFont negrito = lblPnlCaption->font();
    negrito.setBold(true);
    lblPnlCaption->setFont(negrito);

    auto* layoutForm = new QVBoxLayout(pnlForm);
    layoutForm->setContentsMargins(0, 0, 0, 0);
    layoutForm->setSpacing(0);
    layoutForm->addWidget(pnlCaption);
    layoutForm->addWidget(pnlMSG);
    montarAreaMensagem();
    FormCreate();
}

void TfrmAguarde::montarAreaMensagem()
{
    pnlMSG->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(navy()));

    // Page 0 must stay the animation and page 1 the gauge, because FormShow, showAnimationPage and
    // showGaugePage switch by these indexes.
    auto* pagina0 = new QWidget;
    auto* layoutPagina0 = new QHBoxLayout(pagina0);
    layoutPagina0->setContentsMargins(0, 4, 0, 4);
    layoutPagina0->addWidget(Animate1, 0, Qt::AlignCenter);
    auto* pagina1 = new QWidget;
    auto* layoutPagina1 = new QHBoxLayout(pagina1);
    layoutPagina1->setContentsMargins(16, 0, 16, 0);
    layoutPagina1->addWidget(Gauge1);
    Gauge1->setFixedHeight(26);
    Gauge1->setFormat(QStringLiteral("%p%"));
    Gauge1->setAlignment(Qt::AlignCenter);
    // Black text to begin with, since an empty bar does not reach the centred percentage.
    Gauge1->setStyleSheet(estiloGauge(false));
    Notebook1->addWidget(pagina0);
    Notebook1->addWidget(pagina1);
    Notebook1->setFixedHeight(72);

    Image1->setFixedSize(24, 24);
    Image1->setScaledContents(true);
    ImageDinamicoTImage(Image1, TNomeImagem::Atualizar);
    auto* linhaAguarde = new QHBoxLayout;
    linhaAguarde->addStretch();
    linhaAguarde->addWidget(Image1);
    linhaAguarde->addSpacing(8);
    linhaAguarde->addWidget(LblAgruardeProcessando);
    linhaAguarde->addStretch();

    LblMensagem->setAlignment(Qt::AlignCenter);
    LblMensagem->setWordWrap(true);
    LblMensagem->setMinimumHeight(alturaMensagem);

    auto* layoutMsg = new QVBoxLayout(pnlMSG);
    layoutMsg->setContentsMargins(6, 6, 6, 4);
    layoutMsg->setSpacing(2);
    layoutMsg->addWidget(Notebook1);
    layoutMsg->addLayout(linhaAguarde);
    layoutMsg->addStretch();
    layoutMsg->addWidget(LblMensagem);
}

void TfrmAguarde::FormCreate()
{
    Panel_BevelRemoveAll({pnlMSG});
}

// Styled at every showing, as the frame depends on the window's size.
void TfrmAguarde::FormShow()
{
    ConfigForm_Borda(this, pnlForm);
    ConfigForm_Caption(this, pnlCaption, lblPnlCaption, {});
    ConfigForm_TelaMsg(pnlMSG);
    // Centring follows the styling so it uses the final size; with no screen the window keeps its
    // position.
    centralizarNaTela();
    Animate1->setVisible(true);
    if (Notebook1->currentIndex() == 0) // the gauge page has no use for it
        Animate1->start();
}

void TfrmAguarde::centralizarNaTela()
{
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
}

void TfrmAguarde::showEvent(QShowEvent* event)
{
    BusyWindow::showEvent(event);
    FormShow();
}

void TfrmAguarde::showAnimationPage()
{
    Notebook1->setCurrentIndex(0);
    Animate1->start();
}

void TfrmAguarde::showGaugePage(int progress, int maxValue)
{
    Notebook1->setCurrentIndex(1);
    // The maximum first: a position beyond the old maximum would be refused.
    Gauge1->setRange(0, qMax(maxValue, 1));
    // The position is clamped into the range: showGaugePage(50, 10) shows 10 of 10, and a maxValue
    // of 0 gives the range 0 to 1.
    Gauge1->setValue(qBound(0, progress, Gauge1->maximum()));
    // White text once the bar reaches half: with value 7 of 10, 14 >= 10 gives white; with 4 of
    // 10, 8 < 10 keeps black.
    Gauge1->setStyleSheet(estiloGauge(2 * Gauge1->value() >= Gauge1->maximum()));
}

void TfrmAguarde::setMessageText(const QString& message)
{
    LblMensagem->setText(message);
}

void TfrmAguarde::stopAnimation()
{
    Animate1->stop();
}

void TfrmAguarde_Registrar()
{
    setBusyWindowFactory([] { return new TfrmAguarde; });
}
