/*
 * Prints one list as a table with two scores side by side and works out the multiplier marks shown
 * in it. ImprimirLogComarques reads the QSOs in print order, regionalMarks turns them into one
 * pair of marks per QSO, and walkLogPages is then given openPage, row and closePage to print with.
 * Marks and rows are joined by index alone, so both must come from the same recordset in the same
 * order. The marks need the whole list, whichever pages are printed, because what is new depends
 * on the QSOs before it.
 */
#include "printing/RegionalLog.h"

#include "printing/MmPrinter.h"
#include "printing/PrintedText.h"
#include "schema/Recordset.h"

#include <QHash>
#include <QSet>

namespace kx {

namespace {

const QString kContest =
    QStringLiteral("SELECT [TIPUS DE CONTROLS], [DENOMINACIO] FROM [Dades generals] WHERE [NUM CONTEST] = ?");
const QString kList = QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?");
const QString kFirstPart =
    QStringLiteral("SELECT [QTH LOCATOR] FROM [Periodes] WHERE [NUM CONTEST] = ? ORDER BY rowid LIMIT 1");
// Left open after ORDER BY; ImprimirLogComarques appends the sort columns.
const QString kQsos = QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY ");

const QString kSpecialStation = QStringLiteral("XQ5BNL");

const double kThinRules[] = {20, 36, 64, 74, 88, 98, 112, 127, 157, 182};
// The heavy rules bound the two score column pairs, 147 to 172 and 172 to 197; closePage carries
// them up to 38 and down through the totals box.
const double kHeavyRules[] = {147, 172};

// Runs one score's pass: a new key, the special station and the fifth CW
// QSO with points of a part each add one to the QSO's cell.
void markPass(const QList<MarkedQso>& qsos, QHash<int, int>& cwCounters, QList<RegionalMark>& marks, bool second)
{
    QSet<QString> seen;
    for (qsizetype n = 0; n < qsos.size(); ++n) {
        const MarkedQso& q = qsos[n];
        // A reference into marks, so each ++cell writes straight into the result. The rules below
        // add up: in the second pass a QSO with the special station and two new keys gets at least
        // 3.
        int& cell = second ? marks[n].communities : marks[n].counties;
        const QStringList keys = second ? QStringList{q.key2, q.key3} : QStringList{q.key1};
        for (const QString& key : keys) {
            if (key.isEmpty())
                continue;
            // Folding makes "Abc" and "ABC" one key. As key2 and key3 go into the same set, a QSO
            // where both are equal gets one mark for them, not two.
            const QString folded = key.toCaseFolded();
            if (!seen.contains(folded)) {
                seen.insert(folded);
                ++cell;
            }
        }
        if (q.cleanCall == kSpecialStation)
            ++cell;
        // The order of the tests matters: ++ is reached only for a CW QSO with points in this
        // score, so other QSOs do not advance the counter. operator[] starts an unseen part at 0,
        // and == 5 marks the fifth such QSO but not the sixth.
        if (q.mode == QLatin1String("CW") && (second ? q.points2 : q.points) > 0 && ++cwCounters[q.part] == 5)
            ++cell;
    }
}

}  // namespace

QList<RegionalMark> regionalMarks(const QList<MarkedQso>& qsos)
{
    QList<RegionalMark> marks(qsos.size());
    // One counter per part number, however many parts the contest has.
    QHash<int, int> counters;
    markPass(qsos, counters, marks, false);
    // Clearing the whole hash would lose the count of part 0. If the first pass counted 3 there,
    // the second CW QSO with points in the second pass reaches 5 and gets the mark; if it counted
    // 5 or more, part 0 gives no such mark in the second pass.
    for (auto it = counters.begin(); it != counters.end(); ++it)
        if (it.key() != 0)  // outside every part the count goes on
            it.value() = 0;
    markPass(qsos, counters, marks, true);
    return marks;
}

void ImprimirLogComarques(MmPrinter& p, const Database& db, int numContest, int idLlista, double firstPage,
                          double lastPage, QWidget* parent)
{
    Recordset contest = db.query(kContest, {numContest});
    Recordset list = db.query(kList, {idLlista});
    if (contest.isEmpty() || list.isEmpty())
        throw DbError(QStringLiteral("The contest or the list to print no longer exists."));
    // The key breaks ties of the print order, so that a mark stays with its QSO.
    Recordset qsos = db.query(kQsos + (contest.integer(QStringLiteral("TIPUS DE CONTROLS")) == 1
                                           ? QStringLiteral("[CONTROL ENVIAT], [ID]")
                                           : QStringLiteral("[DATA], [HORA], [ID]")),
                              {idLlista});

    QList<MarkedQso> read;
    // The values are set by position, so their order must match the members of MarkedQso; two
    // swapped texts would still compile.
    for (qsos.moveFirst(); !qsos.eof(); qsos.moveNext())
        read << MarkedQso{qsos.text(QStringLiteral("ID MULTIPLICADOR")), qsos.text(QStringLiteral("ID MULTIPLICADOR 2")),
                          qsos.text(QStringLiteral("ID MULTIPLICADOR 3")), qsos.text(QStringLiteral("INDICATIU NET")),
                          qsos.text(QStringLiteral("MODE")), int(qsos.integer(QStringLiteral("PERIODE"))),
                          qsos.integer(QStringLiteral("PUNTS")), qsos.integer(QStringLiteral("PUNTS2"))};
    const QList<RegionalMark> marks = regionalMarks(read);
    const QString ownLocator = db.scalar(kFirstPart, {numContest}).toString();

    if (qsos.isEmpty()) {
        printed::sayNoQsos(parent, list.text(QStringLiteral("TITOL DE LA LLISTA")));
        return;
    }
    const int count = qsos.count();
    const int pages = printed::pageCount(count);
    qint64 sums[4] = {};  // counties marks and points, communities marks and points

    const auto openPage = [&](int page) {
        printed::printLogHeading(p, {QStringLiteral("Indicatiu.: "), QStringLiteral("Banda.: "),
                                     contest.text(QStringLiteral("DENOMINACIO")), list.text(QStringLiteral("INDICATIU")),
                                     QString::number(list.integer(QStringLiteral("BANDA"))), ownLocator,
                                     QStringLiteral("Pag %1 de %2").arg(page).arg(pages)});
        // These two words sit in a band from 38 to 43 above the column heads; the lines around it
        // are drawn later, by closePage.
        p.moveTo(151, 39);
        p.print(QStringLiteral("COMARQUES"));
        p.printAt(175, QStringLiteral("AUTONOMÍAS"), true);
        printed::printColumnHeads(p, {{8, QStringLiteral("Data")},
                                      {25.5, QStringLiteral("Hora")},
                                      {46, QStringLiteral("Indicatiu")},
                                      {66, QStringLiteral("RST")},
                                      {79, QStringLiteral("Env.")},
                                      {90, QStringLiteral("RST")},
                                      {102, QStringLiteral("Rec.")},
                                      {114, QStringLiteral("Mode")},
                                      {129, QStringLiteral("Locator")},
                                      {149, QStringLiteral("Mlt.")},
                                      {159, QStringLiteral("PUNTS")},
                                      {174, QStringLiteral("Mlt.")},
                                      {184, QStringLiteral("PUNTS")}});
    };

    const auto markText = [](int mark) { return mark > 0 ? printed::bare(mark) : QString(); };
    // Record and mark share the index position - 1: position 41 reads record 40 and marks[40]. The
    // multiplier sums add up the marks, not a stored field, so they agree with what the column
    // shows.
    const auto row = [&](int position) {
        qsos.moveTo(position - 1);
        const RegionalMark& mark = marks[position - 1];
        sums[0] += mark.counties;
        sums[1] += qsos.integer(QStringLiteral("PUNTS"));
        sums[2] += mark.communities;
        sums[3] += qsos.integer(QStringLiteral("PUNTS2"));
        p.setFontSize(10);
        p.printAt(5, printed::dateText(qsos, QStringLiteral("DATA")));
        p.printAt(24, printed::timeText(qsos, QStringLiteral("HORA")));
        p.printAt(38, qsos.text(QStringLiteral("INDICATIU")));
        p.printAt(66, qsos.text(QStringLiteral("RST ENVIAT")));
        p.printAt(76, qsos.text(QStringLiteral("CONTROL ENVIAT")));
        p.printAt(90, qsos.text(QStringLiteral("RST REBUT")));
        p.printAt(100, qsos.text(QStringLiteral("CONTROL REBUT")));
        p.printAt(113, qsos.text(QStringLiteral("MODE")));
        p.printAt(129, qsos.text(QStringLiteral("QTH LOCATOR")));
        p.printAt(150, markText(mark.counties));
        p.setBold(true);
        p.printRight(170, printed::pointsCell(qsos, QStringLiteral("PUNTS")));
        p.setBold(false);
        p.printAt(175, markText(mark.communities));
        p.setBold(true);
        p.printRight(195, printed::pointsCell(qsos, QStringLiteral("PUNTS2")), true);
        const double y = p.y();
        p.line(3, y + 0.4, 197, y + 0.4);
        p.setBold(false);
        p.setY(y + 0.4);
    };

    const auto closePage = [&] {
        // Takes back the 0.4 that row added under its last line; the frame and the totals box are
        // both placed from here.
        const double end = p.y() - 0.4;
        p.setPenWidth(8);
        p.box(3, 43, 197, end);
        p.line(147, 38, 197, 38);
        p.line(197, 38, 197, 43);
        p.line(147, 38, 147, 43);
        p.line(172, 38, 172, 43);
        p.setPenWidth(1);
        for (double x : kThinRules)
            p.line(x, 43, x, end);
        p.setPenWidth(8);
        for (double x : kHeavyRules)
            p.line(x, 43, x, end);
        // The totals box hangs under the table: with end at 243 its rows end at 248, 253 and 260.
        // The rules at 157 and 182 stop at 253, so each final score gets the full width of its
        // column pair.
        for (double x : {147.0, 172.0, 197.0})
            p.line(x, end, x, end + 17);
        for (double x : {157.0, 182.0})
            p.line(x, end, x, end + 10);
        for (double y : {end + 5, end + 10, end + 17})
            p.line(147, y, 197, y);
        p.setPenWidth(1);
        p.setBold(true);
        p.setFontSize(10);
        p.moveTo(127, end + 0.5);
        p.print(QStringLiteral("Total pag."));
        p.printAt(148, printed::bare(sums[0]));
        p.printRight(170, printed::grouped(sums[1]));
        p.printAt(173, printed::bare(sums[2]));
        p.printRight(195, printed::grouped(sums[3]), true);
        p.moveTo(130, end + 5.5);
        p.print(QStringLiteral("TOTAL"));
        // From here on the figures are the list's stored values, independent of sums and of the
        // pages chosen.
        p.printAt(148, printed::bare(list.integer(QStringLiteral("MULTIPLICADORS"))));
        p.printRight(170, printed::grouped(list.integer(QStringLiteral("SUMAPUNTS"))));
        p.printAt(173, printed::bare(list.integer(QStringLiteral("MULTIPLICADORS2"))));
        p.printRight(195, printed::grouped(list.integer(QStringLiteral("SUMAPUNTS2"))), true);
        p.setY(end + 11);
        p.setFontSize(12);
        p.printRight(170, printed::grouped(list.integer(QStringLiteral("PUNTUACIO FINAL"))));
        p.printRight(195, printed::grouped(list.integer(QStringLiteral("PUNTUACIO FINAL2"))), true);
        p.setFontSize(10);
        p.setBold(false);
        // openPage does not touch the sums, so without this the next page would carry them on.
        for (qint64& s : sums)
            s = 0;
        p.newPage();
    };

    printed::walkLogPages(count, firstPage, lastPage, openPage, row, closePage);
    p.endDocument();
}

}  // namespace kx
