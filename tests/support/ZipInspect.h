#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// An archive's entries as Python's zipfile reads them (an independent reader):
// name, compression method (8 = Deflate) and content, CRC checked. Throws
// when the file is not a valid ZIP archive.
struct ZipEntryShown {
    QString name;
    int method = -1;
    QByteArray bytes;
};
QList<ZipEntryShown> zipEntries(const QString& zipFile);

