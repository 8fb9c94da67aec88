/*
 * Reads the band logs TACLog leaves on disk and turns them into contests of the program's own
 * database. scanTacFolder groups the logs of one date into a TacContest, storeTacContests and
 * readTacContests keep that list in a table between listing and import, and importTacContest
 * writes the chosen one. The calls, paths and bands of a contest are parallel lists: one index is
 * one band log. An import reads and checks its files first and refuses a bad one with an
 * ImportError before anything is written; the writing and the scoring then share one transaction.
 */
#include "importers/TacLog.h"

#include "importers/DbaseTable.h"
#include "shell/Callsigns.h"
#include "shell/InputFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace kx {

namespace {

// Also a marker: scanTacFolder replaces it with the first real name found and keeps that name from
// then on.
const QString kUnnamed = QStringLiteral("Contest ???");

// The fields of a whole QSO record.
constexpr qsizetype kRecordFields = 19;
// Far more key lines than a band log's header holds (a few dozen): a file
// of millions is no band log, and would be held whole.
constexpr qsizetype kKeyLines = 4096;
// Far more QSOs than a band of any contest holds: each record is held as
// its fields, many times its bytes in the file.
constexpr qsizetype kRecordsLimit = 50000;

// Does not return, so the code after a call can rely on the tested condition. scanTacFolder
// catches the error per band log, the import window per contest.
[[noreturn]] void refuse(const QString& path, const QString& why)
{
    throw ImportError(QStringLiteral("No se importa el concurso del fichero %1: %2.").arg(QDir::toNativeSeparators(path), why));
}

// Gives each line of `text` without its end, in place: a file of millions
// of short lines costs no more than its text. An empty last line is none.
template <class F>
void forEachLine(QStringView text, F&& line)
{
    // CR, LF and the pair CR LF each end a line, so A CR LF B gives A and B with no empty line
    // between them. The callback ends the walk by returning false.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        if (!line(text.sliced(start, i - start)))
            return;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        line(text.sliced(start));
}

// A band log's file in its folder, its name in any case: a folder copied
// from Windows may spell the names other than the program wrote them.
QString bandLogFile(const QString& folder, const QString& name)
{
    // When nothing is found the path is returned as asked for, so readTacLog reports the file as
    // not existing and messages can still name it.
    const QString found = findFileAnyCase(folder, name);
    return found.isEmpty() ? QDir(folder).filePath(name) : found;
}

QDate eightDigitDate(const QString& s)
{
    // 20030607 gives 7 June 2003. Anything but eight digits gives an invalid date, and so does a
    // month or day that does not exist, as QDate checks those itself.
    static const QRegularExpression eight(QStringLiteral("^\\d{8}$"));
    return eight.match(s).hasMatch() ? QDate(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt()) : QDate();
}

// HHMM with optional leading zeros ("905" is 09:05); invalid when it is none.
QTime qsoTime(const QString& s)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    if (!digits.match(s.trimmed()).hasMatch())
        return {};
    // For 905 the division gives 9 and the remainder 5. 2460 passes the digit test, but 24:60 is
    // no time and QTime makes it invalid.
    const int t = s.trimmed().toInt();
    return QTime(t / 100, t % 100);
}

// A leading number as a whole number; 0 when there is none or it is too
// large to be a count (a damaged file can hold any run of digits).
qint64 wholeNumber(const QString& s)
{
    // Any fraction is cut off. The bound keeps the cast defined, as converting a double beyond the
    // range of qint64 is not.
    const double v = tacNumber(s);
    return std::abs(v) < 1e15 ? qint64(v) : 0;
}

// A serial number written with three digits; one too large for that is kept as written.
QString threeDigits(const QString& s)
{
    // 7 becomes 007, 1234 stays 1234, and text without a leading number becomes 000.
    const double v = tacNumber(s);
    if (!(std::abs(v) < 1e15))
        return s.trimmed();
    return QStringLiteral("%1").arg(qint64(v), 3, 10, QLatin1Char('0'));
}

}  // namespace

// The first line with the key wins, whatever its case. A missing key gives a null string, which
// passes the same isEmpty tests as an empty value.
QString TacLogFile::value(const QString& key) const
{
    for (const auto& [k, v] : keys)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// A missing file is not an error here: the result has exists false and no keys, and the caller
// decides what that means. A file that exists but cannot be read throws ImportError.
TacLogFile readTacLog(const QString& path)
{
    TacLogFile f;
    if (!QFileInfo::exists(path))
        return f;
    QByteArray bytes;
    try {
        bytes = readInputFile(path);
    } catch (const InputFileError& e) {
        refuse(path, e.spanish);
    }
    f.exists = true;
    // Some versions save their logs as UTF-16.
    const QString text = withoutDosEnd(windowsText(bytes));
    // The decoded text is all that is needed from here on; freeing the raw bytes keeps them from
    // adding to the memory the lines take.
    bytes.clear();
    forEachLine(text, [&f, &path](QStringView line) {
        // Once [QSORECORDS] has been seen every further line is a QSO, so keys count only above
        // it. A blank line there is a record of one field, which ends the reading.
        if (f.hasSection) {
            // Tested before adding, so exactly 50000 records pass and one more refuses the file.
            // The key lines below are limited in the same way.
            if (f.records.size() == kRecordsLimit)
                refuse(path, QStringLiteral("tiene más de %1 QSOs").arg(kRecordsLimit));
            f.records.append(line.toString().split(u';'));
            // A record that is not whole refuses the band log (checkRecords):
            // what follows it is not read, however much there is.
            return f.records.last().size() >= kRecordFields;
        }
        if (line.compare(QLatin1String("[QSORECORDS]"), Qt::CaseInsensitive) == 0)
            f.hasSection = true;
        else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
            if (f.keys.size() == kKeyLines)
                refuse(path, QStringLiteral("tiene más de %1 líneas de claves").arg(kKeyLines));
            // The key is trimmed but the value is not; it runs past any further equals sign and is
            // cut at 500 characters. A line that starts with the equals sign has no key and is
            // passed over.
            f.keys.append({line.first(eq).trimmed().toString(), line.sliced(eq + 1).left(500).toString()});
        }
        return true;
    });
    return f;
}

QString LlegirPart(const QString& key, const QString& file) { return readTacLog(file).value(key); }

double tacNumber(const QString& value)
{
    // Takes the number at the start and ignores the rest: "2.5x" gives 2.5, "1,5" gives 1 and
    // "abc" gives 0. A number too large for a double gives 0 as well.
    static const QRegularExpression lead(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = lead.match(value);
    const double v = m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
    return std::isfinite(v) ? v : 0.0;
}

QString tacBandOfFolder(const QString& folderName)
{
    // Indexed by the letter after TL_, counted from @: in TL_C_1 the C minus @ is 3, which gives
    // 144. The range test below has to match this table, whose last index is 14.
    static const char* const bands[] = {"", "50", "70", "144", "220", "432", "902", "1296", "2300",
                                        "3400", "5700", "10000", "24000", "47000", "76000"};
    const QString name = folderName.toUpper();
    if (name.size() < 5 || !name.startsWith(QLatin1String("TL_")) || name[4] != u'_')
        return {};
    const int letter = name[3].unicode() - '@';
    if (letter < 0 || letter > 14)
        return {};
    return QString::fromLatin1(bands[letter]);
}

// Expects two levels: band folders, and in each of them one folder per contest. Logs with the same
// date in their folder names become one contest, whatever band folder holds them. The map returns
// the contests ordered by that id as text.
QList<TacContest> scanTacFolder(const QString& folder, QStringList* unread)
{
    QMap<QString, TacContest> found;
    const QDir root(folder);
    for (const QString& bandDir : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString band = tacBandOfFolder(bandDir);
        if (band.isNull())
            continue;
        const QDir bandPath(root.filePath(bandDir));
        for (const QString& n : bandPath.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (n.size() < 8)
                continue;   // no date in its name: nothing to file it under
            // Six characters after the first two: AB030607 gives 030607. Whether they form a date
            // is not tested here; importTacContest refuses them if they do not.
            const QString id = n.mid(2, 6);
            const QString dat = bandLogFile(bandPath.filePath(n), n + QStringLiteral(".DAT"));
            const QString ssi = bandLogFile(bandPath.filePath(n), n + QStringLiteral(".SSI"));
            // A file that cannot be read leaves out its band log; the others are still listed.
            TacLogFile datFile, ssiFile;
            // Both files are read before the contest's entry is made, so a failure leaves no
            // half-filled contest in the map.
            try {
                datFile = readTacLog(dat);
                ssiFile = readTacLog(ssi);
            } catch (const ImportError& e) {
                if (unread)
                    unread->append(e.message());
                continue;
            }
            // Also empty when the .DAT file does not exist, so such folders are skipped together
            // with logs that name no call.
            const QString call = datFile.value(QStringLiteral("OWNCALL"));
            if (call.isEmpty())
                continue;
            TacContest& c = found[id];
            if (c.id.isEmpty())
                c.id = id, c.denominacio = kUnnamed;
            // The name in the .SSI file comes before the comment in the .DAT file. Across bands,
            // the first log that has either one names the contest.
            QString name = ssiFile.value(QStringLiteral("PCONTESTNAME"));
            if (name.isEmpty())
                name = datFile.value(QStringLiteral("COMMENT"));
            if (!name.isEmpty() && c.denominacio == kUnnamed)
                c.denominacio = name;
            // Appended together to keep the three lists parallel.
            c.bands.append(band);
            c.paths.append(dat);
            c.calls.append(call);
        }
    }
    return found.values();
}

void storeTacContests(const Database& extres, const QList<TacContest>& contests)
{
    // Deleting and refilling share one transaction, so the old list is not lost without the new
    // one taking its place.
    extres.transaction([&] {
        extres.exec(QStringLiteral("DELETE FROM [ImportTAC]"));
        for (const TacContest& c : contests)
            extres.exec(QStringLiteral("INSERT INTO [ImportTAC] ([ID], [DENOMINACIO], [INDICATIUS], [RUTES], [BANDES]) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        {c.id, c.denominacio, c.calls.join(u','), c.paths.join(u','), c.bands.join(u',')});
    });
}

QList<TacContest> readTacContests(const Database& extres)
{
    QList<TacContest> out;
    for (const QSqlRecord& r : extres.select(QStringLiteral(
             "SELECT [ID], [DENOMINACIO], [INDICATIUS], [RUTES], [BANDES] FROM [ImportTAC] ORDER BY [ID]"))) {
        TacContest c;
        c.id = r.value(0).toString();
        c.denominacio = r.value(1).toString();
        // Undoes the joins of storeTacContests. An empty column comes back as one empty item, not
        // as an empty list.
        c.calls = r.value(2).toString().split(u',');
        c.paths = r.value(3).toString().split(u',');
        c.bands = r.value(4).toString().split(u',');
        out.append(c);
    }
    return out;
}

QDate tacKeyDate(const QString& id)
{
    static const QRegularExpression six(QStringLiteral("^\\d{6}$"));
    if (!six.match(id).hasMatch())
        return {};
    // Years below 30 belong to the 2000s: 030607 is 7 June 2003, while 990101 is 1 January 1999
    // and a leading 30 means 1930.
    const int yy = id.left(2).toInt();
    return QDate(yy < 30 ? 2000 + yy : 1900 + yy, id.mid(2, 2).toInt(), id.mid(4, 2).toInt());
}

QString tacListEntry(const TacContest& c, int idioma)
{
    static const char* const es[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    static const char* const ca[] = {"GEN", "FEB", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OCT", "NOV", "DES"};
    const QDate d = tacKeyDate(c.id);
    // 030607 starts the entry as 2003 JUN 07, eleven characters; an id that is no date is padded
    // to the same width so that the names line up. Any idioma but 0 picks the Catalan months.
    QString entry = d.isValid() ? QStringLiteral("%1 %2 %3")
                                      .arg(d.year())
                                      .arg(QString::fromLatin1((idioma ? ca : es)[d.month() - 1]))
                                      .arg(d.day(), 2, 10, QLatin1Char('0'))
                                : c.id.leftJustified(11);
    entry += QStringLiteral("    ") + c.denominacio + QStringLiteral(" - ");
    QStringList logs;
    for (int k = 0; k < c.calls.size() && k < c.bands.size(); ++k)
        logs.append(c.calls[k] + QStringLiteral(" en ") + c.bands[k] + QStringLiteral(" Mhz."));
    return entry + logs.join(QStringLiteral(", "));
}

namespace {

struct PartSpan {
    QDate from, to;
    QTime fromTime, toTime;
};

// The part of a band log: the dates of the entry's header when both are
// valid, otherwise worked out from the band log's own QSOs.
PartSpan partSpan(const TacLogFile& ssi, const TacLogFile& dat, const QDate& contestDate)
{
    const QDate begin = eightDigitDate(ssi.value(QStringLiteral("PDATEBEGIN")));
    const QDate end = eightDigitDate(ssi.value(QStringLiteral("PDATEEND")));
    // No times are taken from the header, so the part runs from the start of its first day to the
    // last minute of its last.
    if (ssi.exists && begin.isValid() && end.isValid())
        return {begin, end, QTime(0, 0), QTime(23, 59)};
    // e1 starts above any real date: if it is unchanged after the loop, the log had no records and
    // the day in the contest's id is used instead.
    qint64 e1 = 99999999, e2 = 2359, l1 = 0, l2 = 0;
    for (const QStringList& r : dat.records) {
        // Relies on checkRecords having passed the log, since a short record might have no second
        // field.
        const qint64 d = r[0].toLongLong(), t = r[1].trimmed().toLongLong();
        if (d < e1) {
            e1 = d;
            if (t < e2)
                e2 = t;
        }
        if (d > l1) {
            l1 = d;
            if (t > l2)
                l2 = t;
        }
    }
    if (e1 == 99999999)
        return {contestDate, contestDate, QTime(0, 0), QTime(23, 59, 59)};
    PartSpan p;
    const QDate first = eightDigitDate(QString::number(e1));
    const QDate last = eightDigitDate(QString::number(l1));
    // A first QSO on Sunday moves the start back to Saturday 14:00. One single QSO on Sunday 8
    // June 2003 at 09:30 gives a part from the 7th at 14:00 to the 8th at 14:00.
    if (first.dayOfWeek() == Qt::Sunday)
        p.from = first.addDays(-1), p.fromTime = QTime(14, 0);
    else
        p.from = first, p.fromTime = e2 > 1400 ? QTime(14, 0) : QTime(int(e2 / 100), 0);
    // A last QSO on Saturday moves the end on to Sunday 14:00. On a weekday, a single QSO at 18:30
    // gives 14:00 to 19:00, and one at 09:30 gives 09:00 to 14:00.
    if (last.dayOfWeek() == Qt::Saturday)
        p.to = last.addDays(1), p.toTime = QTime(14, 0);
    else if (e2 <= 1400)
        p.to = last, p.toTime = QTime(14, 0);
    else   // the hour after the latest time; past 23:00 the day's last minute
        p.to = last, p.toTime = l2 / 100 + 1 > 23 ? QTime(23, 59) : QTime(int(l2 / 100) + 1, 0);
    return p;
}

// Every record of a band log must be whole before anything is written.
void checkRecords(const QString& path, const TacLogFile& dat)
{
    // The size test has to come first: the two tests after it read fields 0 and 1, and the import
    // reads up to field 18. Messages number the QSOs from 1.
    for (int i = 0; i < dat.records.size(); ++i) {
        const QStringList& r = dat.records[i];
        const QString where = QStringLiteral("el QSO %1").arg(i + 1);
        if (r.size() < kRecordFields)
            refuse(path, where + QStringLiteral(" tiene menos de %1 campos").arg(kRecordFields));
        if (!eightDigitDate(r[0]).isValid())
            refuse(path, where + QStringLiteral(" tiene una fecha errónea (%1)").arg(r[0]));
        if (!qsoTime(r[1]).isValid())
            refuse(path, where + QStringLiteral(" tiene una hora errónea (%1)").arg(r[1]));
    }
}

QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

}  // namespace

// Settles name, exchange, points and multipliers from the first band's files, then writes one list
// per band. Returns the new contest's number; *lastList receives the id of the last band's list,
// so the pointer must not be null.
int importTacContest(const Database& db, const Database& extres, const TacContest& tac, int* lastList,
                     const RecountProgress& progress)
{
    // value(0) gives an empty path when there is none, so even a contest without any band can be
    // refused with a message.
    if (tac.calls.isEmpty() || tac.paths.size() < tac.calls.size() || tac.bands.size() < tac.calls.size())
        refuse(tac.paths.value(0), QStringLiteral("la lista de bandas está incompleta"));
    const QDate contestDate = tacKeyDate(tac.id);
    const QString firstDatPath = tac.paths[0].trimmed();
    if (!contestDate.isValid())
        refuse(firstDatPath, QStringLiteral("el nombre de su carpeta no es una fecha"));
    const QFileInfo firstDat(firstDatPath);
    // Swaps the extension: AB030607.DAT loses its last three characters and gains SSI. This one
    // file serves all bands of the contest.
    const QString firstSsiPath = bandLogFile(firstDat.path(), firstDat.fileName().chopped(3) + QStringLiteral("SSI"));
    QList<TacLogFile> dats;
    for (int j = 0; j < tac.calls.size(); ++j) {
        const QString path = tac.paths[j].trimmed();
        TacLogFile dat = readTacLog(path);
        if (!dat.exists)
            refuse(path, QStringLiteral("no existe"));
        // Done for each band before the transaction starts, so a bad record in the last log leaves
        // nothing of the first one behind.
        checkRecords(path, dat);
        dats.append(dat);
    }
    const TacLogFile& dat1 = dats[0];
    const TacLogFile ssi = readTacLog(firstSsiPath);
    // These two decide the exchange and the scoring, so each must be a number from end to end; for
    // the other keys tacNumber turns a missing value into 0.
    for (const char* key : {"QSOUSED", "QSOCALCMETHOD"}) {
        const QString v = dat1.value(QString::fromLatin1(key)).trimmed();
        bool numeric = false;
        v.toDouble(&numeric);
        if (!numeric)
            refuse(firstDatPath, QStringLiteral("falta el valor numérico de %1").arg(QString::fromLatin1(key)));
    }
    auto s = [&](const char* key) { return ssi.value(QString::fromLatin1(key)); };
    auto d = [&](const char* key) { return dat1.value(QString::fromLatin1(key)); };

    QString name = s("PCONTESTNAME");
    if (name.isEmpty())
        name = d("COMMENT");
    if (name.isEmpty())
        name = QStringLiteral("<Desconocido>");
    const QString denominacio = name + QStringLiteral(" (TACLog) - ") + contestDate.toString(QStringLiteral("dd/MM/yyyy"));
    const QString exchange = d("OWNOPTIONALEXCHANGE");
    // 1 stands for serial numbers, 2 for one fixed exchange sent in each QSO, 3 for neither. A
    // nonzero QSOUSED wins over an exchange text when both are present.
    const int controls = tacNumber(d("QSOUSED")) != 0 ? 1 : (!exchange.isEmpty() ? 2 : 3);
    double points = tacNumber(d("QSOPOINTSMULTIPLIER"));
    if (points == 0)
        points = 1;
    const int calc = int(wholeNumber(d("QSOCALCMETHOD")));
    // Method 1 stores points in [PUNTS/KM] and 2 in [PUNTS/QSO], each with 0 in the other column;
    // 3 leaves both null.
    const int method = calc == 1 ? 1 : calc == 2 ? 2 : 3;
    const double w = tacNumber(d("WWLMULTIPLIER")), x = tacNumber(d("OPTIONALEXCHANGEMULTIPLIER")),
                 dx = tacNumber(d("DXCCMULTIPLIER"));
    // 1 means WWLMULTIPLIER alone, 2 the exchange alone, 4 none, and 3 whatever remains. With w at
    // 500 and the others at 0 the result is 1; a dx of 1 beside it makes it 3.
    const int multipliers = (w > 0 && x == 0 && dx == 0)   ? 1
                            : (x > 0 && w == 0 && dx == 0) ? 2
                            : (w == 0 && x == 0 && dx == 0) ? 4
                                                            : 3;
    QString remarks;
    for (int k = 0; k <= 9; ++k) {
        const QString line = ssi.value(QStringLiteral("IREM%1").arg(k));
        if (!line.isEmpty())
            remarks += (k > 0 ? QStringLiteral("\r\n") : QString()) + line;
    }
    // These texts stay null when their sources are empty, so that textOrNull stores NULL and not a
    // lone blank or comma.
    const QString address = s("RADDRL1").isEmpty() ? QString() : (s("RADDRL1") + u' ' + s("RADDRL2")).left(50);
    const QString town = s("RPOSTAL").isEmpty() && s("RCITY").isEmpty() ? QString() : (s("RPOSTAL") + u' ' + s("RCITY")).left(50);
    const QString rig = s("STXEQ").isEmpty() && s("SRXEQ").isEmpty() ? QString() : (s("STXEQ") + QStringLiteral(", ") + s("SRXEQ")).left(200);

    int numContest = 0;
    db.transaction([&] {
        db.exec(QStringLiteral(
                    "INSERT INTO [Dades generals] ([DENOMINACIO], [CODI PREDEFINIT], [CATEGORIA], [NOM], [DIRECCIO], "
                    "[POBLACIO], [PAIS], [E-MAIL], [TIPUS DE CONTROLS], [MATRICULA], [TIPUS PUNTUACIO TOTAL], [PERIODES], "
                    "[REPETIR QSOS], [METODE PUNTUACIO], [PUNTS/KM], [PUNTS/QSO], [TIPUS MULTIPLICADORS], "
                    "[REPETIR MULTIPLICADORS], [REPETIR MULTIPLICADORS PER MODE], [COMENTARIS]) "
                    "VALUES (?, 999, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, 0, ?, ?, ?, ?, 2, 2, ?)"),
                {denominacio, s("PSECTION").isEmpty() ? QStringLiteral("<?" "?>") : s("PSECTION"),
                 textOrNull(s("RNAME").left(50)), textOrNull(address), textOrNull(town),
                 textOrNull(s("RCOUNTRY").left(50)), textOrNull(s("RHOMEBBS").left(200)), controls,
                 controls == 2 ? QVariant(exchange) : QVariant(), method,
                 method == 3 ? QVariant() : QVariant(method == 1 ? points : 0.0),
                 method == 3 ? QVariant() : QVariant(method == 2 ? points : 0.0), multipliers, textOrNull(remarks)});
        // Read right after its insert, before the next one changes it; the rows written below
        // refer to this number.
        numContest = int(db.lastInsertId());
        for (int j = 0; j < tac.calls.size(); ++j) {
            const QString call = tac.calls[j];
            const QString band = tac.bands[j];
            db.exec(QStringLiteral("INSERT INTO [Llistes] ([NUM CONTEST], [ACTIVA], [INDICATIU], [INDICATIU NET], [BANDA], "
                                   "[MODE], [TITOL DE LA LLISTA], [TX/RX], [ANTENA]) VALUES (?, 1, ?, ?, ?, '', ?, ?, ?)"),
                    {numContest, call, IndicatiuNet(call, true), wholeNumber(band),
                     call + QStringLiteral(" - ") + band + QStringLiteral(" Mhz."), textOrNull(rig),
                     textOrNull(s("SANT").left(200))});
            const int idLlista = int(db.lastInsertId());
            *lastList = idLlista;
            const TacLogFile& dat = dats[j];
            // ssi belongs to the first band, so its dates, when valid, apply to each list. Only
            // without them does each band get a span from its own QSOs.
            const PartSpan part = partSpan(ssi, dat, contestDate);
            const QString locator = dat.value(QStringLiteral("OWNWWL"));
            db.exec(QStringLiteral("INSERT INTO [Periodes] ([NUM CONTEST], [NUM PERIODE], [DATA INICI], [HORA INICI], "
                                   "[DATA FINAL], [HORA FINAL], [FACTOR MULTIPLICADOR], [QTH LOCATOR], [GRID], [ALTITUD], "
                                   "[NUM LLISTA]) VALUES (?, 1, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
                    {numContest, toDb(part.from), toDb(part.fromTime), toDb(part.to), toDb(part.toTime), locator,
                     locator.left(4), wholeNumber(s("SASL")), idLlista});
            // A band without QSOs still keeps the list and period rows written above.
            if (!dat.hasSection || dat.records.isEmpty())
                continue;
            int n = 0;
            for (const QStringList& r : dat.records) {
                ++n;
                const QString indicatiu = IndicatiuNet(r[2], false);
                QString rstSent = r[4], rstRcvd = r[6];
                // Records marked D or E are stored too, flagged in [REPETIT] or [NUL], but with 59
                // for both reports and no multiplier key.
                const bool repetit = r[18] == QLatin1String("D"), nul = r[18] == QLatin1String("E");
                if (repetit || nul)
                    rstSent = rstRcvd = QStringLiteral("59");
                // Serial numbers come from fields 5 and 7 and are padded. Otherwise the sent side
                // is the fixed exchange or NULL, and the received side is field 8.
                const QVariant sent = controls == 1 ? QVariant(threeDigits(r[5])) : controls == 2 ? QVariant(exchange) : QVariant();
                const QString rcvd = controls == 1 ? threeDigits(r[7]) : r[8];
                const QString mode = r[3] == QLatin1String("2") ? QStringLiteral("CW")
                                     : r[3] == QLatin1String("6") ? QStringLiteral("FM")
                                                                  : QStringLiteral("SSB");
                const QString grid = r[9].left(4);
                // Filled only when a single kind of multiplier counts: the four-character grid for
                // 1, so JN11AB gives JN11, or the received exchange for 2.
                const QVariant key = repetit || nul ? QVariant() : multipliers == 1 ? QVariant(grid)
                                                               : multipliers == 2 ? QVariant(rcvd)
                                                                                  : QVariant();
                db.exec(QStringLiteral("INSERT INTO [QSO] ([ID LLISTA], [DATA], [HORA], [PERIODE], [NUM QSO], [INDICATIU], "
                                       "[DXCC], [INDICATIU NET], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], "
                                       "[CONTROL REBUT], [MODE], [QTH LOCATOR], [GRID], [REPETIT], [NUL], [BANDA], "
                                       "[ID MULTIPLICADOR]) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {idLlista, toDb(eightDigitDate(r[0])), toDb(qsoTime(r[1])), n, indicatiu,
                         QuinPais(indicatiu, extres), IndicatiuNet(r[2], true), rstSent, sent, rstRcvd, rcvd, mode,
                         r[9], grid, repetit ? 1 : 0, nul ? 1 : 0, wholeNumber(band), key});
            }
            // n also counts the QSOs flagged as repeated or null, as it goes up for each record.
            db.exec(QStringLiteral("UPDATE [Llistes] SET [QSOS] = ? WHERE [ID LLISTA] = ?"), {n, idLlista});
        }
        const char* const modes[] = {"SSB", "CW", "FM"};
        for (const char* m : modes)
            db.exec(QStringLiteral("INSERT INTO [Modes per concurs] ([NUM CONTEST], [MODE], [LLETRA], "
                                   "[FACTOR MULTIPLICADOR], [QSOS PER MULTIPLICADOR]) VALUES (?, ?, ?, 1, 0)"),
                    {numContest, QString::fromLatin1(m), QString(QLatin1Char(m[0]))});
        // Both keys are joined before splitting, so "A;B" and "C" give three rows. Empty parts, as
        // left by a doubled semicolon, are dropped.
        QString operators = s("MOPL1");
        if (!s("MOPL2").isEmpty())
            operators = operators.isEmpty() ? s("MOPL2") : operators + u';' + s("MOPL2");
        for (const QString& op : operators.split(u';', Qt::SkipEmptyParts))
            db.exec(QStringLiteral("INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) VALUES (?, ?)"),
                    {numContest, op});
        // In the import's transaction: an imported contest is never left unscored.
        RecalcularConcurs(db, numContest, progress);
    });
    return numContest;
}

}  // namespace kx
