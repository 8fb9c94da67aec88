/*
 * Counts a list's multipliers by the rules its contest selects. Multiplicadors() starts from
 * distinct keys or the hand-entered sum, then adds special stations and mode counts where the
 * contest asks for them; for a two-part list it hands over to MultiplicadorsSSadurni(). Keys,
 * modes and manual sums come from one set of figures, kept in the object once given or read, while
 * special stations are queried at each count. To see figures changed by a later QSO, a new object
 * is needed.
 */
#include "scoring/MultiplierCount.h"

#include "scoring/ListFigures.h"

#include <QSqlRecord>

namespace kx {

namespace {

QString keyFigure(MultiplierCount::Key key)
{
    switch (key) {
    case MultiplierCount::Key::First:
        return figure::kKey1;
    case MultiplierCount::Key::Second:
        return figure::kKey2;
    case MultiplierCount::Key::Third:
        return figure::kKey3;
    }
    return {};
}

// A station counts once however its callsign was typed: the special
// station, not the spelling of the QSO, is what is counted. The contest's
// few stations lead the join, each seeking its QSOs in the list.
const QString kSpecialsWorked = QStringLiteral(
    "SELECT count(*) FROM (SELECT DISTINCT e.[INDICATIU]%1 "
    "FROM [Estacions especials] AS e CROSS JOIN [QSO] AS q "
    "ON q.[ID LLISTA] = ? AND q.[INDICATIU NET] = e.[INDICATIU] "
    "WHERE e.[NUM CONTEST] = ? AND e.[ES MULTIPLICADOR] <> 0 AND q.[NUL] = 0 AND q.[REPETIT] = 0%2)");

int count(const Database& db, const QString& sql, const QVariantList& params)
{
    return db.scalar(sql, params).toInt();  // a Null sum counts 0
}

}  // namespace

MultiplierCount::MultiplierCount(Database db, ContestRules contest, ListRecord list, bool estacioCatalana,
                                 std::optional<Database::ListFigureSet> figures)
    : db_(std::move(db)),
      contest_(std::move(contest)),
      list_(std::move(list)),
      estacioCatalana_(estacioCatalana),
      figures_(std::move(figures))
{
    keepListFigures();
}

QStringList MultiplierCount::valuesNeeded(const ContestRules& contest)
{
    // These are the codes for which Multiplicadors() counts modes. A code added there belongs here
    // too, since modeThresholds() walks the values of a figure and not just its amount.
    const int codi = contest.codiPredefinit;
    if (codi == 22 || codi == 105 || codi == 106 || codi == 10)
        return {figure::kModes, figure::ofEveryPart(figure::kModes)};
    return {};
}

const Database::ListFigureSet& MultiplierCount::figures() const
{
    if (!figures_)
        figures_ = db_.listFigures(list_.idLlista, valuesNeeded(contest_));
    return *figures_;
}

int MultiplierCount::Multiplicadors() const
{
    if (contest_.isTwoPartList(list_.mode))
        return MultiplicadorsSSadurni(1);

    const int tipus = contest_.tipusMultiplicadors;
    int result = 0;
    // Type 3 puts the hand-entered sum in place of the keys and gets no special stations below;
    // type 4 starts from 0 but can still gain them.
    if (tipus == 3) {
        result = manualSum(std::nullopt);
    } else if (tipus != 4) {
        result = distinctKeys(Key::First);
        if (contest_.codiPredefinit == 16)
            result += distinctKeys(Key::Second);
    }
    if ((tipus <= 2 || tipus == 4) && specialStationsCount())
        result += specialStations(contest_.repetirMultiplicadors == 1);

    const int codi = contest_.codiPredefinit;
    // Contest 10 takes exactly one of the two mode counts: thresholds when estacioCatalana_ is
    // false, every mode worked when it is true.
    if (codi == 22 || codi == 105 || codi == 106 || (codi == 10 && !estacioCatalana_))
        result += modeThresholds(contest_.repetirMultiplicadorsPerMode == 1);
    if (codi == 10 && estacioCatalana_)
        result += modesWorked(contest_.repetirMultiplicadorsPerMode == 1);
    return result;
}

int MultiplierCount::MultiplicadorsSSadurni(int part) const
{
    int result = contest_.tipusMultiplicadors == 3 ? manualSum(part)
                                                   : int(figures().amount(figure::ofPart(figure::kKey1, part)));
    // A station worked only in part 1 adds 1 to that part alone when repetirMultiplicadors is 1;
    // with another value it adds 1 to both parts.
    if (specialStationsCount()) {
        // Stations counted once are those of the whole list, added to each part.
        if (contest_.repetirMultiplicadors == 1)
            result += specialStations(true, part);
        else
            result += specialStations(false);
    }
    return result;
}

int MultiplierCount::distinctKeys(Key key) const
{
    return int(figures().amount(keyFigure(key)));
}

int MultiplierCount::specialStations(bool perPart, std::optional<int> onlyPart) const
{
    // With [PERIODE] in the DISTINCT, a station worked in parts 1 and 2 gives two rows, without it
    // one. The part's placeholder comes last in the SQL, so its value is appended last.
    const QString sql = kSpecialsWorked.arg(perPart ? QStringLiteral(", q.[PERIODE]") : QString(),
                                            onlyPart ? QStringLiteral(" AND q.[PERIODE] = ?") : QString());
    QVariantList params{list_.idLlista, contest_.numContest};
    if (onlyPart)
        params << *onlyPart;
    return count(db_, sql, params);
}

int MultiplierCount::modesWorked(bool perPart) const
{
    if (!perPart)
        return int(figures().amount(figure::kModes));
    // The modes of each part, part after part.
    double modes = 0;
    // The prefix ends in "@", so mode@1 and mode@2 match but the whole-list figure doesn't: 2
    // modes in part 1 and 1 in part 2 give 3.
    const QString parts = figure::ofEveryPart(figure::kModes);
    for (auto it = figures().amounts.cbegin(); it != figures().amounts.cend(); ++it)
        if (it.key().startsWith(parts))
            modes += it.value();
    return int(modes);
}

int MultiplierCount::manualSum(std::optional<int> part) const
{
    return int(figures().amount(part ? figure::ofPart(figure::kManual, *part) : figure::kManual));
}

int MultiplierCount::modeThresholds(bool perPart) const
{
    const QList<ModeRow> modes = rules::modes(db_, contest_.numContest);
    int result = 0;
    // A group is a mode's scoring QSOs, of the list or of one part.
    const QString parts = figure::ofEveryPart(figure::kModes);
    for (auto f = figures().values.cbegin(); f != figures().values.cend(); ++f) {
        if (perPart ? !f.key().startsWith(parts) : f.key() != figure::kModes)
            continue;
        for (const auto& [mode, qsos] : f.value()) {
            // Only the first letter is matched, so "SSB" looks for a row whose lletra is S in
            // either case.
            const QString letter = mode.left(1);
            for (const ModeRow& m : modes) {
                if (m.lletra.compare(letter, Qt::CaseInsensitive) != 0)
                    continue;
                // A mode adds at most 1 per group: with a threshold of 10, 9 QSOs add nothing and
                // 25 add 1. A threshold of 0 adds nothing.
                if (m.qsosPerMultiplicador > 0 && qsos >= m.qsosPerMultiplicador)
                    ++result;
                // The first row with the letter decides, even when its threshold isn't reached.
                break;
            }
        }
    }
    return result;
}

// Contest 6 counts no special station on its SSB list.
bool MultiplierCount::specialStationsCount() const
{
    return !(contest_.codiPredefinit == 6 && list_.mode == QLatin1String("SSB"));
}

}  // namespace kx
