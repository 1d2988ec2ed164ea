#pragma once
#include <QString>
#include <QStringList>

void DynamicArrayStrAdd(QStringList& pDynamicArray, const QString& pValueAdd);

// Splits pStr at every pDelimitArray (any length) into pOutPut. Pieces are not
// trimmed; a trailing delimiter adds no empty piece. An empty pStr answers false
// and leaves pOutPut untouched.
bool StrToArrayDinamic(QStringList& pOutPut, const QString& pDelimitArray, const QString& pStr);
