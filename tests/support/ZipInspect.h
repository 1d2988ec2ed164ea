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

// A small tmpfs mounted over a folder (root only), so that it can fill up.
class TmpfsMount {
public:
    TmpfsMount(const QString& folder, const QString& size);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};
