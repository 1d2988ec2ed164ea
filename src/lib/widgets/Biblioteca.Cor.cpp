#include "lib/widgets/Biblioteca.Cor.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

namespace {

struct PapelDaPaleta {
    QPalette::ColorGroup grupo;
    QPalette::ColorRole papel;
};

// By system colour index: what the same surface is called in a Qt palette.
constexpr PapelDaPaleta papeisDeSistema[] = {
    {QPalette::Active, QPalette::Mid}, // scroll bar
    {QPalette::Active, QPalette::Dark}, // desktop
    {QPalette::Active, QPalette::Highlight}, // active caption
    {QPalette::Inactive, QPalette::Highlight}, // inactive caption
    {QPalette::Active, QPalette::Window}, // menu
    {QPalette::Active, QPalette::Base}, // window background
    {QPalette::Active, QPalette::Shadow}, // window frame
    {QPalette::Active, QPalette::WindowText}, // menu text
    {QPalette::Active, QPalette::Text}, // window text
    {QPalette::Active, QPalette::HighlightedText}, // caption text
    {QPalette::Active, QPalette::Button}, // active border
    {QPalette::Inactive, QPalette::Button}, // inactive border
    {QPalette::Active, QPalette::Mid}, // application workspace
    {QPalette::Active, QPalette::Highlight}, // highlight
    {QPalette::Active, QPalette::HighlightedText}, // highlight text
    {QPalette::Active, QPalette::Button}, // button face
    {QPalette::Active, QPalette::Dark}, // button shadow
    {QPalette::Disabled, QPalette::Text}, // grey text
    {QPalette::Active, QPalette::ButtonText}, // button text
    {QPalette::Inactive, QPalette::HighlightedText}, // inactive caption text
    {QPalette::Active, QPalette::Light}, // button highlight
    {QPalette::Active, QPalette::Shadow}, // 3D dark shadow
    {QPalette::Active, QPalette::Midlight}, // 3D light
    {QPalette::Active, QPalette::ToolTipText}, // info text
    {QPalette::Active, QPalette::ToolTipBase}, // info background
    {QPalette::Active, QPalette::Window}, // (unused index)
    {QPalette::Active, QPalette::Link}, // hot light
    {QPalette::Active, QPalette::Highlight}, // gradient active caption
    {QPalette::Inactive, QPalette::Highlight}, // gradient inactive caption
    {QPalette::Active, QPalette::Highlight}, // menu highlight
    {QPalette::Active, QPalette::Window}, // menu bar
};

TColor ajustar(TColor base, int delta)
{
    const TColor rgb = ColorToRGB(base);
    auto canal = [delta](int valor) { return std::clamp(valor + delta, 0, 255); };
    return CorRGB(canal(CorVermelho(rgb)), canal(CorVerde(rgb)), canal(CorAzul(rgb)));
}

// Any adjustment of 255 or more saturates; also keeps INT_MIN away from abs().
int magnitude(int ajuste)
{
    return ajuste <= -255 || ajuste >= 255 ? 255 : std::abs(ajuste);
}

} // namespace

TColor ColorToRGB(TColor pCor)
{
    if (!CorDeSistema(pCor))
        return pCor & 0xFFFFFF;
    const auto indice = std::size_t(pCor & 0xFF);
    if (indice >= std::size(papeisDeSistema))
        return clBlack;
    const PapelDaPaleta& p = papeisDeSistema[indice];
    return QColorToCor(QGuiApplication::palette().color(p.grupo, p.papel));
}

QColor CorToQColor(TColor pCor)
{
    const TColor rgb = ColorToRGB(pCor);
    return QColor(CorVermelho(rgb), CorVerde(rgb), CorAzul(rgb));
}

TColor QColorToCor(const QColor& pCor)
{
    const QColor rgb = pCor.toRgb();
    return CorRGB(rgb.red(), rgb.green(), rgb.blue());
}

TColor CorClareiar(TColor pBaseColor, int pAdjust)
{
    return ajustar(pBaseColor, magnitude(pAdjust));
}

TColor CorEscurecer(TColor pBaseColor, int pAdjust)
{
    return ajustar(pBaseColor, -magnitude(pAdjust));
}
