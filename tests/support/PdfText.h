#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx::test {

// One word of a PDF page as pdftotext places it, in millimetres from the
// page's top-left corner (PDF written by PrintOutput::pdf has no margins, so
// these are the layout's own coordinates).
struct PdfWord {
    QString text;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct PdfPage {
    double width = 0, height = 0;  // mm
    QList<PdfWord> words;          // in reading order
    bool landscape() const { return width > height; }

    // The first run of consecutive words that reads phrase (words split at
    // blanks), as one box; empty when absent.
    std::optional<PdfWord> find(const QString& phrase) const;
    QList<PdfWord> findAll(const QString& phrase) const;
    bool contains(const QString& phrase) const { return !findAll(phrase).isEmpty(); }
    // The words whose top lies within tolerance of y, left to right, joined by blanks.
    QString lineAt(double y, double tolerance = 1.0) const;
    // All lines of the page, top to bottom, each as lineAt gives it.
    QStringList lines(double tolerance = 1.0) const;
    // The words starting between x1 and x2 on the line at y.
    QString textIn(double x1, double x2, double y, double tolerance = 1.0) const;
};

// A PDF read back with pdftotext -bbox; pages() is empty when the file is
// missing or unreadable.
class PdfText {
public:
    explicit PdfText(const QString& file);
    const QList<PdfPage>& pages() const { return pages_; }
    int pageCount() const { return int(pages_.size()); }
    const PdfPage& page(int index) const { return pages_.at(index); }
    // pdftotext -layout text of the whole document, for messages.
    QString layoutText() const;
    // Renders page (1-based) to a PNG at dpi with pdftoppm; the PNG's path.
    QString renderPng(int page, const QString& pngBase, int dpi = 100) const;

private:
    QString file_;
    QList<PdfPage> pages_;
};

}  // namespace kx::test
