#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString& storedFolder()
{
    static QString folder;
    return folder;
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}
}

QString appFolder()
{
    if (storedFolder().isEmpty())
        storedFolder() = QDir::cleanPath(executableFolder());
    return storedFolder();
}

void setAppFolder(const QString& folder)
{
    storedFolder() = QDir::cleanPath(folder);
}
