#include "TestSupport.h"

#include <ostream>

QString fixturePath(const QString& name)
{
    const QByteArray root = qgetenv("PELSTROM_FIXTURES");
    return QString::fromLocal8Bit(root) + QLatin1Char('/') + name;
}

void PrintTo(const QString& value, std::ostream* os)
{
    QString shown = value;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}
