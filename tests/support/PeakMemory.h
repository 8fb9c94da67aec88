#pragma once

#include <QtGlobal>

namespace kx::test {

// The most memory the process held (its resident set) since this was made,
// beyond what it held then: what one piece of work cost at its peak.
class PeakMemory {
public:
    PeakMemory();
    qint64 growthMb() const;

private:
    qint64 startKb_ = 0;
};

}  // namespace kx::test
