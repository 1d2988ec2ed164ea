/*
 * Builds gradient images for a given size and shows them on labels. ImgGradiente sets the step
 * count to the larger side and makes a Degrade that interpolates each colour channel per step. It
 * hands that to pintarFaixas for bands or to pintarRetangulos for nested rectangles, and
 * ImgPaintGradiente renders at the label's own size.
 */
#include "lib/widgets/bibliotecaImagem.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

int arredondar(double valor)
{
    return int(std::nearbyint(valor)); // default rounding mode: halves to even
}

class Degrade {
public:
    Degrade(TColor inicio, TColor fim, int passos)
        : inicio_(ColorToRGB(inicio))
        , fim_(ColorToRGB(fim))
        , passos_(passos)
    {
    }

    QColor cor(int passo) const
    {
        // From 0 to 255 over 100 steps, step 50 gives 127.5, which rounds to 128. The clamp keeps
        // steps past the last one inside 0..255.
        auto canal = [&](int a, int b) { return qBound(0, arredondar(a + passo * (double(b - a) / passos_)), 255); };
        return QColor(canal(CorVermelho(inicio_), CorVermelho(fim_)), canal(CorVerde(inicio_), CorVerde(fim_)),
            canal(CorAzul(inicio_), CorAzul(fim_)));
    }

private:
    TColor inicio_;
    TColor fim_;
    int passos_;
};

// Band x spans rows round(x*h/passos) to round((x+1)*h/passos). With h 10 and passos 40, steps 0
// and 1 are empty and step 2 fills row 0, so a short, wide image shows only some of the steps'
// colours.
void pintarFaixas(QPainter& pintor, QSize tamanho, const Degrade& degrade, int passos)
{
    const int w = tamanho.width();
    const int h = tamanho.height();
    for (int x = 0; x <= passos; ++x) {
        const int topo = arredondar(double(x) * h / passos);
        const int base = arredondar(double(x + 1) * h / passos);
        if (base > topo)
            pintor.fillRect(QRect(0, topo, w, base - topo), degrade.cor(x));
    }
}

// Step x insets the rectangle by x*w/passos/2 horizontally and x*h/passos/2 vertically. For 100 by
// 100 at step 10 the inset is 5, giving (5,5)-(94,94). Once the insets pass the centre the
// rectangle is invalid and is skipped.
void pintarRetangulos(QPainter& pintor, QSize tamanho, const Degrade& degrade, int passos)
{
    const int w = tamanho.width();
    const int h = tamanho.height();
    for (int x = 0; x < passos; ++x) {
        const int esquerda = arredondar(double(x) * w / passos / 2);
        const int topo = arredondar(double(x) * h / passos / 2);
        const QRect area(QPoint(esquerda, topo), QPoint(w - esquerda - 1, h - topo - 1));
        if (area.isValid())
            pintor.fillRect(area, degrade.cor(x));
    }
}

} // namespace

QImage ImgGradiente(QSize pTamanho, TColor CorIni, TColor CorFim, bool Retangular)
{
    // An empty size gives a null image, which ImgPaintGradiente turns into an empty pixmap.
    if (pTamanho.isEmpty())
        return {};
    QImage imagem(pTamanho, QImage::Format_RGB32);
    // White shows wherever no step painted.
    imagem.fill(Qt::white);
    const int passos = qMax(pTamanho.width(), pTamanho.height());
    const Degrade degrade(CorIni, CorFim, passos);
    QPainter pintor(&imagem);
    if (Retangular)
        pintarRetangulos(pintor, pTamanho, degrade, passos);
    else
        pintarFaixas(pintor, pTamanho, degrade, passos);
    return imagem;
}

void ImgPaintGradiente(QLabel* pImage, TColor CorIni, TColor CorFim, bool Retangular)
{
    if (!pImage)
        return;
    const QImage imagem = ImgGradiente(pImage->size(), CorIni, CorFim, Retangular);
    pImage->setPixmap(imagem.isNull() ? QPixmap() : QPixmap::fromImage(imagem));
}
