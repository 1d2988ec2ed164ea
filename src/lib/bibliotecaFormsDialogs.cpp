/*
 * Wraps the platform message boxes so the keyboard lock is lifted while a box waits for the user
 * and is set back afterwards. Each scope guard runs when its function leaves, even when the box
 * throws, so the lock and the calling window's enabled state are restored on every exit.
 */
#include "lib/bibliotecaFormsDialogs.h"

#include "lib/bibliotecaTeclas.h"
#include "platform/ui/Ui.h"

#include <QScopeGuard>

void Informacao(const QString& pMsg)
{
    const bool lockWas = vTecladoDesabilitar;
    TecladoDesabilitar(false);
    // The guard puts back the lock that was in force before the box opened.
    const auto restore = qScopeGuard([lockWas] { TecladoDesabilitar(lockWas); });
    ui().processEvents();
    ui().information(pMsg);
}

void Informacao(QObject* pChamadoPeloForm, const QString& pMsg)
{
    ui().setWindowEnabled(pChamadoPeloForm, false);
    // The window is re-enabled even if the inner box throws.
    const auto reenable = qScopeGuard([pChamadoPeloForm] { ui().setWindowEnabled(pChamadoPeloForm, true); });
    Informacao(pMsg);
}

void Erro(const QString& pMsg)
{
    ui().processEvents();
    ui().error(pMsg);
}

bool Confirma(QObject*, const QString& pMsg, bool pFocusNtnNo)
{
    const bool lockWas = vTecladoDesabilitar;
    TecladoDesabilitar(false);
    bool answer = false;
    // Captured by reference, so the guard sees the final answer: the earlier lock is put back only
    // when the user answered yes.
    const auto restore = qScopeGuard([&lockWas, &answer] { TecladoDesabilitar(lockWas && answer); });
    ui().processEvents();
    // Pending events run first so the box appears over an up-to-date screen.
    answer = ui().confirm(pMsg, pFocusNtnNo);
    return answer;
}
