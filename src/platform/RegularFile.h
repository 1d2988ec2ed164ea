#pragma once
#include <QByteArray>
#include <QString>

// A whole file that must be a regular one. It is opened without blocking and
// looked at before it is read, so that a FIFO or a device under the expected
// name cannot hold the start.
struct RegularFileRead {
    enum Outcome { Read, Missing, NotRegular, Unreadable };
    Outcome outcome = Unreadable;
    QByteArray bytes;
    // Unreadable: the system's reason.
    QString reason;
};

RegularFileRead readRegularFile(const QString& path);
