/*
 * Checks the busy window that AtivaOcupado shows through the WidgetUi host. Calls reuse one
 * top-level BusyWindow. A message with position -1 shows the animation page, and a position shows
 * the gauge page with a capped percentage. Switching off hides the window, stops the animation and
 * removes the override cursor. SetUp registers the styled window factory before installing a fresh
 * host. TearDown switches the busy state off while the host is still set, then removes the host
 * and the factory, so no visible window or wait cursor carries into the next test. A disabled case
 * writes pictures of the window and of the image library to a folder.
 */
#include "lib/ufrmAguarde.h"
#include "lib/widgets/uBibliotecaImagens.h"
#include "lib/widgets/ufrmAguarde.h"
#include "platform/ui/widgets/CopyAnimation.h"
#include "platform/ui/widgets/WidgetUi.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

namespace {

// Collects the top-level widgets that are BusyWindows; qobject_cast gives null for any other
// widget type, so those are skipped. The list is empty when no busy window has been created yet.
QList<BusyWindow*> janelasOcupado()
{
    QList<BusyWindow*> janelas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* ocupado = qobject_cast<BusyWindow*>(w))
            janelas.append(ocupado);
    return janelas;
}

// The widget host with the styled busy window, as the program runs it.
class Aguarde : public ::testing::Test {
protected:
    // The styled factory is registered before the host is installed, so the busy window created
    // later is a TfrmAguarde, as the BusyWindowHost test shows for createBusyWindow.
    void SetUp() override
    {
        TfrmAguarde_Registrar();
        host = std::make_unique<WidgetUi>();
        setUi(host.get());
    }
    void TearDown() override
    {
        // Switching off first, while the host is still set, hides the window and clears the wait
        // cursor for the next test; the factory is reset last so a later test starts from the
        // plain window.
        AtivaOcupado(false, QString(), -1, 0);
        setUi(nullptr);
        host.reset();
        setBusyWindowFactory(nullptr);
    }

    // Gives the styled window only when exactly one busy window exists; with none, or with a
    // second one created by a repeated call, it returns null and the callers' ASSERT_NE fails.
    TfrmAguarde* janela()
    {
        const auto janelas = janelasOcupado();
        return janelas.size() == 1 ? qobject_cast<TfrmAguarde*>(janelas[0]) : nullptr;
    }

    std::unique_ptr<WidgetUi> host;
};

} // namespace

// Switching off before anything was shown must leave no visible window and no override cursor; the
// loop passes at once when no window was created.
TEST_F(Aguarde, SwitchedOffFirstShowsNothingAndKeepsTheNormalCursor)
{
    AtivaOcupado(false, QString(), -1, 0);
    for (BusyWindow* w : janelasOcupado())
        EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Aguarde, ASecondMessageChangesTheTextWithoutRestartingTheAnimation)
{
    AtivaOcupado(QStringLiteral("Pesquisando loja 1"), -1, 0);
    TfrmAguarde* w = janela();
    ASSERT_NE(w, nullptr);
    // Counts starts of the animation from this point on; the second message must change only the
    // text, so no new start is expected.
    QSignalSpy inicios(w->Animate1, &CopyAnimation::started);
    AtivaOcupado(QStringLiteral("Pesquisando loja 2"), -1, 0);

    EXPECT_EQ(janela(), w) << "one window";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Informação"));
    EXPECT_EQ(w->lblPnlCaption->text(), QStringLiteral("Informação"));
    EXPECT_EQ(w->LblAgruardeProcessando->text(), QStringLiteral("Aguarde. Processando..."));
    EXPECT_EQ(w->LblMensagem->text(), QStringLiteral("Pesquisando loja 2"));
    EXPECT_EQ(w->Notebook1->currentIndex(), 0);
    EXPECT_TRUE(w->Animate1->isRunning());
    EXPECT_EQ(inicios.count(), 0);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST_F(Aguarde, ProgressShowsTheGaugePageAtItsFraction)
{
    // Each case pairs the position and maximum passed in with the gauge value, maximum and text
    // expected.
    struct Caso {
        int posicao, maximo;
        int valor, teto;
        const char* texto;
    };
    // Worked cases: 9 of 20 shows 45%; a position of 12 over a maximum of 10 is capped to 10 of 10
    // and 100%; a maximum of 0 becomes 0 of 1 at 0%, an empty bar rather than a busy one.
    const Caso casos[] = {
        {5, 10, 5, 10, "50%"},
        {1, 2, 1, 2, "50%"},
        {9, 20, 9, 20, "45%"}, // above the previous maximum
        {0, 0, 0, 1, "0%"}, // no maximum: an empty bar, not a running one
        {12, 10, 10, 10, "100%"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // The same window is reused across cases, so each case starts from the gauge left by the
        // one before; the third case raises the maximum above the previous 2.
        AtivaOcupado(QStringLiteral("Compactando"), c.posicao, c.maximo);
        TfrmAguarde* w = janela();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Notebook1->currentIndex(), 1);
        EXPECT_FALSE(w->Animate1->isRunning());
        EXPECT_EQ(w->Gauge1->value(), c.valor);
        EXPECT_EQ(w->Gauge1->maximum(), c.teto);
        EXPECT_EQ(w->Gauge1->text(), QString::fromLatin1(c.texto));
    }
    // Position -1 goes back to the animation page, index 0, and the animation runs again after the
    // gauge page had stopped it.
    AtivaOcupado(QStringLiteral("De novo"), -1, 0);
    EXPECT_EQ(janela()->Notebook1->currentIndex(), 0);
    EXPECT_TRUE(janela()->Animate1->isRunning());
}

TEST_F(Aguarde, HiddenAndShownAgainKeepsOneWindowAndOneGradient)
{
    AtivaOcupado(QStringLiteral("A"), -1, 0);
    TfrmAguarde* w = janela();
    ASSERT_NE(w, nullptr);
    AtivaOcupado(false, QString(), -1, 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Animate1->isRunning());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    AtivaOcupado(QStringLiteral("B"), -1, 0);
    EXPECT_EQ(janela(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Animate1->isRunning());
    // Showing the window again must not add a second gradient picture to the caption strip;
    // exactly one child label named ImgDegrade is expected.
    EXPECT_EQ(w->pnlCaption->findChildren<QLabel*>(QStringLiteral("ImgDegrade")).size(), 1);
}

TEST_F(Aguarde, FramedWindowWithTitleStripAndWhiteMessageArea)
{
    AtivaOcupado(QStringLiteral("Atualizando"), -1, 0);
    TfrmAguarde* w = janela();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The 386-pixel window holds the 378-pixel form at x=2, which leaves 2 pixels of frame on the
    // left and 386-2-378 = 6 on the right; the caption strip takes 25 of the form's 178 pixels of
    // height and the message panel the other 153.
    EXPECT_EQ(w->size(), QSize(386, 186));
    EXPECT_EQ(w->pnlForm->geometry(), QRect(2, 2, 378, 178));
    EXPECT_EQ(w->pnlCaption->geometry(), QRect(0, 0, 378, 25));
    EXPECT_EQ(w->pnlMSG->geometry(), QRect(0, 25, 378, 153));

    const QImage imagem = w->grab().toImage();
    // Samples the grab in logical coordinates by scaling the point by the image's device pixel
    // ratio, e.g. (383, 93) is read at (766, 186) when the ratio is 2.
    struct {
        const QImage& imagem;
        QColor pixelColor(int x, int y) const { return imagem.pixelColor(QPoint(x, y) * imagem.devicePixelRatio()); }
    } tela{imagem}; // logical coordinates at any scale
    const QColor moldura(19, 89, 149);
    EXPECT_EQ(tela.pixelColor(1, 93), moldura) << "left frame";
    // x=383 falls inside the 6-pixel right frame, which spans 380 to 385.
    EXPECT_EQ(tela.pixelColor(383, 93), moldura) << "the wider right frame";
    EXPECT_EQ(tela.pixelColor(30, 2), QColor(254, 254, 254)) << "the strip starts white";
    EXPECT_EQ(tela.pixelColor(30, 26), QColor(205, 206, 218)) << "and ends near the caption colour";
    EXPECT_EQ(tela.pixelColor(10, 170), Qt::white) << "message area";
}

TEST(BusyWindowHost, WithoutTheStyledWindowThePlainOneShows)
{
    // Starts with no factory, so createBusyWindow gives the plain window; registering the styled
    // one changes the next creation to a TfrmAguarde. This test has no fixture, so it clears the
    // factory itself at the end.
    setBusyWindowFactory(nullptr);
    std::unique_ptr<BusyWindow> plain(createBusyWindow());
    EXPECT_EQ(qobject_cast<TfrmAguarde*>(plain.get()), nullptr);
    TfrmAguarde_Registrar();
    std::unique_ptr<BusyWindow> styled(createBusyWindow());
    EXPECT_NE(qobject_cast<TfrmAguarde*>(styled.get()), nullptr);
    setBusyWindowFactory(nullptr);
}

// Pictures for the documentation, left out of the suite (a skipped case would
// mark the whole file skipped): run with --gtest_also_run_disabled_tests and
// PELSTROM_SCREENSHOT_DIR set, on the offscreen platform or under Xvfb.
namespace {

QImage folhaDeImagens()
{
    // Lays every library image on a grid of 8 columns of 150x78 cells, with the row count rounded
    // up, e.g. 17 images give (17+7)/8 = 3 rows. The sheet is allocated in device pixels and
    // tagged with the ratio, so painting stays in logical units.
    const int colunas = 8;
    const QSize celula(150, 78);
    const int linhas = (QtNomeImagem + colunas - 1) / colunas;
    const qreal escala = qApp->devicePixelRatio();
    QImage folha(QSize(colunas * celula.width(), linhas * celula.height()) * escala, QImage::Format_RGB32);
    folha.setDevicePixelRatio(escala);
    folha.fill(QColor(0xF4, 0xF5, 0xF8));
    QPainter pintor(&folha);
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont fonte = QApplication::font();
    fonte.setPixelSize(10);
    pintor.setFont(fonte);
    for (int i = 0; i < QtNomeImagem; ++i) {
        const QRect area(QPoint((i % colunas) * celula.width(), (i / colunas) * celula.height()), celula);
        const QPixmap imagem = ImageDinamico(TNomeImagem(i));
        const QSize logico = imagem.deviceIndependentSize().toSize();
        // Shrinks each picture to fit 140x48 keeping its aspect ratio, and boundedTo keeps smaller
        // pictures from being enlarged. The box is centred across the cell and within the 48-pixel
        // band that starts 6 pixels below the cell top. The index and name are written from 56
        // pixels down.
        const QSize caixa = logico.scaled(QSize(140, 48), Qt::KeepAspectRatio).boundedTo(logico);
        const QRect destino(QPoint(area.center().x() - caixa.width() / 2, area.top() + 6 + (48 - caixa.height()) / 2), caixa);
        pintor.drawPixmap(destino, imagem);
        pintor.setPen(QColor(0x33, 0x33, 0x33));
        pintor.drawText(area.adjusted(2, 56, -2, 0), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("%1 %2").arg(i).arg(NomeImagemTexto(TNomeImagem(i))));
    }
    return folha;
}

} // namespace

TEST_F(Aguarde, DISABLED_ScreenshotsForTheDocumentation)
{
    // Without the folder the case is skipped; it is also disabled, so it runs only when disabled
    // tests are asked for.
    const QString pasta = qEnvironmentVariable("PELSTROM_SCREENSHOT_DIR");
    if (pasta.isEmpty())
        GTEST_SKIP() << "set PELSTROM_SCREENSHOT_DIR to write the pictures";
    ASSERT_TRUE(QDir().mkpath(pasta));
    AtivaOcupado(QStringLiteral("Pesquisando scripts pendentes\nLoja Centro"), -1, 0);
    TfrmAguarde* w = janela();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->grab().save(QDir(pasta).filePath(QStringLiteral("busy-window.png"))));
    // The same window switches to the gauge page for the second picture: 90 of 120 shows 75%.
    AtivaOcupado(QStringLiteral("Compactando XML de 03/2025"), 90, 120);
    EXPECT_TRUE(w->grab().save(QDir(pasta).filePath(QStringLiteral("busy-window-progress.png"))));
    EXPECT_TRUE(folhaDeImagens().save(QDir(pasta).filePath(QStringLiteral("pictures.png"))));
    const qreal escala = qApp->devicePixelRatio();
    // The height 60 + 64 + 136 = 260 stacks the bar picture at the top, the menu bar picture at
    // y=64, and the side pictures and the two logos from about y=100.
    QImage laterais(QSize(600, 60 + 64 + 136) * escala, QImage::Format_ARGB32);
    laterais.setDevicePixelRatio(escala);
    laterais.fill(Qt::white);
    QPainter pintor(&laterais);
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    pintor.drawPixmap(0, 0, ImageDinamico(TNomeImagem::PNL_BARRA));
    pintor.drawPixmap(QRect(8, 6, 48, 48), ImageDinamico(TNomeImagem::LOGOTIPO));
    pintor.drawPixmap(0, 64, ImageDinamico(TNomeImagem::PNL_BARRAMENU));
    for (int i = 0; i < 3; ++i)
        pintor.drawPixmap(8 + i * 64, 104, ImageLateral(TImagemLateral(i)));
    pintor.drawPixmap(220, 100, ImageDinamico(TNomeImagem::LOGOTIPO));
    pintor.drawPixmap(360, 100, ImageDinamico(TNomeImagem::LOGOTIPO_MARCADAGUA));
    // Ending the painter finishes all drawing before save reads the image.
    pintor.end();
    EXPECT_TRUE(laterais.save(QDir(pasta).filePath(QStringLiteral("strip-pictures.png"))));
}

int main(int argc, char** argv)
{
    // The QApplication is built from argc and argv before InitGoogleTest, so Qt removes its own
    // options, such as -platform, before gtest reads the rest; it lives until main returns.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
