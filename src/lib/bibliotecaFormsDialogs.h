#pragma once
#include <QString>

class QObject;

void Informacao(const QString& pMsg);
// Disables the calling window while the box is open and gives it the focus back.
void Informacao(QObject* pChamadoPeloForm, const QString& pMsg);
void Erro(const QString& pMsg);
// True only when the user answered "Sim"; pFocusNtnNo makes "Não" the default.
bool Confirma(QObject* wHandle, const QString& pMsg, bool pFocusNtnNo);
