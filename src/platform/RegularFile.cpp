/*
 * Reads a whole file through one descriptor opened without blocking and examined with fstat, so
 * the type test and the read concern the same open file rather than a name that could change
 * between them. The outcome tells a missing file apart from one that is not regular or cannot be
 * read.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
RegularFileRead failed(RegularFileRead::Outcome outcome, const QString& reason = {})
{
    RegularFileRead result;
    result.outcome = outcome;
    result.reason = reason;
    return result;
}
}

RegularFileRead readRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        // errno is saved before close can overwrite it.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return error == ENOENT ? failed(RegularFileRead::Missing)
                               : failed(RegularFileRead::Unreadable, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return failed(RegularFileRead::NotRegular);
    }
    QFile file;
    // Once QFile has taken the descriptor it closes it itself, so the later returns need no close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(RegularFileRead::Unreadable, file.errorString());
    }
    RegularFileRead result;
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(RegularFileRead::Unreadable, file.errorString());
    result.outcome = RegularFileRead::Read;
    return result;
}
