#pragma once
#include <QColor>
#include <QtGlobal>

// A colour as the window layer stores it: 0x00BBGGRR, red in the low byte.
// A top byte 0xFF names a system colour; its low byte is the index.
using TColor = quint32;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clActiveCaption = 0xFF000002;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;

constexpr TColor CorRGB(int r, int g, int b)
{
    return TColor(r & 0xFF) | TColor(g & 0xFF) << 8 | TColor(b & 0xFF) << 16;
}
constexpr int CorVermelho(TColor c) { return int(c & 0xFF); }
constexpr int CorVerde(TColor c) { return int(c >> 8 & 0xFF); }
constexpr int CorAzul(TColor c) { return int(c >> 16 & 0xFF); }
constexpr bool CorDeSistema(TColor c) { return (c >> 24) == 0xFF; }

// System colours become the application palette's colour for the same purpose.
TColor ColorToRGB(TColor pCor);
QColor CorToQColor(TColor pCor);
TColor QColorToCor(const QColor& pCor);

// The sign of pAdjust is ignored; each channel stops at 255 or 0.
TColor CorClareiar(TColor pBaseColor, int pAdjust);
TColor CorEscurecer(TColor pBaseColor, int pAdjust);
