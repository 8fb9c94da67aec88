#include "shell/TextRoutines.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

QString withoutLeadingBlanks(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

bool isBlankLine(const QString& line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

}  // namespace

QStringList PartirLinies(const QString& Text, double Amplada, const QString& Mode)
{
    QStringList pieces{QString()};
    if (Mode != QStringLiteral("C"))
        return pieces;
    const qsizetype width = std::max<qsizetype>(2, std::lround(Amplada));
    for (const QString& line : Text.split(QStringLiteral("\r\n"))) {
        if (isBlankLine(line))
            continue;
        // Positions count from 0 here: the piece is line[pos, pos + p) and the
        // character at pos + p, a blank or the end of the line, is dropped.
        qsizetype pos = 0;
        while (pos < line.size()) {
            qsizetype p = width - 1;
            while (p > 0 && pos + p < line.size() && line.at(pos + p) != QLatin1Char(' '))
                --p;
            if (p == 0) {
                // No blank to break at: cut the word and keep every character.
                pieces << withoutLeadingBlanks(line.mid(pos, width - 1));
                pos += width - 1;
                continue;
            }
            pieces << withoutLeadingBlanks(line.mid(pos, p));
            pos += p + 1;
        }
    }
    return pieces;
}

QVariant SenseNul(const QVariant& Valor)
{
    return Valor.isNull() ? QVariant(QString()) : Valor;
}

QString htmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default:
            if (c.unicode() > 0xFF)
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

}  // namespace kx
