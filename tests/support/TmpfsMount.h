#pragma once
#include <QString>
#include <QTemporaryDir>

// A small tmpfs mounted on a temporary folder for the object's lifetime, so a
// test can run out of disk or meet a read-only folder for real (root ignores
// permission bits, not a read-only mount). mounted() is false where mounting
// is not allowed; the test then skips.
class TmpfsMount {
public:
    enum class Access { ReadWrite, ReadOnly };
    // Mounted on at (an existing folder) or, when empty, on a temporary folder of its own.
    TmpfsMount(qint64 sizeBytes, Access access = Access::ReadWrite, const QString& at = {});
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    QString why() const { return m_why; }

private:
    QTemporaryDir m_folder;
    QString m_path;
    bool m_mounted = false;
    QString m_why;
};

// Fills the file system of folder with a file until at most freeBytes stay free.
bool fillFileSystem(const QString& folder, qint64 freeBytes);
