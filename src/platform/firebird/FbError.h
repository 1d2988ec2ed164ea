#pragma once
#include "platform/SilentAbort.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// A Firebird failure. The text is every line of the client's interpretation of
// the status vector, each preceded by "\r" (the shape the error translation
// expects); the codes stay available for callers that decide by them.
class FbError : public PelstromError {
public:
    explicit FbError(const QString& text, int sqlCode = 0, std::intptr_t gdsCode = 0,
        const QString& sqlState = {});

    // "\r" + line for every line.
    static QString joinLines(const QStringList& lines);

    int sqlCode() const { return sqlCode_; }
    std::intptr_t gdsCode() const { return gdsCode_; }
    QString sqlState() const { return sqlState_; }

private:
    int sqlCode_;
    std::intptr_t gdsCode_;
    QString sqlState_;
};
