/*
 * Shows or hides the busy window and keeps the shared busy state in step with it.
 */
#include "lib/ufrmAguarde.h"

#include "lib/biblioteca.h"
#include "platform/ui/Ui.h"

void AtivaOcupado(bool Estado, const QString& pMensagem, int pProgress, int pMaxValue)
{
    if (!Estado) {
        MostrarOcupado(false);
        ui().hideBusy();
        return;
    }
    MostrarOcupado(true);
    ui().showBusy(pMensagem, pProgress, pMaxValue);
    // Lets the window paint before the caller goes on with its work; hiding does not wait.
    ui().processEvents();
}

void AtivaOcupado(const QString& pMensagem, int pProgress, int pMaxValue)
{
    AtivaOcupado(true, pMensagem, pProgress, pMaxValue);
}
