/*
 * Gathers the registration routines of six window headers behind one call, so a caller needs to
 * include neither those headers nor name their routines.
 */
#include "results/ResultsWindows.h"

#include "results/ActivityChartWindow.h"
#include "results/ComparisonWindow.h"
#include "results/EarlierQsosWindow.h"
#include "results/MapWindow.h"
#include "results/SearchWindow.h"
#include "results/StatisticsWindow.h"

namespace kx {

void registerResultsWindows()
{
    registerSearchWindow();
    registerEarlierQsosWindow();
    registerActivityChartWindow();
    registerMapWindow();
    registerStatisticsWindow();
    registerComparisonWindows();
}

}  // namespace kx
