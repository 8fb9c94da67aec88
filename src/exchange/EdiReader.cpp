#include "exchange/EdiReader.h"

#include "exchange/ExportFiles.h"
#include "shell/InputFiles.h"

#include <algorithm>


namespace kx {

namespace {

enum class Section { Header, Remarks, Qsos, Other };

EdiQso readRecord(const QString& line)
{
    EdiQso q;
    q.fields = line.split(QLatin1Char(';'));
    const auto f = [&q](int i) { return i < q.fields.size() ? q.fields.at(i).trimmed() : QString(); };
    const QString d = f(0);
    if (d.size() == 6) {
        const int yy = d.left(2).toInt();
        q.date = QDate(yy < 70 ? 2000 + yy : 1900 + yy, d.mid(2, 2).toInt(), d.mid(4, 2).toInt());
    }
    q.time = QTime::fromString(f(1), QStringLiteral("HHmm"));
    q.call = f(2);
    q.modeCode = f(3).toInt();
    q.sentRst = f(4);
    q.sentNumber = f(5);
    q.rcvdRst = f(6);
    q.rcvdNumber = f(7);
    q.rcvdExchange = f(8);
    q.locator = f(9);
    q.points = f(10);
    q.newExchange = f(11).compare(QLatin1String("N"), Qt::CaseInsensitive) == 0;
    q.newSquare = f(12).compare(QLatin1String("N"), Qt::CaseInsensitive) == 0;
    q.newCountry = f(13).compare(QLatin1String("N"), Qt::CaseInsensitive) == 0;
    q.duplicate = f(14).compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
    return q;
}

}  // namespace

QStringList ediTextLines(const QByteArray& bytes)
{
    const QString text = withoutDosEnd(windowsText(bytes));
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

QString EdiLog::value(const QString& key) const
{
    for (const auto& kv : keys) {
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return kv.second;
    }
    return {};
}

bool EdiLog::has(const QString& key) const
{
    for (const auto& kv : keys) {
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

EdiLog readEdi(const QByteArray& bytes)
{
    return readEdiLines(ediTextLines(bytes));
}

qsizetype ediHeaderLine(const QStringList& lines)
{
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (lines.at(n).trimmed().startsWith(QLatin1String("[REG1TEST"), Qt::CaseInsensitive))
            return n;
    }
    return 0;
}

EdiLog readEdiLines(const QStringList& lines, const EdiRecordSink& record)
{
    EdiLog log;
    Section section = Section::Header;
    for (qsizetype n = ediHeaderLine(lines); n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.trimmed().endsWith(QLatin1Char(']'))) {
            const QString name = line.trimmed().mid(1).chopped(1);
            const QString head = name.section(QLatin1Char(';'), 0, 0).trimmed();
            if (head.compare(QLatin1String("REG1TEST"), Qt::CaseInsensitive) == 0) {
                log.format = name;
                section = Section::Header;
            } else if (head.compare(QLatin1String("Remarks"), Qt::CaseInsensitive) == 0) {
                section = Section::Remarks;
            } else if (head.compare(QLatin1String("QSORecords"), Qt::CaseInsensitive) == 0) {
                // Only plain digits make a count: no sign, no blank inside.
                log.declaredText = name.section(QLatin1Char(';'), 1, 1).trimmed();
                bool ok = !log.declaredText.isEmpty() &&
                          std::all_of(log.declaredText.begin(), log.declaredText.end(),
                                      [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
                const int count = ok ? log.declaredText.toInt(&ok) : 0;
                log.declaredQsos = ok ? count : -1;
                log.recordsLine = int(n + 1);
                section = Section::Qsos;
            } else if (head.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) {
                log.ended = true;
                section = Section::Other;
            } else {
                section = Section::Other;
            }
            continue;
        }
        switch (section) {
        case Section::Header: {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                log.problems << QStringLiteral("%1: %2").arg(n + 1).arg(line);
            else
                log.keys.append({line.left(eq).trimmed(), line.mid(eq + 1)});
            break;
        }
        case Section::Remarks:
            log.remarks << line;
            break;
        case Section::Qsos:
            if (line.count(QLatin1Char(';')) < 13)
                log.problems << QStringLiteral("%1: %2").arg(n + 1).arg(line);
            else if (record)
                record(int(n + 1), line);
            else {
                log.qsos << readRecord(line);
                log.qsos.last().line = int(n + 1);
            }
            break;
        case Section::Other:
            break;
        }
    }
    return log;
}

EdiLog readEdiFile(const QString& path)
{
    try {
        return readEdi(readInputFile(path));
    } catch (const InputFileError& e) {
        throw ExportError(e.message());
    }
}

}  // namespace kx
