/*
 * Tests the colour helpers. Lightening and darkening clamp each channel to 0..255, system colours
 * are read from the application palette, and colour values keep red in the low byte when converted
 * to and from QColor. main builds a QApplication first because the palette tests need one.
 */
#include "lib/widgets/Biblioteca.Cor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPalette>

#include <climits>

namespace {

struct CasoAjuste {
    const char* nome;
    TColor base;
    int ajuste;
    TColor clareado;
    TColor escurecido;
};

// A palette with known colours for the system colours, restored afterwards.
class PaletaConhecida {
public:
    // The previous palette is saved whole and restored in the destructor, so later tests see the
    // application's own colours.
    PaletaConhecida() : anterior_(QApplication::palette())
    {
        QPalette p = anterior_;
        p.setColor(QPalette::Base, QColor(250, 240, 230));
        p.setColor(QPalette::Text, QColor(10, 20, 30));
        p.setColor(QPalette::Highlight, QColor(0, 100, 200));
        QApplication::setPalette(p);
    }
    ~PaletaConhecida() { QApplication::setPalette(anterior_); }

private:
    QPalette anterior_;
};

} // namespace

TEST(BibliotecaCor, LightenAndDarkenEachChannelWithinBounds)
{
    // The cases show that the adjustment's sign is ignored: -100 lightens 128 to 228 and darkens
    // it to 28. INT_MIN still saturates to white and black. In 0x1F000080 the top byte is dropped,
    // leaving red 0x80, so a step of 1 gives 129, 1, 1.
    const CasoAjuste casos[] = {
        {"mid grey, sign ignored", CorRGB(128, 128, 128), -100, CorRGB(228, 228, 228), CorRGB(28, 28, 28)},
        {"mid grey capped", CorRGB(128, 128, 128), 200, clWhite, clBlack},
        {"channels apart", CorRGB(10, 128, 250), 20, CorRGB(30, 148, 255), CorRGB(0, 108, 230)},
        {"zero changes nothing", 0x123456, 0, 0x123456, 0x123456},
        {"most negative int", CorRGB(128, 128, 128), INT_MIN, clWhite, clBlack},
        {"top byte other than 0xFF is dropped", 0x1F000080, 1, CorRGB(129, 1, 1), CorRGB(127, 0, 0)},
    };
    for (const CasoAjuste& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(CorClareiar(c.base, c.ajuste), c.clareado);
        EXPECT_EQ(CorEscurecer(c.base, c.ajuste), c.escurecido);
    }
}

TEST(BibliotecaCor, SystemColoursComeFromTheApplicationPalette)
{
    PaletaConhecida paleta;
    EXPECT_EQ(ColorToRGB(clWindow), CorRGB(250, 240, 230));
    EXPECT_EQ(ColorToRGB(clWindowText), CorRGB(10, 20, 30));
    EXPECT_EQ(ColorToRGB(clActiveCaption), CorRGB(0, 100, 200));
    // Base 250, 240, 230 darkened by 30 gives 220, 210, 200, so clWindow is resolved through the
    // palette before the adjustment.
    EXPECT_EQ(CorEscurecer(clWindow, 30), CorRGB(220, 210, 200));
    EXPECT_EQ(CorClareiar(clWindowText, 5), CorRGB(15, 25, 35));
    EXPECT_EQ(ColorToRGB(0xFF0000FE), clBlack) << "an index the system does not have";
}

TEST(BibliotecaCor, QColorRoundTripKeepsRedInTheLowByte)
{
    // 12303359 is 0xBBBBFF: red 0xFF in the low byte, with green and blue 0xBB above it. Likewise
    // 13565902 is 0xCEFFCE.
    EXPECT_EQ(QColorToCor(QColor(0xFF, 0xBB, 0xBB)), TColor(12303359));
    EXPECT_EQ(CorToQColor(13565902), QColor(0xCE, 0xFF, 0xCE));
    EXPECT_EQ(CorToQColor(clNavy), QColor(0, 0, 128));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
