#pragma once

#include <QList>
#include <QString>

namespace kx {

// The one-line entry of a QSO: a line of blank-separated tokens, each
// recognised by its shape as a date, a time, a report, a serial, a locator
// or a callsign. Pure text rules; the window puts each value into its
// column and validates it as if it had been typed there.

// A token that "is a number": the whole token reads as one (sign, digits,
// one decimal point).
bool isNumberToken(const QString& token);
// The number a token begins with, 0 when it begins with none: 59ABC gives 59.
double leadingValue(const QString& token);

// Splits the report glued to the serial: 59001 gives "59 001", 591234
// gives "59 1234", 599001 gives "599R 001". Other tokens stay; the result
// is the tokens joined by single blanks.
QString unglueReportAndSerial(const QString& line);

// One recognised value: the grid field (upper case) and the text to write.
struct QuickValue {
    QString field;
    QString value;
    bool operator==(const QuickValue&) const = default;
};

// The values of a line (already unglued), left to right; tokens that fit
// no rule, and dates and times out of range, give nothing.
QList<QuickValue> classifyQuickLine(const QString& line);

}  // namespace kx
