#include "exchange/TextExport.h"

#include "shell/TextRoutines.h"

namespace kx {

const QList<TextField>& textFieldCatalogue()
{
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
    static const QList<TextHeaderRow> rows = {
        {"Datos personales", "Dades personals"}, {"Categoría", "Categoria"},
        {"QTH locator", "QTH Locator"},          {"Nº de QSOs", "Nº de QSOs"},
        {"Duplicados", "Duplicados"},            {"Puntos QSOs", "Punts QSOs"},
        {"Multiplicadores", "Multiplicadors"},   {"Puntuación reclamada", "Puntuació reclamada"},
        {"Comentarios", "Comentaris"}};
    return rows;
}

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
    if (!d.isValid())
        return {};
    QString qt = pattern;
    qt.replace(QLatin1String("DD"), QLatin1String("dd")).replace(QLatin1String("YYYY"), QLatin1String("yyyy"));
    qt.replace(QLatin1String("YY"), QLatin1String("yy"));
    return d.toString(qt);
}

QString textTime(const QTime& t, const QString& pattern)
{
    if (!t.isValid())
        return {};
    return t.toString(pattern == QLatin1String("HHMM") ? QStringLiteral("HHmm") : QStringLiteral("HH:mm"));
}

QString textQsoLine(const QSqlRecord& q, const TextLayout& layout)
{
    QStringList pieces;
    for (int row = 0; row < layout.fields.size(); ++row) {
        if (!layout.ticked.value(row))
            continue;
        const TextField& f = textFieldCatalogue().at(layout.fields.at(row));
        const QString name = QString::fromLatin1(f.field);
        const QVariant v = q.value(name);
        if (name == QLatin1String("DATA")) {
            pieces << textDate(dateFromDb(v), layout.datePattern);
        } else if (name == QLatin1String("HORA")) {
            pieces << textTime(timeFromDb(v), layout.timePattern);
        } else {
            QString text = name == QLatin1String("BANDA") ? plainNumber(v) : (v.isNull() ? QString() : v.toString());
            if (text.isEmpty())
                text = QStringLiteral(" ");
            // A longer value is written whole: nothing of the log is lost.
            pieces << text.leftJustified(f.width, QLatin1Char(' '));
        }
    }
    return pieces.join(layout.separated ? layout.separator : QString());
}

QStringList textHeader(const ExportSource& src, const QSqlRecord& list, const TextLayout& layout)
{
    const auto G = [&src](const char* f) { return src.generalText(QString::fromLatin1(f)); };
    const auto L = [&list](const char* f) { return fieldText(list, QString::fromLatin1(f)); };
    const auto N = [&list](const char* f) { return plainNumber(list.value(QString::fromLatin1(f))); };
    QStringList out;
    const auto on = [&layout](int row) { return layout.header.value(row); };
    if (on(0)) {
        out << QStringLiteral("Callsign : ") + L("INDICATIU") << QStringLiteral("Name : ") + G("NOM")
            << QStringLiteral("Address : ") + G("DIRECCIO") << QStringLiteral("City : ") + G("POBLACIO")
            << QStringLiteral("Country : ") + G("PAIS");
    }
    if (on(1))
        out << QStringLiteral("Section : ") + G("CATEGORIA");
    if (on(2)) {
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
        for (const QString& line : PartirLinies(G("COMENTARIS FULL RESUM"), 50, QStringLiteral("C")).mid(1))
            out << QStringLiteral("Soapbox: ") + line;
    }
    return out;
}

QStringList textFile(const ExportSource& src, const QSqlRecord& list, const TextLayout& layout)
{
    QStringList out = textHeader(src, list, layout);
    for (const QSqlRecord& q : src.qsos(list.value(QStringLiteral("ID LLISTA")).toLongLong()))
        out << textQsoLine(q, layout);
    return out;
}

}  // namespace kx
