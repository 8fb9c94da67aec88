#include "schema/JetValues.h"

#include "schema/JetFile.h"

#include <QDate>
#include <QTime>
#include <QVariant>

#include "schema/Libmdb.h"
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx::jet::detail {

// A Jet moment `days` (an SQL expression) in a given form; 2415018.5 is the
// Julian day of 1899-12-30.
std::string momentSql(MomentForm form, const std::string& days)
{
    // As linearDays: CAST truncates toward zero.
    const std::string jd = "(2415018.5 + CASE WHEN " + days + " < 0 THEN 2 * CAST(" + days + " AS INTEGER) - " + days +
                           " ELSE " + days + " END)";
    switch (form) {
    case MomentForm::Days:
        return days;
    case MomentForm::Date:
        return "date(" + jd + ")";
    case MomentForm::Time:
        return "time(" + jd + ")";
    case MomentForm::DateTime:
        return "datetime(" + jd + ")";
    case MomentForm::ByValue:
        break;
    }
    return "CASE WHEN time(" + jd + ") = '00:00:00' THEN date(" + jd + ") ELSE datetime(" + jd + ") END";
}

const char* declaredType(int t)
{
    switch (t) {
    case MDB_BOOL:
        return "JETBOOL";
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return "INTEGER";
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return "REAL";
    case MDB_DATETIME:
        return "JETDATE";
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
        return "TEXT";
    default:
        return "BLOB";
    }
}

// A single as the shortest text that reads back as the same single, so 0.1
// comes as 0.1 (not 0.100000001) and 3.4028235e38 stays itself.
double shortestSingle(float x)
{
    char text[32];
    for (int digits = 6; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(x));
        if (std::strtof(text, nullptr) == x)
            return std::strtod(text, nullptr);
    }
    std::snprintf(text, sizeof text, "%.9g", double(x));
    return std::strtod(text, nullptr);
}

// A replication id as Access shows it: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::string guidText(const unsigned char* p)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24), unsigned(p[4] | p[5] << 8),
                  unsigned(p[6] | p[7] << 8), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    return text;
}

// A Jet 4 text kept compressed, one byte a character (U+0001 to U+00FF)
// throughout, as UTF-8: what libmdb's conversion gives it, without iconv.
// False for any other text, left to libmdb.
bool compressedLatin1(const unsigned char* p, int size, std::string& out)
{
    if (size < 2 || p[0] != 0xff || p[1] != 0xfe)
        return false;
    // A zero byte switches to two bytes a character.
    bool ascii = true;
    for (int k = 2; k < size; ++k) {
        if (p[k] == 0)
            return false;
        ascii = ascii && p[k] < 0x80;
    }
    if (ascii) {
        out.assign(reinterpret_cast<const char*>(p) + 2, size_t(size - 2));
        return true;
    }
    out.clear();
    for (int k = 2; k < size; ++k) {
        const unsigned char b = p[k];
        if (b < 0x80) {
            out += char(b);
        } else {
            out += char(0xc0 | (b >> 6));
            out += char(0x80 | (b & 0x3f));
        }
    }
    return true;
}

// A Jet moment as the text momentSql gives for it, worked out here: the
// engine's date functions took a quarter of the reader's time. The same
// arithmetic as the engine's, step by step, so every text is the one it
// gives; false past the years 1000 to 9998, left to the engine.
bool momentText(MomentForm form, double days, std::string& out)
{
    if (!(days > -328716.0 && days < 2958100.0))
        return false;
    // As momentSql: 2 * CAST(days AS INTEGER) - days below zero, then the
    // engine's Julian day in milliseconds.
    const double linear = days < 0 ? double(2 * sqlite3_int64(days)) - days : days;
    const double julian = 2415018.5 + linear;
    const sqlite3_int64 ms = sqlite3_int64(julian * 86400000.0 + 0.5);
    // The day as the engine reckons it.
    const int z = int((ms + 43200000) / 86400000);
    int a = int((z - 1867216.25) / 36524.25);
    a = z + 1 + a - (a / 4);
    const int b = a + 1524;
    const int c = int((b - 122.1) / 365.25);
    const int d = (36525 * (c & 32767)) / 100;
    const int e = int((b - d) / 30.6001);
    const int x1 = int(30.6001 * e);
    const int day = b - d - x1;
    const int month = e < 14 ? e - 1 : e - 13;
    const int year = month > 2 ? c - 4716 : c - 4715;
    // Its time of day in whole seconds.
    const int seconds = int(((ms + 43200000) % 86400000) / 1000);
    const auto digits = [&](int v, int n) {
        char text[4];
        for (int k = n - 1; k >= 0; --k, v /= 10)
            text[k] = char('0' + v % 10);
        out.append(text, size_t(n));
    };
    const auto date = [&] {
        digits(year, 4);
        out += '-';
        digits(month, 2);
        out += '-';
        digits(day, 2);
    };
    const auto time = [&] {
        digits(seconds / 3600, 2);
        out += ':';
        digits(seconds / 60 % 60, 2);
        out += ':';
        digits(seconds % 60, 2);
    };
    out.clear();
    if (form == MomentForm::ByValue)
        form = seconds == 0 ? MomentForm::Date : MomentForm::DateTime;
    switch (form) {
    case MomentForm::Date:
        date();
        break;
    case MomentForm::Time:
        time();
        break;
    case MomentForm::DateTime:
        date();
        out += ' ';
        time();
        break;
    case MomentForm::Days:
    case MomentForm::ByValue:
        return false;
    }
    return true;
}

namespace {

// Moments are rounded to the millisecond first, as SQLite's date functions
// do, so a time Jet holds as 0.60422453... is 14:30:05 and never 14:30:04.
struct Moment {
    qint64 day;
    qint64 msOfDay;
};

// Jet counts the time of day away from zero before 1899-12-30 (-1.25 is
// 1899-12-29 06:00): the same moment on a line that runs one way.
double linearDays(double days)
{
    return days < 0 ? 2 * std::trunc(days) - days : days;
}

Moment momentOf(double jetDays)
{
    const qint64 ms = std::llround(linearDays(jetDays) * 86400000.0);
    qint64 day = ms / 86400000;
    qint64 rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --day;
    }
    return {day, rest};
}

QString dayText(double days)
{
    return QDate(1899, 12, 30).addDays(momentOf(days).day).toString(Qt::ISODate);
}

QString timeText(double days)
{
    return QTime(0, 0).addMSecs(int(momentOf(days).msOfDay)).toString(QStringLiteral("HH:mm:ss"));
}

bool isNumberType(const QString& fieldType)
{
    const QString type = fieldType.toUpper();
    return type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"));
}

bool isJetDate(const QString& rawType)
{
    return rawType.compare(QLatin1String("JETDATE"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// How a Jet moment is kept in a field, by the field's type and name.
MomentForm momentForm(const QString& field, const QString& fieldType)
{
    if (isNumberType(fieldType))
        return MomentForm::Days;
    const QString name = field.toUpper();
    // The operators' log-in moment and last sign of life are whole moments
    // whatever their names begin with.
    if (name == QLatin1String("HORACONNEXIO") || name == QLatin1String("CONTROL"))
        return MomentForm::DateTime;
    if (name.startsWith(QLatin1String("HORA")))
        return MomentForm::Time;
    if (name.contains(QLatin1String("DATAHORA")))
        return MomentForm::DateTime;
    if (name.startsWith(QLatin1String("DATA")))
        return MomentForm::Date;
    return MomentForm::ByValue;
}

// The same as typedValue, in SQL over a column of the copy.
QString typedExpression(const QString& column, const QString& rawType, const QString& field, const QString& fieldType)
{
    if (!isJetDate(rawType))
        return column;
    return QString::fromStdString(momentSql(momentForm(field, fieldType), column.toStdString()));
}

}  // namespace kx::jet::detail

namespace kx::jet {

QVariant typedValue(const QVariant& raw, const QString& rawType, const QString& field, const QString& fieldType)
{
    using namespace detail;
    if (raw.isNull())
        return raw;
    if (rawType.compare(QLatin1String("JETBOOL"), Qt::CaseInsensitive) == 0)
        return raw.toInt() != 0 ? 1 : 0;
    if (!isJetDate(rawType))
        return raw;
    const double days = raw.toDouble();
    const MomentForm form = momentForm(field, fieldType);
    if (form == MomentForm::Days)
        return raw;
    // Past the days SQLite's date functions know (years 4713 BC to 9999): no day at all, as they give.
    if (!std::isfinite(days) || days < -2415018.5 || days >= 2958466.0)
        return QVariant(QMetaType::fromType<QString>());
    switch (form) {
    case MomentForm::Days:
        return raw;
    case MomentForm::Date:
        return dayText(days);
    case MomentForm::Time:
        return timeText(days);
    case MomentForm::DateTime:
        return dayText(days) + ' ' + timeText(days);
    case MomentForm::ByValue:
        break;
    }
    return momentOf(days).msOfDay < 1000 ? dayText(days) : dayText(days) + ' ' + timeText(days);
}

}  // namespace kx::jet
