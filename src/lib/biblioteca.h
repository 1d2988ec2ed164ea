#pragma once
#include <QDate>

// The program's working date, set when the main window is created; the SQL
// log names its folders and files from it.
extern QDate DataConfirmada;

void MostrarOcupado(bool Ocupado);
