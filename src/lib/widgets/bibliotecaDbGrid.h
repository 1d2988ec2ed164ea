#pragma once
#include "lib/widgets/Biblioteca.Cor.h"

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

// The current-row colours that go with a cell's own colours.
TColor DbGrid_CorToSelFundo(TColor CorFundo, bool pGridFocado);
TColor DbGrid_CorToSelFont(TColor CorFont);
// Contrast ratio of two colours as the WCAG measures it: 1 (same) to 21.
double DbGrid_Contraste(TColor pCorA, TColor pCorB);

struct DbGridCores {
    TColor fundo = clWhite;
    TColor fonte = clBlack;
    bool operator==(const DbGridCores&) const = default;
};

// The colours one cell is drawn with. Check and button columns ("lk_Checar",
// "Btn...") stay black on white and never show as current.
DbGridCores DBGrid_CoresDaCelula(const QString& pCampo, bool pLinhaAtual, bool pGridFocado,
    bool pSelecionarApenasGridFocado, TColor CorFundo, TColor CorFont);

// Paints one cell of pDbGrid with these colours, or their current-row shades
// when the cell lies on the table's current row.
void DBGrid_DrawColumnCell(QPainter* pPainter, const QStyleOptionViewItem& pOpcao, const QModelIndex& pIndice,
    const QAbstractItemView* pDbGrid, bool pSelecionarApenasGridFocado, TColor CorFundo, TColor CorFont);

// The grid's cell painter: the window gives each row's colours. Repaints the
// grid when it gains or loses the focus, which changes the current-row shade.
class TDbGridPintor : public QStyledItemDelegate {
    Q_OBJECT
public:
    using CorDaLinha = std::function<TColor(int row)>;

    // Installs itself as pDbGrid's delegate (and is owned by it).
    TDbGridPintor(QAbstractItemView* pDbGrid, bool pSelecionarApenasGridFocado);
    void setCorFundo(CorDaLinha corFundo) { corFundo_ = std::move(corFundo); }
    void setCorFonte(CorDaLinha corFonte) { corFonte_ = std::move(corFonte); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* grade_;
    bool selecionarApenasGridFocado_;
    CorDaLinha corFundo_;
    CorDaLinha corFonte_;
};
