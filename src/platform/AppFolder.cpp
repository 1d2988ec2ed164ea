/*
 * Works out the folder for settings, configuration and logs, and caches it in a function-local
 * static that appFolder fills on its first call and setAppFolder overwrites; both clean the path
 * first. Resolution tries the environment variable first, then the executable's folder if this
 * process may write to it. Failing both, it uses a per-user data folder seeded with a copy of the
 * program folder's settings file.
 */
#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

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
    // Without a Qt application object, the Linux link /proc/self/exe gives the executable's path,
    // and section drops its last component, the file name.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

QString userDataFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : xdg;
    return base + QStringLiteral("/pelstrom");
}

// An installed program folder is read-only for its users: each keeps the
// settings, configuration and logs in a folder of their own, starting from
// the installed settings.
QString folderOfThisUser(const QString& programFolder)
{
    const QString folder = userDataFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString settings = folder + QStringLiteral("/Pelstrom.ini");
    // An existing copy is never overwritten, so the user's edits survive; a failed copy leaves the
    // folder without a settings file.
    if (!QFileInfo::exists(settings) && QFile::copy(programFolder + QStringLiteral("/Pelstrom.ini"), settings))
        QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return folder;
}

QString resolvedFolder()
{
    const QString chosen = qEnvironmentVariable(variavelPastaDoPrograma);
    if (!chosen.isEmpty())
        return QDir(chosen).absolutePath();
    const QString program = executableFolder();
    if (::access(QFile::encodeName(program).constData(), W_OK) == 0)
        return program;
    return folderOfThisUser(program);
}
}

QString appFolder()
{
    if (storedFolder().isEmpty())
        storedFolder() = QDir::cleanPath(resolvedFolder());
    return storedFolder();
}

void setAppFolder(const QString& folder)
{
    storedFolder() = QDir::cleanPath(folder);
}
