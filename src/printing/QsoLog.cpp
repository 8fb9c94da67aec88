/*
 * Prints one list's QSOs as a ruled table, page after page. ImprimirLog reads the contest, the
 * list and the QSOs first, then hands three lambdas to printed::walkLogPages: openPage prints the
 * headings, row prints one QSO, and closePage draws the frame, the totals and the footer. They
 * share the QSO cursor, the printer's current y and two page sums, which row adds to and closePage
 * clears. The frame comes last because its height depends on where the final row ended.
 */
#include "printing/QsoLog.h"

#include "printing/MmPrinter.h"
#include "printing/PrintedText.h"

#include <QStringList>

namespace kx {

namespace {

const QString kContest = QStringLiteral(
    "SELECT [TIPUS DE CONTROLS], [CODI PREDEFINIT], [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?");
const QString kList = QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?");
const QString kParts = QStringLiteral("SELECT [QTH LOCATOR] FROM [Periodes] WHERE [NUM CONTEST] = ? ORDER BY rowid");
const QString kQsosBySerial =
    QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [CONTROL ENVIAT], [ID]");
const QString kQsosByTime = QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [DATA], [HORA], [ID]");

// x positions of the thin rules between columns; the outer edges at 3 and 197 come from the box in
// closePage. 168 and 178 are also edges of the totals box, so change both places together.
const double kInnerRules[] = {22, 38, 68, 83, 98, 113, 128, 143, 168, 178};

}  // namespace

void ImprimirLog(MmPrinter& p, const Database& db, int numContest, int idLlista, double firstPage, double lastPage,
                 QWidget* parent)
{
    Recordset contest = db.query(kContest, {numContest});
    Recordset list = db.query(kList, {idLlista});
    if (contest.isEmpty() || list.isEmpty())
        throw DbError(QStringLiteral("The contest or the list to print no longer exists."));

    // The header's locator: every part's for template 1, else the first part's.
    QStringList locators;
    Recordset parts = db.query(kParts, {numContest});
    for (parts.moveFirst(); !parts.eof(); parts.moveNext()) {
        locators << parts.text(QStringLiteral("QTH LOCATOR"));
        if (contest.integer(QStringLiteral("CODI PREDEFINIT")) != 1)
            break;
    }

    Recordset qsos = db.query(contest.integer(QStringLiteral("TIPUS DE CONTROLS")) == 1 ? kQsosBySerial : kQsosByTime,
                              {idLlista});
    // This return comes before endDocument and before any output, so the printer stays as the
    // caller handed it over.
    if (qsos.isEmpty()) {
        printed::sayNoQsos(parent, list.text(QStringLiteral("TITOL DE LA LLISTA")));
        return;
    }
    const int count = qsos.count();
    const int pages = printed::pageCount(count);
    // Only an FM list of a contest with code 6 gets the box with two sets of totals. Sheet::print
    // makes the same test for its second rows, so keep the two alike.
    const bool twoPartBox =
        contest.integer(QStringLiteral("CODI PREDEFINIT")) == 6 && list.text(QStringLiteral("MODE")) == QLatin1String("FM");
    qint64 pagePoints = 0;
    qint64 pageMultipliers = 0;

    const auto openPage = [&](int page) {
        printed::printLogHeading(p, {QStringLiteral("Callsign.: "), QStringLiteral("Band.: "),
                                     contest.text(QStringLiteral("DENOMINACIO")), list.text(QStringLiteral("INDICATIU")),
                                     QString::number(list.integer(QStringLiteral("BANDA"))), locators.join(QStringLiteral(", ")),
                                     QStringLiteral("Page %1 of %2").arg(page).arg(pages)});
        printed::printColumnHeads(p, {{8, QStringLiteral("Date")},
                                      {25.5, QStringLiteral("Time")},
                                      {46, QStringLiteral("Callsign")},
                                      {71, QStringLiteral("RST")},
                                      {85.5, QStringLiteral("Send")},
                                      {101, QStringLiteral("RST")},
                                      {115.5, QStringLiteral("Rec.")},
                                      {130, QStringLiteral("Mode")},
                                      {144, QStringLiteral("QTH Locator")},
                                      {169.5, QStringLiteral("Mlt.")},
                                      {180.5, QStringLiteral("POINTS")}});
    };

    // position counts from 1 and the cursor from 0, so position 41 reads record 40. The cells
    // follow kInnerRules, each text starting a little right of its rule, as 25 after 22 and 40
    // after 38.
    const auto row = [&](int position) {
        qsos.moveTo(position - 1);
        pagePoints += qsos.integer(QStringLiteral("PUNTS"));
        pageMultipliers += qsos.integer(QStringLiteral("Multiplicadors"));
        p.setFontSize(10);
        p.printAt(5, printed::dateText(qsos, QStringLiteral("DATA")));
        p.printAt(25, printed::timeText(qsos, QStringLiteral("HORA")));
        p.printAt(40, qsos.text(QStringLiteral("INDICATIU")));
        p.printAt(70, qsos.text(QStringLiteral("RST ENVIAT")));
        p.printAt(85, qsos.text(QStringLiteral("CONTROL ENVIAT")));
        p.printAt(100, qsos.text(QStringLiteral("RST REBUT")));
        p.printAt(115, qsos.text(QStringLiteral("CONTROL REBUT")));
        p.printAt(130, qsos.text(QStringLiteral("MODE")));
        p.printAt(145, qsos.text(QStringLiteral("QTH LOCATOR")));
        p.printAt(170, printed::bare(qsos.integer(QStringLiteral("Multiplicadors"))));
        p.setBold(true);
        p.printRight(195, printed::pointsCell(qsos, QStringLiteral("PUNTS")), true);
        const double rule = p.y() + 0.4;
        p.line(3, rule, 197, rule);
        p.setBold(false);
        p.setY(p.y() + 0.4);
    };

    const auto closePage = [&] {
        // Takes back the 0.4 that row added under its last line. Everything below is placed
        // relative to b, so a short page has its totals right under its last row.
        const double b = p.y() - 0.4;
        p.setPenWidth(8);
        p.box(3, 43, 197, b);
        p.setPenWidth(1);
        for (double x : kInnerRules)
            p.line(x, 43, x, b);
        p.setPenWidth(8);
        p.setBold(true);
        // Three rows: page sums, list totals and final score. With b at 243 the horizontal rules
        // fall at 248, 253 and 260; the rule at 178 stops at 253, so the final score has one cell
        // across both columns.
        if (!twoPartBox) {
            p.line(168, b, 168, b + 17);
            p.line(178, b, 178, b + 10);
            p.line(197, b, 197, b + 17);
            for (double y : {b + 5, b + 10, b + 17})
                p.line(168, y, 197, y);
            p.setPenWidth(1);
            p.setFontSize(10);
            p.moveTo(147, b + 0.5);
            p.print(QStringLiteral("Total page"));
            p.printAt(170, printed::bare(pageMultipliers));
            p.printRight(195, printed::grouped(pagePoints), true);
            p.moveTo(150, b + 5.5);
            p.print(QStringLiteral("TOTAL"));
            // The list totals and the final score are stored fields, not sums of the printed rows,
            // so the page range does not change them.
            p.printAt(170, printed::bare(list.integer(QStringLiteral("MULTIPLICADORS"))));
            p.printRight(195, printed::grouped(list.integer(QStringLiteral("SUMAPUNTS"))), true);
            p.setY(b + 11);
            p.setFontSize(12);
            p.printRight(195, printed::grouped(list.integer(QStringLiteral("PUNTUACIO FINAL"))), true);
            p.setFontSize(10);
        } else {
            // This box starts 10 below the table and shows no page sums. The rules at 143 and 168
            // stop at t + 10, which leaves one wide cell for the label of the last row.
            const double t = b + 10;
            p.line(128, t, 128, t + 16);
            p.line(143, t, 143, t + 10);
            p.line(168, t, 168, t + 10);
            p.line(178, t, 178, t + 16);
            p.line(197, t, 197, t + 16);
            for (double y : {t, t + 5, t + 10, t + 16})
                p.line(128, y, 197, y);
            p.setPenWidth(1);
            p.setFontSize(10);
            // The suffix picks the set of fields: empty reads SUMAPUNTS, "2" reads SUMAPUNTS2.
            // Multipliers are centred on 173, halfway between the rules at 168 and 178, so a text
            // 6 wide starts at 170.
            const auto partLine = [&](const QString& label, const QString& suffix) {
                p.printAt(130, label);
                p.printRight(165, printed::grouped(list.integer(QStringLiteral("SUMAPUNTS") + suffix)));
                const QString multipliers = printed::bare(list.integer(QStringLiteral("MULTIPLICADORS") + suffix));
                p.printAt(173 - p.textWidth(multipliers) / 2, multipliers);
                p.printRight(195, printed::grouped(list.integer(QStringLiteral("PUNTUACIO FINAL") + suffix)), true);
            };
            p.setY(t + 1);
            partLine(QStringLiteral("1ª part"), QString());
            p.setY(p.y() + 1.5);
            partLine(QStringLiteral("2ª part"), QStringLiteral("2"));
            p.setY(p.y() + 2);
            p.printAt(130, QStringLiteral("PUNTUACIÓ FINAL"));
            p.setFontSize(12);
            p.printRight(195,
                         printed::grouped(list.integer(QStringLiteral("PUNTUACIO FINAL")) +
                                          list.integer(QStringLiteral("PUNTUACIO FINAL2"))),
                         true);
            p.setFontSize(10);
        }
        p.setBold(false);
        printed::printFooter(p, printed::versionFooter());
        // The sums must be zero before the next page's first row adds to them. The page break
        // belongs here too, since openPage starts no page itself.
        pagePoints = 0;
        pageMultipliers = 0;
        p.newPage();
    };

    printed::walkLogPages(count, firstPage, lastPage, openPage, row, closePage);
    p.endDocument();
}

}  // namespace kx
