/*
 * Builds two contests of difficult data in a temporary program folder, exports them as EDI, ADIF,
 * Cabrillo and plain text, and compares the files written with stored ones. Each test makes its
 * own AwkwardContests, whose constructor fills the database; source() then reads one contest back
 * for a writer. The paths a writer reports go to expectGoldenFiles, which finds the stored file by
 * its name. File names therefore have to tell contest and variant apart, by the base name or by a
 * prefix.
 */
#include "exchange/AdifWriter.h"
#include "exchange/CabrilloLog.h"
#include "exchange/EdiWriter.h"
#include "exchange/TextExport.h"

#include "ExchangeFixture.h"

namespace kx {
namespace {

using test::ContestBuilder;
using test::List;
using test::Part;
using test::Qso;

// Two contests of awkward data written to every format and compared byte for
// byte with files written before: text Windows-1252 holds and text it cannot
// hold, Null and empty fields, duplicates and annulled QSOs, QSOs at
// midnight and dates or times stored in other shapes, several lists and
// modes on one band, fields longer than their columns, odd numbers.
struct AwkwardContests {
    // Declared first, so it stands before the constructor body stores the contests and outlives
    // the other members.
    test::ProgramFolderFixture folder;
    QTemporaryDir out;
    // Contest numbers handed out by the builder; source() takes one of them to choose what is
    // exported.
    int serials = 0, exchanges = 0;

    AwkwardContests()
    {
        startup::buildBandTables(state());
        {
            ContestBuilder b;
            serials = b.contest();
            // Here ñ, «, — and € have a place in Windows-1252, while Ł, ź, Ω and ✓ have none. The
            // closing emoji is two UTF-16 units, so the conversion gives two question marks for
            // it. POBLACIO gets an empty QVariant and E-MAIL a QString without text, two different
            // ways of having no value.
            b.code(8)
                .set("DENOMINACIO", QString::fromUtf8("Concurso «Łódź» de Año Nuevo — €"))
                .category(QString::fromUtf8("multi-operador ñ"))
                .set("NOM", QString::fromUtf8("José Ñúñez Ωmega"))
                .set("DIRECCIO", QString::fromUtf8("Carrer d'Avall, 3 · 2º 1ª"))
                .set("POBLACIO", QVariant())
                .set("PAIS", QString::fromUtf8("Catalunya ✓"))
                .set("E-MAIL", QString())
                .set("COMENTARIS FULL RESUM",
                     QString::fromUtf8("\tPrimera línea con tabulador y acentos: àèéíòóú, ÀÈÉÍÒÓÚ; ç, Ç; ñ, Ñ; ü.\r\n"
                                       "Segunda línea, bastante más larga que setenta caracteres para que se parta "
                                       "en varias líneas del resumen — y con Ω, Ł y € por medio.\r\n\r\nFin 😀"));
            // The second part encloses the first: a QSO on 31 December at 15:00 lies in both, one
            // at 00:00 that day in the second alone.
            b.part(Part(1).from("2026-12-31", "14:00:00").to("2027-01-01", "13:59:00").locator("JN11CK")
                       .set("NOM QTH", QString::fromUtf8("Turó de l'Home")).set("ALTITUD", QVariant()));
            b.part(Part(2).from("2026-12-30", "00:00:00").to("2027-01-02", "00:00:00").locator("JN12AA"));
            // The last operator has an empty callsign, so the writers also meet a row with nothing
            // to show.
            for (const char* op : {"EA3ÑAB", "SP9ŁX", ""})
                b.db().exec(QStringLiteral("INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) VALUES (?, ?)"),
                            {b.contest(), QString::fromUtf8(op)});
            // The totals are set by hand and do not follow from the QSOs below. 2651 times 4 is
            // 10604, but the points given to the QSOs of the 144 list add up to 2936, and it gets
            // eight QSOs against a stored 7. A writer changed from stored totals to its own sums,
            // or the reverse, would give other files.
            const auto list = [](int band, const char* mode, const char* title) {
                return List().band(band).mode(QString::fromLatin1(mode)).title(QString::fromUtf8(title))
                    .set("INDICATIU", "EA3XYZ/P").set("INDICATIU NET", "EA3XYZ")
                    .set("TX/RX", QString::fromUtf8("Transverter ¼λ")).set("ANTENA", QString::fromUtf8("Yagi 2×9"))
                    .set("QSOS", 7).set("REPETITS", 1).set("NULS", 1).set("SUMAPUNTS", 2651)
                    .set("MULTIPLICADORS", 4).set("PUNTUACIO FINAL", 10604).set("PUNTUACIO FINAL2", 77);
            };
            const int a = b.list(list(144, "SSB", "EA3XYZ 144 SSB ñ"));
            // This list and the next share a band and differ in mode, so telling lists apart by
            // band alone would mix them up.
            const int c = b.list(list(432, "SSB", "EA3XYZ 432 SSB").set("ANTENA", QVariant()));
            const int d = b.list(list(432, "CW", "EA3XYZ 432 CW").set("TX/RX", QString()));
            // Active but without QSOs, and under another callsign than its neighbours.
            b.list(list(1296, "FM", "EA3XYZ 1296 FM").set("INDICATIU", "EA3ZZZ").set("QSOS", QVariant()));
            b.list(list(50, "SSB", "inactive").active(false));

            // One second before midnight and the year's end; the next QSO falls exactly on
            // 00:00:00. Their sent numbers, 999 and 1000, also step from three digits to four.
            b.qso(a, Qso().call("F6ABC").locator("JN23MK").at("2026-12-31", "23:59:59").sent("999").received("012")
                         .qrb(412).points(412).dxcc("F"));
            // The locator is in lower case, the mode differs from the list's SSB, and the reports
            // have four characters and one instead of two or three.
            b.qso(a, Qso().call("EA3ÑÑ").locator("jn11dk").at("2027-01-01", "00:00:00").sent("1000").received("7")
                         .qrb(23).points(23).dxcc("EA").mode("CW").set("RST ENVIAT", "5999").set("RST REBUT", "5"));
            // Overlong call, eight-character locator, and exchanges that are not plain numbers,
            // one of them with a space inside.
            b.qso(a, Qso().call("SP9ŁX/P/QRP/LONGCALL").locator("JO90XX12").at("2027-01-01", "00:00:01").sent("A12")
                         .received("B 3").qrb(1401).points(1401).dxcc("SP").mode("RTTY"));
            b.qso(a, Qso().call("F6ABC").locator("JN23MK").at("2027-01-01", "00:01:00").sent("002").received("020")
                         .qrb(412).points(0).dxcc("F").duplicate());
            b.qso(a, Qso().call("EA3ZZZ").locator("JN02AA").at("2027-01-01", "01:00:00").sent(QVariant())
                         .received(QVariant()).qrb(1999).points(0).dxcc("EA").annulled());
            // Date and time are both stored as full timestamps. 1899-12-30 is day zero of OLE
            // dates, the day a bare time carries in an Access table, so the time meant is 10:30.
            // The remaining fields are Null or empty.
            b.qso(a, Qso().call("I1€Ω").locator("").at("2027-01-01 00:00:00", "1899-12-30 10:30:00").sent("")
                         .received("").qrb(QVariant()).points(QVariant()).dxcc(QVariant()).mode(QString())
                         .set("RST ENVIAT", QVariant()).set("RST REBUT", QString()).set("BANDA", QVariant()));
            // Neither 30 February nor 25 o'clock exists, so both values have the usual shape but
            // fail as a date and a time. The band has a fraction.
            b.qso(a, Qso().call("EA1BAD").locator("IN52AA").at("2027-02-30", "25:00:00").sent("3").received("4")
                         .qrb(500).points(500).dxcc("EA").mode("FM").set("BANDA", 1296.5));
            // The date ends up Null through the later set("DATA"), and the time has no seconds.
            b.qso(a, Qso().call("EA2NUL").locator("IN83AA").at(QVariant().toString(), "14:05").sent("01")
                         .received("001").qrb(600).points(600).dxcc("EA").mode("PSK31").set("DATA", QVariant())
                         .set("BANDA", 220));
            b.qso(c, Qso().call("EA3AAA").locator("JN01AA").at("2026-12-31", "15:00:00").sent("001").received("5")
                         .qrb(120).points(120).dxcc("EA").set("BANDA", 432));
            // Flagged as a duplicate yet still holding 120 points, unlike the duplicate in the 144
            // list, and stored with a band that contradicts its list's 432.
            b.qso(c, Qso().call("EA3AAA").locator("JN01AA").at("2026-12-31", "15:00:00").sent("002").received("6")
                         .qrb(120).points(120).dxcc("EA").duplicate().set("BANDA", 2320));
            b.qso(d, Qso().call("DL1ÄÖÜ").locator("JO40AA").at("2026-12-31", "00:00:00").sent("001").received("9999")
                         .qrb(999).points(999).dxcc("DL").mode("CW").set("RST ENVIAT", "599").set("RST REBUT", "599")
                         .set("BANDA", 10368));
        }
        {
            // A contest of fixed exchanges (provinces and squares) read in time order.
            ContestBuilder b;
            exchanges = b.contest();
            b.code(6).multipliers(2).exchange(2).matricula(QString::fromUtf8("BÇ")).set("DENOMINACIO", "Cava");
            // The stored count is 3 although four QSOs follow, one of them annulled and one a
            // duplicate.
            const int fm = b.list(List().band(144).mode("FM").title("FM").set("INDICATIU", "EA3AB/P")
                                      .set("PUNTUACIO FINAL", 100).set("PUNTUACIO FINAL2", 23).set("QSOS", 3));
            const int ssb = b.list(List().band(144).mode("SSB").title("SSB").set("INDICATIU", "EA3AB/P"));
            // Stored first but latest in time: in time order the 09:00 pair comes first, then
            // 09:30, then this one. The two QSOs at 09:00 also pin down how equal times are
            // ordered, and "b" against "B" how the case of a received exchange is treated.
            b.qso(fm, Qso().call("EA3AAA").locator("JN01AA").at("2026-05-02", "10:00:00").received("b").dxcc("EA")
                          .mode("FM").points(10));
            b.qso(fm, Qso().call("EA3BBB").locator("JN01AB").at("2026-05-02", "09:00:00").received("B").dxcc("EA")
                          .mode("FM").points(10));
            b.qso(fm, Qso().call("EA5CCC").locator("IM99ZZ").at("2026-05-02", "09:00:00").received("V").dxcc("EA")
                          .mode("FM").points(3).annulled());
            b.qso(fm, Qso().call("EA5CCC").locator("IM99ZZ").at("2026-05-02", "09:30:00").received("V").dxcc("EA")
                          .mode("FM").points(3).duplicate());
            b.qso(ssb, Qso().call("EA6DDD").locator("JM19AA").at("2026-05-02", "00:00:00").received("PM").dxcc("EA6"));
        }
    }

    // The word paired with each number becomes part of the file names, so changing it means
    // renaming the stored files.
    QList<QPair<int, QString>> both() const
    {
        return {{serials, QStringLiteral("serials")}, {exchanges, QStringLiteral("exchanges")}};
    }
    ExportSource source(int contest) const { return ExportSource(Database::open("Contest.mdb"), contest); }
    QString base(const QString& name) const { return basePath(out.path(), name); }
};

void expectGoldenFiles(const QStringList& written, const QString& prefix)
{
    // Without this check an export that wrote nothing would pass, as the loop would compare
    // nothing.
    ASSERT_FALSE(written.isEmpty());
    for (const QString& path : written) {
        SCOPED_TRACE(path.toStdString());
        test::expectGolden(path, QStringLiteral("awkward/") + prefix + QFileInfo(path).fileName());
    }
}

TEST(ExportGolden, EdiFilesAsBefore)
{
    AwkwardContests f;
    expectGoldenFiles(exportEdi(f.source(f.serials), f.base("serials"), {}).written, "");
    expectGoldenFiles(exportEdi(f.source(f.exchanges), f.base("exchanges"), {}).written, "");
}

TEST(ExportGolden, AdifFilesAsBefore)
{
    AwkwardContests f;
    // The name goes into the base name together with the contest, so the eight exports of this
    // test do not overwrite one another.
    const struct {
        const char* name;
        const QString& version;
        bool perList;
    } cases[] = {{"plain", AdifPlainVersion, false}, {"extended", AdifExtendedVersion, false},
                 {"plain-lists", AdifPlainVersion, true}, {"extended-lists", AdifExtendedVersion, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [contest, which] : f.both()) {
            const QString name = QString::fromLatin1(c.name) + QLatin1Char('-') + which;
            expectGoldenFiles(exportAdif(f.source(contest), f.base(name), c.version, c.perList, {}).written, "");
        }
    }
}

TEST(ExportGolden, CabrilloFilesAsBefore)
{
    AwkwardContests f;
    for (const auto& [contest, which] : f.both()) {
        // Cabrillo file names come from the writer and do not take a base name, so each contest
        // gets a folder of its own and the prefix keeps the stored files apart. The folder is
        // deleted at the end of the round, after the comparison.
        QTemporaryDir folder(f.out.filePath(QStringLiteral("cabrillo")));
        expectGoldenFiles(writeCabrilloLogs(folder.path(), cabrilloLogs(f.source(contest))), which + QLatin1Char('-'));
    }
}

TEST(ExportGolden, TextFilesAsBefore)
{
    AwkwardContests f;
    // Starts from the default layout and applies one change, so that a case states just what
    // differs from the defaults.
    const auto layout = [](auto change) {
        TextLayout l;
        change(l);
        return l;
    };
    const struct {
        const char* name;
        TextLayout layout;
    } cases[] = {
        {"all", layout([](TextLayout& l) { l.header = QList<bool>(9, true); })},
        {"separated", layout([](TextLayout& l) {
             l.separated = true;
             l.separator = QString::fromUtf8(" ¦ ");
             l.datePattern = "DDMMYYYY";
             l.timePattern = "HHMM";
             l.header[0] = l.header[8] = true;
         })},
        {"reordered", layout([](TextLayout& l) {
             // The moves run one after another, each on the order left by the one before, so their
             // sequence is part of the case.
             l.moveDown(0);
             l.moveUp(9);
             l.moveUp(8);
             l.ticked[3] = l.ticked[5] = false;
             l.datePattern = "YYYYMMDD";
             l.header[2] = l.header[7] = true;
         })},
        {"short", layout([](TextLayout& l) {
             // Separated columns with an empty separator: nothing stands between the fields,
             // though the separated form is chosen.
             l.datePattern = "DDMMYY";
             l.separated = true;
             l.separator.clear();
         })},
        {"dd-mm-yyyy", layout([](TextLayout& l) { l.datePattern = "DD/MM/YYYY"; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [contest, which] : f.both()) {
            const ExportSource src = f.source(contest);
            // Counts files, not lists: it grows after the check for QSOs, so the empty 1296 list
            // uses no number and the first contest gives files 1 to 3.
            int n = 0;
            for (const QSqlRecord& list : src.activeLists()) {
                // The window writes no file for a list without QSOs.
                if (src.qsos(list.value("ID LLISTA").toLongLong()).isEmpty())
                    continue;
                const QString path = f.out.filePath(QStringLiteral("%1-%2-%3.txt").arg(c.name, which).arg(++n));
                writeLines(path, textFile(src, list, c.layout));
                expectGoldenFiles({path}, "");
            }
        }
    }
}

}  // namespace
}  // namespace kx
