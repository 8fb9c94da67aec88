/*
 * Measures memory through Linux's /proc/self and getrusage: the constructor resets the peak and
 * stores the resident size, and growthMb subtracts that size from the peak reached since.
 */
#include "support/PeakMemory.h"

#include <QFile>

#include <sys/resource.h>

namespace kx::test {

namespace {

// Gives the number after key, in kB, or 0 when the file or the line is missing.
qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

}  // namespace

PeakMemory::PeakMemory()
{
    // "5" starts the peak afresh at what is resident now.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    // Read after the reset, so that both figures start from the same point.
    startKb_ = statusKb("VmRSS:");
}

qint64 PeakMemory::childrenPeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // Linux reports ru_maxrss in kilobytes.
    return usage.ru_maxrss / 1024;
}

qint64 PeakMemory::growthMb() const
{
    return (statusKb("VmHWM:") - startKb_) / 1024;
}

}  // namespace kx::test
