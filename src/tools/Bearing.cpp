/*
 * Checks locators, gives the bearing between two of them as text, and holds one prepared pair for
 * the calculator's next opening.
 */
#include "tools/Bearing.h"

#include "shell/Locators.h"

namespace kx {

namespace {

// One slot for the whole program, built on first use; preparing again before it is taken replaces
// the earlier pair.
BearingStart& prepared()
{
    static BearingStart start;
    return start;
}

QString completed(const QString& text)
{
    return squareCentre(text.toUpper());
}

}  // namespace

void prepareBearing(const BearingStart& start)
{
    prepared() = start;
}

BearingStart takeBearingStart()
{
    // Leaves an empty pair behind, so an opening that nobody prepared starts with empty boxes.
    return std::exchange(prepared(), BearingStart());
}

std::optional<LocatorRefusal> checkBearingLocator(const QString& text)
{
    if (text.size() == 6 && !LocatorCorrecte(text))
        return LocatorRefusal{QStringLiteral("QTH Locator erróneo"), QStringLiteral("QTH Locator erroni")};
    if (text.size() != 6 && text.size() != 4)
        return LocatorRefusal{QStringLiteral("Entre un QTH de 4 ó 6 dígitos"),
                              QStringLiteral("Entri un QTH de 4 ó 6 dígits")};
    return std::nullopt;
}

std::optional<QString> bearingText(const QString& origin, const QString& destination)
{
    // checkBearingLocator returns a value when it refuses, so a true test here means a text that
    // cannot be used.
    if (origin.isEmpty() || destination.isEmpty() || checkBearingLocator(origin) || checkBearingLocator(destination))
        return std::nullopt;
    return QString::number(CalcularRumb(completed(origin), completed(destination))) + QStringLiteral(" º");
}

}  // namespace kx
