#include "results/ResultsWindows.h"

#include "results/SearchWindow.h"
#include "results/StatisticsWindow.h"

namespace kx {

void registerResultsWindows()
{
    registerSearchWindow();
    registerStatisticsWindow();
}

}  // namespace kx
