#include "scoring/MultiplierCount.h"

#include "scoring/DistinctValues.h"

#include <QSqlRecord>

namespace kx {

namespace {

QString keyField(MultiplierCount::Key key)
{
    switch (key) {
    case MultiplierCount::Key::First:
        return QStringLiteral("[ID MULTIPLICADOR]");
    case MultiplierCount::Key::Second:
        return QStringLiteral("[ID MULTIPLICADOR 2]");
    case MultiplierCount::Key::Third:
        return QStringLiteral("[ID MULTIPLICADOR 3]");
    }
    return {};
}

// The count of one part takes annulled and duplicate QSOs too.
const QString kDistinctKeysOfPart = QStringLiteral(
    "SELECT count(DISTINCT [ID MULTIPLICADOR]) FROM [QSO] "
    "WHERE [ID LLISTA] = ? AND [PERIODE] = ? AND [ID MULTIPLICADOR] <> ''");

const QString kManual = QStringLiteral(
    "SELECT sum([Multiplicadors]) FROM [QSO] WHERE [ID LLISTA] = ? AND [REPETIT] = 0 AND [NUL] = 0");
const QString kManualOfPart = kManual + QStringLiteral(" AND [PERIODE] = ?");

// A station counts once however its callsign was typed: the special
// station, not the spelling of the QSO, is what is counted. The contest's
// few stations lead the join, each seeking its QSOs in the list.
const QString kSpecialsWorked = QStringLiteral(
    "SELECT count(*) FROM (SELECT DISTINCT e.[INDICATIU]%1 "
    "FROM [Estacions especials] AS e CROSS JOIN [QSO] AS q "
    "ON q.[ID LLISTA] = ? AND q.[INDICATIU NET] = e.[INDICATIU] "
    "WHERE e.[NUM CONTEST] = ? AND e.[ES MULTIPLICADOR] <> 0 AND q.[NUL] = 0 AND q.[REPETIT] = 0%2)");

const QString kModesWorked = QStringLiteral(
    "SELECT count(*) FROM (SELECT DISTINCT [MODE]%1 FROM [QSO] WHERE [ID LLISTA] = ? AND [PUNTS] > 0)");

const QString kModeGroups = QStringLiteral(
    "SELECT [MODE], count(*) FROM [QSO] WHERE [ID LLISTA] = ? AND [PUNTS] > 0 GROUP BY %1[MODE]");

int count(const Database& db, const QString& sql, const QVariantList& params)
{
    return db.scalar(sql, params).toInt();  // a Null sum counts 0
}

}  // namespace

MultiplierCount::MultiplierCount(Database db, ContestRules contest, ListRecord list, bool estacioCatalana)
    : db_(std::move(db)), contest_(std::move(contest)), list_(std::move(list)), estacioCatalana_(estacioCatalana)
{
}

int MultiplierCount::Multiplicadors() const
{
    if (contest_.isTwoPartList(list_.mode))
        return MultiplicadorsSSadurni(1);

    const int tipus = contest_.tipusMultiplicadors;
    int result = 0;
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
    if (codi == 22 || codi == 105 || codi == 106 || (codi == 10 && !estacioCatalana_))
        result += modeThresholds(contest_.repetirMultiplicadorsPerMode == 1);
    if (codi == 10 && estacioCatalana_)
        result += modesWorked(contest_.repetirMultiplicadorsPerMode == 1);
    return result;
}

int MultiplierCount::MultiplicadorsSSadurni(int part) const
{
    int result = contest_.tipusMultiplicadors == 3 ? manualSum(part)
                                                   : count(db_, kDistinctKeysOfPart, {list_.idLlista, part});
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
    // Keys compare without regard to case, as the column does. The first
    // key, counted after every QSO, is sought on the totals' index.
    return distinctValidValues(db_, list_.idLlista, keyField(key),
                               key == Key::First ? QStringLiteral("QSO.ix_list_scoring") : QString());
}

int MultiplierCount::specialStations(bool perPart, std::optional<int> onlyPart) const
{
    const QString sql = kSpecialsWorked.arg(perPart ? QStringLiteral(", q.[PERIODE]") : QString(),
                                            onlyPart ? QStringLiteral(" AND q.[PERIODE] = ?") : QString());
    QVariantList params{list_.idLlista, contest_.numContest};
    if (onlyPart)
        params << *onlyPart;
    return count(db_, sql, params);
}

int MultiplierCount::modesWorked(bool perPart) const
{
    return count(db_, kModesWorked.arg(perPart ? QStringLiteral(", [PERIODE]") : QString()), {list_.idLlista});
}

int MultiplierCount::manualSum(std::optional<int> part) const
{
    if (part)
        return count(db_, kManualOfPart, {list_.idLlista, *part});
    return count(db_, kManual, {list_.idLlista});
}

int MultiplierCount::modeThresholds(bool perPart) const
{
    const QList<ModeRow> modes = rules::modes(db_, contest_.numContest);
    int result = 0;
    for (const QSqlRecord& group :
         db_.select(kModeGroups.arg(perPart ? QStringLiteral("[PERIODE], ") : QString()), {list_.idLlista})) {
        const QString letter = group.value(0).toString().left(1);
        for (const ModeRow& m : modes) {
            if (m.lletra.compare(letter, Qt::CaseInsensitive) != 0)
                continue;
            if (m.qsosPerMultiplicador > 0 && group.value(1).toInt() >= m.qsosPerMultiplicador)
                ++result;
            break;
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
