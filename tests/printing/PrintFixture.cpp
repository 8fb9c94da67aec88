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

QStringList PrintFixture::print(const std::function<void(MmPrinter&)>& run)
{
    static int job = 0;
    auto output = PrintOutput::pdf(QDir(pdfFolder).filePath(QStringLiteral("job%1.pdf").arg(++job)));
    QDir().mkpath(pdfFolder);
    {
        MmPrinter printer(output);
        run(printer);
    }
    QStringList written;
    for (const QString& f : output->files())
        if (QFileInfo::exists(f))
            written << f;
    lastPdf = written.isEmpty() ? QString() : written.last();
    // For a look at the pages: KX_KEEP_PDF=folder keeps a copy of every PDF printed.
    const QString keep = qEnvironmentVariable("KX_KEEP_PDF");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& f : written)
            QFile::copy(f, QDir(keep).filePath(QStringLiteral("%1-%2").arg(QFileInfo(f).dir().dirName(), QFileInfo(f).fileName())));
    }
    return written;
}

}  // namespace kx::test
