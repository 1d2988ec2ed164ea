/*
 * Mounts a size-limited tmpfs for a test and detaches it when the object is destroyed.
 * fillFileSystem leaves a chosen amount of free space on any file system by writing one filler
 * file.
 */
#include "TmpfsMount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

TmpfsMount::TmpfsMount(qint64 sizeBytes, Access access, const QString& at)
    : m_path(at.isEmpty() ? m_folder.path() : at)
{
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    const unsigned long flags = access == Access::ReadOnly ? MS_RDONLY : 0;
    const QByteArray target = QFile::encodeName(m_path);
    // Needs mount privilege; a failure is recorded with errno's text in m_why rather than thrown.
    m_mounted = ::mount("tmpfs", target.constData(), "tmpfs", flags, options.constData()) == 0;
    if (!m_mounted)
        m_why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool fillFileSystem(const QString& folder, qint64 freeBytes)
{
    struct statvfs status {};
    if (::statvfs(QFile::encodeName(folder).constData(), &status) != 0)
        return false;
    const qint64 available = qint64(status.f_bavail) * qint64(status.f_frsize);
    if (available <= freeBytes)
        return true;
    QFile filler(folder + QStringLiteral("/filler"));
    // Example: 1000000 bytes available and freeBytes 4096 write a 995904-byte file.
    const QByteArray bytes(available - freeBytes, 'f');
    return filler.open(QIODevice::WriteOnly) && filler.write(bytes) == bytes.size() && filler.flush();
}
