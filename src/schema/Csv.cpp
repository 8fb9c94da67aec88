/*
 * Splits CSV text into rows in one pass over its characters, with a flag for being inside quotes.
 */
#include "schema/Csv.h"

namespace kx {

QList<QVariantList> parseCsv(const QString& text)
{
    QList<QVariantList> rows;
    QVariantList row;
    QString field;
    bool quoted = false;     // this field was quoted
    bool inQuotes = false;
    bool any = false;        // the current line has content
    auto endField = [&] {
        // The line a,,"" gives "a", Null and an empty string.
        row << (field.isEmpty() && !quoted ? QVariant() : QVariant(field));
        field.clear();
        quoted = false;
    };
    auto endRow = [&] {
        // A blank line adds no row, while one holding only "" does, through `any`.
        if (any || !row.isEmpty()) {
            endField();
            rows << row;
        }
        row.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == '"') {
                // A doubled quote stands for one: "a""b" reads as a"b.
                if (i + 1 < text.size() && text.at(i + 1) == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            inQuotes = true;
            quoted = true;
            any = true;
        } else if (c == ',') {
            endField();
            any = true;
        } else if (c == '\r') {
            // Dropped outside quotes, so CRLF ends a line as LF does.
            continue;
        } else if (c == '\n') {
            endRow();
        } else {
            field += c;
            any = true;
        }
    }
    // Stores a last line that has no line break.
    endRow();
    return rows;
}

}  // namespace kx
