/*
 * Runs pdftotext and pdftoppm as child processes and turns their output into pages of placed words
 * that a test can search. The constructor parses the file once and the page methods work on the
 * stored words, while layoutText and renderPng start a tool afresh on the same file. The
 * single-box search rests on findAll, and reading by line rests on textIn, so the matching rules
 * sit in those two.
 */
#include "PdfText.h"

#include <QProcess>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace kx::test {

namespace {

// A PDF point is 1/72 inch and an inch is 25.4 mm: a page 595.28 points wide comes out at about
// 210 mm.
constexpr double kMmPerPoint = 25.4 / 72;

// Blocks until the tool ends, for a minute at most. A tool that cannot start, runs out of time or
// exits with a code other than zero gives empty bytes, so callers see no output instead of an
// error.
QByteArray run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

}  // namespace

PdfText::PdfText(const QString& file) : file_(file)
{
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            PdfPage page;
            page.width = a.value(QLatin1String("width")).toDouble() * kMmPerPoint;
            page.height = a.value(QLatin1String("height")).toDouble() * kMmPerPoint;
            pages_ << page;
        } else if (xml.name() == QLatin1String("word") && !pages_.isEmpty()) {
            // A word goes to the page opened last; the condition above drops one met before any
            // page.
            PdfWord w;
            w.x1 = a.value(QLatin1String("xMin")).toDouble() * kMmPerPoint;
            w.y1 = a.value(QLatin1String("yMin")).toDouble() * kMmPerPoint;
            w.x2 = a.value(QLatin1String("xMax")).toDouble() * kMmPerPoint;
            w.y2 = a.value(QLatin1String("yMax")).toDouble() * kMmPerPoint;
            w.text = xml.readElementText();
            pages_.last().words << w;
        }
    }
}

QString PdfText::layoutText() const
{
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file_, QStringLiteral("-")}));
}

QString PdfText::renderPng(int page, const QString& pngBase, int dpi) const
{
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                      QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                      QString::number(page), QStringLiteral("-singlefile"), file_, pngBase});
    // -singlefile keeps the page number out of the name, so the file is the base plus ".png". The
    // path comes back without a check that it was made.
    return pngBase + QStringLiteral(".png");
}

QList<PdfWord> PdfPage::findAll(const QString& phrase) const
{
    const QStringList parts = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<PdfWord> result;
    if (parts.isEmpty())
        return result;
    // With 5 words and a phrase of 2, i runs from 0 to 3. Matches may overlap: "a a" is found
    // twice in "a a a".
    for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
        bool match = true;
        for (qsizetype j = 0; j < parts.size() && match; ++j)
            match = words[i + j].text == parts[j];
        if (!match)
            continue;
        PdfWord box = words[i];
        const PdfWord& last = words[i + parts.size() - 1];
        box.text = phrase;
        box.x2 = last.x2;
        box.y2 = std::max(box.y2, last.y2);
        result << box;
    }
    return result;
}

std::optional<PdfWord> PdfPage::find(const QString& phrase) const
{
    const QList<PdfWord> all = findAll(phrase);
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

QString PdfPage::textIn(double x1, double x2, double y, double tolerance) const
{
    QList<PdfWord> hits;
    // Only a word's start counts, and x2 itself is excluded, so two columns that share an edge
    // never both claim a word.
    for (const PdfWord& w : words)
        if (std::abs(w.y1 - y) <= tolerance && w.x1 >= x1 && w.x1 < x2)
            hits << w;
    std::sort(hits.begin(), hits.end(), [](const PdfWord& a, const PdfWord& b) { return a.x1 < b.x1; });
    QStringList texts;
    for (const PdfWord& w : hits)
        texts << w.text;
    return texts.join(QLatin1Char(' '));
}

QString PdfPage::lineAt(double y, double tolerance) const { return textIn(-1e9, 1e9, y, tolerance); }

QStringList PdfPage::lines(double tolerance) const
{
    QList<double> tops;
    for (const PdfWord& w : words)
        tops << w.y1;
    std::sort(tops.begin(), tops.end());
    QStringList result;
    double last = -1e9;
    for (double t : tops) {
        // Tops are measured from the line's first one: at tolerance 1, tops 10.0, 10.6 and 11.2
        // make two lines, at 10.0 and 11.2.
        if (t - last <= tolerance)
            continue;
        last = t;
        // Covers t to t + tolerance: for t = 10 and tolerance 1 that is 10.5 ± 0.501, the extra
        // 0.001 absorbing rounding at the edges.
        result << textIn(-1e9, 1e9, t + tolerance / 2, tolerance / 2 + 0.001);
    }
    return result;
}

}  // namespace kx::test
