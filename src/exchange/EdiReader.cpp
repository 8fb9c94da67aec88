/*
 * Turns the bytes of a REG1TEST log into an EdiLog. EdiText decodes them once and its constructor
 * walks the text to find the header line and the last line with text. readEdiText then walks from
 * the header line, with a current section that bracketed lines change and that decides what
 * becomes of the lines below. Lines it cannot read are collected with their numbers instead of
 * stopping the reading. QSO records end up in the log, or go straight to the caller's sink when
 * one is given.
 */
#include "exchange/EdiReader.h"

#include "exchange/ExportFiles.h"
#include "shell/InputFiles.h"

#include <algorithm>


namespace kx {

namespace {

// The part of the file the reader is in. Other stands for what follows "[END" and for sections
// with an unknown name; their lines are skipped.
enum class Section { Header, Remarks, Qsos, Other };

// Fields beyond the end of the line read as empty, so a short record leaves its last members empty
// or false. `fields` keeps the text as it stands, while the named members are trimmed.
EdiQso readRecord(const QString& line)
{
    EdiQso q;
    q.fields = line.split(QLatin1Char(';'));
    const auto f = [&q](int i) { return i < q.fields.size() ? q.fields.at(i).trimmed() : QString(); };
    const QString d = f(0);
    // The two-digit year turns at 70: "691231" is 2069 and "700101" is 1970. A month or day that
    // is no number becomes 0, which makes the date invalid rather than wrong.
    if (d.size() == 6) {
        const int yy = d.left(2).toInt();
        q.date = QDate(yy < 70 ? 2000 + yy : 1900 + yy, d.mid(2, 2).toInt(), d.mid(4, 2).toInt());
    }
    // A text that does not fit the pattern gives an invalid QTime.
    q.time = QTime::fromString(f(1), QStringLiteral("HHmm"));
    q.call = f(2);
    // Text that is no number gives 0, the same code as "other".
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

EdiText::EdiText(const QByteArray& bytes) : text_(withoutDosEnd(windowsText(bytes)))
{
    // headerLine_ starts at 1, which is also a real line number, so a flag of its own tells
    // whether the header was found. It makes the first "[REG1TEST" line win over later ones.
    bool header = false;
    walk([this, &header](int number, QStringView line) {
        const QStringView t = line.trimmed();
        if (t.isEmpty())
            return true;
        lastLine_ = number;
        if (!header && t.startsWith(QLatin1String("[REG1TEST"), Qt::CaseInsensitive)) {
            headerLine_ = number;
            header = true;
        }
        return true;
    });
}

// The views given to `line` point into text_, so a callback that keeps a line must copy it.
void EdiText::walk(const std::function<bool(int, QStringView)>& line, int from) const
{
    const QStringView t(text_);
    qsizetype start = 0;
    int number = 1;
    for (qsizetype i = 0;; ++i) {
        QChar c;
        if (i < t.size()) {
            c = t[i];
            if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                continue;
        }
        // Lines before `from` are still counted, so the numbers stay those of the whole file.
        if (number >= from && !line(number, t.sliced(start, i - start)))
            return;
        if (i >= t.size())
            return;
        // CR LF is one line end. Without this skip its LF would count as a second one and shift
        // the numbers that follow.
        if (c == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
        ++number;
    }
}

std::optional<std::pair<int, QChar>> EdiText::firstControl() const
{
    const auto at = std::find_if(text_.begin(), text_.end(), [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n');
    });
    if (at == text_.end())
        return std::nullopt;
    const qsizetype index = at - text_.begin();
    int line = 1;
    for (qsizetype i = 0; i < index; ++i) {
        // Counts as walk() does: the CR of a CR LF is passed over and its LF counts. Reading at i
        // + 1 stays in range because i is below index, which is itself a place in the text.
        if (text_.at(i) == QLatin1Char('\n') || (text_.at(i) == QLatin1Char('\r') && text_.at(i + 1) != QLatin1Char('\n')))
            ++line;
    }
    return std::pair{line, *at};
}

QString EdiLog::value(const QString& key) const
{
    // The keys are searched in file order, so the first of several equal keys wins. The value
    // comes back untrimmed, as it was stored.
    for (const auto& kv : keys) {
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return kv.second;
    }
    return {};
}

// Tells an absent key from one written with nothing after its "=", which value() does not.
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
    return readEdiText(EdiText(bytes));
}

namespace {

// Holds for the log's problems and, separately, for the pending lines, so neither list grows with
// the size of a bad file.
constexpr qsizetype kProblemsKept = 100;

void addProblem(QStringList* problems, int line, QStringView text)
{
    if (problems->size() < kProblemsKept)
        *problems << QStringLiteral("%1: %2").arg(line).arg(text);
}

// A line that may be the start of a record cut short: up to its first ";"
// (or its end) nothing but the digits of a date.
bool recordLike(QStringView line)
{
    // "240501;09" and "240501" pass. "73 de" fails for its letters and blank, "2405011;" for its
    // seven digits. A line that begins with ";" passes, since a record may lack its date.
    const QStringView t = line.trimmed();
    const qsizetype semicolon = t.indexOf(QLatin1Char(';'));
    const QStringView head = semicolon < 0 ? t : t.first(semicolon);
    return head.size() <= 6 && std::all_of(head.begin(), head.end(), [](QChar c) { return c.isDigit(); }) &&
           (semicolon >= 0 || !head.isEmpty());
}

}  // namespace

EdiLog readEdiText(const EdiText& text, const EdiRecordSink& record)
{
    EdiLog log;
    Section section = Section::Header;
    qsizetype records = 0;
    // Lines of the records' section that are no record, kept until it is
    // known whether a record follows them.
    struct {
        // 0 means that nothing is pending, which works because line numbers start at 1.
        // `recordLike` is set from the first pending line and not changed by those after it.
        int first = 0;
        bool recordLike = false;
        QStringList lines;
    } pending;
    const auto keepPending = [&] {
        for (const QString& p : std::as_const(pending.lines)) {
            if (log.problems.size() < kProblemsKept)
                log.problems << p;
        }
        pending.first = 0;
        pending.lines.clear();
    };
    // Lines that are no record before a later record are lines that could
    // not be read. After the last one they end the log, as a signature or a
    // footer added by mail does, unless the first of them may be a record
    // cut short that the count announced does not rule out.
    const auto endRecords = [&] {
        if (pending.first == 0)
            return;
        // After "[QSORecords;2]" and two records, a last line "240501;09" is text after the log,
        // as the count is complete. After one record it becomes a problem instead, since it may be
        // the missing second one.
        if (!pending.recordLike || (log.declaredQsos >= 0 && records == log.declaredQsos)) {
            if (log.textAfterRecords == 0)
                log.textAfterRecords = pending.first;
            pending.first = 0;
            pending.lines.clear();
        } else {
            keepPending();
        }
    };
    text.walk(
        [&](int number, QStringView line) {
            const QStringView t = line.trimmed();
            if (t.isEmpty())
                return true;
            // The bracket must stand in the first column, while blanks after the closing one are
            // accepted. Both brackets being there, the text has at least two characters and can be
            // cut at both ends.
            if (line.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
                // Pending lines must be settled before the section changes: a further
                // "[QSORecords" line would replace the count they are judged by.
                if (section == Section::Qsos)
                    endRecords();
                const QString name = t.sliced(1).chopped(1).toString();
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
                    // toInt clears `ok` when the number does not fit an int, so "99999999999"
                    // gives -1 as an absent count does. declaredText still shows what was written.
                    const int count = ok ? log.declaredText.toInt(&ok) : 0;
                    log.declaredQsos = ok ? count : -1;
                    log.recordsLine = number;
                    section = Section::Qsos;
                } else if (head.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) {
                    log.ended = true;
                    section = Section::Other;
                } else {
                    section = Section::Other;
                }
                return true;
            }
            switch (section) {
            case Section::Header: {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                // A header line needs at least one character before its first "="; later ones
                // belong to the value. Lines that fail are reported with a sink too, although the
                // keys are then dropped.
                if (eq <= 0)
                    addProblem(&log.problems, number, line);
                else if (!record)
                    log.keys.append({line.first(eq).trimmed().toString(), line.sliced(eq + 1).toString()});
                break;
            }
            case Section::Remarks:
                if (!record)
                    log.remarks << line.toString();
                break;
            case Section::Qsos:
                // Fifteen fields have fourteen separators. One fewer is accepted, so a record
                // without its last ";" still counts, and readRecord takes the missing field as
                // empty.
                if (line.count(QLatin1Char(';')) < 13) {
                    if (pending.first == 0) {
                        pending.first = number;
                        pending.recordLike = recordLike(line);
                    }
                    addProblem(&pending.lines, number, line);
                    break;
                }
                // This record shows that the pending lines stood among the records, so they become
                // problems now.
                keepPending();
                ++records;
                if (record)
                    record(number, line.toString());
                else {
                    log.qsos << readRecord(line.toString());
                    log.qsos.last().line = number;
                }
                break;
            case Section::Other:
                break;
            }
            return true;
        },
        text.headerLine());
    // The text may stop inside the records, with no section line after them to settle what is
    // pending.
    if (section == Section::Qsos)
        endRecords();
    return log;
}

EdiLog readEdiFile(const QString& path)
{
    try {
        // A failure to read is passed on as ExportError with the same message, so callers have one
        // type to catch.
        return readEdi(readInputFile(path));
    } catch (const InputFileError& e) {
        throw ExportError(e.message());
    }
}

}  // namespace kx
