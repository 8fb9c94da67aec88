/*
 * Prints a contest's summary: station details, a results table with one or two blocks per active
 * list, comments and a certification to sign. Sheet does the work for both public functions, which
 * differ only in the SheetWords they pass. Sheet::print runs the sections from top to bottom; the
 * table and the comments start from the y left in the printer by what came before, so the order of
 * the calls matters. With the regional flag set, makeRoom and comments break the page before the
 * certification area; without it the sheet makes no page breaks.
 */
#include "printing/SummarySheet.h"

#include "printing/MmPrinter.h"
#include "printing/PrintedText.h"
#include "shell/Formats.h"

#include <QStringList>

namespace kx {

namespace {

const QString kContest = QStringLiteral("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?");
// Lists with ACTIVA 0 get no block and add nothing to the total row.
const QString kLists =
    QStringLiteral("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0 ORDER BY [ID LLISTA]");
const QString kOperators =
    QStringLiteral("SELECT [INDICATIU], [NOM] FROM [Altres operadors] WHERE [NUM CONTEST] = ? ORDER BY rowid");
// QSOs with NUL or REPETIT set cannot be the best DX. At equal QRB the lowest [ID] wins, so the
// result does not vary between prints.
const QString kBestDx = QStringLiteral(
    "SELECT [INDICATIU], [QTH LOCATOR], [QRB] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] = 0 AND [REPETIT] = 0 "
    "ORDER BY [QRB] DESC, [ID] LIMIT 1");
const QString kBestDxWithPoints = QStringLiteral(
    "SELECT [INDICATIU], [QTH LOCATOR], [QRB] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUL] = 0 AND [REPETIT] = 0 "
    "AND [PUNTS] > 0 ORDER BY [QRB] DESC, [ID] LIMIT 1");

const double kTableRules[] = {3, 65, 87, 100, 115, 142, 167, 197};
const double kNumberRules[] = {65, 87, 100, 115, 142, 167};

// The layout's words and the few places where the two sheets part.
struct SheetWords {
    // Both public functions fill this struct by position, so a new or moved member must be matched
    // in each of them. heads needs seven entries, since tableHeading reads indexes 0 to 6.
    QString name, section, operators;
    QString partWord;  // " leg. ", " part. "
    QString (*suffix)(int part);
    QString (*dates)(const printed::PartRow& part);
    QStringList heads;  // Logs, QSOs, Dpl., Nulls, Points, Multipliers, TOTAL
    QString bestDx, antenna;
    QString footer;
    bool regional = false;
};

// A tens digit of 1 gives "th" whatever the last digit is: 11th but 21st, 112th but 102nd. Part 0
// gets no suffix.
QString englishSuffix(int part)
{
    const int d = part % 10;
    if (part == 0)
        return {};
    if (part % 100 / 10 == 1 || d == 0 || d > 3)
        return QStringLiteral("th");
    return d == 1 ? QStringLiteral("st") : d == 2 ? QStringLiteral("nd") : QStringLiteral("rd");
}

QString catalanSuffix(int part) { return part == 0 ? QString() : QStringLiteral("a"); }

QString englishDates(const printed::PartRow& part)
{
    return QStringLiteral("From %1 at %2 to %3 at %4")
        .arg(formatDate(part.startDate), formatTime(part.startTime), formatDate(part.endDate), formatTime(part.endTime));
}

QString catalanDates(const printed::PartRow& part)
{
    return QStringLiteral("Del %1 a les %2 al %3 a les %4")
        .arg(formatDate(part.startDate), formatTime(part.startTime), formatDate(part.endDate), formatTime(part.endTime));
}

// One block of the results table: a list's totals of one score.
struct Block {
    int idLlista = 0;
    QString title, label;  // label: the score's name under the title (regional)
    qint64 qsos = 0, duplicates = 0, nulls = 0, points = 0, multipliers = 0, finalScore = 0;
    bool boldFinal = true;
    // The second score of a two-part list: points, multipliers, final score.
    bool secondRows = false;
    qint64 points2 = 0, multipliers2 = 0, final2 = 0;
    const QString* bestDxQuery = &kBestDx;
    QString txRx, antenna;
};

class Sheet {
public:
    Sheet(MmPrinter& p, const Database& db, int numContest, SheetWords words)
        : p_(p), db_(db), numContest_(numContest), w_(std::move(words))
    {
    }
    void print();

private:
    void stationBlock(const Recordset& contest);
    void labelled(const QString& label, double size = 10);
    void tableHeading(double t);
    void block(const Block& b);
    void totalRow(int rule, const qint64 sums[6]);
    void comments(const Recordset& contest);
    void lowerPart();
    // The regional sheet starts a new page rather than run into the certification.
    void makeRoom(double height, bool withTableHeading);

    MmPrinter& p_;
    Database db_;
    int numContest_;
    SheetWords w_;
    static constexpr double kLowest = 228;  // lowest y of the table and comments above the certification
};

// Puts the label's right edge at 40 and leaves x at 45 for the value. The font size stays set, so
// the value after it prints in the label's size, though not in bold.
void Sheet::labelled(const QString& label, double size)
{
    p_.setFontSize(size);
    p_.setBold(true);
    p_.printRight(40, label);
    p_.setBold(false);
    p_.setX(45);
}

void Sheet::print()
{
    Recordset contest = db_.query(kContest, {numContest_});
    if (contest.isEmpty())
        throw DbError(QStringLiteral("The contest to print no longer exists."));
    p_.setFont(QStringLiteral("Arial"), 18, MmPrinter::Bold);
    p_.setPenWidth(6);
    p_.moveTo(75, 10);
    p_.printLine(QStringLiteral("V-U-SHF CONTEST"));
    stationBlock(contest);

    // The frame can only be drawn now: its height depends on how many parts and operators
    // stationBlock printed.
    const double frameBottom = p_.y() + 5;
    p_.box(3, 22, 197, frameBottom);
    tableHeading(frameBottom + 10);

    qint64 sums[6] = {};
    Recordset lists = db_.query(kLists, {numContest_});
    const bool twoPartLists = contest.integer(QStringLiteral("CODI PREDEFINIT")) == 6;
    for (lists.moveFirst(); !lists.eof(); lists.moveNext()) {
        Block b;
        b.idLlista = int(lists.integer(QStringLiteral("ID LLISTA")));
        b.title = lists.text(QStringLiteral("TITOL DE LA LLISTA"));
        b.txRx = lists.text(QStringLiteral("TX/RX"));
        b.antenna = lists.text(QStringLiteral("ANTENA"));
        b.duplicates = lists.integer(QStringLiteral("REPETITS"));
        b.nulls = lists.integer(QStringLiteral("NULS"));
        // Reads one set of fields into a block: an empty suffix takes SUMAPUNTS, "2" takes
        // SUMAPUNTS2. Duplicates and nulls are not read here, so both blocks of a regional list
        // show the same ones.
        const auto score = [&](Block& into, const QString& suffix) {
            into.points = lists.integer(QStringLiteral("SUMAPUNTS") + suffix);
            into.multipliers = lists.integer(QStringLiteral("MULTIPLICADORS") + suffix);
            into.finalScore = lists.integer(QStringLiteral("PUNTUACIO FINAL") + suffix);
            into.qsos = lists.integer(QStringLiteral("QSOS") + suffix);
        };
        score(b, QString());
        // The total row adds up this first score only. The six values stand in the order in which
        // totalRow reads them.
        const qint64 first[6] = {b.qsos, b.duplicates, b.nulls, b.points, b.multipliers, b.finalScore};
        if (w_.regional) {
            // Copied before b gets its label and query, so the second block keeps the default
            // kBestDx, while the first looks for the farthest QSO with PUNTS above 0. The title,
            // duplicates, nulls, TX/RX and antenna reach the second block through this copy.
            Block second = b;
            score(second, QStringLiteral("2"));
            b.label = QStringLiteral("(Comarques Catalanes)");
            b.bestDxQuery = &kBestDxWithPoints;
            second.label = QStringLiteral("(Autonomías)");
            block(b);
            block(second);
        } else {
            if (twoPartLists && lists.text(QStringLiteral("MODE")) == QLatin1String("FM")) {
                // Both scores stay in one block here, and the bold type goes to the sum of the two
                // finals instead of the first final.
                b.boldFinal = false;
                b.secondRows = true;
                b.points2 = lists.integer(QStringLiteral("SUMAPUNTS2"));
                b.multipliers2 = lists.integer(QStringLiteral("MULTIPLICADORS2"));
                b.final2 = lists.integer(QStringLiteral("PUNTUACIO FINAL2"));
            }
            block(b);
        }
        for (int i = 0; i < 6; ++i)
            sums[i] += first[i];
    }
    const int rule = int(contest.integer(QStringLiteral("TIPUS PUNTUACIO TOTAL")));
    if (rule == 2 || rule == 3)
        totalRow(rule, sums);
    comments(contest);
    lowerPart();
    p_.endDocument();
}

void Sheet::stationBlock(const Recordset& contest)
{
    p_.setY(25);
    labelled(QStringLiteral("Contest :"), 14);
    p_.setBold(true);
    p_.printLine(contest.text(QStringLiteral("DENOMINACIO")));
    p_.setFontSize(10);
    p_.setBold(false);
    p_.printLine();

    // Serves the dates and, further down, the sites, so both number the parts alike. A lone part
    // gets no number; with several the line starts like "1st leg. ".
    const QList<printed::PartRow> parts = printed::mergedParts(db_, numContest_);
    const auto partLabel = [&](const printed::PartRow& part) {
        if (parts.size() > 1)
            p_.print(QString::number(part.number) + w_.suffix(part.number) + w_.partWord);
    };
    labelled(QStringLiteral("Dates :"));
    for (const printed::PartRow& part : parts) {
        p_.setX(45);
        partLabel(part);
        p_.printLine(w_.dates(part));
    }
    if (parts.isEmpty())
        p_.printLine();
    p_.printLine();

    labelled(w_.name);
    p_.printLine(contest.text(QStringLiteral("NOM")));
    p_.printAt(45, contest.text(QStringLiteral("DIRECCIO")), true);
    p_.printAt(45, contest.text(QStringLiteral("POBLACIO")), true);
    if (!contest.value(QStringLiteral("PAIS")).isNull())
        p_.printAt(45, contest.text(QStringLiteral("PAIS")), true);
    labelled(QStringLiteral("E-mail :"));
    p_.printLine(contest.text(QStringLiteral("E-MAIL")));
    p_.printLine();
    labelled(w_.section);
    p_.printLine(contest.text(QStringLiteral("CATEGORIA")));
    p_.printLine();

    labelled(QStringLiteral("QTH :"));
    for (const printed::PartRow& part : parts) {
        p_.setX(45);
        partLabel(part);
        QString site = part.locator;
        if (!part.site.isEmpty())
            site += QStringLiteral(" - ") + part.site;
        // An altitude of 0 is left out. A part with locator JN11, no site and altitude 850 prints
        // "JN11 - 850 m. asl."
        if (part.altitude != 0)
            site += QStringLiteral(" - %1 m. asl.").arg(part.altitude);
        p_.printLine(site);
    }
    if (parts.isEmpty())
        p_.printLine();
    p_.printLine();

    labelled(w_.operators);
    Recordset operators = db_.query(kOperators, {numContest_});
    // Without operators this still ends the label's line, so that the frame, which print places
    // from y, clears it.
    if (operators.isEmpty())
        p_.printLine();
    for (operators.moveFirst(); !operators.eof(); operators.moveNext())
        p_.printAt(45, operators.text(QStringLiteral("INDICATIU")) + QStringLiteral(" - ") +
                           operators.text(QStringLiteral("NOM")),
                   true);
}

// Draws the head row with its top edge at t and leaves y 2 below its bottom edge. block and
// totalRow take those 2 off again so that their vertical rules join that edge; the offsets must
// agree.
void Sheet::tableHeading(double t)
{
    static const double headX[] = {27, 73, 93, 104, 126, 147, 180};
    p_.line(3, t, 197, t);
    p_.setY(t + 1);
    p_.setFontSize(8);
    p_.setBold(false);
    for (int i = 0; i < 7; ++i)
        p_.printAt(headX[i], w_.heads[i], i == 6);
    const double h = p_.y() + 1;
    for (double x : kTableRules)
        p_.line(x, t, x, h);
    p_.line(3, h, 197, h);
    p_.setY(h + 2);
}

// height is what the caller is about to print. With y at 200 a height of 28 still fits, as it ends
// exactly at kLowest, while 29 starts a new page. Without a table heading y becomes 5 and comments
// adds 5 more, so its box opens at 10, where a table heading would.
void Sheet::makeRoom(double height, bool withTableHeading)
{
    if (!w_.regional || p_.y() + height <= kLowest)
        return;
    p_.newPage();
    if (withTableHeading) {
        p_.setPenWidth(6);
        tableHeading(10);
    } else {
        p_.setY(5);
    }
}

void Sheet::block(const Block& b)
{
    // Each line height must be read while its font size is set. The sum covers the size 12 row,
    // two more such rows for a second score, three size 8 lines for DX, TX / RX and antenna, and 2
    // for spacing.
    p_.setFontSize(12);
    const double row12 = p_.lineHeight();
    p_.setFontSize(8);
    makeRoom(row12 + (b.secondRows ? 2 * row12 : 0) + 3 * p_.lineHeight() + 2, true);

    const double top = p_.y() - 2;
    p_.setFontSize(12);
    p_.setBold(true);
    p_.printAt(5, b.title);
    p_.setBold(false);
    printed::printBareRight(p_, 85, b.qsos);
    p_.printAt(95, printed::bare(b.duplicates));
    p_.printAt(110, printed::bare(b.nulls));
    p_.printRight(140, printed::grouped(b.points));
    p_.printRight(165, printed::grouped(b.multipliers));
    p_.setBold(b.boldFinal);
    p_.printRight(195, printed::grouped(b.finalScore), true);
    p_.setBold(false);
    // Adds a row for the second score and one for the sum: finals of 1200 and 800 give 2000 beside
    // "Total FM".
    if (b.secondRows) {
        p_.printRight(140, printed::grouped(b.points2));
        p_.printRight(165, printed::grouped(b.multipliers2));
        p_.printRight(195, printed::grouped(b.final2), true);
        p_.setBold(true);
        p_.printRight(165, QStringLiteral("Total FM"));
        p_.printRight(195, printed::grouped(b.finalScore + b.final2), true);
        p_.setBold(false);
    }
    // Below yr the block holds text instead of figures, so of the inner rules only those at 65 and
    // 87 go on down to yb.
    const double yr = p_.y() + 1;
    p_.line(65, yr, 197, yr);
    for (double x : kNumberRules)
        p_.line(x, top, x, yr);
    p_.setY(yr + 1);
    p_.setFontSize(8);
    if (!b.label.isEmpty())
        p_.printAt(5, b.label);
    p_.printAt(67, w_.bestDx);
    // A list with no matching QSO leaves this cell empty; the printLine after it ends the line
    // either way, so TX / RX still moves down.
    Recordset dx = db_.query(*b.bestDxQuery, {b.idLlista});
    if (!dx.isEmpty())
        p_.printAt(89, QStringLiteral("%1, %2, %3 Kms.")
                           .arg(dx.text(QStringLiteral("INDICATIU")), dx.text(QStringLiteral("QTH LOCATOR")))
                           .arg(dx.integer(QStringLiteral("QRB"))));
    p_.printLine();
    p_.printAt(67, QStringLiteral("TX / RX"));
    p_.printAt(89, b.txRx, true);
    p_.printAt(67, w_.antenna);
    p_.printAt(89, b.antenna, true);
    const double yb = p_.y() + 1;
    for (double x : {3.0, 197.0, 65.0, 87.0})
        p_.line(x, top, x, yb);
    p_.line(3, yb, 197, yb);
    // The next block, or totalRow, subtracts this 2 again to start its rules at yb.
    p_.setY(yb + 2);
    p_.setFontSize(10);
}

// Rule 2 multiplies the summed points by the summed multipliers; rule 3 adds the lists' final
// scores and sets the other two to 0 so that their cells stay blank. Two lists with points 100 and
// 200, multipliers 5 and 3 and finals 500 and 600 give 300 * 8 = 2400 under rule 2 and 1100 under
// rule 3.
void Sheet::totalRow(int rule, const qint64 sums[6])
{
    p_.setFontSize(12);
    makeRoom(p_.lineHeight() + 1, true);
    const double top = p_.y() - 2;
    p_.setBold(true);
    p_.printAt(5, QStringLiteral("TOTAL"));
    printed::printBareRight(p_, 85, sums[0]);
    p_.printAt(95, printed::bare(sums[1]));
    p_.printAt(110, printed::bare(sums[2]));
    const qint64 points = rule == 3 ? 0 : sums[3];
    const qint64 multipliers = rule == 3 ? 0 : sums[4];
    p_.printRight(140, printed::groupedOrBlank(points));
    p_.printRight(165, printed::groupedOrBlank(multipliers));
    p_.printRight(195, printed::grouped(rule == 2 ? points * multipliers : sums[5]), true);
    p_.setBold(false);
    const double yt = p_.y() + 1;
    p_.line(65, yt, 197, yt);
    for (double x : {65.0, 87.0, 100.0, 115.0, 142.0, 167.0, 197.0})
        p_.line(x, top, x, yt);
}

void Sheet::comments(const Recordset& contest)
{
    const QVariant stored = contest.value(QStringLiteral("COMENTARIS FULL RESUM"));
    QStringList lines;
    // Splitting an empty text gives one empty line, not none, so on the English sheet an empty
    // comment still takes a line, while the regional sheet treats it like null. A lone "\n" does
    // not split.
    if (!stored.isNull() && !(w_.regional && stored.toString().isEmpty()))
        lines = stored.toString().split(QStringLiteral("\r\n"));
    p_.setFontSize(10);
    const double lh = p_.lineHeight();
    // The heading, its empty line and at least one comment line share a page.
    makeRoom(5 + 2 + 2 * lh + (lines.isEmpty() ? 0 : lh), false);
    // Not const: the loop sets top to 5 for a continued box, and heading reads it by reference, so
    // top must change before heading() runs.
    double top = p_.y() + 5;
    const auto heading = [&] {
        p_.setFontSize(10);
        p_.moveTo(5, top + 2);
        p_.setBold(true);
        if (w_.regional) {
            p_.print(QStringLiteral("Comentaris / "));
            p_.setItalic(true);
            p_.printLine(QStringLiteral("Comentarios"));
            p_.setItalic(false);
        } else {
            p_.printLine(QStringLiteral("Comments"));
        }
        p_.setBold(false);
        p_.printLine();
    };
    heading();
    for (const QString& line : lines) {
        // Tested before printing, so a line that would pass kLowest goes to the next page. The box
        // left behind ends at 230, the height at which lowerPart draws its divider on the last
        // page.
        if (w_.regional && p_.y() + lh > kLowest) {
            // Comments that do not fit go on in a box of their own on the next page.
            p_.box(3, top, 197, kLowest + 2);
            p_.newPage();
            top = 5;
            heading();
        }
        p_.printAt(10, line, true);
    }
    // Reaches down to 260 to take in the certification, which lowerPart prints at fixed heights on
    // this same page.
    p_.box(3, top, 197, 260);
}

void Sheet::lowerPart()
{
    p_.line(3, 230, 197, 230);
    p_.setFontSize(12);
    p_.setBold(false);
    p_.moveTo(5, 232);
    if (w_.regional) {
        p_.printLine(QStringLiteral(
            "Certifico que aquesta estació va ser operada dins les normes i esperit del concurs i dins els termes"));
        p_.printAt(5, QStringLiteral("de la meva llicència."), true);
        p_.setItalic(true);
        p_.printAt(5, QStringLiteral("Certifico que esta estación fue operada dentro de las normas y espíritu del "
                                     "concurso y dentro de los"),
                   true);
        p_.printAt(5, QStringLiteral("términos de mi licencia."), true);
        p_.setItalic(false);
        p_.moveTo(10, 250);
        p_.print(QStringLiteral("Data / Fecha "));
        p_.printAt(105, QStringLiteral("Signat / Firmado (1er op.)"), true);
    } else {
        p_.printLine(QStringLiteral("I hereby certify that this station was operated within the rules and spirit of "
                                    "the contest and within"));
        p_.printAt(5, QStringLiteral("the terms of my license."), true);
        p_.moveTo(10, 250);
        p_.print(QStringLiteral("Date "));
        p_.printAt(105, QStringLiteral("Signed (1st op.)"), true);
    }
    // The lines to write on: the left one for the date, the right one for the signature.
    p_.line(22, 255, 80, 255);
    p_.line(140, 255, 190, 255);
    printed::printFooter(p_, w_.footer);
}

}  // namespace

void ImprimirFullResum(MmPrinter& printer, const Database& db, int numContest)
{
    Sheet(printer, db, numContest,
          {QStringLiteral("Name :"), QStringLiteral("Section :"), QStringLiteral("Operators :"), QStringLiteral(" leg. "),
           englishSuffix, englishDates,
           {QStringLiteral("Logs"), QStringLiteral("QSOs"), QStringLiteral("Dpl."), QStringLiteral("Nulls"),
            QStringLiteral("Points"), QStringLiteral("Multipliers"), QStringLiteral("TOTAL")},
           QStringLiteral("Best DX"), QStringLiteral("Antenna"), printed::versionFooter(), false})
        .print();
}

void ImprimirFullResumComarques(MmPrinter& printer, const Database& db, int numContest)
{
    // The last value turns regional on, which brings two blocks per list, page breaks and the
    // texts in two languages.
    Sheet(printer, db, numContest,
          {QStringLiteral("Nom / Nombre:"), QStringLiteral("Categoria :"), QStringLiteral("Operadors :"),
           QStringLiteral(" part. "), catalanSuffix, catalanDates,
           {QStringLiteral("Logs"), QStringLiteral("QSOs"), QStringLiteral("Dpl."), QStringLiteral("Nuls"),
            QStringLiteral("Punts"), QStringLiteral("Multiplicadors"), QStringLiteral("TOTAL")},
           QStringLiteral("Top DX"), QStringLiteral("Antena"), printed::plainFooter(), true})
        .print();
}

}  // namespace kx
