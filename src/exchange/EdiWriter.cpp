/*
 * Writes the REG1TEST log of a list from the contest's database rows. exportEdi plans a file for
 * each active list and hands the plans to writeFiles, which calls writeEdi back with the open
 * output; ediLines runs the same writeEdi and returns its lines. writeEdi puts out the header
 * keys, then the remarks, then the records. The records are built in a separate part first,
 * because the line that opens their section states how many there are.
 */
#include "exchange/EdiWriter.h"

#include "scoring/DistanceFigures.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "shell/TextRoutines.h"

#include <QSet>

namespace kx {

namespace {

// Duplicates and annulled QSOs are left out. Between equal distances the lowest ID wins, so
// repeated exports name the same QSO.
const QString kBestDistance = QStringLiteral(
    "SELECT [INDICATIU], [QTH LOCATOR], [QRB] FROM [QSO] WHERE [ID LLISTA] = ? AND [REPETIT] = 0 AND [NUL] = 0 "
    "ORDER BY [QRB] DESC, [ID] LIMIT 1");

// A count of 7 becomes "7;0;1".
QString count3(qint64 n)
{
    return QString::number(n) + QStringLiteral(";0;1");
}

}  // namespace

// Goes through writeEdiSerial, so a serial asked for alone has the same form as one inside a
// record.
QString ediSerial(const QString& stored)
{
    ExportText out;
    writeEdiSerial(out, stored);
    out.endLine();
    return out.takeLines().first();
}

void writeEdiSerial(ExportText& out, QStringView stored)
{
    bool ok = false;
    // Blanks around the number and zeros before it do not matter: " 007 " is read as 7. Negative
    // numbers and text that is no number take the branch below.
    const qint64 n = stored.trimmed().toLongLong(&ok);
    if (!ok || n < 0) {
        out.value(stored, u";");
        return;
    }
    // Puts out one zero for each of 1000, 100 and 10 that n is below: 7 gives "0007", 45 gives
    // "0045" and 0 gives "0000". From 1000 on nothing is added, and 12345 keeps its five digits.
    for (qint64 limit = 1000; limit > 1 && n < limit; limit /= 10)
        out << '0';
    out.number(n);
}

// The comparison is exact, so "ssb" in small letters gives 0.
int ediModeCode(const QString& mode)
{
    if (mode == QLatin1String("SSB"))
        return 1;
    if (mode == QLatin1String("CW"))
        return 2;
    if (mode == QLatin1String("FM"))
        return 6;
    if (mode == QLatin1String("RTTY"))
        return 7;
    return 0;
}

QString ediFileName(const QString& basePath, const QSqlRecord& list)
{
    return listFileName(basePath, list, QStringLiteral(".edi"));
}

namespace {

// `kind` decides where exchanges go. With 1 they are serials, written in the number fields of the
// records. With other kinds the received text goes into the exchange field, and 2 also fills PExch
// and CExcs.
void writeEdi(ExportText& out, const ExportSource& src, const QSqlRecord& list)
{
    const qint64 id = list.value(QStringLiteral("ID LLISTA")).toLongLong();
    const int kind = src.exchangeKind();
    const auto L = [&list](const char* f) { return fieldText(list, QString::fromLatin1(f)); };
    const auto G = [&src](const char* f) { return src.generalText(QString::fromLatin1(f)); };
    // An empty value still writes "key=", so a key without data keeps its line.
    const auto key = [&out](const char* k, const QString& v) { (out << QLatin1StringView(k) << '=' << v).endLine(); };

    out << QLatin1StringView("[REG1TEST;1]");
    out.endLine();
    key("TName", G("DENOMINACIO"));

    const QList<QSqlRecord> parts = src.parts(id);
    QString locator, qthName, altitude;
    // Without periods there is no station data either: the locator, place name and altitude stay
    // empty and so do their keys.
    if (parts.isEmpty()) {
        key("TDate", QString());
    } else {
        // The place is that of the first period, while the dates below span the whole set. Periods
        // of 4 to 5 May and 11 to 12 May 2024 give "20240504;20240512".
        locator = fieldText(parts.first(), QStringLiteral("QTH LOCATOR"));
        qthName = fieldText(parts.first(), QStringLiteral("NOM QTH"));
        altitude = plainNumber(parts.first().value(QStringLiteral("ALTITUD")));
        QDate first = dateFromDb(parts.first().value(QStringLiteral("DATA INICI")));
        QDate last = dateFromDb(parts.first().value(QStringLiteral("DATA FINAL")));
        for (const QSqlRecord& p : parts) {
            const QDate from = dateFromDb(p.value(QStringLiteral("DATA INICI")));
            const QDate to = dateFromDb(p.value(QStringLiteral("DATA FINAL")));
            // An unreadable date is passed over, and the first valid one replaces an invalid start
            // value. If none is valid, the text of that date is empty and the ";" remains.
            if (from.isValid() && (!first.isValid() || from < first))
                first = from;
            if (to.isValid() && (!last.isValid() || to > last))
                last = to;
        }
        key("TDate", first.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(';') +
                         last.toString(QStringLiteral("yyyyMMdd")));
    }
    key("PCall", L("INDICATIU"));
    key("PWWLo", locator);
    key("PExch", kind == 2 ? G("MATRICULA") : QString());
    key("PAdr1", qthName);
    key("PAdr2", QString());
    key("PSect", G("CATEGORIA"));
    // Unlike the keys around it, PBand is left out altogether when the band has no name in the
    // table.
    const QString band = startup::bandName(state().TaulaBandesEDI, listBand(list));
    if (!band.isEmpty())
        key("PBand", band);
    key("PClub", QString());
    key("RName", G("NOM"));
    const QStringList operators = src.otherOperators();
    // Without other operators the list's own callsign stands as the responsible one.
    key("RCall", operators.isEmpty() ? L("INDICATIU") : operators.first());
    key("RAdr1", G("DIRECCIO"));
    key("RAdr2", QString());
    key("RPoCo", QString());
    key("RCity", G("POBLACIO"));
    key("RCoun", G("PAIS"));
    key("RPhon", QString());
    key("RHBBS", QString());
    QStringList operatorFields;
    // The calls are joined with ";", so a ";" inside one becomes "_"; otherwise it would read as
    // two operators.
    for (const QString& op : operators)
        operatorFields << withinField(op, u";");
    key("MOpe1", operatorFields.join(QLatin1Char(';')));
    key("MOpe2", QString());
    key("STXEq", L("TX/RX"));
    key("SPowe", QString());
    key("SRXEq", L("TX/RX"));
    key("SAnte", L("ANTENA"));
    key("SAntH", QStringLiteral(" 10;") + altitude);
    key("CQSOs", plainNumber(list.value(QStringLiteral("QSOS"))) + QStringLiteral(";1"));
    key("CQSOP", plainNumber(list.value(QStringLiteral("SUMAPUNTS"))));

    // Counted over the QSOs that score, as the score counts them, so that the
    // claimed squares never include a duplicate's.
    const DistanceFigures figures(src.db, int(id));
    const qint64 squares = figures.QuinsQTHs();
    // With no squares the value is written as zero, whereas exchanges and countries leave theirs
    // empty.
    key("CWWLs", squares > 0 ? count3(squares) : QStringLiteral("0;0;1"));
    key("CWWLB", QStringLiteral("0"));
    const qint64 exchanges = kind == 2 ? figures.distinctExchanges() : 0;
    key("CExcs", exchanges > 0 ? count3(exchanges) : QString());
    key("CExcB", QStringLiteral("0"));
    const qint64 countries = figures.QuinsDXCC();
    key("CDXCs", countries > 0 ? count3(countries) : QString());
    key("CDXCB", QStringLiteral("0"));
    key("CToSc", plainNumber(list.value(QStringLiteral("PUNTUACIO FINAL"))));
    const auto best = src.db.select(kBestDistance, {id});
    // Three subfields: call, locator and distance. The two texts lose their own ";" first so that
    // the number of subfields holds. With no scoring QSO the value is empty.
    key("CODXC", best.isEmpty() ? QString()
                                : withinField(fieldText(best.first(), QStringLiteral("INDICATIU")), u";") +
                                      QLatin1Char(';') +
                                      withinField(fieldText(best.first(), QStringLiteral("QTH LOCATOR")), u";") +
                                      QLatin1Char(';') + plainNumber(best.first().value(QStringLiteral("QRB"))));

    out << QLatin1StringView("[Remarks]");
    out.endLine();
    const QVariant comments = src.general.value(QStringLiteral("COMENTARIS FULL RESUM"));
    if (!comments.isNull()) {
        for (QString line : PartirLinies(comments.toString(), 70, QStringLiteral("C")).mid(1)) {
            // A remark never opens a section of its own, whatever blanks a
            // reader skips before its first character.
            qsizetype first = 0;
            while (first < line.size() && line.at(first).isSpace())
                ++first;
            // A remark "  [END]" goes out as "  (END]", so the section line a reader looks for
            // cannot come from the operator's text.
            if (first < line.size() && line.at(first) == QLatin1Char('['))
                line[first] = QLatin1Char('(');
            (out << line).endLine();
        }
    }

    // First occurrences in this file; only QSOs that count (neither annulled
    // nor duplicate) with a value earn the mark. Every contest marks its new
    // squares and countries; a new exchange is marked only where exchanges
    // are multipliers (type 2), so that the exchange marks a reader adds up
    // give the contest's count.
    QSet<QString> exchSeen, squareSeen, countrySeen;
    const int multiplierType = src.general.value(QStringLiteral("TIPUS MULTIPLICADORS")).toInt();
    const bool exchangesCount = kind == 2 && multiplierType == 2;
    const bool serials = kind == 1;
    // The test of `counts` must come before the insertion: a duplicate or annulled QSO then does
    // not use up a square, and the next one that scores still earns the mark. Values are compared
    // in capitals, so "jn11" and "JN11" are one.
    const auto firstTime = [](QSet<QString>& seen, const QString& value, bool counts) {
        if (!counts || value.isEmpty())
            return false;
        const QString upper = value.toUpper();
        if (seen.contains(upper))
            return false;
        seen.insert(upper);
        return true;
    };
    // The records go after their count: they are put together first.
    ExportText records = out.part();
    // The separator goes out with or without the mark, which keeps the later fields in their
    // places.
    const auto mark = [&records](bool on) {
        if (on)
            records << 'N';
        records << ';';
    };
    // Rows come one at a time from the cursor in the order of the contest's type. A line may read
    // "240504;0930;EA3XYZ;1;59;0007;59;0012;;JN11BK;123;;N;;", fifteen fields of which the last is
    // empty.
    for (Cursor q = src.qsoRows(id); q.next();) {
        const bool duplicate = q.value(QsoDuplicate).toBool();
        const bool counts = !duplicate && !q.value(QsoAnnulled).toBool();
        const QString received = q.text(QsoReceived);
        writeStoredDate(records, q.text(QsoDate), u"yyMMdd");
        records << ';';
        writeStoredTime(records, q.text(QsoTime), u"HHmm");
        records << ';';
        // Call, reports and locator are cut to 14, 3 and 6 characters before they are written.
        records.value(QStringView(q.text(QsoCall)).left(14), u";") << ';';
        records.number(ediModeCode(q.text(QsoMode))) << ';';
        records.value(QStringView(q.text(QsoRstSent)).left(3), u";") << ';';
        // Without serials both number fields stay empty, but their separators remain. The sent
        // exchange is then not repeated in the records.
        if (serials)
            writeEdiSerial(records, q.text(QsoSent));
        records << ';';
        records.value(QStringView(q.text(QsoRstReceived)).left(3), u";") << ';';
        if (serials)
            writeEdiSerial(records, received);
        records << ';';
        if (!serials)
            records.value(received, u";");
        records << ';';
        records.value(QStringView(q.text(QsoLocator)).left(6), u";") << ';';
        records.plainNumber(q.value(QsoPoints)) << ';';
        // The && skips firstTime where exchanges do not multiply, so no exchange is marked or
        // remembered.
        mark(exchangesCount && firstTime(exchSeen, received, counts));
        // The mark follows the stored grid, not the locator written above.
        mark(firstTime(squareSeen, q.text(QsoGrid), counts));
        mark(firstTime(countrySeen, q.text(QsoDxcc), counts));
        // The last field has no separator after it, which leaves fourteen in the line.
        if (duplicate)
            records << 'D';
        records.endLine();
    }
    // An empty list keeps its (empty) section: readers expect it.
    (out << QLatin1StringView("[QSORecords;")).number(records.lineCount()) << ']';
    out.endLine();
    // The count has to be taken before this line, as the records are moved away here.
    out.append(std::move(records));
}

}  // namespace

QStringList ediLines(const ExportSource& src, const QSqlRecord& list)
{
    ExportText out;
    writeEdi(out, src, list);
    return out.takeLines();
}

ExportOutcome exportEdi(const ExportSource& source, const QString& basePath, const OverwriteQuestion& ask)
{
    QList<PlannedFile> files;
    // The list is captured by value because it is the loop's variable and the writer runs after
    // the loop. The source can be held by reference, since writeFiles calls the writers before
    // exportEdi returns.
    for (const QSqlRecord& list : source.activeLists())
        files.append({ediFileName(basePath, list), [&source, list](ExportText& out) { writeEdi(out, source, list); }});
    return writeFiles(files, ask);
}

}  // namespace kx
