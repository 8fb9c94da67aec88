/*
 * Turns a list of chosen QSOs into printed labels. A planning step sorts the QSOs by callsign and
 * gives each one a page, a cell and a slot; the print job then walks that plan, loads each QSO's
 * record and draws the stored design elements into its cell. Positions are worked out in
 * millimetres on the paper and shifted to the printer's printable area just before drawing. The
 * sent date is written only after the document has ended without an error. Two read-only checks
 * tell a caller beforehand whether the sheet fits the paper and whether there is a design to
 * print.
 */
#include "labels/LabelPrinting.h"

#include "printing/MmPrinter.h"
#include "shell/Callsigns.h"

#include <QPrinter>
#include <QSqlRecord>

#include <algorithm>

namespace kx {

QList<LabelPlace> planLabels(const QList<LabelQso>& qsos, const LabelSheet& sheet, int startCell,
                             LabelGrouping grouping)
{
    // Indices are sorted, not the QSOs, so each place can point back into the caller's list; calls
    // stays in the caller's order and is looked up through the index.
    QList<int> order;
    QStringList calls;
    for (int i = 0; i < qsos.size(); ++i) {
        order << i;
        calls << IndicatiuNet(qsos[i].callsign, true).trimmed();
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return calls[a] < calls[b]; });

    QList<LabelPlace> out;
    // At least 1, so a stored count of 0 still gives one QSO per label. By QSO the limit is 1, so
    // every place gets slot 1.
    const int perLabel = grouping == LabelGrouping::ByStation ? std::max(1, sheet.numQsos) : 1;
    int row = labelgeometry::cellRow(sheet, startCell);
    int column = labelgeometry::cellColumn(sheet, startCell);
    int page = 1;
    int slot = 0;
    QString previous;
    for (int k = 0; k < order.size(); ++k) {
        const QString call = calls[order[k]];
        if (k == 0 || call != previous) {
            previous = call;
            slot = 0;
        }
        ++slot;
        out << LabelPlace{order[k], page, row, column, slot};
        const QString next = k + 1 < order.size() ? calls[order[k + 1]] : QString();
        // A label is finished when it is full, when the next QSO has another callsign, or at the
        // end of the list. With two QSOs per label, two columns and start cell 1, the calls A, A,
        // A, B give column 1 slots 1 and 2, column 2 slot 1, then row 2 column 1 slot 1 for B.
        const bool complete = slot >= perLabel || next != call || k + 1 == order.size();
        if (slot >= perLabel)
            slot = 0;
        // Cells fill across the row, then down, then on to a new page. Nothing moves after the
        // last QSO, so a plan that ends in the last cell adds no blank page.
        if (complete && k + 1 < order.size()) {
            slot = 0;
            if (++column > sheet.costat) {
                column = 1;
                if (++row > sheet.sobre) {
                    row = 1;
                    ++page;
                }
            }
        }
    }
    return out;
}

LabelPaperFit labelPaperFit(const Database& db, PrintOutput& output)
{
    const LabelSheet sheet = labeldesign::readSheet(db);
    // A copy of the layout, so turning it to portrait here leaves the printer's own setting alone.
    QPageLayout layout = output.printer().pageLayout();
    layout.setOrientation(QPageLayout::Portrait);
    LabelPaperFit fit;
    fit.paper = layout.fullRect(QPageLayout::Millimeter).size();
    fit.sheet = labelgeometry::sheetExtent(sheet);
    fit.fits = labelgeometry::sheetFits(sheet, fit.paper);
    return fit;
}

bool hasLabelDesign(const Database& db)
{
    const int codi = labeldesign::readSheet(db).codi;
    return db.scalar(QStringLiteral("SELECT count(*) FROM [Contingut Etiqueta Usuari] WHERE [CODI ETIQUETA] = ?"),
                     {codi})
               .toInt()
        > 0;
}

namespace {

// The longest start of the text that fits the width.
QString cutToWidth(const MmPrinter& p, const QString& text, double width)
{
    // Binary search: fits is a length that fits (0 to begin with), over one that is too long or
    // past the end. For five characters of which three fit, it tries 3, then 4, and stops with 3.
    qsizetype fits = 0;
    qsizetype over = text.size() + 1;
    while (over - fits > 1) {
        const qsizetype mid = (fits + over) / 2;
        if (p.textWidth(text.left(mid)) <= width)
            fits = mid;
        else
            over = mid;
    }
    return text.left(fits);
}

// The label sheet lies on the paper, wherever the printer's printable area
// starts, and every label keeps to its own cell of the sheet.
void printElement(MmPrinter& p, const LabelSheet& sheet, const LabelElement& e, int row, int column, int slot,
                  const QSqlRecord& qso)
{
    const QPointF origin = p.printableOrigin();
    // Cut to the paper while still in paper coordinates, then shifted by the origin, as the
    // drawing position is below.
    const QRectF cell = labelgeometry::labelOnPaper(sheet, row, column)
                            .intersected(QRectF(QPointF(0, 0), p.paperSize()))
                            .translated(-origin);
    if (cell.isEmpty())
        return;  // a label wholly off the paper
    p.setClip(cell);
    const QPointF at = labelgeometry::printPosition(sheet, row, column, e.x, e.y) - origin;
    p.moveTo(at.x(), at.y());
    QString text;
    if (e.kind == LabelKind::Box) {
        p.setColour(Qt::black);
        const double x2 = at.x() + e.width / TwipsPerMm;
        const double y2 = at.y() + e.height / TwipsPerMm;
        p.line(at.x(), at.y(), x2, at.y());
        p.line(x2, at.y(), x2, y2);
        p.line(at.x(), y2, x2, y2);
        p.line(at.x(), at.y(), at.x(), y2);
        return;
    }
    p.setColour(labelColour(e.font.colour));
    p.setFont(e.font.name, e.font.size,
              (e.font.bold ? MmPrinter::Bold : MmPrinter::Regular) | (e.font.italic ? MmPrinter::Italic : MmPrinter::Regular));
    if (e.kind == LabelKind::Caption) {
        text = e.text;
    } else {
        // A field is drawn only for the QSO in its own slot, so slots left unfilled on a label
        // stay blank. Boxes and captions have no such test.
        if (e.slot != slot)
            return;
        // A field the record lacks, or a QSO whose row was not found, gives empty text and prints
        // nothing.
        const int i = qso.indexOf(e.field);
        text = i < 0 ? QString() : labelValue(e.field, qso.value(i));
    }
    // A long text (a contest's name) stops at the label's edge, whole characters only.
    text = cutToWidth(p, text, cell.right() - at.x());
    if (text.isEmpty())
        return;
    p.print(text);
    if (e.font.underline) {
        const double under = at.y() + p.lineHeight() * 0.9;
        p.line(at.x(), under, at.x() + p.textWidth(text), under);
    }
}

}  // namespace

LabelPrintResult printLabels(const Database& db, const QList<LabelQso>& qsos, int startCell,
                             std::shared_ptr<PrintOutput> output, const QDate& today, LabelGrouping grouping)
{
    LabelPrintResult result;
    const LabelSheet sheet = labeldesign::readSheet(db);
    const QList<LabelElement> elements = labeldesign::readElements(db, sheet.codi, true);
    const QList<LabelPlace> places = planLabels(qsos, sheet, startCell, grouping);
    try {
        if (sheet.margeBuit && !elements.isEmpty())
            labeldesign::fillEmptyMargin(db);
        MmPrinter p(output);
        p.setOrientation(QPageLayout::Portrait);
        int page = 1;
        for (const LabelPlace& place : places) {
            // The plan's pages start at 1 and rise by one at a time, so a single new page at each
            // change keeps the two in step.
            if (place.sheet != page) {
                p.newPage();
                page = place.sheet;
            }
            const QList<QSqlRecord> rows =
                db.select(QStringLiteral("SELECT * FROM [DADES ETIQUETA] WHERE [ID] = ?"), {qsos[place.qso].id});
            const QSqlRecord qso = rows.isEmpty() ? QSqlRecord() : rows.first();
            for (const LabelElement& e : elements)
                printElement(p, sheet, e, place.row, place.column, place.slot, qso);
        }
        p.endDocument();
        // Checked after the document has ended, since a printer can report failure through its
        // state without an exception.
        if (output->printer().printerState() == QPrinter::Error
            || output->printer().printerState() == QPrinter::Aborted) {
            result.error = QStringLiteral("The printer did not take the labels.");
            return result;
        }
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    // Only a job that ended well marks its QSOs as sent.
    db.transaction([&] {
        for (const LabelPlace& place : places)
            db.exec(QStringLiteral("UPDATE [QSO] SET [ENVIO QSL] = ? WHERE [ID] = ?"),
                    {toDb(today), qsos[place.qso].id});
    });
    result.printed = true;
    return result;
}

}  // namespace kx
