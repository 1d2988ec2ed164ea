/*
 * Holds the working date, which starts as today's date when the program starts, and switches the
 * busy cursor.
 */
#include "lib/biblioteca.h"

#include "platform/ui/Ui.h"

QDate DataConfirmada = QDate::currentDate();

void MostrarOcupado(bool Ocupado)
{
    ui().setCursor(Ocupado ? UiCursor::Hourglass : UiCursor::Default);
}
