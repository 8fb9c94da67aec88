/*
 * Turns one contest list into plain text: the chosen header rows first, then a line for each QSO
 * with the ticked fields in the layout's order. textFile and writeTextFile both run through
 * writeText and differ only in where the ExportText puts the lines, while textQsoLine formats a
 * single record with the same QsoLineLayout. Fields and header rows are known throughout by their
 * position in the two catalogues, so those positions act as identifiers.
 */
#include "exchange/TextExport.h"

#include "shell/TextRoutines.h"

#include <algorithm>

namespace kx {

namespace {

QString qtDatePattern(const QString& pattern)
{
    // Qt wants small letters for day and year but keeps MM for the month, since mm means minutes:
    // "DD/MM/YY" becomes "dd/MM/yy".
    QString qt = pattern;
    qt.replace(QLatin1String("DD"), QLatin1String("dd")).replace(QLatin1String("YYYY"), QLatin1String("yyyy"));
    qt.replace(QLatin1String("YY"), QLatin1String("yy"));
    return qt;
}

QString qtTimePattern(const QString& pattern)
{
    // Only an exact "HHMM" gives the form without a colon; any other pattern, an empty one
    // included, falls back to "HH:mm".
    return pattern == QLatin1String("HHMM") ? QStringLiteral("HHmm") : QStringLiteral("HH:mm");
}

}  // namespace

const QList<TextField>& textFieldCatalogue()
{
    // The order is fixed: kCatalogueFields follows it entry by entry, and write tests for 0
    // (date), 1 (time) and 9 (band). A new or moved entry needs the same change in those places.
    // Date and time have width 0 because write never pads them by it.
    static const QList<TextField> fields = {
        {"DATA", 0, "Fecha", "Data"},
        {"HORA", 0, "Hora", "Hora"},
        {"INDICATIU", 12, "Indicativo", "Indicatiu"},
        {"RST ENVIAT", 3, "RST enviado", "RST enviat"},
        {"CONTROL ENVIAT", 5, "Control enviado", "Control enviat"},
        {"RST REBUT", 3, "RST recibido", "RST rebut"},
        {"CONTROL REBUT", 5, "Control recibido", "Control rebut"},
        {"QTH LOCATOR", 6, "QTH locator", "QTH locator"},
        {"MODE", 6, "Modo transmisión", "Mode transmissió"},
        {"BANDA", 6, "Banda", "Banda"}};
    return fields;
}

const QList<TextHeaderRow>& textHeaderRows()
{
    // textHeader asks for these rows by number, 0 to 8, so a change of order here must be made
    // there too.
    static const QList<TextHeaderRow> rows = {
        {"Datos personales", "Dades personals"}, {"Categoría", "Categoria"},
        {"QTH locator", "QTH Locator"},          {"Nº de QSOs", "Nº de QSOs"},
        {"Duplicados", "Duplicados"},            {"Puntos QSOs", "Punts QSOs"},
        {"Multiplicadores", "Multiplicadors"},   {"Puntuación reclamada", "Puntuació reclamada"},
        {"Comentarios", "Comentaris"}};
    return rows;
}

// Starts with every field ticked in catalogue order and no header row chosen.
TextLayout::TextLayout()
{
    for (int i = 0; i < textFieldCatalogue().size(); ++i) {
        fields << i;
        ticked << true;
    }
    for (int i = 0; i < textHeaderRows().size(); ++i)
        header << false;
}

bool TextLayout::moveUp(int row)
{
    // The top row has nothing above it, so it is refused like a row out of range, and the order
    // stays as it was.
    if (row <= 0 || row >= fields.size())
        return false;
    fields.swapItemsAt(row, row - 1);
    return true;
}

bool TextLayout::moveDown(int row)
{
    if (row < 0 || row + 1 >= fields.size())
        return false;
    fields.swapItemsAt(row, row + 1);
    return true;
}

QString textDate(const QDate& d, const QString& pattern)
{
    // An invalid date gives empty text, whatever the pattern.
    return d.isValid() ? d.toString(qtDatePattern(pattern)) : QString();
}

QString textTime(const QTime& t, const QString& pattern)
{
    return t.isValid() ? t.toString(qtTimePattern(pattern)) : QString();
}

namespace {

// The catalogue's fields, by position in the rows of ExportSource::qsoRows.
constexpr QsoField kCatalogueFields[] = {QsoDate, QsoTime,        QsoCall,     QsoRstSent, QsoSent,
                                         QsoRstReceived, QsoReceived, QsoLocator, QsoMode,    QsoBand};

// A row of QSO fields read by catalogue position: a cursor's row, or a record.
struct RecordRow {
    const QSqlRecord& r;
    // A record is read by field name, so its columns may stand in any order, but it must carry the
    // catalogue's names.
    QVariant value(int i) const { return r.value(QString::fromLatin1(textFieldCatalogue().at(i).field)); }
    QString text(int i) const
    {
        const QVariant v = value(i);
        return v.isNull() ? QString() : v.toString();
    }
};

// Offers the same value and text calls as RecordRow, so write serves both. Here the catalogue
// position is translated to a column position, with no lookup by name for each QSO.
struct CursorRow {
    const Cursor& q;
    QVariant value(int i) const { return q.value(kCatalogueFields[i]); }
    QString text(int i) const { return q.text(kCatalogueFields[i]); }
};

// The layout's line for one QSO, with its patterns made ready once per file.
struct QsoLineLayout {
    explicit QsoLineLayout(const TextLayout& layout)
        : date(qtDatePattern(layout.datePattern)), time(qtTimePattern(layout.timePattern)),
          separator(layout.separated ? layout.separator : QString())
    {
        // What a reader splits at: the separator's marks, or its blanks when it has nothing else.
        breaks = QString(separator).remove(QLatin1Char(' '));
        // A separator of "; " leaves ";" here, while one of a single blank stays a blank. Without
        // separation both strings are empty.
        if (breaks.isEmpty())
            breaks = separator;
        for (int row = 0; row < layout.fields.size(); ++row) {
            // value() answers false for a row beyond the end of the ticks, so such a field is left
            // out.
            if (layout.ticked.value(row))
                fields << layout.fields.at(row);
        }
    }

    // Writes one QSO as one line. The separator goes between fields, never after the last, and an
    // empty field still takes its place, so later columns do not shift: a missing callsign gives
    // 12 blanks.
    template <class Row>
    void write(ExportText& out, const Row& q) const
    {
        bool first = true;
        for (const int i : fields) {
            if (!first)
                out << separator;
            first = false;
            const TextField& f = textFieldCatalogue().at(i);
            if (i == 0) {
                writeStoredDate(out, q.text(i), date);
            } else if (i == 1) {
                writeStoredTime(out, q.text(i), time);
            } else {
                // The band alone is taken as a raw value and formatted by plainNumber; the other
                // fields use their text.
                QString text = i == 9 ? plainNumber(q.value(i)) : q.text(i);
                // A longer value is written whole: nothing of the log is lost.
                if (text.isEmpty())
                    out.blanks(std::max(f.width, 1));
                else
                    out.paddedValue(text, f.width, breaks);
            }
        }
        out.endLine();
    }

    QString date, time, separator, breaks;
    QList<int> fields;  // catalogue entries, in the order written
};

}  // namespace

QString textQsoLine(const QSqlRecord& q, const TextLayout& layout)
{
    ExportText out;
    QsoLineLayout(layout).write(out, RecordRow{q});
    // write ends exactly one line, which is the one taken here.
    return out.takeLines().first();
}

QStringList textHeader(const ExportSource& src, const QSqlRecord& list, const TextLayout& layout)
{
    // G reads the contest's general data, L a text field of the list and N a number of the list.
    const auto G = [&src](const char* f) { return src.generalText(QString::fromLatin1(f)); };
    const auto L = [&list](const char* f) { return fieldText(list, QString::fromLatin1(f)); };
    const auto N = [&list](const char* f) { return plainNumber(list.value(QString::fromLatin1(f))); };
    QStringList out;
    // A row missing from the layout's header list counts as not chosen.
    const auto on = [&layout](int row) { return layout.header.value(row); };
    if (on(0)) {
        out << QStringLiteral("Callsign : ") + L("INDICATIU") << QStringLiteral("Name : ") + G("NOM")
            << QStringLiteral("Address : ") + G("DIRECCIO") << QStringLiteral("City : ") + G("POBLACIO")
            << QStringLiteral("Country : ") + G("PAIS");
    }
    if (on(1))
        out << QStringLiteral("Section : ") + G("CATEGORIA");
    if (on(2)) {
        // The locator comes from the first part of the list; with no parts the label is still
        // written, with nothing after it.
        const auto parts = src.parts(list.value(QStringLiteral("ID LLISTA")).toLongLong());
        out << QStringLiteral("OwnQTH : ") +
                   (parts.isEmpty() ? QString() : fieldText(parts.first(), QStringLiteral("QTH LOCATOR")));
    }
    if (on(3))
        out << QStringLiteral("QSOs: ") + N("QSOS");
    if (on(4))
        out << QStringLiteral("Dupes: ") + N("REPETITS");
    if (on(5))
        out << QStringLiteral("Points QSOs: ") + N("SUMAPUNTS");
    if (on(6))
        out << QStringLiteral("Multipliers: ") + N("MULTIPLICADORS");
    if (on(7))
        out << QStringLiteral("Claimed score: ") + N("PUNTUACIO FINAL");
    if (on(8)) {
        // mid(1) passes over the first element PartirLinies returns, so a result of one element
        // writes no Soapbox line.
        for (const QString& line : PartirLinies(G("COMENTARIS FULL RESUM"), 50, QStringLiteral("C")).mid(1))
            out << QStringLiteral("Soapbox: ") + line;
    }
    return out;
}

namespace {

void writeText(ExportText& out, const ExportSource& src, const QSqlRecord& list, const TextLayout& layout)
{
    for (const QString& line : textHeader(src, list, layout))
        (out << line).endLine();
    // Built once before the loop, so the patterns and the ticked fields are not worked out again
    // for each QSO.
    const QsoLineLayout line(layout);
    // next() runs before the first row is read, so a list without QSOs leaves just the header.
    for (Cursor q = src.qsoRows(list.value(QStringLiteral("ID LLISTA")).toLongLong()); q.next();)
        line.write(out, CursorRow{q});
}

}  // namespace

QStringList textFile(const ExportSource& src, const QSqlRecord& list, const TextLayout& layout)
{
    ExportText out;
    writeText(out, src, list, layout);
    return out.takeLines();
}

void writeTextFile(const QString& path, const ExportSource& src, const QSqlRecord& list, const TextLayout& layout)
{
    ExportText out(path);
    writeText(out, src, list, layout);
    // Called after the last line is written; nothing may be added to the text beyond this point.
    out.finish();
}

}  // namespace kx
