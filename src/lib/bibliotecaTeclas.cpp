/*
 * Keeps the input-lock flag and the platform's blocked state together.
 */
#include "lib/bibliotecaTeclas.h"

#include "platform/ui/Ui.h"

bool vTecladoDesabilitar = false;

void TecladoDesabilitar(bool pTavarTeclas)
{
    vTecladoDesabilitar = pTavarTeclas;
    ui().setInputBlocked(pTavarTeclas);
}
