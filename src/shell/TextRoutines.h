#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kx {

// Breaks a text into lines narrower than `Amplada` for the exchange files.
// Element 0 of the result is always empty; the pieces follow from element 1.
// Only mode "C" breaks anything; any other mode gives element 0 alone.
// Each line of the text (lines end in CR LF) is broken at the last blank
// that leaves at most Amplada - 1 characters, that blank dropped and the
// piece's leading blanks removed; a stretch of Amplada - 1 characters with no
// blank to break at is cut hard after its Amplada - 1 characters, so every
// piece stays within the width and no character is lost. Lines of blanks
// give no piece. A width below 2 counts as 2.
QStringList PartirLinies(const QString& Text, double Amplada, const QString& Mode);

// A database text made safe inside HTML; characters ISO-8859-1 cannot hold
// become numeric references.
QString htmlText(const QString& text);

// A database value with no value (Null) as the empty text; any other value
// as it is.
QVariant SenseNul(const QVariant& Valor);

}  // namespace kx
