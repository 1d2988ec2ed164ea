/*
 * Thin helpers over QStringList: one appends a string, the other splits text at a delimiter of any
 * length into a list.
 */
#include "lib/bibliotecaArray.h"

void DynamicArrayStrAdd(QStringList& pDynamicArray, const QString& pValueAdd)
{
    pDynamicArray.append(pValueAdd);
}

bool StrToArrayDinamic(QStringList& pOutPut, const QString& pDelimitArray, const QString& pStr)
{
    if (pStr.isEmpty())
        return false;
    QStringList pieces;
    if (pDelimitArray.isEmpty()) {
        pieces.append(pStr);
    } else {
        pieces = pStr.split(pDelimitArray);
        // Only one trailing empty piece is dropped: "a;;" split at ";" gives "a" and "", not just
        // "a".
        if (pieces.last().isEmpty())
            pieces.removeLast();
    }
    pOutPut = pieces;
    return true;
}
