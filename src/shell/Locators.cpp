#include "shell/Locators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace kx {

namespace {

// Every stored distance and shown bearing was computed with these; a more
// precise pi moves some distances across a whole kilometre.
constexpr double kPi = 3.1416;
constexpr double kTwoPi = 6.2832;
constexpr double kDegree = kPi / 180;
constexpr double kEarthRadius = 40009 / (2 * kPi);

int code(const QString& s, int i)
{
    return s.at(i).unicode();
}

bool isLetter(QChar c)
{
    return c >= 'A' && c <= 'Z';
}

bool isDigit(QChar c)
{
    return c >= '0' && c <= '9';
}

// A whole degree count and minutes of arc, the minutes taken from the
// fraction as a 15-digit decimal and rounded half to even; 60 minutes carry.
double toWholeMinutes(double x)
{
    const double w = std::floor(x);
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", x - w);
    const double minutes = std::nearbyint(std::strtod(text, nullptr) * 60);
    return minutes / 60 + w;
}

}  // namespace

bool LocatorCorrecte(const QString& locator)
{
    if (locator.isEmpty())
        return true;
    if (locator.size() != 6)
        return false;
    const QString l = locator.toUpper();
    return isLetter(l[0]) && isLetter(l[1]) && isDigit(l[2]) && isDigit(l[3]) && l[4] >= 'A' && l[4] <= 'X'
           && l[5] >= 'A' && l[5] <= 'X';
}

bool LocatorCorrecte(QString* locator)
{
    *locator = locator->toUpper();
    return LocatorCorrecte(*locator);
}

int CalculaQRB(QString* locator1, QString* locator2)
{
    if (locator1->isEmpty() || locator2->isEmpty())
        return 0;
    if (*locator1 == *locator2)
        return 1;
    // Both are validated, so both come back in upper case.
    const bool valid1 = LocatorCorrecte(locator1);
    const bool valid2 = LocatorCorrecte(locator2);
    if (!valid1 || !valid2)
        return 0;
    // The same sub-square typed in another case is still the same place.
    if (*locator1 == *locator2)
        return 1;

    const auto centre = [](const QString& l, double& lat, double& lon) {
        lon = 2 * (code(l, 2) - 48) + (20 * (code(l, 0) - 65) - 180) + (code(l, 4) - 65) / 12.0 + 1 / 24.0;
        lat = (10 * (code(l, 1) - 65) - 90) + (code(l, 3) - 48) + (code(l, 5) - 65) / 24.0 + 1 / 48.0;
        lon *= kDegree;
        lat *= kDegree;
    };
    double lat1, lon1, lat2, lon2;
    centre(*locator1, lat1, lon1);
    centre(*locator2, lat2, lon2);

    const double c = std::sin(lat1) * std::sin(lat2) + std::cos(lat1) * std::cos(lat2) * std::cos(lon2 - lon1);
    // Rounding can push c a hair past +-1 for (nearly) coinciding or opposite
    // points; the arc tangent's limits there keep the result continuous.
    double angle;
    if (c >= 1)
        angle = kPi / 2 - std::numbers::pi / 2;
    else if (c <= -1)
        angle = kPi / 2 + std::numbers::pi / 2;
    else
        angle = kPi / 2 - std::atan(c / std::sqrt(1 - c * c));
    return std::max(0, int(std::floor(kEarthRadius * angle + 0.5)));
}

int CalculaQRB(const QString& locator1, const QString& locator2)
{
    QString a = locator1;
    QString b = locator2;
    return CalculaQRB(&a, &b);
}

QString squareCentre(const QString& locator)
{
    return locator.size() == 4 ? locator + QStringLiteral("LL") : locator;
}

int workedDistance(const QString& own, const QString& worked)
{
    return CalculaQRB(squareCentre(own), squareCentre(worked));
}

int CalcularRumb(QString* locator1, QString* locator2)
{
    *locator1 = locator1->toUpper();
    *locator2 = locator2->toUpper();
    if (locator1->isEmpty() || locator2->isEmpty() || *locator1 == *locator2)
        return 0;
    *locator2 = squareCentre(*locator2);
    if (*locator1 == *locator2)
        return 0;
    // Callers pass valid locators; anything else has no direction.
    if (!LocatorCorrecte(*locator1) || !LocatorCorrecte(*locator2))
        return 0;

    const auto point = [](const QString& l, double& lat, double& lon) {
        lon = (20 * (code(l, 0) - 65) - 180) + 2 * (code(l, 2) - 48) + (code(l, 4) - 64.5) / 12;
        lat = (10 * (code(l, 1) - 65) - 90) + (code(l, 3) - 48) + (code(l, 5) - 64.5) / 24;
        lon = toWholeMinutes(lon) * kDegree;
        lat = toWholeMinutes(lat) * kDegree;
    };
    double lat1, lon1, lat2, lon2;
    point(*locator1, lat1, lon1);
    point(*locator2, lat2, lon2);

    const double c = std::clamp(
        std::cos(lon1 - lon2) * std::cos(lat1) * std::cos(lat2) + std::sin(lat2) * std::sin(lat1), -1.0, 1.0);
    // c = 0 (a quarter of the earth away) gives an infinite quotient, whose
    // arc tangent is the right angle.
    double angle = std::atan(std::fabs(std::sqrt(1 - c * c) / c));
    if (c < 0)
        angle = kPi - angle;

    const double y = std::sin(lon2 - lon1) * std::cos(lat2) * std::cos(lat1);
    const double x = std::sin(lat2) - std::cos(angle) * std::sin(lat1);
    // Opposite points: every direction leads there; north is as good as any.
    if (x == 0 && y == 0)
        return 0;
    double theta = std::atan(std::fabs(y / x));
    if (x < 0)
        theta = kPi - theta;
    if (y < 0)
        theta = -theta;
    if (theta < 0)
        theta += kTwoPi;
    return int(std::nearbyint(theta / kDegree));
}

int CalcularRumb(const QString& locator1, const QString& locator2)
{
    QString a = locator1;
    QString b = locator2;
    return CalcularRumb(&a, &b);
}

}  // namespace kx
