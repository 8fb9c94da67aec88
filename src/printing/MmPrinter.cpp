/*
 * Prints text, lines, filled areas and pictures at millimetre positions on a QPrinter. PrintOutput
 * holds the device and names the PDF file of each document; MmPrinter keeps the position, font,
 * pen and orientation, and converts to device dots as it draws. Drawing goes through paint(),
 * which opens the document on first use and carries out a page break that was asked for earlier.
 * Ending a document leaves the output usable: the next drawing starts another job on it.
 */
#include "printing/MmPrinter.h"

#include "shell/OutputFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>

#include <stdexcept>

namespace kx {

namespace {

// One setting for the whole process, returned by reference so that the same string is read and
// written. While it is empty, ask() shows the print dialog.
QString& pdfFolderSetting()
{
    static QString folder;
    return folder;
}

// Lines are given in dots of a 600 dpi printer, whatever the device's resolution.
constexpr double kDotsPerMm = 600 / 25.4;

// The Liberation families have the same character widths as the fonts they replace, so measured
// layouts hold. Other names pass through trimmed.
QString fontFamily(const QString& name)
{
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (n.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (n.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return n;
}

std::unique_ptr<QPrinter> a4Printer()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

}  // namespace

PrintOutput::PrintOutput() = default;
PrintOutput::~PrintOutput() = default;

// With a PDF folder set, no dialog appears and the first free number is used: if doc-001.pdf and
// doc-002.pdf exist, the output is doc-003.pdf. Otherwise the operator chooses, and null means the
// dialog was not accepted.
std::shared_ptr<PrintOutput> PrintOutput::ask(QWidget* parent)
{
    const QString folder = pdfFolderSetting();
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        int n = 1;
        // A link counts as taken, even one to nothing: no document goes through it.
        while (pathTaken(QDir(folder).filePath(QStringLiteral("doc-%1.pdf").arg(n, 3, 10, QLatin1Char('0')))))
            ++n;
        auto out = pdf(QDir(folder).filePath(QStringLiteral("doc-%1.pdf").arg(n, 3, 10, QLatin1Char('0'))));
        out->pdfInFolder_ = true;
        return out;
    }
    std::shared_ptr<PrintOutput> out(new PrintOutput);
    out->printer_ = a4Printer();
    QPrintDialog dialog(out->printer_.get(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // Only a PDF choice leaves a base name; with a paper printer it stays empty, and beginJob()
    // then has no file to name.
    if (out->printer_->outputFormat() == QPrinter::PdfFormat)
        out->pdfBase_ = out->printer_->outputFileName();
    return out;
}

std::shared_ptr<PrintOutput> PrintOutput::pdf(const QString& path)
{
    std::shared_ptr<PrintOutput> out(new PrintOutput);
    out->printer_ = a4Printer();
    out->printer_->setOutputFormat(QPrinter::PdfFormat);
    // A PDF page is the whole sheet, so millimetres on the page are the layout's own.
    out->printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    out->printer_->setOutputFileName(path);
    out->pdfBase_ = path;
    return out;
}

void PrintOutput::setPdfFolder(const QString& folder) { pdfFolderSetting() = folder; }
QString PrintOutput::pdfFolder() { return pdfFolderSetting(); }

// Runs once per document, before the painter opens the printer, so that a second document does not
// overwrite the first. The first job uses the base name itself; after "list.pdf" the second goes
// to "list-2.pdf".
void PrintOutput::beginJob()
{
    ++jobs_;
    if (pdfBase_.isEmpty())
        return;
    QString file = pdfBase_;
    if (jobs_ > 1) {
        const QFileInfo info(pdfBase_);
        if (pdfInFolder_) {
            // Unattended runs number every document in the folder.
            int n = 1;
            do {
                // The names already given out are checked as well as the disk, so a number is not
                // reused within this output even if its file has gone.
                file = info.dir().filePath(QStringLiteral("doc-%1.pdf").arg(n++, 3, 10, QLatin1Char('0')));
            } while (pathTaken(file) || files_.contains(file));
        } else {
            const QString suffix = info.suffix().isEmpty() ? QStringLiteral("pdf") : info.suffix();
            file = info.dir().filePath(QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(jobs_).arg(suffix));
        }
    }
    printer_->setOutputFileName(file);
    files_ << file;
}

// The output must not be null. Sharing its ownership keeps the printer behind the raw pointer
// alive as long as this object.
MmPrinter::MmPrinter(std::shared_ptr<PrintOutput> output) : output_(std::move(output))
{
    printer_ = &output_->printer();
    printer_->setPageOrientation(orientation_);
}

// Closes a document left open, for instance when an exception passes through the drawing code.
MmPrinter::~MmPrinter() { endDocument(); }

// With a document open the new orientation is only stored, and paint() applies it at the next
// page; the page under way keeps its own.
void MmPrinter::setOrientation(QPageLayout::Orientation orientation)
{
    orientation_ = orientation;
    if (!painter_)
        printer_->setPageOrientation(orientation);
}

// Sets bold and italic both ways: a style without a bit turns that attribute off.
void MmPrinter::setFont(const QString& name, double points, int style)
{
    family_ = fontFamily(name);
    size_ = points;
    bold_ = style & Bold;
    italic_ = style & Italic;
}

void MmPrinter::setFontName(const QString& name) { family_ = fontFamily(name); }
void MmPrinter::setFontSize(double points) { size_ = points; }
void MmPrinter::setBold(bool on) { bold_ = on; }
void MmPrinter::setItalic(bool on) { italic_ = on; }
void MmPrinter::setPenWidth(double dots) { penDots_ = dots; }

void MmPrinter::moveTo(double x, double y)
{
    x_ = x;
    y_ = y;
}

QFont MmPrinter::currentFont() const
{
    QFont font(family_);
    font.setPointSizeF(size_);
    font.setBold(bold_);
    font.setItalic(italic_);
    // Without kerning or hinting, letter pairs are not pulled together and glyphs are not fitted
    // to the device's dots, which keeps measured and printed widths in step.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double MmPrinter::dotsPerMm() const { return printer_->resolution() / 25.4; }

// Measures against the printer itself, so it works before a document is open and agrees with the
// advance that print() makes.
double MmPrinter::textWidth(const QString& text) const
{
    return QFontMetricsF(currentFont(), printer_).horizontalAdvance(text) / dotsPerMm();
}

double MmPrinter::lineHeight() const
{
    return QFontMetricsF(currentFont(), printer_).lineSpacing() / dotsPerMm();
}

QPainter& MmPrinter::paint()
{
    if (!painter_) {
        // The file name and orientation must be set before begin(), as QPrinter does not take such
        // changes for a job already running.
        output_->beginJob();
        printer_->setPageOrientation(orientation_);
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(printer_)) {
            // Dropping the painter makes the next drawing try a fresh start instead of using one
            // that never opened.
            painter_.reset();
            throw std::runtime_error("The printer could not start the document.");
        }
        pageWanted_ = false;
        pages_ = 1;
    } else if (pageWanted_) {
        printer_->setPageOrientation(orientation_);
        printer_->newPage();
        pageWanted_ = false;
        ++pages_;
    }
    // The clip is set again at each drawing call, so a changed or removed clip takes effect at
    // once.
    if (clip_.isValid()) {
        const double k = dotsPerMm();
        painter_->setClipRect(QRectF(clip_.x() * k, clip_.y() * k, clip_.width() * k, clip_.height() * k));
    } else {
        painter_->setClipping(false);
    }
    return *painter_;
}

// The position is the top left of the text and moves on by its width. Empty text draws nothing and
// opens no document, but endLine still moves down by one line of the current font and back to x =
// 0.
void MmPrinter::print(const QString& text, bool endLine)
{
    if (!text.isEmpty()) {
        QPainter& p = paint();
        const QFont font = currentFont();
        p.setFont(font);
        p.setPen(colour_);
        const QFontMetricsF metrics(font, printer_);
        const double k = dotsPerMm();
        // drawText() places the baseline, so the ascent is added to turn the top of the line into
        // it.
        p.drawText(QPointF(x_ * k, y_ * k + metrics.ascent()), text);
        x_ += metrics.horizontalAdvance(text) / k;
    }
    if (endLine) {
        y_ += lineHeight();
        x_ = 0;
    }
}

void MmPrinter::printAt(double x, const QString& text, bool endLine)
{
    x_ = x;
    print(text, endLine);
}

void MmPrinter::printRight(double right, const QString& text, bool endLine)
{
    x_ = right - textWidth(text);
    print(text, endLine);
}

void MmPrinter::line(double x1, double y1, double x2, double y2)
{
    QPainter& p = paint();
    const double k = dotsPerMm();
    QPen pen(colour_);
    // Dots at 600 dpi become millimetres, then device dots: a width of 10 is about 0.42 mm, or 20
    // dots on a 1200 dpi device.
    pen.setWidthF(penDots_ / kDotsPerMm * k);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k));
    // The position moves to the line's end, so a caller that goes on with text must set it again.
    x_ = x2;
    y_ = y2;
}

// Each side starts where the last one ended, the square caps fill the corners, and the position
// ends at (x1, y1).
void MmPrinter::box(double x1, double y1, double x2, double y2)
{
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

void MmPrinter::fill(double x1, double y1, double x2, double y2, const QColor& colour)
{
    QPainter& p = paint();
    const double k = dotsPerMm();
    // Normalizing lets the two corners come in any order; the text position does not move.
    p.fillRect(QRectF(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k)).normalized(), colour);
}

bool MmPrinter::picture(const QString& file, double x1, double y1, double x2, double y2)
{
    QImage image(file);
    // An unreadable image returns before paint(), so it neither opens a document nor carries out a
    // waiting page break.
    if (image.isNull())
        return false;
    picture(image, x1, y1, x2, y2);
    return true;
}

void MmPrinter::picture(const QImage& image, double x1, double y1, double x2, double y2)
{
    QPainter& p = paint();
    const double k = dotsPerMm();
    // The image is stretched to the rectangle, whatever its own proportions.
    p.drawImage(QRectF(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k)).normalized(), image);
}

// Works on a copy turned to the stored orientation, so the page sizes already match a change that
// waits for the next page. A4 without margins is 210 mm wide upright and 297 turned.
QPageLayout MmPrinter::layout() const
{
    QPageLayout layout = printer_->pageLayout();
    layout.setOrientation(orientation_);
    return layout;
}

double MmPrinter::pageWidth() const { return layout().paintRect(QPageLayout::Millimeter).width(); }
double MmPrinter::pageHeight() const { return layout().paintRect(QPageLayout::Millimeter).height(); }
QPointF MmPrinter::printableOrigin() const { return layout().paintRect(QPageLayout::Millimeter).topLeft(); }
QSizeF MmPrinter::paperSize() const { return layout().fullRect(QPageLayout::Millimeter).size(); }

// Only notes the wish; paint() makes the page when something is drawn on it. Two calls in a row
// give one break, and one before the end adds no blank page.
void MmPrinter::newPage()
{
    if (painter_)
        pageWanted_ = true;
    x_ = 0;
    y_ = 0;
}

// May be called repeatedly, as the destructor does after an explicit call. Font, pen and
// orientation carry over to a following document.
void MmPrinter::endDocument()
{
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    pageWanted_ = false;
    pages_ = 0;
    x_ = 0;
    y_ = 0;
}

}  // namespace kx
