#pragma once
#include <QString>

// Creates the folder NomeSubDir; with pPastasSubPastas every missing level of
// the path, otherwise only the last one. Answers true when the folder exists
// afterwards. A failure is retried pQtTentativas times, 100 ms apart, then shown
// with Erro; pSeErroFinalizarAplicativo then also requests the end of the program.
bool DiretorioCriar(const QString& NomeSubDir, bool pPastasSubPastas, bool pSeErroFinalizarAplicativo,
    int pQtTentativas);
