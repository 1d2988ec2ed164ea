#pragma once
#include <QList>

class QFrame;

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum class TBevelKind { bkNone, bkTile, bkSoft, bkFlat };

// Panels are frames: the bevels become the frame's shape, shadow and width.
void Panel_Bevel(const QList<QFrame*>& pPnl, TBevelCut pInner, TBevelCut pOuter, TBevelKind pKind);
void Panel_BevelRemoveAll(const QList<QFrame*>& pPnl);
