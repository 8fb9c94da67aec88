/*
 * Gives the export writers their common ground: contest data from the database, stored values
 * turned into text, Windows-1252 encoding and the writing of planned files. ExportSource loads the
 * contest's general row once and queries lists, periods and QSOs on request. Stored dates and
 * times in the usual shape are copied digit by digit; others go through a full parse. writeFiles
 * takes the plans in order, settles each name, asks before replacing and stops at the first
 * refusal.
 */
#include "exchange/ExportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace kx {

namespace {

// Ends with a blank so that an order clause can be joined to it directly.
constexpr char kQsoFields[] =
    "SELECT [DATA], [HORA], [INDICATIU], [MODE], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], "
    "[QTH LOCATOR], [GRID], [DXCC], [BANDA], [PUNTS], [REPETIT], [NUL] FROM [QSO] WHERE [ID LLISTA] = ? ";
// The cast sorts serials as numbers, 2 before 10. Texts with the same number, such as "007" and
// "7", are then settled by the text itself, and the ID settles what is still equal.
constexpr char kOrderSerial[] =
    "ORDER BY CAST([CONTROL ENVIAT] AS INTEGER), [CONTROL ENVIAT], [DATA], [HORA], [ID]";
constexpr char kOrderTime[] = "ORDER BY [DATA], [HORA], [ID]";

// Accepts ASCII digits only, because twoDigits subtracts '0'; QChar::isDigit would let digits of
// other scripts through.
bool digit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The caller must have checked that both places exist and hold digits.
int twoDigits(QStringView s, qsizetype at)
{
    return (s[at].unicode() - u'0') * 10 + (s[at + 1].unicode() - u'0');
}

// "YYYY-MM-DD" at the start, a date of the calendar; the rarer shapes go
// through the slower reading that knows them all.
bool plainStoredDate(QStringView s)
{
    // Only the first ten characters are looked at, so "2024-05-04 00:00:00" passes as well.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return false;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!digit(s[i]))
            return false;
    }
    const int year = twoDigits(s, 0) * 100 + twoDigits(s, 2);
    const int month = twoDigits(s, 5);
    const int day = twoDigits(s, 8);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 0 is refused because QDate has none. The month is checked here, before it is used as an
    // index into kDays.
    if (year == 0 || month < 1 || month > 12 || day < 1)
        return false;
    // 2000 is a leap year and 1900 is not, so "1900-02-29" is refused here.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "HH:MM:SS" at the end, a time of the day.
bool plainStoredTime(QStringView s)
{
    if (s.size() < 8)
        return false;
    // Reading from the end lets a time with a date before it pass: "1899-12-30 09:30:00" counts as
    // 09:30:00.
    s = s.last(8);
    if (s[2] != u':' || s[5] != u':')
        return false;
    for (const int i : {0, 1, 3, 4, 6, 7}) {
        if (!digit(s[i]))
            return false;
    }
    return twoDigits(s, 0) < 24 && twoDigits(s, 3) < 60 && twoDigits(s, 6) < 60;
}

// A pattern whose only fields are two-digit runs of `letters` (and "yyyy"),
// the rest plain punctuation: its digits can be copied from the stored text.
bool copyablePattern(QStringView pattern, const char* letters)
{
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        // "yyMMdd" passes with three runs of two. "MMM" is refused because a name cannot be copied
        // from digits, "d" because it would need the leading zero removed, and a quote because
        // quoted text needs the real formatter. Characters above 0x7f are refused before toLatin1
        // could alter them.
        if (c.isLetter() || c == u'\'') {
            if (c.unicode() > 0x7f || !std::strchr(letters, c.toLatin1()) || !(run == 2 || (c == u'y' && run == 4)))
                return false;
        }
        i += run;
    }
    return true;
}

// Writes the pattern with its runs taken from `digits` ("YYYY-MM-DD" or
// "HH:MM:SS").
template <class Out>
void writePattern(Out& out, QStringView pattern, QStringView digits)
{
    // Expects a pattern that copyablePattern has passed. "yyMMdd" with "2024-05-04" takes two
    // characters at 2, 5 and 8 and gives "240504". The case of the letter separates month, at 5,
    // from minute, at 3.
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (!c.isLetter())
            out << pattern.sliced(i, run);
        else if (c == u'y')
            out << (run == 4 ? digits.first(4) : digits.sliced(2, 2));
        else
            out << digits.sliced(c == u'M' ? 5 : c == u'd' ? 8 : c == u'H' ? 0 : c == u'm' ? 3 : 6, 2);
        i += run;
    }
}

// Code points of bytes 0x80 to 0x9F; 0 where Windows-1252 has no character.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The full rows are for qsos(), the short ones below for qsoRows(). Both pairs share the order
// clauses, so the two ways of reading give the same sequence.
const QString kQsoOrderSerial = QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ") + QLatin1String(kOrderSerial);
const QString kQsoOrderTime = QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ") + QLatin1String(kOrderTime);
const QString kQsoRowsSerial = QLatin1String(kQsoFields) + QLatin1String(kOrderSerial);
const QString kQsoRowsTime = QLatin1String(kQsoFields) + QLatin1String(kOrderTime);

}  // namespace

ExportError::ExportError(const QString& message) : std::runtime_error(message.toStdString()) {}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    appendWindows1252(out, text);
    return out;
}

QString fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // A char may be signed, and 0x80 would then be negative and miss the test below. As
        // unsigned it finds the first entry of kHigh and becomes U+20AC. A byte without a
        // character there, such as 0x81, keeps its own value, as do those from 0xA0 on.
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

// The last line gets its CR LF too; an empty list gives no bytes.
QByteArray joinLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        appendWindows1252(out, line);
        out += "\r\n";
    }
    return out;
}

void writeLines(const QString& path, const QStringList& lines)
{
    ExportText out(path);
    for (const QString& line : lines)
        (out << line).endLine();
    out.finish();
}

QString basePath(const QString& folder, const QString& name)
{
    return fileInFolder(folder, name);
}

// The rest is joined to the file name, not to the folder: base "out/log" with "-x.edi" gives
// "log-x.edi" in "out".
QString besideBase(const QString& basePath, const QString& rest)
{
    const QFileInfo base(basePath);
    return fileInFolder(base.path(), base.fileName() + rest);
}

// Base "log" with call EA3XYZ, band 144 and mode SSB gives "log-EA3XYZ144SSB.edi". Lists that
// agree in these three get the same name here; writeFiles tells them apart.
QString listFileName(const QString& basePath, const QSqlRecord& list, const QString& extension)
{
    return besideBase(basePath, QLatin1Char('-') + fieldText(list, QStringLiteral("INDICATIU NET")) + listBand(list) +
                                    fieldText(list, QStringLiteral("MODE")) + extension);
}

QString withinField(QString text, QStringView separators)
{
    for (QChar& c : text) {
        // As ExportText writes it: a control character is a blank first.
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
        // Works character for character, so the length stays: "A;B" with ";" becomes "A_B". A tab
        // is kept unless it is itself a separator.
        if (separators.contains(c))
            c = QLatin1Char('_');
    }
    return text;
}

// Null gives an empty text, and a text that is no number comes back unchanged. Numeric text is
// rewritten, so "007" becomes "7".
QString plainNumber(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return v.toString();
    // Whole values lose their decimals: 144.0 gives "144". Below 1e15 a double holds whole numbers
    // exactly and the cast to qint64 cannot overflow.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Fifteen digits hide the binary rounding, so a sum of 0.1 and 0.2 is written "0.3".
    return QString::number(d, 'g', 15);
}

QString listBand(const QSqlRecord& list)
{
    const QVariant v = list.value(QStringLiteral("BANDA"));
    // Trimming matters for a band that is no number, which plainNumber returns as it stands and
    // which goes into file names.
    return plainNumber(v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v);
}

namespace {

// Appends to a QString the way ExportText is written to.
struct StringOut {
    // Held by reference, so a StringOut must not outlive its string.
    QString& s;
    StringOut& operator<<(QStringView v)
    {
        s += v;
        return *this;
    }
};

// The copy is taken only if both the stored text and the pattern allow it; either one failing
// leads to the parse. A date that cannot be read writes nothing, which leaves the caller's field
// empty.
template <class Out>
void putStoredDate(Out& out, QStringView stored, QStringView pattern)
{
    if (plainStoredDate(stored) && copyablePattern(pattern, "yMd")) {
        writePattern(out, pattern, stored);
        return;
    }
    const QDate d = dateFromDb(stored.toString());
    if (d.isValid())
        out << QStringView(d.toString(pattern));
}

// Works as putStoredDate does. The copy is given the last eight characters because those are what
// plainStoredTime checked.
template <class Out>
void putStoredTime(Out& out, QStringView stored, QStringView pattern)
{
    if (plainStoredTime(stored) && copyablePattern(pattern, "Hms")) {
        writePattern(out, pattern, stored.last(8));
        return;
    }
    const QTime t = timeFromDb(stored.toString());
    if (t.isValid())
        out << QStringView(t.toString(pattern));
}

}  // namespace

void writeStoredDate(ExportText& out, QStringView stored, QStringView pattern)
{
    putStoredDate(out, stored, pattern);
}

void writeStoredTime(ExportText& out, QStringView stored, QStringView pattern)
{
    putStoredTime(out, stored, pattern);
}

// Adds to what `out` already holds, by the same rules as the ExportText form.
void appendStoredDate(QString& out, QStringView stored, QStringView pattern)
{
    StringOut o{out};
    putStoredDate(o, stored, pattern);
}

void appendStoredTime(QString& out, QStringView stored, QStringView pattern)
{
    StringOut o{out};
    putStoredTime(o, stored, pattern);
}

QString fieldText(const QSqlRecord& r, const QString& field)
{
    // A field the record does not have gives an invalid QVariant, which counts as null, so a
    // missing column reads as empty too.
    const QVariant v = r.value(field);
    return v.isNull() ? QString() : v.toString();
}

ExportSource::ExportSource(Database d, int c) : db(std::move(d)), contest(c)
{
    const auto rows =
        db.select(QStringLiteral("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?"), {contest});
    // A contest without a general row ends the construction with DbError, so an ExportSource that
    // exists has a filled `general`.
    if (rows.isEmpty())
        throw DbError(QStringLiteral("No contest %1").arg(contest));
    general = rows.first();
}

// A null type reads as 0, which means no serials and QSOs in order of time.
int ExportSource::exchangeKind() const
{
    return general.value(QStringLiteral("TIPUS DE CONTROLS")).toInt();
}

QString ExportSource::generalText(const QString& field) const
{
    return fieldText(general, field);
}

QList<QSqlRecord> ExportSource::activeLists() const
{
    // A null in ACTIVA fails the comparison, so such a list is not exported. The order by ID keeps
    // file order and the numbering of equal names the same from one run to the next.
    return db.select(QStringLiteral("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0 "
                                    "ORDER BY [ID LLISTA]"),
                     {contest});
}

QStringList ExportSource::otherOperators() const
{
    QStringList calls;
    for (const QSqlRecord& r : db.select(
             QStringLiteral("SELECT [INDICATIU] FROM [Altres operadors] WHERE [NUM CONTEST] = ? ORDER BY rowid"),
             {contest}))
        calls << fieldText(r, QStringLiteral("INDICATIU"));
    return calls;
}

QList<QSqlRecord> ExportSource::parts(qint64 idLlista) const
{
    // The order matters to the EDI writer, which takes the station's place from the first row.
    return db.select(QStringLiteral("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ? ORDER BY rowid"), {idLlista});
}

QList<QSqlRecord> ExportSource::qsos(qint64 idLlista) const
{
    return db.select(exchangeKind() == 1 ? kQsoOrderSerial : kQsoOrderTime, {idLlista});
}

// Steps through the list with the columns of kQsoFields, where qsos() holds the complete rows
// together in memory.
Cursor ExportSource::qsoRows(qint64 idLlista) const
{
    return db.cursor(exchangeKind() == 1 ? kQsoRowsSerial : kQsoRowsTime, {idLlista});
}

bool ExportSource::hasQsos(qint64 idLlista) const
{
    // Stops at the first row found instead of counting; with no row the value is invalid.
    return db.scalar(QStringLiteral("SELECT 1 FROM [QSO] WHERE [ID LLISTA] = ? LIMIT 1"), {idLlista}).isValid();
}

// If "log.edi" is taken the next tries are "log-2.edi" and "log-3.edi". Names are compared in
// small letters because on Windows "Log.edi" and "log.edi" are one file. The chosen name is added
// to `taken`, so callers need not do it.
QString unusedName(const QString& stem, const QString& extension, QSet<QString>& taken)
{
    QString name = stem + extension;
    for (int k = 2; taken.contains(name.toLower()); ++k)
        name = stem + QLatin1Char('-') + QString::number(k) + extension;
    taken.insert(name.toLower());
    return name;
}

ExportOutcome writeFiles(const QList<PlannedFile>& files, const OverwriteQuestion& ask)
{
    ExportOutcome outcome;
    QSet<QString> taken;
    for (const PlannedFile& file : files) {
        const QFileInfo planned(file.path);
        const QString suffix = planned.suffix();
        const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        // Settling the name comes before the look at the disk. Two plans with one path thus become
        // two files, and the second does not ask to replace what the first has just written.
        const QString path = unusedName(file.path.chopped(extension.size()), extension, taken);
        if (pathTaken(path)) {
            // Without a question function an existing path counts as refused. Files written before
            // the refusal stay and are listed in the outcome; the plans after it are not tried.
            if (!ask || !ask(path)) {
                outcome.refused = true;
                return outcome;
            }
            clearPath(path);
        }
        ExportText out(path);
        file.write(out);
        out.finish();
        outcome.written << path;
    }
    return outcome;
}

}  // namespace kx
