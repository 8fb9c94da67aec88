#include "results/ResultsWindows.h"

#include "results/StatisticsWindow.h"

namespace kx {

void registerResultsWindows()
{
    registerStatisticsWindow();
}

}  // namespace kx
