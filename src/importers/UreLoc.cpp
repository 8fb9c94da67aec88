/*
 * Turns the contests that URELOC keeps in dBASE files into database contests. A fixed table links
 * each contest to its participant file and its QSO files; listUreFolder walks it to show what a
 * folder offers, and the entry number it returns selects the contest in importUreContest. The
 * import first reads and checks each file it finds, and only then opens one transaction that
 * writes the contest, its modes, and a list, its QSOs and a period per file. The band, and for the
 * last entry the mode, come from the file's name. The recount closes the same transaction.
 */
#include "importers/UreLoc.h"

#include "exchange/EdiImport.h"   // ImportError
#include "importers/ImportTables.h"
#include "scoring/Recount.h"
#include "shell/Callsigns.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <cmath>

namespace kx {

// Built on the first call and shared afterwards. The entry number is the row's position, and
// importUreContest both indexes the table with it and tests for entries 8, 9 and 10 by number, so
// moving or inserting a row changes which contest those tests meet. The code is separate from the
// entry: entry 9 has code 12 and entry 10 has code 11.
const QList<UreContest>& ureContests()
{
    static const QList<UreContest> table = [] {
        const struct {
            const char* name;
            int code;
            const char* participant;
            const char* files;
        } rows[] = {{"Combinado de Marzo V-UHF", 2, "MARPART", "MARVHFFO,MARUHFFO,MARSHFFO"},
                    {"Tacita de Plata", 3, "TACPART", "TACVHFFO"},
                    {"Memorial XQ2JPH", 4, "MEMPAR", "MEMVHFFO,MEMUHFFO,MEMSHFFO,MEM50"},
                    {"Mediterraneo", 5, "MEDPART", "MEDVHFFO,MEDUHFFO,MEDSHFFO"},
                    {"Pais del Cava", 6, "CAVAPAR", "CAVVHFFO"},
                    {"Atlántico", 7, "ATLPAR", "ATLVHFFO,ATLUHFFO,ATLSHFFO"},
                    {"Nacional V-UHF", 8, "NACPART", "NACVHFFO,NACUHFFO,NACSHFFO"},
                    {"IARU VHF", 9, "IARVHFPA", "IARVHFFO"},
                    {"IARU UHF", 12, "IARUHFPA", "IARUHFFO,IARSHFFO"},
                    {"QSL Olot", 11, "QSLVHFPA", "QSLVHFFM,QSLVHFFO"}};
        QList<UreContest> out;
        int entry = 0;
        for (const auto& r : rows)
            out.append({++entry, QString::fromUtf8(r.name), r.code, QString::fromLatin1(r.participant),
                        QString::fromLatin1(r.files).split(u',')});
        return out;
    }();
    return table;
}

namespace {

std::optional<DbaseTable> openTable(const QString& folder, const QString& base)
{
    return openImportTable(folder, base + QStringLiteral(".DBF"));
}

// Pads a serial number with zeros: 7.0 and " 7 " both give "007" at width 3, while 1234 stays
// "1234". Text that is no whole number, such as "A5" or a blank, comes back trimmed but otherwise
// unchanged.
QString digits(const QVariant& v, int width)
{
    // A number too large to be a serial (a damaged table) is kept as the table shows it.
    const double d = v.toDouble();
    // The bound also keeps the cast to qint64 within range. From 1e15 up the 'g' format gives an
    // exponent, as in "2e+15", which toLongLong refuses, so the text is returned unpadded.
    const QString t = v.typeId() != QMetaType::Double ? v.toString().trimmed()
                      : std::abs(d) < 1e15            ? QString::number(qint64(d))
                                                      : QString::number(d, 'g', 15);
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')) : t;
}

}  // namespace

// Runs in table order and passes over a contest whose participant file is absent or has no live
// record. The line is made from the first live record, the same one importUreContest takes its
// data from.
QList<UreFound> listUreFolder(const QString& folder)
{
    QList<UreFound> out;
    for (const UreContest& c : ureContests()) {
        const auto t = openTable(folder, c.participant);
        if (!t)
            continue;
        const QList<DbaseRecord> live = t->liveRecords();
        if (live.isEmpty())
            continue;
        out.append({c.entry, c.name + QStringLiteral(" - ") + t->text(live[0], QStringLiteral("INDICATIVO"))
                                 + QStringLiteral(" - ") + t->text(live[0], QStringLiteral("FECHA"))});
    }
    return out;
}

// `entry` must be 1 to 10, as it indexes the contest table directly. The participant file is
// required, but a missing QSO file just leaves out its band. `read` is called before a table's
// fields are checked, so it also sees a table that is then refused.
int importUreContest(const Database& db, const QString& folder, int entry,
                     const std::function<void(const DbaseTable&, const QString&)>& read)
{
    const UreContest& c = ureContests().at(entry - 1);
    const QString partFile = c.participant + QStringLiteral(".DBF");
    const auto part = openTable(folder, c.participant);
    if (!part || part->liveRecords().isEmpty())
        throw ImportError(QStringLiteral("No se importa el concurso: falta el fichero %1 o está vacío.").arg(partFile));
    const DbaseTable& pt = *part;
    if (read)
        read(pt, QFileInfo(findFileAnyCase(folder, partFile)).fileName());
    const DbaseRecord p = pt.liveRecords()[0];
    needImportFields(pt, partFile, {"INDICATIVO", "LOCATOR"});
    struct Band {
        QString file;
        DbaseTable table;
    };
    // The tables are kept here so that reading and checking end before the transaction starts; a
    // refusal in this loop comes before any insert.
    QList<Band> bands;
    for (const QString& base : c.qsoFiles) {
        const auto t = openTable(folder, base);
        if (!t)
            continue;
        if (read)
            read(*t, QFileInfo(findFileAnyCase(folder, base + QStringLiteral(".DBF"))).fileName());
        needImportFields(*t, base + QStringLiteral(".DBF"),
                   {"c_fecha", "C_HORA", "C_INDI", "C_CONT_ENV", "C_NUM_ENV", "C_CONT_REC", "C_NUM_REC", "C_MODO",
                    "C_LOCATOR", "C_CONTROL"});
        // Each live QSO needs a date, because the century correction and the period's start and
        // end are worked out from it further down.
        for (const DbaseRecord& r : t->liveRecords())
            if (t->value(r, QStringLiteral("c_fecha")).toDate().isNull())
                throw ImportError(QStringLiteral("No se importa el concurso: el fichero %1 tiene un QSO sin fecha.")
                                      .arg(base + QStringLiteral(".DBF")));
        bands.append({base + QStringLiteral(".DBF"), *t});
    }
    auto pv = [&](const char* f) { return pt.text(p, QString::fromLatin1(f)); };
    const QString call = pv("INDICATIVO");
    const QString locator = pv("LOCATOR").toUpper();
    int num = 0;
    db.transaction([&] {
        const QString remarks = pv("OBSERVAC") + QStringLiteral("\r\n") + pv("OBSERVAC2") + QStringLiteral("\r\n") + pv("OBSERVAC3");
        // Multiplier type 4 goes to entries 8 and 9, the two IARU contests, and type 1 to the
        // rest. The QSO insert makes the same split by code (9 and 12) when it leaves the
        // multiplier blank.
        db.exec(QStringLiteral("INSERT INTO [Dades generals] ([CODI PREDEFINIT], [DENOMINACIO], [NOM], [DIRECCIO], [CATEGORIA], "
                               "[TIPUS DE CONTROLS], [TIPUS PUNTUACIO TOTAL], [PERIODES], [REPETIR QSOS], [METODE PUNTUACIO], "
                               "[PUNTS/KM], [PUNTS/QSO], [COMENTARIS], [TIPUS MULTIPLICADORS], [REPETIR MULTIPLICADORS], "
                               "[REPETIR MULTIPLICADORS PER MODE]) VALUES (?, ?, ?, ?, ?, 1, 1, 1, 0, 1, 1, 0, ?, ?, 2, 2)"),
                {c.code, c.name, pv("nombre"), pv("DIRECCION"), pv("CATEGORIA"), remarks, entry == 8 || entry == 9 ? 4 : 1});
        // Read before the next insert, which would replace the last id. The rows that follow hang
        // on this number, and it is also the return value.
        num = int(db.lastInsertId());
        if (!pv("OTROS_OPER").isEmpty())
            db.exec(QStringLiteral("INSERT INTO [Altres operadors] ([NUM CONTEST], [NOM]) VALUES (?, ?)"), {num, pv("OTROS_OPER")});
        db.exec(QStringLiteral("INSERT INTO [Modes per concurs] ([NUM CONTEST], [MODE], [LLETRA], [FACTOR MULTIPLICADOR], "
                               "[QSOS PER MULTIPLICADOR]) VALUES (?, 'SSB', 'S', 1, 0)"), {num});
        // Entry 10 has one file for FM and one for SSB, so it needs a second mode besides the SSB
        // that each contest gets.
        if (entry == 10)
            db.exec(QStringLiteral("INSERT INTO [Modes per concurs] ([NUM CONTEST], [MODE], [LLETRA], [FACTOR MULTIPLICADOR], "
                                   "[QSOS PER MULTIPLICADOR]) VALUES (?, 'FM', 'F', 1, 0)"), {num});
        for (const Band& b : bands) {
            // The band is read from the file name: MARUHFFO.DBF gives 432 and MEM50.DBF gives 50.
            // A new name in the contest table must contain one of these marks, or its list is
            // stored with band 0.
            int mhz = 0;
            if (b.file.contains(QLatin1String("VHF"))) mhz = 144;
            if (b.file.contains(QLatin1String("UHF"))) mhz = 432;
            if (b.file.contains(QLatin1String("SHF"))) mhz = 1296;
            if (b.file.contains(QLatin1String("50"))) mhz = 50;
            QString mode;
            // Both files of entry 10 are on 144 MHz, so only the ending tells them apart: QSLVHFFM
            // is FM and QSLVHFFO is SSB. Other contests leave the list's mode blank.
            if (entry == 10) {
                if (b.file.contains(QLatin1String("FM"))) mode = QStringLiteral("FM");
                if (b.file.contains(QLatin1String("FO"))) mode = QStringLiteral("SSB");
            }
            const QString title = call + QStringLiteral(" - ") + QString::number(mhz) + QStringLiteral(" Mhz.")
                                  + (mode.isEmpty() ? QString() : QStringLiteral(" - ") + mode);
            const QList<DbaseRecord> qsos = b.table.liveRecords();
            // A QSO file with no live records still gets its list and period, but the list has no
            // callsign, station or antenna and is marked inactive.
            const bool any = !qsos.isEmpty();
            db.exec(QStringLiteral("INSERT INTO [Llistes] ([NUM CONTEST], [INDICATIU], [INDICATIU NET], [BANDA], [MODE], "
                                   "[TITOL DE LA LLISTA], [TX/RX], [ANTENA], [ACTIVA]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {num, any ? call : QString(), any ? IndicatiuNet(call, true) : QString(), mhz, mode, title,
                     any ? pv("ESTACION") : QString(), any ? pv("ANTENA") : QString(), any ? 1 : 0});
            const int idLlista = int(db.lastInsertId());
            // The part runs 24 hours from 14:00 on the day the last QSO decides.
            QDate from, to;
            int n = 0;
            for (const DbaseRecord& r : qsos) {
                auto v = [&](const char* f) { return b.table.value(r, QString::fromLatin1(f)); };
                auto t = [&](const char* f) { return b.table.text(r, QString::fromLatin1(f)); };
                QDate d = v("c_fecha").toDate();
                // Dates before 1970 are taken as a century too early: 1904 becomes 2004. This must
                // come before the weekday test, since the shift changes the day of the week.
                if (d.year() < 1970)
                    d = d.addYears(100);
                // A Sunday QSO puts the start on the Saturday before; a QSO on another day starts
                // the period on its own day. Saturday and Sunday QSOs of one weekend therefore
                // give the same period. Each record overwrites the last result.
                if (d.dayOfWeek() == Qt::Sunday)
                    from = d.addDays(-1), to = d;
                else
                    from = d, to = d.addDays(1);
                bool number = false;
                const double hora = v("C_HORA").toString().trimmed().toDouble(&number);
                // Blank, no number, or beyond any hour: no time rather than midnight.
                const int hhmm = number && std::abs(hora) < 1e6 ? qRound(hora) : -1;
                const QString indicatiu = t("C_INDI");
                const QString net = IndicatiuNet(indicatiu, true);
                const QString loc = t("C_LOCATOR");
                const QString status = t("C_CONTROL");
                const bool repetit = status == QLatin1String("R"), nul = status == QLatin1String("N");
                const QString grid = loc.left(4);
                const bool iaru = c.code == 9 || c.code == 12;
                // QSOs are numbered from 1 within each list, in record order. The net callsign is
                // also the repetition key. The multiplier is the locator's first four characters,
                // JN11 for JN11AB, and stays blank for IARU contests, for QSOs marked R or N, and
                // where there is no locator.
                db.exec(QStringLiteral("INSERT INTO [QSO] ([ID LLISTA], [DATA], [HORA], [PERIODE], [NUM QSO], [INDICATIU], "
                                       "[INDICATIU NET], [RST ENVIAT], [CONTROL ENVIAT], [RST REBUT], [CONTROL REBUT], [MODE], "
                                       "[QTH LOCATOR], [GRID], [BANDA], [ID REPETICIO], [REPETIT], [NUL], [ID MULTIPLICADOR]) "
                                       "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {idLlista, toDb(d), toDb(QTime(hhmm / 100, hhmm % 100)), ++n, indicatiu, net, t("C_CONT_ENV"),
                         digits(v("C_NUM_ENV"), 3), t("C_CONT_REC"), digits(v("C_NUM_REC"), 3), t("C_MODO"), loc, grid,
                         mhz, net, repetit ? 1 : 0, nul ? 1 : 0,
                         !iaru && !grid.isEmpty() && !repetit && !nul ? grid : QString()});
            }
            // With no QSOs both dates are still invalid and are written as null.
            db.exec(QStringLiteral("INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [DATA INICI], "
                                   "[HORA INICI], [DATA FINAL], [HORA FINAL], [FACTOR MULTIPLICADOR], [QTH LOCATOR], [GRID], "
                                   "[NOM QTH]) VALUES (?, ?, 1, ?, '14:00:00', ?, '14:00:00', 1, ?, ?, ?)"),
                    {num, idLlista, from.isValid() ? toDb(from) : QVariant(), to.isValid() ? toDb(to) : QVariant(),
                     locator, locator.left(4), pv("ALTITUD")});
        }
        // In the import's transaction: an imported contest is never left unscored.
        RecalcularConcurs(db, num);
    });
    return num;
}

}  // namespace kx
