/*
 * Turns the search criteria into a filter and, in step with it, a Spanish sentence describing it.
 * Both start from the date range; each criterion that is set then narrows the filter built so far
 * and lengthens the sentence, so the order of the tests below is also the order of the words.
 */
#include "results/QsoSearch.h"

#include "contest/WizardChecks.h"
#include "results/Selection.h"
#include "shell/Formats.h"

namespace kx {

namespace {

// The backslash is escaped along with the wildcards, since a typed one would otherwise escape
// whatever follows it: "A_1%" becomes "A\_1\%". This relies on the ESCAPE '\' in the clause that
// uses it.
QString likeLiteral(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

}  // namespace

SearchResult buildSearch(const SearchCriteria& c)
{
    SearchResult r;
    r.filter = selection::dateFilter(c.first, c.last);
    r.description = QStringLiteral("del ") + formatDate(c.first) + QStringLiteral(" al ") + formatDate(c.last);
    // Takes clause, value and wording together, so a condition cannot be added without its
    // description.
    const auto add = [&r](const QString& clause, const QVariant& value, const QString& description) {
        r.filter = selection::narrowed(r.filter, clause, {value});
        r.description += description;
    };
    if (c.ownCall && !c.ownCall->isEmpty())
        add(QStringLiteral("[JO] = ?"), *c.ownCall, QStringLiteral(", de ") + *c.ownCall);
    if (c.ownLocator.size() == 4)
        add(QStringLiteral("[MEUGRID] = ?"), c.ownLocator, QStringLiteral(", desde ") + c.ownLocator);
    else if (c.ownLocator.size() == 6)
        add(QStringLiteral("[MEUQTH] = ?"), c.ownLocator, QStringLiteral(", desde ") + c.ownLocator);
    if (c.callPart)
        add(QStringLiteral("[QSO].[INDICATIU NET] LIKE ? ESCAPE '\\'"),
            QStringLiteral("%") + likeLiteral(*c.callPart) + QStringLiteral("%"), QStringLiteral(" con ") + *c.callPart);
    // The comparison uses capitals, while the description repeats the square as typed.
    if (c.square.size() == 4)
        add(QStringLiteral("[QSO].[GRID] = ?"), c.square.toUpper(), QStringLiteral(" con ") + c.square);
    if (c.bandMhz && !c.bandText.isEmpty())
        add(QStringLiteral("[QSO].[BANDA] = ?"), *c.bandMhz, QStringLiteral(" en ") + c.bandText);
    if (!c.mode.isEmpty())
        add(QStringLiteral("[QSO].[MODE] = ?"), c.mode, QStringLiteral(" en ") + c.mode);
    if (c.minDistance && !c.minDistance->isEmpty())
        add(QStringLiteral("[QSO].[QRB] >= ?"), leadingNumber(*c.minDistance),
            QStringLiteral(" de más de ") + *c.minDistance + QStringLiteral(" Kms."));
    return r;
}

}  // namespace kx
