#pragma once

// Whether a digirec process can hear a termination request yet, for the tests that send one:
// a signal that comes before the program holds it back for its watching thread ends the
// program by the signal's default, which on a busy machine (a sanitized build starts slowly)
// is no fault of the program.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>

//! Whether the process blocks SIGINT and SIGTERM (it hears the requests on a thread of its
//! own): the state of its main thread, as Linux tells it.
inline bool HearsRequests(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    const qulonglong wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigBlk:")) continue;
        const qulonglong blocked = line.mid(7).trimmed().toULongLong(nullptr, 16);
        return (blocked & wanted) == wanted;
    }
    return false;
}
