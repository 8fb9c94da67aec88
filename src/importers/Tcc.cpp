/*
 * Turns a folder of dBase tables into one scored contest and writes it to the database in three
 * steps. readTccFolder loads the six tables with the file names used in error messages; tccContest
 * joins them in memory by contest key, converts dates and times, marks duplicates and adds up the
 * score; storeTccContest inserts the result in one transaction. Bad source data is refused in the
 * first two steps, so the last one writes what it is given without checking it again.
 * listTccFolder comes first for a choice: the position and key it returns are what tccContest
 * expects.
 */
#include "importers/Tcc.h"

#include "importers/ImportTables.h"
#include "importers/TacLog.h"   // tacNumber
#include "shell/Callsigns.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Never returns, and tccContest depends on that: it dereferences optional times right after a
// check that ends here.
[[noreturn]] void refuse(const QString& file, const QString& why)
{
    throw ImportError(QStringLiteral("No se importa el concurso: %1 (fichero %2).").arg(why, file));
}

// Unlike listTccFolder, treats an absent table as an error. `found` receives the name as spelled
// on disk, which later messages quote instead of the name asked for.
DbaseTable readTable(const QString& folder, const QString& name, QString* found)
{
    std::optional<DbaseTable> t = openImportTable(folder, name);
    if (!t)
        throw ImportError(QStringLiteral("No se importa el concurso: falta el fichero %1 en la carpeta %2.")
                              .arg(name, QDir::toNativeSeparators(folder)));
    *found = QFileInfo(findFileAnyCase(folder, name)).fileName();
    return *t;
}

// The tables' own queries compare the contest key as text, without regard to case.
bool sameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The order of the QSO query: nulls first, numbers as numbers, texts without regard to case.
int compareValues(const QVariant& a, const QVariant& b)
{
    // A null against a value gives 0 - 1 = -1 and so sorts first; two nulls give 0, which lets the
    // next sort key decide.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : b.toDate() < a.toDate() ? 1 : 0;
    // Numeric only when both sides are doubles, so 9 comes before 10. Serials held as text fall
    // through to the text comparison, where "10" comes before "9" but "009" before "010".
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
        return a.toDouble() < b.toDouble() ? -1 : b.toDouble() < a.toDouble() ? 1 : 0;
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

}  // namespace

QList<TccFound> listTccFolder(const QString& folder)
{
    // No table means an empty list, so a folder without contests of this kind can be probed
    // without catching an exception.
    const std::optional<DbaseTable> table = openImportTable(folder, QStringLiteral("Clog.dbf"));
    if (!table)
        return {};
    const DbaseTable& clog = *table;
    QList<TccFound> out;
    const QList<DbaseRecord> live = clog.liveRecords();
    // The number handed out is the position among the live records, not among all records of the
    // file; tccContest indexes the same liveRecords() sequence with it.
    for (int i = 0; i < live.size(); ++i)
        out.append({i, clog.text(live[i], QStringLiteral("CLOG1")),
                    clog.text(live[i], QStringLiteral("CLOG2")) + QStringLiteral(" - ")
                        + clog.text(live[i], QStringLiteral("CLOG12"))});
    return out;
}

TccTables readTccFolder(const QString& folder)
{
    TccTables t;
    t.clog = readTable(folder, QStringLiteral("Clog.dbf"), &t.clogName);
    t.indic = readTable(folder, QStringLiteral("Indic.dbf"), &t.indicName);
    t.dlog = readTable(folder, QStringLiteral("DLOG.DBF"), &t.dlogName);
    t.plog = readTable(folder, QStringLiteral("PLOG.DBF"), &t.plogName);
    t.log = readTable(folder, QStringLiteral("LOG.DBF"), &t.logName);
    t.altres = readTable(folder, QStringLiteral("ALTRES.DBF"), &t.altresName);
    return t;
}

// Accepts a number or a numeric text. Null, unreadable and out-of-range values give no time, and
// the caller decides whether to refuse the import.
std::optional<QTime> tccTime(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double v = value.typeId() == QMetaType::Double ? (ok = true, value.toDouble())
                                                          : value.toString().trimmed().toDouble(&ok);
    // The bound is tested before rounding so that the integer conversion stays small. A value such
    // as 99.999 passes here, rounds to 10000 and is then stopped by the hour check.
    if (!ok || !std::isfinite(v) || v < 0 || v >= 100)
        return std::nullopt;
    // The hundredths are the minutes: 9.3 reads as 09.30.
    const long long cents = std::llround(v * 100);
    // Rounding matters because 0.29 * 100 is slightly under 29 in binary; truncation would lose a
    // minute. 23.59 gives 2359, hence 23 and 59, while 9.6 gives 960 and fails with minute 60.
    const int h = int(cents / 100), m = int(cents % 100);
    if (h > 23 || m > 59)
        return std::nullopt;
    return QTime(h, m);
}

// Returns an invalid date for null or unreadable input instead of throwing; each caller must test
// isValid() before using it.
QDate tccDate(const QVariant& value)
{
    QDate d = value.typeId() == QMetaType::QDate
                  ? value.toDate()
                  : QDate::fromString(value.toString().trimmed(), QStringLiteral("yyyyMMdd"));
    // Years before 1970 are taken as a lost century: 1904 becomes 2004. Only one century is added,
    // so 1850 ends as 1950.
    if (d.isValid() && d.year() < 1970) {
        const QDate moved(d.year() + 100, d.month(), d.day());
        // A 29 February whose target year is not a leap year cannot be built directly; addYears
        // then falls back to 28 February, as from 1600 to 1700.
        d = moved.isValid() ? moved : d.addYears(100);
    }
    return d;
}

TccContest tccContest(const TccTables& t, int record, const QString& key)
{
    // The columns are checked for all six tables before the first lookup by name.
    needImportFields(t.clog, t.clogName,
               {"CLOG1", "CLOG2", "CLOG4", "CLOG5", "CLOG6", "CLOG8", "CLOG9", "CLOG11", "CLOG12", "CLOG13", "CLOG14",
                "CLOG18", "CLOG19", "CLOG20", "CLOG22", "CLOG23", "CLOG24"});
    needImportFields(t.indic, t.indicName, {"INDIC1", "INDIC2", "INDIC3", "INDIC4", "INDIC5"});
    needImportFields(t.dlog, t.dlogName, {"DLOG1", "DLOG2", "DLOG3", "DLOG4", "DLOG5"});
    needImportFields(t.plog, t.plogName, {"PLOG1", "PLOG3", "PLOG4", "PLOG5"});
    needImportFields(t.log, t.logName,
               {"LOG1", "LOG2", "LOG3", "LOG4", "LOG5", "LOG6", "LOG7", "LOG8", "LOG9", "LOG10", "LOG11", "LOG12",
                "LOG18"});
    needImportFields(t.altres, t.altresName, {"ALTRES1", "ALTRES2"});

    const QList<DbaseRecord> contests = t.clog.liveRecords();
    // The position alone could point to another contest if the table changed after it was listed,
    // so the key must match too, exactly and with case. A null key skips that comparison; an empty
    // one that is not null does not.
    if (record < 0 || record >= contests.size()
        || (!key.isNull() && t.clog.text(contests[record], QStringLiteral("CLOG1")) != key))
        refuse(t.clogName, QStringLiteral("el concurso %1 ya no está en la tabla").arg(key));
    const DbaseRecord& cr = contests[record];
    auto ct = [&](const char* f) { return t.clog.text(cr, QString::fromLatin1(f)); };
    auto cv = [&](const char* f) { return t.clog.value(cr, QString::fromLatin1(f)); };

    TccContest c;
    c.key = ct("CLOG1");
    c.denominacio = ct("CLOG2");
    // "S" here overrides several columns below: category, repeats, scoring method and multiplier
    // type become fixed values whatever the table holds.
    c.special = ct("CLOG13") == QLatin1String("S");
    c.categoria = c.special ? QStringLiteral("Unica") : ct("CLOG24").trimmed();
    c.matricula = c.special ? ct("CLOG23") : ct("CLOG23").trimmed();
    c.repetirQsos = c.special || ct("CLOG8") == QLatin1String("S");
    const bool distance = c.special || cv("CLOG14").toDouble() == 1.0;
    c.metodePuntuacio = distance ? 1 : 2;
    // Only a special contest sets both rates. Otherwise one stays null, and storeTccContest then
    // leaves its column out of the INSERT.
    if (c.special)
        c.puntsKm = 1, c.puntsQso = 0;
    else if (distance)
        c.puntsKm = 1;
    else
        c.puntsQso = 1;
    c.tipusMultiplicadors = c.special ? 2 : 3;

    c.indicatiu = ct("CLOG12");
    c.indicatiuNet = IndicatiuNet(c.indicatiu, true);
    // The first row with the same net callsign wins. Name, address and town are set together or
    // not at all; storeTccContest tests only the name before dereferencing all three.
    for (const DbaseRecord& h : t.indic.liveRecords()) {
        if (IndicatiuNet(t.indic.text(h, QStringLiteral("INDIC1")), true) != c.indicatiuNet)
            continue;
        c.nom = t.indic.text(h, QStringLiteral("INDIC2")).trimmed();
        c.direccio = t.indic.text(h, QStringLiteral("INDIC3")).trimmed();
        c.poblacio = (t.indic.text(h, QStringLiteral("INDIC4")) + u' ' + t.indic.text(h, QStringLiteral("INDIC5"))).trimmed();
        break;
    }
    c.txRx = ct("CLOG9") + u' ' + ct("CLOG11");
    c.antena = ct("CLOG22");
    // Null stays null and is stored as such, distinct from 0. The 2e9 limit keeps the rounded
    // value within a signed 32-bit integer.
    if (const QVariant m = cv("CLOG19"); !m.isNull()) {
        bool ok = false;
        const double v = m.toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::fabs(v) > 2e9)
            refuse(t.clogName, QStringLiteral("el concurso %1 tiene un número de multiplicadores ilegible").arg(c.key));
        c.multiplicadors = qRound64(v);
    }
    c.qthLocator = ct("CLOG4");
    c.nomQth = ct("CLOG5");
    c.altitud = cv("CLOG6");

    // Rows keep their table order, which later becomes the part number. The number in a message is
    // the count of parts accepted so far plus one.
    for (const DbaseRecord& r : t.dlog.liveRecords()) {
        if (!sameKey(t.dlog.text(r, QStringLiteral("DLOG1")), c.key))
            continue;
        TccPart p;
        p.dataInici = tccDate(t.dlog.value(r, QStringLiteral("DLOG2")));
        p.dataFinal = tccDate(t.dlog.value(r, QStringLiteral("DLOG4")));
        const auto from = tccTime(t.dlog.value(r, QStringLiteral("DLOG3")));
        const auto to = tccTime(t.dlog.value(r, QStringLiteral("DLOG5")));
        if (!p.dataInici.isValid() || !p.dataFinal.isValid())
            refuse(t.dlogName, QStringLiteral("la parte %1 del concurso %2 no tiene una fecha válida").arg(c.parts.size() + 1).arg(c.key));
        if (!from || !to)
            refuse(t.dlogName, QStringLiteral("la parte %1 del concurso %2 no tiene una hora válida").arg(c.parts.size() + 1).arg(c.key));
        p.horaInici = *from;
        p.horaFinal = *to;
        c.parts.append(p);
    }

    for (const DbaseRecord& r : t.plog.liveRecords()) {
        if (!sameKey(t.plog.text(r, QStringLiteral("PLOG1")), c.key))
            continue;
        // Trimmed before the comparison, so padding does not make a second mode out of the same
        // text.
        const QString mode = t.plog.text(r, QStringLiteral("PLOG3")).trimmed();
        // The first row of a mode wins; modes compare without regard to case.
        if (std::any_of(c.modes.cbegin(), c.modes.cend(),
                        [&](const TccMode& m) { return m.mode.compare(mode, Qt::CaseInsensitive) == 0; }))
            continue;
        c.modes.append({mode, t.plog.value(r, QStringLiteral("PLOG4")), t.plog.value(r, QStringLiteral("PLOG5"))});
    }

    // The QSOs in order of date, time and serial sent, each key read once.
    struct Row {
        QVariantList keys;
        DbaseRecord record;
    };
    QList<Row> rows;
    const int iDate = t.log.fieldIndex(QStringLiteral("LOG1")), iTime = t.log.fieldIndex(QStringLiteral("LOG2")),
              iSent = t.log.fieldIndex(QStringLiteral("LOG5"));
    for (const DbaseRecord& r : t.log.liveRecords())
        if (sameKey(t.log.text(r, QStringLiteral("LOG12")), c.key))
            rows.append({{t.log.valueAt(r, iDate), t.log.valueAt(r, iTime), t.log.valueAt(r, iSent)}, r});
    // Order has consequences: the earliest of several equal contacts keeps its points, and the
    // position becomes NUM QSO. The stable sort leaves full ties in file order. Keys are the raw
    // values, so a null date sorts first and is refused in the loop below.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        for (qsizetype i = 0; i < a.keys.size(); ++i)
            if (const int d = compareValues(a.keys[i], b.keys[i]); d != 0)
                return d < 0;
        return false;
    });

    QSet<QString> seen;   // the duplicate keys met so far, without regard to case
    for (const Row& row : rows) {
        const DbaseRecord& r = row.record;
        auto lt = [&](const char* f) { return t.log.text(r, QString::fromLatin1(f)); };
        auto lv = [&](const char* f) { return t.log.value(r, QString::fromLatin1(f)); };
        // Counts from 1 in sorted order, the same number storeTccContest gives the QSO.
        const int n = int(c.qsos.size()) + 1;
        TccQso q;
        q.data = tccDate(lv("LOG1"));
        if (!q.data.isValid())
            refuse(t.logName, QStringLiteral("el QSO %1 del concurso %2 no tiene una fecha válida").arg(n).arg(c.key));
        const auto hora = tccTime(lv("LOG2"));
        if (!hora)
            refuse(t.logName, QStringLiteral("el QSO %1 del concurso %2 no tiene una hora válida").arg(n).arg(c.key));
        q.hora = *hora;
        q.indicatiu = lt("LOG3");
        if (q.indicatiu.trimmed().isEmpty())
            refuse(t.logName, QStringLiteral("el QSO %1 del concurso %2 no tiene indicativo").arg(n).arg(c.key));
        bool ok = false;
        const double part = lv("LOG11").toDouble(&ok);
        // Null is refused on its own, whatever the conversion reports. The limit keeps the part
        // number within a signed 16-bit integer before it is rounded.
        if (lv("LOG11").isNull() || !ok || !std::isfinite(part) || std::fabs(part) > 32767)
            refuse(t.logName, QStringLiteral("el QSO %1 del concurso %2 no tiene un número de parte válido").arg(n).arg(c.key));
        q.periode = int(std::lround(part));
        q.indicatiuNet = IndicatiuNet(q.indicatiu, true);
        q.rstEnviat = lt("LOG4");
        q.controlEnviat = lt("LOG5");
        q.rstRebut = lt("LOG6");
        // Also drives the control type below: "045" gives 1, a text without a leading number gives
        // 2. Each QSO overwrites the previous answer, and a contest without QSOs keeps the field's
        // default.
        q.controlRebut = lt("LOG7");
        q.qthLocator = lt("LOG8");
        q.mode = lt("LOG9");
        q.qrb = lv("LOG18");
        // Unreadable or non-finite points count as 0 and do not stop the import, unlike a bad
        // date, time, callsign or part number.
        const double punts = lv("LOG10").toDouble();
        q.punts = std::isfinite(punts) ? punts : 0;
        // The last QSO's received exchange says whether the contest sends serials.
        c.tipusControls = tacNumber(q.controlRebut) > 0 ? 1 : 2;
        // The part belongs to the key, so "EA3XX*1" and "EA3XX*2" are both valid contacts. Mode
        // does not, so a second mode in the same part is a duplicate.
        q.idRepeticio = q.indicatiuNet + u'*' + QString::number(q.periode);
        q.repetit = seen.contains(q.idRepeticio.toUpper());
        // A duplicate is kept and stored with 0 points, and counted. This happens whatever
        // repetirQsos says.
        if (q.repetit) {
            q.punts = 0;
            ++c.repetits;
        } else {
            seen.insert(q.idRepeticio.toUpper());
        }
        c.sumaPunts += q.punts;
        c.qsos.append(q);
    }
    // Without a positive multiplier the score is the plain sum, since multiplying by 0 would wipe
    // it out. Points of 100 and 250 plus a duplicate sum to 350; with 4 multipliers the result is
    // 1400, with null or 0 it stays 350.
    const qint64 m = c.multiplicadors.isNull() ? 0 : c.multiplicadors.toLongLong();
    c.puntuacioFinal = m > 0 ? c.sumaPunts * double(m) : c.sumaPunts;

    for (const DbaseRecord& r : t.altres.liveRecords())
        if (sameKey(t.altres.text(r, QStringLiteral("ALTRES2")), c.key))
            c.altres.append(t.altres.text(r, QStringLiteral("ALTRES1")));
    return c;
}

// Returns the new contest number and list number. Both are filled inside the transaction through
// references, and the child rows depend on them.
QPair<int, int> storeTccContest(const Database& db, const TccContest& c)
{
    int num = 0, idLlista = 0;
    db.transaction([&] {
        QStringList fields{"CODI PREDEFINIT", "DENOMINACIO", "CATEGORIA", "TIPUS DE CONTROLS", "TIPUS PUNTUACIO TOTAL",
                           "MATRICULA", "PERIODES", "REPETIR QSOS", "METODE PUNTUACIO", "TIPUS MULTIPLICADORS",
                           "REPETIR MULTIPLICADORS", "REPETIR MULTIPLICADORS PER MODE"};
        QVariantList values{10, c.denominacio, c.categoria, c.tipusControls, 1, c.matricula, int(c.parts.size()),
                            c.repetirQsos ? 1 : 0, c.metodePuntuacio, c.tipusMultiplicadors, 1, 1};
        // Names and values are matched by position, so an optional column must go through here to
        // extend both lists together.
        auto add = [&](const char* field, const QVariant& v) { fields << QString::fromLatin1(field), values << v; };
        if (!c.puntsKm.isNull())
            add("PUNTS/KM", c.puntsKm);
        if (!c.puntsQso.isNull())
            add("PUNTS/QSO", c.puntsQso);
        if (c.nom) {
            add("NOM", *c.nom);
            add("DIRECCIO", *c.direccio);
            add("POBLACIO", *c.poblacio);
        }
        // The column names contain spaces and slashes, so each needs brackets to be valid SQL.
        QStringList bracketed;
        for (const QString& f : fields)
            bracketed << bracket(f);
        db.exec(QStringLiteral("INSERT INTO [Dades generals] (%1) VALUES (%2)")
                    .arg(bracketed.join(QStringLiteral(", ")), QStringList(fields.size(), QStringLiteral("?")).join(u',')),
                values);
        // Must be read before the next INSERT, which would replace it with the id of the list row.
        num = int(db.lastInsertId());

        // Everything goes into a single active list on 144, the band also fixed in the title and
        // in each QSO row.
        db.exec(QStringLiteral("INSERT INTO [Llistes] ([NUM CONTEST], [ACTIVA], [INDICATIU], [INDICATIU NET], [BANDA], "
                               "[MODE], [TITOL DE LA LLISTA], [TX/RX], [ANTENA], [QSOS], [SUMAPUNTS], [MULTIPLICADORS], "
                               "[PUNTUACIO FINAL], [REPETITS], [NULS]) "
                               "VALUES (?, 1, ?, ?, 144, '', ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                {num, c.indicatiu, c.indicatiuNet, c.indicatiu + QStringLiteral(" - 144 Mhz."), c.txRx, c.antena,
                 int(c.qsos.size()), c.sumaPunts, c.multiplicadors, c.puntuacioFinal, c.repetits});
        idLlista = int(db.lastInsertId());

        int n = 0;
        // Parts are numbered from 1 in the order read, while a QSO's PERIODE comes from LOG11. The
        // contest has one locator, repeated for each part; GRID is its first four characters,
        // "JN11" for "JN11CK".
        for (const TccPart& p : c.parts)
            db.exec(QStringLiteral("INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [DATA INICI], "
                                   "[HORA INICI], [DATA FINAL], [HORA FINAL], [FACTOR MULTIPLICADOR], [QTH LOCATOR], "
                                   "[GRID], [NOM QTH], [ALTITUD]) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
                    {num, idLlista, ++n, toDb(p.dataInici), toDb(p.horaInici), toDb(p.dataFinal), toDb(p.horaFinal),
                     c.qthLocator, c.qthLocator.left(4), c.nomQth, c.altitud});

        for (const TccMode& m : c.modes)
            db.exec(QStringLiteral("INSERT INTO [Modes per concurs] ([NUM CONTEST], [MODE], [LLETRA], "
                                   "[FACTOR MULTIPLICADOR], [QSOS PER MULTIPLICADOR]) VALUES (?, ?, ?, ?, ?)"),
                    {num, m.mode, m.mode.left(1), m.factor, m.qsosPerMultiplicador});

        // Restarts the counter shared with the parts, so that the QSOs number from 1 as well.
        n = 0;
        for (const TccQso& q : c.qsos) {
            // Makes the multiplier id from the received exchange and the part: "045" in part 2
            // gives "045*2", so the same exchange is a different multiplier in another part.
            const QString periode = QString::number(q.periode);
            db.exec(QStringLiteral("INSERT INTO [QSO] ([ID LLISTA], [DATA], [HORA], [PERIODE], [NUM QSO], [INDICATIU], "
                                   "[INDICATIU NET], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], "
                                   "[MODE], [QTH LOCATOR], [GRID], [Multiplicadors], [QRB], [PUNTS], [ID REPETICIO], "
                                   "[REPETIT], [NUL], [BANDA], [ID MULTIPLICADOR]) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 0, 144, ?)"),
                    {idLlista, toDb(q.data), toDb(q.hora), q.periode, ++n, q.indicatiu, q.indicatiuNet, q.rstEnviat,
                     q.controlEnviat, q.rstRebut, q.controlRebut, q.mode, q.qthLocator, q.qthLocator.left(4), q.qrb,
                     q.punts, q.idRepeticio, q.repetit ? 1 : 0, q.controlRebut + u'*' + periode});
        }

        for (const QString& a : c.altres)
            db.exec(QStringLiteral("INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) VALUES (?, ?)"), {num, a});

        // Only a special contest gets this row; apart from the contest number its values are
        // constants, not data from the tables.
        if (c.special)
            db.exec(QStringLiteral("INSERT INTO [Estacions especials] ([NUM CONTEST], [INDICATIU], [ES MULTIPLICADOR], "
                                   "[PUNTS], [FACTOR MULTIPLICADOR]) VALUES (?, 'XQ5BNL', 1, 0, 1)"),
                    {num});
    });
    return {num, idLlista};
}

}  // namespace kx
