#pragma once
#include "lib/widgets/Biblioteca.Cor.h"

#include <QImage>
#include <QSize>

class QLabel;

// Steps = the larger side. Retangular false: horizontal bands from the top
// (start colour) to the bottom; true: concentric rectangles from the edge
// (start colour) towards the centre. Channels round half to even.
QImage ImgGradiente(QSize pTamanho, TColor CorIni, TColor CorFim, bool Retangular);
// The picture control takes its own size and shows the gradient.
void ImgPaintGradiente(QLabel* pImage, TColor CorIni, TColor CorFim, bool Retangular);
