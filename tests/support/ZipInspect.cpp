/*
 * Lists a ZIP archive's entries by running an embedded Python script through /usr/bin/python3 and
 * parsing its JSON output, so archives are checked by a reader other than the code that wrote
 * them.
 */
#include "ZipInspect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {
// testzip() reads every member and returns the first one with a bad CRC. sys.exit with a text
// prints that text to stderr and exits with status 1. Contents are base64-encoded because JSON
// cannot hold raw bytes.
const char* const kReader = R"(
import base64, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit("bad CRC in " + bad)
    json.dump([{"name": info.filename, "method": info.compress_type,
                "bytes": base64.b64encode(archive.read(info)).decode("ascii")}
               for info in archive.infolist()], sys.stdout)
)";
}

QList<ZipEntryShown> zipEntries(const QString& zipFile)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), zipFile});
    // A reader that does not finish within 30 seconds, or that exits non-zero, makes this throw
    // with its stderr.
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        throw std::runtime_error(("zipfile cannot read " + zipFile + ": " + reader.readAllStandardError())
                                     .toStdString());
    QList<ZipEntryShown> entries;
    // Output that does not parse gives an empty array, and so no entries.
    for (const QJsonValue& value : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
        const QJsonObject item = value.toObject();
        entries.append({item.value(QStringLiteral("name")).toString(), item.value(QStringLiteral("method")).toInt(),
            QByteArray::fromBase64(item.value(QStringLiteral("bytes")).toString().toLatin1())});
    }
    return entries;
}

