/*
 * Chooses and paints the colours of each grid cell. The painter delegate asks the window's per-row
 * callbacks for a cell's own colours, DBGrid_CoresDaCelula turns them into current-row shades when
 * the cell lies on the current row, and DBGrid_DrawColumnCell draws the cell with the style's own
 * selection and focus states removed. The current-row shade depends on whether the grid has the
 * focus, so the delegate also watches the grid's focus changes and repaints the viewport on each.
 */
#include "lib/widgets/bibliotecaDbGrid.h"

#include "lib/widgets/bibliotecaForms.h"
#include "lib/widgets/uBibliotecaImagens.h"
#include "platform/memtable/DataSource.h"
#include "platform/memtable/MemTable.h"
#include "platform/memtable/MemTableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <cmath>
#include <initializer_list>

namespace {

// Several background colours may share one current-row shade.
struct Par {
    std::initializer_list<TColor> de;
    TColor para;
};

bool colunaSemSelecao(const QString& campo)
{
    return campo.startsWith(QLatin1String("Btn"), Qt::CaseInsensitive)
        || campo.compare(QLatin1String("lk_Checar"), Qt::CaseInsensitive) == 0;
}

// Empty when the model is not a MemTableModel or the column is out of range; an empty name never
// matches a button or check column.
QString campoDaColuna(const QModelIndex& indice)
{
    const auto* modelo = qobject_cast<const MemTableModel*>(indice.model());
    if (!modelo || indice.column() < 0 || indice.column() >= modelo->columns().size())
        return {};
    return modelo->columns()[indice.column()].fieldName;
}

// The table's current row when the grid shows a MemTable; the view's otherwise.
int linhaAtual(const QModelIndex& indice, const QAbstractItemView* grade)
{
    if (const auto* modelo = qobject_cast<const MemTableModel*>(indice.model()))
        return modelo->currentRow();
    return grade ? grade->currentIndex().row() : -1;
}

// Relative luminance of sRGB: each channel is linearised, then weighted with green counting most.
double luminancia(TColor cor)
{
    const QColor c = CorToQColor(cor);
    const auto linear = [](double canal) {
        return canal <= 0.03928 ? canal / 12.92 : std::pow((canal + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The current-row shade of a light legend colour is mid-dark, where its white
// text fades: such a row keeps its shade and takes black or white text,
// whichever reads better.
TColor fonteLegivel(TColor fundo, TColor fonte)
{
    constexpr double kContrasteMinimo = 4.5;
    // 4.5 is the WCAG minimum for normal text; the chosen font stays whenever it reaches that.
    if (DbGrid_Contraste(fundo, fonte) >= kContrasteMinimo)
        return fonte;
    return DbGrid_Contraste(fundo, clBlack) >= DbGrid_Contraste(fundo, clWhite) ? clBlack : clWhite;
}

} // namespace

double DbGrid_Contraste(TColor pCorA, TColor pCorB)
{
    const double a = luminancia(pCorA) + 0.05;
    const double b = luminancia(pCorB) + 0.05;
    // Dividing the larger by the smaller keeps the ratio at 1 or more; white against black gives
    // 1.05 / 0.05 = 21.
    return a > b ? a / b : b / a;
}

TColor DbGrid_CorToSelFundo(TColor CorFundo, bool pGridFocado)
{
    // White has its own shade, which differs with the focus.
    if (CorFundo == clWhite)
        return pGridFocado ? 0x954A00 : CorSelInative_Fundo;
    // Values are in 0x00BBGGRR order, so 0x0000FF is red. The dynamic "Titulo" colours are looked
    // up on every call.
    const Par pares[] = {
        {{0x00FFFF}, 0x008080},
        {{0x00FF00}, 0x008000},
        {{0x0000FF}, 0x000080},
        {{0xC0C0C0}, 0x808080},
        {{BibliotecaImagens_CorDinamico(QStringLiteral("Titulo"))},
            BibliotecaImagens_CorDinamico(QStringLiteral("TituloSel"))},
        {{0xFFF1CC, 0xFFFBF0, 0xFFFBF1}, 0xA56D3A},
        {{0xB0E9EC}, 0x2EC7C2},
        {{0xC0DCC0}, 0x549854},
        {{0xDFDFFF}, 0x8484FF},
        {{0x5959FF}, 0x3333FF},
        {{clWindow}, clActiveCaption},
    };
    // The first matching pair wins, so an earlier entry beats a dynamic colour equal to it.
    // clWindow is compared as its raw system value, not resolved.
    for (const Par& par : pares)
        for (TColor de : par.de)
            if (CorFundo == de)
                return par.para;
    // Example: 0x80C0E0 loses 90 in each channel and becomes 0x266686; system colours are resolved
    // before the change.
    return CorEscurecer(CorFundo, 90);
}

TColor DbGrid_CorToSelFont(TColor CorFont)
{
    switch (CorFont) {
    case 0x000000:
        return 0xFFFFFF;
    case 0x00FFFF:
        return 0x008080;
    case 0x008000:
        return 0x80FF80;
    case 0x000080:
        return 0x0000FF;
    default:
        // Example: 0x404040 gains 200 per channel, each stops at 255, giving white.
        return CorClareiar(CorFont, 200);
    }
}

DbGridCores DBGrid_CoresDaCelula(const QString& pCampo, bool pLinhaAtual, bool pGridFocado,
    bool pSelecionarApenasGridFocado, TColor CorFundo, TColor CorFont)
{
    if (colunaSemSelecao(pCampo))
        return {clWhite, clBlack};
    // With pSelecionarApenasGridFocado set, the current row of an unfocused grid is drawn like any
    // other row.
    const bool atual = pLinhaAtual && (!pSelecionarApenasGridFocado || pGridFocado);
    if (!atual)
        return {CorFundo, CorFont};
    const TColor fundo = DbGrid_CorToSelFundo(CorFundo, pGridFocado);
    return {fundo, fonteLegivel(fundo, DbGrid_CorToSelFont(CorFont))};
}

void DBGrid_DrawColumnCell(QPainter* pPainter, const QStyleOptionViewItem& pOpcao, const QModelIndex& pIndice,
    const QAbstractItemView* pDbGrid, bool pSelecionarApenasGridFocado, TColor CorFundo, TColor CorFont)
{
    // A null grid counts as unfocused; linhaAtual then answers -1 unless the model is a MemTable.
    const bool focado = pDbGrid && pDbGrid->hasFocus();
    const DbGridCores cores = DBGrid_CoresDaCelula(campoDaColuna(pIndice), linhaAtual(pIndice, pDbGrid) == pIndice.row(),
        focado, pSelecionarApenasGridFocado, CorFundo, CorFont);
    QStyleOptionViewItem opcao(pOpcao);
    // The row's colours carry the selection; the style's highlight would hide them.
    opcao.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opcao.backgroundBrush = CorToQColor(cores.fundo);
    opcao.palette.setColor(QPalette::Text, CorToQColor(cores.fonte));
    opcao.palette.setColor(QPalette::WindowText, CorToQColor(cores.fonte));
    // The background is filled before the style draws text over it.
    pPainter->fillRect(opcao.rect, opcao.backgroundBrush);
    const QWidget* widget = opcao.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opcao, pPainter, widget);
}

// pDbGrid must not be null; it becomes the parent and owner of the delegate.
TDbGridPintor::TDbGridPintor(QAbstractItemView* pDbGrid, bool pSelecionarApenasGridFocado)
    : QStyledItemDelegate(pDbGrid)
    , grade_(pDbGrid)
    , selecionarApenasGridFocado_(pSelecionarApenasGridFocado)
{
    // Replaces any delegate the grid had.
    grade_->setItemDelegate(this);
    grade_->installEventFilter(this);
}

void TDbGridPintor::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opcao(option);
    // Fills text and decoration from the model before the colours are chosen.
    initStyleOption(&opcao, index);
    // Without callbacks each row is black on white; the callbacks receive the view row.
    const TColor fundo = corFundo_ ? corFundo_(index.row()) : clWhite;
    const TColor fonte = corFonte_ ? corFonte_(index.row()) : clBlack;
    DBGrid_DrawColumnCell(painter, opcao, index, grade_, selecionarApenasGridFocado_, fundo, fonte);
}

bool TDbGridPintor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != grade_)
        return QStyledItemDelegate::eventFilter(watched, event); // an open editor's keys
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        grade_->viewport()->update();
    // Returning false lets the grid receive its focus events as usual.
    return false;
}
