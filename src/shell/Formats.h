#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

namespace kx {

// Numbers, texts, bands, dates and times as the program shows, prints and
// exports them. The separators are fixed ("," groups thousands, "." marks
// decimals, "/" and ":" in dates and times), whatever the system locale, so
// that a band reads "2.3 GHz" and a score "1,235" on every computer.

// A number by a display pattern: "#,##0" (1,235), "#,###" (zero gives ""),
// "#,##0.0", "#,##0.00", "000" (007), "00", "0", "00.00". Digits after the
// point are given by its "0"s and "#"s; halves round away from zero.
QString formatNumber(double value, QStringView pattern);

// A text padded with blanks to the number of "@" of the pattern: right-aligned
// ("@@@@"), or left-aligned when the pattern starts with "!" ("!@@@"). A
// longer text is shown in full.
QString formatText(const QString& text, QStringView pattern);

// A band given in MHz: "144 MHz" below 1500, "2.3 GHz" up to 9000, "10 GHz" above.
QString bandLabel(qint64 mhz);

// "DD/MM/YY", "DD/MM/YYYY" and "HH:MM"; an invalid value gives "".
QString formatDate(const QDate& date);
QString formatDateLong(const QDate& date);
QString formatTime(const QTime& time);

// A date typed or shown as "DD/MM/YY" (years 30 to 99 are 1930 to 1999, 00
// to 29 are 2000 to 2029) or "DD/MM/YYYY"; day and month may have one digit.
// An invalid date when the text is neither.
QDate parseDate(QStringView text);
// A time "HH:MM" or "HH:MM:SS"; an invalid time otherwise.
QTime parseTime(QStringView text);

}  // namespace kx
