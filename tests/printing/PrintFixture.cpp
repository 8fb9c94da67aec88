/*
 * Fills contest lists with predictable QSOs, runs print code into a numbered PDF of its own and
 * returns the paths of the files that came out. A test calls listWith for a list id, then gives
 * print a callback that receives the printer. Both ways of collecting PDFs end in keepCopies,
 * which copies them elsewhere when KX_KEEP_PDF is set.
 */
#include "PrintFixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace kx::test {

int PrintFixture::listWith(int n, const QString& title, const List& list)
{
    List l = list;
    l.title(title).set(QStringLiteral("INDICATIU"), QStringLiteral("EA3XYZ"));
    const int id = b.list(l);
    const QDateTime start(QDate(2026, 7, 4), QTime(15, 0));
    for (int i = 1; i <= n; ++i) {
        // i starts at 1, so the first QSO is at 15:01.
        const QDateTime at = start.addSecs(60 * i);
        b.qso(id, Qso()
                      .call(QStringLiteral("EA3Q%1").arg(i))
                      .serial(i)
                      .sent(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')))
                      .received(QStringLiteral("%1").arg(500 + i))
                      .at(at.date().toString(Qt::ISODate), at.time().toString(QStringLiteral("HH:mm:ss")))
                      .points(10 * i)
                      .multipliers(i % 5 == 0 ? 1 : 0));
    }
    return id;
}

void PrintFixture::keepCopies(const QStringList& pdfs)
{
    // Counts on over all calls in the process, so that files of the same name from different tests
    // get different copies.
    static int kept = 0;
    const QString keep = qEnvironmentVariable("KX_KEEP_PDF");
    if (keep.isEmpty())
        return;
    QDir().mkpath(keep);
    for (const QString& f : pdfs)
        QFile::copy(f, QDir(keep).filePath(QStringLiteral("%1-%2").arg(++kept, 3, 10, QLatin1Char('0')).arg(QFileInfo(f).fileName())));
}

QStringList PrintFixture::printedInFolder() const
{
    QStringList files;
    for (const QString& name : QDir(pdfFolder).entryList({QStringLiteral("doc-*.pdf")}, QDir::Files, QDir::Name))
        files << QDir(pdfFolder).filePath(name);
    keepCopies(files);
    return files;
}

QStringList PrintFixture::print(const std::function<void(MmPrinter&)>& run)
{
    static int job = 0;
    auto output = PrintOutput::pdf(QDir(pdfFolder).filePath(QStringLiteral("job%1.pdf").arg(++job)));
    QDir().mkpath(pdfFolder);
    {
        // The inner scope ends the printer's life before the output is asked for its files.
        MmPrinter printer(output);
        run(printer);
    }
    QStringList written;
    for (const QString& f : output->files())
        if (QFileInfo::exists(f))
            written << f;
    lastPdf = written.isEmpty() ? QString() : written.last();
    keepCopies(written);
    return written;
}

}  // namespace kx::test
