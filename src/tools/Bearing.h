#pragma once

#include <QString>

#include <optional>

namespace kx {

// What the log window hands the bearing calculator before opening it: the
// own locator of the current part (of the current QSO, in a search) and the
// locator of the current QSO ("" on the new row).
struct BearingStart {
    QString own;
    QString worked;
};
// Kept for the next opening of "Rumbo" only.
void prepareBearing(const BearingStart& start);

// The text a box of the calculator accepts: six characters that make a
// locator, or four; nothing when it is accepted, else the refusal, Spanish
// and Catalan.
struct LocatorRefusal {
    QString es;
    QString ca;
};
std::optional<LocatorRefusal> checkBearingLocator(const QString& text);

// The bearing shown for two boxes: "45 º"; nothing when either is empty or
// not accepted. A four-character locator stands for the middle of its square.
std::optional<QString> bearingText(const QString& origin, const QString& destination);

// What the log window prepared, handed over once.
BearingStart takeBearingStart();

}  // namespace kx
