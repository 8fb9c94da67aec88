#pragma once

#include "printing/MmPrinter.h"
#include "support/ContestBuilder.h"
#include "support/PdfText.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"

#include <QDir>
#include <functional>
#include <ostream>

namespace kx::test {

// A program folder, a contest and a folder of printed PDFs.
struct PrintFixture {
    ProgramFolderFixture folder;
    ContestBuilder b;
    QString pdfFolder = folder.file(QStringLiteral("printed"));

    // A list titled title with n QSOs, each one minute after the last, with
    // sent serials 001, 002, ..., points 10 * position and one multiplier
    // on every fifth QSO.
    int listWith(int n, const QString& title = QStringLiteral("144 MHz"), const List& list = List());
    // Runs print into a new PDF output; the PDFs it wrote.
    QStringList print(const std::function<void(MmPrinter&)>& print);
    QString lastPdf;
    // The PDFs written into pdfFolder by a window (PrintOutput::setPdfFolder), in order.
    QStringList printedInFolder() const;
    // For a look at the pages: KX_KEEP_PDF=folder keeps a copy of every PDF read back.
    static void keepCopies(const QStringList& pdfs);
};

// The rows of listWith's QSOs printed on a page (their calls, "EA3Q1"...).
inline int rowsOn(const PdfPage& page)
{
    int rows = 0;
    for (const auto& w : page.words)
        rows += w.text.startsWith(QLatin1String("EA3Q"));
    return rows;
}

}  // namespace kx::test
