#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace BenchSupport {

// The resident size of a process in MiB, and how much of it is file-backed (mapped files: the
// libraries' code and data read from disk, fonts); the rest is the process's own anonymous memory.
struct Resident {
    double total = 0;
    double fileBacked = 0;
    double anonymous() const { return total - fileBacked; }
};

// From /proc/PID/statm, or /proc/self/statm without a process id; zeros when it cannot be read.
inline Resident residentOf(qint64 pid = 0) {
    QFile statm(pid ? QStringLiteral("/proc/%1/statm").arg(pid) : QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 3)
        return {};
    constexpr double kPage = 4096.0 / (1024.0 * 1024.0);
    return {fields[1].toDouble() * kPage, fields[2].toDouble() * kPage};
}

} // namespace BenchSupport
