/*
 * Helpers shared by the tests: fixture paths under a folder named by the environment, the switch
 * that turns missing services into failures, readable QString printing for gtest, and writing the
 * program's settings file before pointing the program at it.
 */
#include "TestSupport.h"

#include "platform/AppFolder.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>

#include <ostream>
#include <stdexcept>

QString fixturePath(const QString& name)
{
    const QByteArray root = qgetenv("PELSTROM_FIXTURES");
    return QString::fromLocal8Bit(root) + QLatin1Char('/') + name;
}

bool servicesRequired()
{
    // Only the exact value 1 counts; any other value leaves tests skipping.
    return qgetenv("PELSTROM_REQUIRE_SERVICES") == "1";
}

void PrintTo(const QString& value, std::ostream* os)
{
    QString shown = value;
    // Escaping CR and LF keeps a multi-line value on one line of the failure message, so
    // line-ending differences stay visible.
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

void useProgramSettings(const QString& folder, const QByteArray& iniText)
{
    QFile ini(QDir(folder).filePath(QStringLiteral("Pelstrom.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write(iniText) != iniText.size())
        throw std::runtime_error("cannot write Pelstrom.ini");
    ini.close();
    // The file is written and closed before the folder and settings are switched, so
    // reloadSettings reads the new content.
    setAppFolder(folder);
    reloadSettings();
}
