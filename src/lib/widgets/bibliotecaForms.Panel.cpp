/*
 * Sets the frame look of a group of panels from a pair of bevel cuts and a bevel kind. Null
 * entries in the list are skipped.
 */
#include "lib/widgets/bibliotecaForms.Panel.h"

#include <QFrame>

namespace {

QFrame::Shadow sombra(TBevelCut pInner, TBevelCut pOuter)
{
    // The outer cut decides the shadow; the inner one counts only when the outer is none. Any cut
    // other than lowered or raised draws plain.
    const TBevelCut decide = pOuter != TBevelCut::bvNone ? pOuter : pInner;
    switch (decide) {
    case TBevelCut::bvLowered:
        return QFrame::Sunken;
    case TBevelCut::bvRaised:
        return QFrame::Raised;
    default:
        return QFrame::Plain;
    }
}

} // namespace

void Panel_Bevel(const QList<QFrame*>& pPnl, TBevelCut pInner, TBevelCut pOuter, TBevelKind pKind)
{
    // Counts the active cuts, 0 to 2, which becomes the line width.
    const int bevels = (pInner != TBevelCut::bvNone) + (pOuter != TBevelCut::bvNone);
    for (QFrame* painel : pPnl) {
        if (!painel)
            continue;
        if (bevels == 0 && pKind == TBevelKind::bkNone) {
            painel->setFrameStyle(QFrame::NoFrame);
            continue;
        }
        painel->setFrameShape(pKind == TBevelKind::bkFlat ? QFrame::Box : QFrame::Panel);
        painel->setFrameShadow(pKind == TBevelKind::bkFlat ? QFrame::Plain : sombra(pInner, pOuter));
        // Example: raised inner, lowered outer, non-flat kind gives a sunken panel two lines wide;
        // no cuts but a kind still give width 1.
        painel->setLineWidth(qMax(1, bevels));
    }
}

void Panel_BevelRemoveAll(const QList<QFrame*>& pPnl)
{
    // Both cuts and the kind none take the NoFrame branch for every panel.
    Panel_Bevel(pPnl, TBevelCut::bvNone, TBevelCut::bvNone, TBevelKind::bkNone);
}
