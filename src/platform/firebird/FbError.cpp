/*
 * Keeps a Firebird failure's codes beside its text. joinLines turns {"a","b"} into "\ra\rb", and
 * an empty list into an empty text.
 */
#include "platform/firebird/FbError.h"

FbError::FbError(const QString& text, int sqlCode, std::intptr_t gdsCode, const QString& sqlState)
    : PelstromError(text)
    , sqlCode_(sqlCode)
    , gdsCode_(gdsCode)
    , sqlState_(sqlState)
{
}

QString FbError::joinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += QLatin1Char('\r') + line;
    return text;
}
