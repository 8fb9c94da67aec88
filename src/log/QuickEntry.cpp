/*
 * Turns one typed line into field and value pairs for a QSO, judging each word by its shape alone.
 * unglueReportAndSerial splits a report run together with a serial, and classifyQuickLine then
 * gives each word at most one field. The classifier does no splitting itself: given 59001 whole,
 * it takes it as CONTROL REBUT because it is over 1000. Words that fit nothing are left out
 * silently, and a field typed twice appears twice in the result, in typing order.
 */
#include "log/QuickEntry.h"

#include "shell/Formats.h"
#include "shell/Locators.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace kx {

namespace {

const QString kData = QStringLiteral("DATA");
const QString kHora = QStringLiteral("HORA");
const QString kRstEnviat = QStringLiteral("RST ENVIAT");
const QString kRstRebut = QStringLiteral("RST REBUT");
const QString kControlRebut = QStringLiteral("CONTROL REBUT");
const QString kLocator = QStringLiteral("QTH LOCATOR");
const QString kIndicatiu = QStringLiteral("INDICATIU");

// The gap between the ranges matters: 59 and 599 are reports, while 73 or 400 are not.
bool isReport(double v)
{
    return (v > 40 && v <= 59) || (v > 400 && v <= 599);
}

QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

// "9.5" and "9:5" are 09:05; out of range is dropped (the empty text);
// pieces that are not numbers ("G.4QQ", "9.") make no time at all.
std::optional<QString> timeOf(const QString& token, QChar separator)
{
    const QStringList pieces = token.split(separator);
    if (pieces.size() != 2 || !isNumberToken(pieces.at(0)) || !isNumberToken(pieces.at(1)))
        return std::nullopt;
    const double h = leadingValue(pieces.at(0));
    const double m = leadingValue(pieces.at(1));
    if (h < 0 || h > 23 || m < 0 || m > 59)
        return QString();
    return formatNumber(h, u"00") + u':' + formatNumber(m, u"00");
}

// A report ending in `letter` ("599S", "59R"): its value as text.
std::optional<QString> reportEndingIn(const QString& token, QChar letter)
{
    if (!token.endsWith(letter))
        return std::nullopt;
    // A callsign such as EA3R has no leading number, so it gives 0 here and is not mistaken for a
    // report.
    const double v = leadingValue(token.chopped(1));
    if (!isReport(v))
        return std::nullopt;
    return numberText(v);
}

// Two letters, two digits, two letters.
bool hasLocatorShape(const QString& token)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z]{2}$"));
    return shape.match(token).hasMatch();
}

}  // namespace

bool isNumberToken(const QString& token)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return number.match(token).hasMatch();
}

// Reads only the number a word starts with, so 599S gives 599 and 3A2B gives 3. Without one the
// result is 0, the same as for a typed 0; isNumberToken tells the two apart.
double leadingValue(const QString& token)
{
    static const QRegularExpression leading(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = leading.match(token);
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

QString unglueReportAndSerial(const QString& line)
{
    // Empty pieces are kept, so the join gives back the operator's own spacing.
    QStringList tokens = line.split(u' ');
    for (QString& t : tokens) {
        // A time typed with a point, such as 12.30, has five characters too and must not be split.
        if (!isNumberToken(t) || t.contains(u'.'))
            continue;
        // 59001 becomes "59 001" and 591234 becomes "59 1234", a third digit up to 2 being read as
        // the start of a four-digit serial. 599001 becomes "599R 001": the R is needed because a
        // bare 599 would be classified as CONTROL REBUT.
        if (t.size() == 5)
            t = t.left(2) + u' ' + t.right(3);
        else if (t.size() == 6 && leadingValue(t.mid(2, 1)) <= 2)
            t = t.left(2) + u' ' + t.right(4);
        else if (t.size() == 6)
            t = t.left(3) + QStringLiteral("R ") + t.right(3);
    }
    return tokens.join(u' ');
}

QList<QuickValue> classifyQuickLine(const QString& line)
{
    QList<QuickValue> values;
    for (const QString& raw : line.split(u' ', Qt::SkipEmptyParts)) {
        // The S and R endings and the locator shape are tested in capitals only.
        const QString t = raw.toUpper();
        const bool number = isNumberToken(t);
        const double value = leadingValue(t);
        std::optional<QuickValue> v;
        bool dropped = false;

        if (number && t.size() == 8) {
            const QDate d(t.left(4).toInt(), t.mid(4, 2).toInt(), t.right(2).toInt());
            if (d.isValid())
                v = QuickValue{kData, formatDate(d)};
            else
                dropped = true;
        }
        for (QChar separator : {u'.', u':'}) {
            if (v || dropped || !t.contains(separator))
                continue;
            if (const std::optional<QString> time = timeOf(t, separator)) {
                if (time->isEmpty())
                    dropped = true;
                else
                    v = QuickValue{kHora, *time};
            }
        }
        // An impossible date or time ends here; otherwise 25:70, whose leading number is 25, would
        // pass for a received report.
        if (dropped)
            continue;
        // Three digits are tried before the ranges, so 045 is a CONTROL REBUT with its zero kept,
        // while 59, which pads to 059, goes on to be a received report.
        if (!v) {
            if (const std::optional<QString> sent = reportEndingIn(t, u'S'))
                v = QuickValue{kRstEnviat, *sent};
            else if (number && formatNumber(value, u"000") == t)
                v = QuickValue{kControlRebut, t};
            else if (value >= 1000)
                v = QuickValue{kControlRebut, t};
            else if (value > 12 && value <= 59)
                v = QuickValue{kRstRebut, t};
        }
        // A received report and a locator win over whatever fitted before.
        if (const std::optional<QString> received = reportEndingIn(t, u'R'))
            v = QuickValue{kRstRebut, *received};
        // A mistyped locator is still a locator: its validation refuses it,
        // where as a callsign it would replace the QSO's callsign.
        if (t.size() == 6 && (LocatorCorrecte(t) || hasLocatorShape(t)))
            v = QuickValue{kLocator, t};
        // Plain numbers left over, such as 7 or 60, are ignored rather than taken as a callsign.
        if (!v && t.size() >= 3 && !number)
            v = QuickValue{kIndicatiu, t};
        if (v)
            values << *v;
    }
    return values;
}

}  // namespace kx
