#pragma once

#include <QtGlobal>

namespace kx::test {

// The most memory the process held (its resident set) since this was made,
// beyond what it held then: what one piece of work cost at its peak.
class PeakMemory {
public:
    PeakMemory();
    qint64 growthMb() const;
    // The largest resident set any child process this process waited for
    // has held: a reader run in a child of its own is measured so.
    static qint64 childrenPeakMb();

private:
    qint64 startKb_ = 0;
};

}  // namespace kx::test
