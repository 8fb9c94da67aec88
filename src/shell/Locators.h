#pragma once

#include <QString>

namespace kx {

// True for a six-character Maidenhead locator "AA00AA" whose sub-square
// letters stop at "X", and for an empty text (a locator not given yet).
// Letter case does not matter.
bool LocatorCorrecte(const QString& locator);
// Same, turning the caller's text to upper case.
bool LocatorCorrecte(QString* locator);

// Distance in whole km between the centres of the two sub-squares, computed
// with pi = 3.1416 and an earth of 40009 km, so that stored distances agree
// everywhere: 1 for two equal locators, 0 when either is missing or not a
// valid six-character locator.
int CalculaQRB(const QString& locator1, const QString& locator2);
// Same, turning both texts to upper case once they are seen to differ.
int CalculaQRB(QString* locator1, QString* locator2);

// A square (four characters, as REG1TEST logs may give) as its centre, the
// sub-square "LL" the log window completes it with; any other text as it is.
QString squareCentre(const QString& locator);
// The distance of a worked locator from the own one, either of them possibly
// a square: CalculaQRB of their centres.
int workedDistance(const QString& own, const QString& worked);

// Bearing in whole degrees (0 to 360) from the first locator to the second;
// a four-character second locator is taken as its centre "LL". 0 for equal,
// missing or malformed locators.
int CalcularRumb(const QString& locator1, const QString& locator2);
// Same, turning both texts to upper case and completing the second one with
// "LL" in the caller's variable.
int CalcularRumb(QString* locator1, QString* locator2);

}  // namespace kx
