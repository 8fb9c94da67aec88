/*
 * Turns numbers, bands, dates and times into fixed text, and reads dates and times back. Patterns
 * are read by looking for marker characters and counting them. bandLabel picks a pattern and goes
 * through formatNumber, which rounds a scaled whole number and then cuts its digits at the decimal
 * point. An invalid date or time becomes empty text, and text that does not fit becomes an invalid
 * value.
 */
#include "shell/Formats.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx {

namespace {

// Two-digit years below this stand for 20xx, the others for 19xx.
constexpr int kCenturyPivot = 30;

// Takes bare digits without a sign. A comma goes in wherever the digits still to come are a
// multiple of three: "1234567" gets one with six left and one with three left, giving "1,234,567".
QString grouped(const QString& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QChar(',');
        out += digits.at(i);
    }
    return out;
}

}  // namespace

QString formatNumber(double value, QStringView pattern)
{
    const qsizetype point = pattern.indexOf(QChar('.'));
    const QStringView intPattern = point < 0 ? pattern : pattern.left(point);
    const QStringView fracPattern = point < 0 ? QStringView() : pattern.mid(point + 1);
    const bool group = intPattern.contains(QChar(','));
    const qsizetype minInt = intPattern.count(QChar('0'));
    const qsizetype decimals = fracPattern.count(QChar('0')) + fracPattern.count(QChar('#'));
    const qsizetype minDecimals = fracPattern.count(QChar('0'));

    // The value is taken to 15 significant digits first, as a decimal, so
    // that 2.675 rounds to 2.68 and not to the binary 2.67499...
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", std::fabs(value) * std::pow(10.0, double(decimals)));
    const double scaled = std::round(std::strtod(text, nullptr));
    std::snprintf(text, sizeof text, "%.0f", scaled);
    QString digits = QString::fromLatin1(text);
    // Zeros in front keep at least one digit before the point: 0.05 with two decimals is "5" here,
    // becomes "005" and splits into "0" and "05".
    if (digits.size() <= decimals)
        digits = QString(decimals - digits.size() + 1, QChar('0')) + digits;

    QString intDigits = digits.left(digits.size() - decimals);
    QString fracDigits = digits.right(decimals);
    // All leading zeros go first, then the pattern's "0"s put back what it demands, so zero is ""
    // under "#,###" but "0" under "#,##0".
    while (!intDigits.isEmpty() && intDigits.front() == QChar('0'))
        intDigits.remove(0, 1);
    if (intDigits.size() < minInt)
        intDigits = QString(minInt - intDigits.size(), QChar('0')) + intDigits;
    while (fracDigits.size() > minDecimals && fracDigits.back() == QChar('0'))
        fracDigits.chop(1);

    QString out = group ? grouped(intDigits) : intDigits;
    if (!fracDigits.isEmpty())
        out += QChar('.') + fracDigits;
    // The rounded value decides the sign too, so -0.004 under "0.00" gives "0.00" and not "-0.00".
    if (value < 0 && scaled != 0)
        out.prepend(QChar('-'));
    return out;
}

QString formatText(const QString& text, QStringView pattern)
{
    const bool left = pattern.startsWith(QChar('!'));
    const qsizetype width = pattern.count(QChar('@'));
    if (text.size() >= width)
        return text;
    const QString blanks(width - text.size(), QChar(' '));
    return left ? text + blanks : blanks + text;
}

QString bandLabel(qint64 mhz)
{
    if (mhz < 1500)
        return QString::number(mhz) + QStringLiteral(" MHz");
    const QStringView pattern = mhz < 9000 ? u"#,##0.0" : u"#,##0";
    return formatNumber(double(mhz) / 1000, pattern) + QStringLiteral(" GHz");
}

QString formatDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yy")) : QString();
}

QString formatDateLong(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString formatTime(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QString();
}

QDate parseDate(QStringView text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    int year = m.capturedView(3).toInt();
    // The length typed decides, not the value: "29" becomes 2029 and "30" becomes 1930, while a
    // four-digit year is kept as written.
    if (m.capturedLength(3) == 2)
        year += year < kCenturyPivot ? 2000 : 1900;
    // The pattern checks only the digits' layout; QDate itself turns a day such as 31/02 into an
    // invalid date.
    return QDate(year, m.capturedView(2).toInt(), m.capturedView(1).toInt());
}

QTime parseTime(QStringView text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // Seconds left out are an empty capture, which toInt reads as 0.
    return QTime(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
}

}  // namespace kx
