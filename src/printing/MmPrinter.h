#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace kx {

// Where printed documents go: the system printer chosen once in Qt's print
// dialog, or PDF files. One output serves several documents (print jobs);
// when it writes PDF, every document after the first gets its own numbered
// file beside the first ("log.pdf", "log-2.pdf", ...), so no job overwrites
// another.
class PrintOutput {
public:
    // Asks for a printer in Qt's print dialog; null when the user cancels.
    // When a PDF folder is set for the run (setPdfFolder), no dialog shows and
    // the documents go into that folder.
    static std::shared_ptr<PrintOutput> ask(QWidget* parent);
    // Documents as PDF files, the first one at path.
    static std::shared_ptr<PrintOutput> pdf(const QString& path);
    // From now on ask() writes PDF files "doc-001.pdf", "doc-002.pdf", ... into
    // folder without a dialog (unattended runs and tests); an empty folder
    // restores the dialog.
    static void setPdfFolder(const QString& folder);
    static QString pdfFolder();

    ~PrintOutput();
    // The PDF files written so far, in order (empty for a system printer).
    QStringList files() const { return files_; }

    // The printer the documents go to, and the start of its next document
    // (which names the next PDF file); used by MmPrinter.
    QPrinter& printer() { return *printer_; }
    void beginJob();

private:
    PrintOutput();
    std::unique_ptr<QPrinter> printer_;
    QString pdfBase_;  // empty for a system printer
    bool pdfInFolder_ = false;
    int jobs_ = 0;
    QStringList files_;
};

// The program's printer, laid out in millimetres from the top-left corner of
// the printable area, the way every printed document is drawn. A text is
// placed with its top at the current position; printing it either leaves the
// position just after it or ends the line (x back to 0, one line height of
// the current font lower). A drawn line leaves the position at its end point.
// A document starts with its first output and ends with endDocument(); a
// page break is only made when something is printed after it, so a document
// never ends on an empty page, and a document with no output writes nothing.
class MmPrinter {
public:
    enum Style { Regular = 0, Bold = 1, Italic = 2 };

    explicit MmPrinter(std::shared_ptr<PrintOutput> output);
    ~MmPrinter();
    MmPrinter(const MmPrinter&) = delete;
    MmPrinter& operator=(const MmPrinter&) = delete;

    // Orientation of the next pages: set before a document, or between pages
    // (it applies from the next new page). Portrait unless set.
    void setOrientation(QPageLayout::Orientation orientation);
    QPageLayout::Orientation orientation() const { return orientation_; }

    // Fonts by name: "Arial" prints as Liberation Sans, "Times New Roman" as
    // Liberation Serif, "Courier New" as Liberation Mono.
    void setFont(const QString& name, double points, int style = Regular);
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setBold(bool on);
    void setItalic(bool on);
    double fontSize() const { return size_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    // Width of drawn lines in printer dots (of a 600 dpi printer).
    void setPenWidth(double dots);
    // Colour of printed text and drawn lines; black unless set.
    void setColour(const QColor& colour) { colour_ = colour; }
    QColor colour() const { return colour_; }

    // The current position in millimetres.
    void moveTo(double x, double y);
    void setX(double x) { x_ = x; }
    void setY(double y) { y_ = y; }
    double x() const { return x_; }
    double y() const { return y_; }

    // Printed width and line height of a text in the current font, in mm.
    double textWidth(const QString& text) const;
    double lineHeight() const;

    // Prints text at the current position; with endLine the position moves
    // to the start of the next line, otherwise just behind the text.
    void print(const QString& text, bool endLine = false);
    void printLine(const QString& text = QString()) { print(text, true); }
    void printAt(double x, const QString& text, bool endLine = false);
    // Prints text so that it ends at right.
    void printRight(double right, const QString& text, bool endLine = false);

    void line(double x1, double y1, double x2, double y2);
    void box(double x1, double y1, double x2, double y2);
    void fill(double x1, double y1, double x2, double y2, const QColor& colour);
    // A picture stretched into the rectangle; a missing file prints nothing
    // and gives false.
    bool picture(const QString& file, double x1, double y1, double x2, double y2);
    void picture(const QImage& image, double x1, double y1, double x2, double y2);

    // Size of the printable area of the current orientation, in mm.
    double pageWidth() const;
    double pageHeight() const;

    // Where the printable area lies on the paper (its top-left corner, mm
    // from the paper's) and the paper's size, in the current orientation:
    // for layouts fixed to the paper, such as label sheets.
    QPointF printableOrigin() const;
    QSizeF paperSize() const;
    // Nothing is drawn outside the area (mm, layout coordinates) until the
    // clip is cleared.
    void setClip(const QRectF& area) { clip_ = area; }
    void clearClip() { clip_ = QRectF(); }

    // Asks for a new page; it is made when something is printed after it.
    void newPage();
    // Ends the document (the print job); the next output starts a new one.
    void endDocument();
    // Pages of the document in progress that have output (0 before any).
    int pageCount() const { return pages_; }

private:
    QPainter& paint();
    QFont currentFont() const;
    // The printer's page layout in the current orientation.
    QPageLayout layout() const;
    double dotsPerMm() const;

    std::shared_ptr<PrintOutput> output_;
    QPrinter* printer_ = nullptr;
    std::unique_ptr<QPainter> painter_;
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    QString family_ = QStringLiteral("Liberation Sans");
    double size_ = 10;
    bool bold_ = false;
    bool italic_ = false;
    double penDots_ = 1;
    QColor colour_ = Qt::black;
    QRectF clip_;
    double x_ = 0;
    double y_ = 0;
    bool pageWanted_ = false;
    int pages_ = 0;
};

}  // namespace kx
