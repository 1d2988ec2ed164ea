#pragma once
#include <QString>

// Busy window: pProgress < 0 shows the animation, otherwise the gauge at
// pProgress of pMaxValue. Estado false hides it.
void AtivaOcupado(bool Estado, const QString& pMensagem, int pProgress, int pMaxValue);
void AtivaOcupado(const QString& pMensagem, int pProgress, int pMaxValue);
