#include "lib/bibliotecaFormsDialogs.h"

#include "lib/bibliotecaTeclas.h"
#include "platform/ui/Ui.h"

void Informacao(const QString& pMsg)
{
    const bool lockWas = vTecladoDesabilitar;
    TecladoDesabilitar(false);
    struct Restore {
        bool value;
        ~Restore() { TecladoDesabilitar(value); }
    } restore{lockWas};
    ui().processEvents();
    ui().information(pMsg);
}

void Informacao(QObject* pChamadoPeloForm, const QString& pMsg)
{
    ui().setWindowEnabled(pChamadoPeloForm, false);
    struct Reenable {
        QObject* window;
        ~Reenable() { ui().setWindowEnabled(window, true); }
    } reenable{pChamadoPeloForm};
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
    struct Restore {
        const bool& lockWas;
        const bool& answer;
        ~Restore() { TecladoDesabilitar(lockWas && answer); }
    } restore{lockWas, answer};
    ui().processEvents();
    answer = ui().confirm(pMsg, pFocusNtnNo);
    return answer;
}
