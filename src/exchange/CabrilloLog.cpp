#include "exchange/CabrilloLog.h"

#include "shell/StartUp.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace kx {

namespace {

QString left(const QString& s, int width)
{
    return s.leftJustified(width, QLatin1Char(' '));
}

QString soapboxText(const QString& comments)
{
    QString s = comments;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    for (QChar& c : s) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return s;
}

QString withoutLeadingBlanks(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

// Blanks part the columns of a QSO line: none may stand inside a value, the
// no-break space (byte A0 of the code page, a blank to many readers) included.
constexpr QStringView kColumnBreaks = u" \t\u00A0";

// An exchange and its following blank; five blanks when there is none, so
// the columns after it stay in place.
void writeExchangeColumn(ExportText& out, QStringView exchange)
{
    if (exchange.isEmpty())
        out << QLatin1StringView("     ");
    else
        out.paddedValue(exchange, 4, kColumnBreaks) << ' ';
}

// A log's file name in pieces: the mode goes in only where two lists would
// otherwise share a name (432 SSB and 432 CW).
struct FileName {
    QString stem;       // callsign and band, or callsign and mode
    QString extension;  // ".log", or "." and the band
    QString mode;       // what tells two lists of one band apart; "" when the stem has it
};

// Names that differ without regard to case, so that no log replaces another
// on any file system: the mode where two lists share a band, then a number
// for lists that the mode does not tell apart either.
QStringList uniqueFileNames(const QList<FileName>& names)
{
    const auto key = [](const QString& name) { return name.toLower(); };
    QHash<QString, int> plain;
    for (const FileName& n : names)
        ++plain[key(n.stem + n.extension)];
    QStringList out;
    QSet<QString> taken;
    for (const FileName& n : names) {
        QString stem = n.stem;
        if (plain.value(key(n.stem + n.extension)) > 1)
            stem += n.mode;
        out << unusedName(stem, n.extension, taken);
    }
    return out;
}

}  // namespace

QString cabrilloContestName(int code)
{
    switch (code) {
    case 2: return QStringLiteral("Combinado de Marzo");
    case 3: return QStringLiteral("CADIZ, TACITA DE PLATA");
    case 4: return QStringLiteral("Memorial XQ2JPH");
    case 5: return QStringLiteral("Mediterráneo");
    case 6: return QStringLiteral("Sant Sadurní Capital del País del Cava");
    case 7: return QStringLiteral("Atlántico");
    case 8: return QStringLiteral("Nacional de VHF");
    case 9: return QStringLiteral("IARU Región 1 VHF");
    case 11: return QStringLiteral("QSL VHF");
    case 12: return QStringLiteral("IARU Región 1 UHF/Microondas");
    case 20: return QStringLiteral("Costa del Sol");
    case 21: return QStringLiteral("QSL");
    case 23: return QStringLiteral("Combinado de Marzo");
    case 24: return QStringLiteral("Nacional de VHF");
    case 25: return QStringLiteral("Nacional de FM");
    default: return {};
    }
}

QString cabrilloMode(const QString& mode)
{
    const QString m = mode.trimmed().toUpper();
    if (m == QLatin1String("CW"))
        return QStringLiteral("CW ");
    if (m == QLatin1String("FM"))
        return QStringLiteral("FM ");
    if (m == QLatin1String("RTTY") || m == QLatin1String("FSK"))
        return QStringLiteral("RY ");
    static const char* const digital[] = {"PSK", "JT", "FT", "MSK", "Q65", "FSK441", "OLIVIA", "MFSK",
                                          "HELL", "PKT", "PACTOR", "DIGI", "DATA", "ROS", "THOR", "DOMINO"};
    for (const char* d : digital) {
        if (m.startsWith(QLatin1String(d)))
            return QStringLiteral("DG ");
    }
    return QStringLiteral("PH ");
}

void setCabrilloNameLine(QStringList& lines, int box, const QString& text)
{
    if (lines.isEmpty() || box < 0 || box > 3)
        return;
    const int entry = CabrilloNameLine + box;
    if (entry >= lines.size())
        return;
    lines[entry] = (box == 0 ? QStringLiteral("NAME: ") : QStringLiteral("ADDRESS: ")) + text.toUpper();
}

QList<CabrilloLog> cabrilloLogs(const ExportSource& src)
{
    const auto G = [&src](const char* f) { return src.generalText(QString::fromLatin1(f)); };
    const int code = src.general.value(QStringLiteral("CODI PREDEFINIT")).toInt();
    const QStringList operators = src.otherOperators();
    const QString soap = soapboxText(G("COMENTARIS FULL RESUM"));
    QList<CabrilloLog> logs;
    QList<FileName> names;
    for (const QSqlRecord& list : src.activeLists()) {
        const auto L = [&list](const char* f) { return fieldText(list, QString::fromLatin1(f)); };
        const qint64 id = list.value(QStringLiteral("ID LLISTA")).toLongLong();
        const QString band = L("BANDA");
        const QString call = L("INDICATIU");
        CabrilloLog log;
        log.name = G("NOM");
        log.address = G("DIRECCIO");
        log.city = G("POBLACIO");
        log.country = G("PAIS");
        // Every "/" goes, not only the first: a name must stay in the chosen
        // folder, and be one the stick it is sent on takes.
        const QString callPart = portableFileNamePart(call);
        const QString bandPart = portableFileNamePart(band == QLatin1String("1296") ? QStringLiteral("12") : band);
        const QString modePart = portableFileNamePart(L("MODE"));
        if (code == 6 || code == 39)
            names << FileName{callPart + QLatin1Char('-') + modePart, QLatin1Char('.') + bandPart, {}};
        else
            names << FileName{callPart + QLatin1Char('-') + bandPart, QStringLiteral(".log"), modePart};

        QString contestName = G("DENOMINACIO");
        if (code != 999) {
            const QString fromTable = cabrilloContestName(code).trimmed();
            if (!fromTable.isEmpty()) {
                contestName = fromTable;
                if ((code == 4 || code == 20) && band == QLatin1String("50"))
                    contestName += QStringLiteral(" 50Mhz");
            }
        }
        qint64 score = list.value(QStringLiteral("PUNTUACIO FINAL")).toLongLong();
        if (code == 6 && L("MODE") == QLatin1String("FM"))
            score += list.value(QStringLiteral("PUNTUACIO FINAL2")).toLongLong();

        QStringList& out = log.lines;
        out << QStringLiteral("START-OF-LOG: 2.0") << QStringLiteral("CONTEST: ") + contestName
            << QStringLiteral("CALLSIGN: ") + call << QStringLiteral("CATEGORY: ") + G("CATEGORIA").toUpper()
            << QStringLiteral("CLAIMED-SCORE: ") + QString::number(score) << QStringLiteral("ARRL-SECTION: DX")
            << QStringLiteral("NAME: ") + log.name.toUpper() << QStringLiteral("ADDRESS: ") + log.address.toUpper()
            << QStringLiteral("ADDRESS: ") + log.city.toUpper() << QStringLiteral("ADDRESS: ") + log.country.toUpper()
            << QStringLiteral("OPERATORS: ") + operators.join(QLatin1Char(','));
        for (int i = 0; i < 3; ++i)
            out << QStringLiteral("SOAPBOX: ") + withoutLeadingBlanks(soap.mid(i * 50, 50));
        out << QStringLiteral("CREATED-BY: Kestrelog %1.%2").arg(kProgramVersion.major).arg(kProgramVersion.minor);

        const QList<QSqlRecord> parts = src.parts(id);
        const QString ownLocator =
            parts.isEmpty() ? QString() : fieldText(parts.first(), QStringLiteral("QTH LOCATOR"));
        // What every QSO line of the log repeats, put together once.
        QString head = QStringLiteral("QSO: ");
        head += withinField(band == QLatin1String("1296") ? QStringLiteral("1.2") : band, kColumnBreaks)
                    .rightJustified(5, QLatin1Char(' '));
        head += QLatin1Char(' ');
        const QString own = left(withinField(call, kColumnBreaks), 13) + QLatin1Char(' ');
        const QString ownPlace = left(withinField(ownLocator, kColumnBreaks), 6) + QLatin1Char(' ');
        ExportText qsoLines;
        QString lastMode, lastModeCode;
        for (Cursor q = src.qsoRows(id); q.next();) {
            const QString mode = q.text(QsoMode);
            if (mode != lastMode || lastModeCode.isEmpty()) {
                lastModeCode = cabrilloMode(mode);
                lastMode = mode;
            }
            qsoLines << head << lastModeCode;
            writeStoredDate(qsoLines, q.text(QsoDate), u"yyyy-MM-dd");
            qsoLines << ' ';
            writeStoredTime(qsoLines, q.text(QsoTime), u"HHmm");
            qsoLines << ' ' << own;
            qsoLines.paddedValue(q.text(QsoRstSent), 3, kColumnBreaks) << ' ';
            writeExchangeColumn(qsoLines, q.text(QsoSent));
            qsoLines << ownPlace;
            qsoLines.paddedValue(q.text(QsoCall), 13, kColumnBreaks) << ' ';
            qsoLines.paddedValue(q.text(QsoRstReceived), 3, kColumnBreaks) << ' ';
            writeExchangeColumn(qsoLines, q.text(QsoReceived));
            qsoLines.paddedValue(q.text(QsoLocator), 6, kColumnBreaks);
            qsoLines.endLine();
        }
        out += qsoLines.takeLines();
        out << QStringLiteral("END-OF-LOG:");
        logs << log;
    }
    const QStringList unique = uniqueFileNames(names);
    for (int i = 0; i < logs.size(); ++i)
        logs[i].fileName = unique.at(i);
    return logs;
}

QStringList writeCabrilloLogs(const QString& folder, const QList<CabrilloLog>& logs)
{
    QStringList written;
    for (const CabrilloLog& log : logs) {
        const QString path = fileInFolder(folder, log.fileName);
        writeLines(path, log.lines);
        written << path;
    }
    return written;
}

}  // namespace kx
