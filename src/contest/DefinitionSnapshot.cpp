/*
 * Keeps a copy of a contest's stored definition, puts it back, and tells which kinds of change lie
 * between two copies. take() reads the contest row and the rows of five tables as plain records;
 * restore() writes them back in one transaction, updating the rows that others depend on and
 * replacing the rest. changesBetween() compares two snapshots by value, with numbers, upper-case
 * texts and sorted lists, so that spelling or row order alone does not count as a change.
 * changeCode() gives the number that belongs to a kind of change.
 */
#include "contest/DefinitionSnapshot.h"

#include "contest/ContestSelector.h"
#include "scoring/ContestRules.h"

#include <QMap>
#include <QSqlField>

#include <algorithm>
#include <tuple>

namespace kx {

namespace {

// These queries take all columns because restore() writes back what was read here: a column left
// out of the select would not be restored.
const QString kLists = QStringLiteral("SELECT * FROM [LLISTES] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]");
const QString kParts = QStringLiteral(
    "SELECT * FROM [PERIODES] WHERE [NUM CONTEST] = ? ORDER BY [NUM LLISTA], [NUM PERIODE], rowid");
const QString kModes = QStringLiteral("SELECT * FROM [MODES PER CONCURS] WHERE [NUM CONTEST] = ? ORDER BY rowid");
const QString kSpecials =
    QStringLiteral("SELECT * FROM [ESTACIONS ESPECIALS] WHERE [NUM CONTEST] = ? ORDER BY rowid");
const QString kOperators =
    QStringLiteral("SELECT * FROM [ALTRES OPERADORS] WHERE [NUM CONTEST] = ? ORDER BY rowid");

// Tables whose rows are replaced as a whole on restore: nothing hangs on them.
struct Replaced {
    // The table's name paired with the snapshot member that holds its rows, so that one loop can
    // serve four tables.
    const char* table;
    QList<QSqlRecord> DefinitionSnapshot::*rows;
};

// The column names come from the record itself, keys included, so a row put back keeps the key
// values it had.
void insertRow(const Database& db, const QString& table, const QSqlRecord& r)
{
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < r.count(); ++i) {
        names << bracket(r.fieldName(i));
        marks << QStringLiteral("?");
        values << r.value(i);
    }
    db.exec("INSERT INTO " + bracket(table) + " (" + names.join(',') + ") VALUES (" + marks.join(',') + ')', values);
}

// Writes all columns but the key, which picks the row instead. If that row is gone, the statement
// matches nothing and adds nothing.
void updateRow(const Database& db, const QString& table, const QString& key, const QSqlRecord& r)
{
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < r.count(); ++i) {
        // Compared without regard to case, as column names are in SQL, so that the key is not also
        // set.
        if (r.fieldName(i).compare(key, Qt::CaseInsensitive) == 0)
            continue;
        sets << bracket(r.fieldName(i)) + QStringLiteral(" = ?");
        values << r.value(i);
    }
    // The key's value goes last because its mark, in the WHERE clause, is the last one.
    values << r.value(key);
    db.exec("UPDATE " + bracket(table) + " SET " + sets.join(',') + " WHERE " + bracket(key) + " = ?", values);
}

// Null reads as 0, so a field that goes from Null to 0 does not count as changed.
double num(const QSqlRecord& r, const char* field)
{
    return r.value(QString::fromLatin1(field)).toDouble();
}

QString upperText(const QSqlRecord& r, const char* field)
{
    return r.value(QString::fromLatin1(field)).toString().toUpper();
}

// Works on its own copy. Sorting both sides lets two lists be compared with != whatever order
// their rows were stored in.
template <class Key>
QList<Key> sorted(QList<Key> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

using ModeValue = std::pair<QString, double>;
// Pairs each mode with one of its numbers. "ssb" with 1 and "SSB" with 1 are equal; a mode added,
// removed or renamed makes the lists differ even if the numbers stay.
QList<ModeValue> modeValues(const QList<QSqlRecord>& modes, const char* field)
{
    QList<ModeValue> v;
    for (const QSqlRecord& m : modes)
        v << ModeValue{upperText(m, "MODE"), num(m, field)};
    return sorted(v);
}

using Special = std::tuple<QString, bool, double, double>;
// The multiplier flag is reduced to yes or no, so 1 and -1 are the same here, while the points and
// the factor are compared as numbers.
QList<Special> specialValues(const QList<QSqlRecord>& specials)
{
    QList<Special> v;
    for (const QSqlRecord& s : specials)
        v << Special{upperText(s, "INDICATIU"), num(s, "ES MULTIPLICADOR") != 0, num(s, "PUNTS"),
                     num(s, "FACTOR MULTIPLICADOR")};
    return sorted(v);
}

using PartKey = std::pair<qint64, int>;  // list, part number
// Of two rows with the same list and part number the later one stays, and a Null part number
// counts as 0.
QMap<PartKey, QSqlRecord> partsByKey(const QList<QSqlRecord>& parts)
{
    QMap<PartKey, QSqlRecord> m;
    for (const QSqlRecord& p : parts)
        m.insert({p.value(QStringLiteral("NUM LLISTA")).toLongLong(), p.value(QStringLiteral("NUM PERIODE")).toInt()}, p);
    return m;
}

bool ownLocatorChanged(const QList<QSqlRecord>& before, const QList<QSqlRecord>& after)
{
    // A contest that had no locator at all only now gets one: nothing to recount.
    const bool hadLocator = std::any_of(before.begin(), before.end(), [](const QSqlRecord& p) {
        return !p.value(QStringLiteral("QTH LOCATOR")).toString().isEmpty();
    });
    if (!hadLocator)
        return false;
    const QMap<PartKey, QSqlRecord> now = partsByKey(after);
    for (const QSqlRecord& p : before) {
        const auto it = now.constFind(
            {p.value(QStringLiteral("NUM LLISTA")).toLongLong(), p.value(QStringLiteral("NUM PERIODE")).toInt()});
        // Only a part found in both snapshots can report a change: one added or removed does not.
        // "jn01" to "JN01" is no change, but emptying a locator is one.
        if (it != now.constEnd() && upperText(*it, "QTH LOCATOR") != upperText(p, "QTH LOCATOR"))
            return true;
    }
    return false;
}

using Interval = std::tuple<qint64, int, QString, QString, QString, QString>;
// Dates and times are compared as the texts their stored values give. The list and part number
// come first, so two parts that swap their times count as a change.
QList<Interval> schedule(const QList<QSqlRecord>& parts)
{
    QList<Interval> v;
    for (const QSqlRecord& p : parts)
        v << Interval{p.value(QStringLiteral("NUM LLISTA")).toLongLong(), p.value(QStringLiteral("NUM PERIODE")).toInt(),
                      p.value(QStringLiteral("DATA INICI")).toString(), p.value(QStringLiteral("DATA FINAL")).toString(),
                      p.value(QStringLiteral("HORA INICI")).toString(), p.value(QStringLiteral("HORA FINAL")).toString()};
    return sorted(v);
}

}  // namespace

DefinitionSnapshot DefinitionSnapshot::take(const Database& db, int contest)
{
    DefinitionSnapshot s;
    s.contestRow_ = rules::contestRow(db, contest);
    s.contest_ = contest;
    s.lists_ = db.select(kLists, {contest});
    s.parts_ = db.select(kParts, {contest});
    s.modes_ = db.select(kModes, {contest});
    s.specials_ = db.select(kSpecials, {contest});
    s.operators_ = db.select(kOperators, {contest});
    return s;
}

void DefinitionSnapshot::restore(const Database& db) const
{
    // An empty snapshot has nothing to put back, and going on would delete rows without replacing
    // them.
    if (isEmpty())
        return;
    db.transaction([&] {
        // A contest deleted meanwhile took its whole definition with it.
        if (!contestExists(db, contest_))
            return;
        updateRow(db, QStringLiteral("Dades generals"), QStringLiteral("NUM CONTEST"), contestRow_);
        // Lists are updated in place, like the contest row. Deleting them to insert them again
        // would take along the rows that depend on them.
        for (const QSqlRecord& list : lists_)
            updateRow(db, QStringLiteral("Llistes"), QStringLiteral("ID LLISTA"), list);
        static const Replaced replaced[] = {{"Periodes", &DefinitionSnapshot::parts_},
                                            {"Modes per concurs", &DefinitionSnapshot::modes_},
                                            {"Estacions especials", &DefinitionSnapshot::specials_},
                                            {"Altres operadors", &DefinitionSnapshot::operators_}};
        for (const Replaced& r : replaced) {
            const QString table = QString::fromLatin1(r.table);
            // All rows of the contest go first, so parts, modes, stations or operators added since
            // the snapshot disappear as well.
            db.exec("DELETE FROM " + bracket(table) + " WHERE [NUM CONTEST] = ?", {contest_});
            for (const QSqlRecord& row : this->*r.rows)
                insertRow(db, table, row);
        }
    });
}

int changeCode(DefinitionChange change)
{
    switch (change) {
    case DefinitionChange::ExchangeKind:
        return 10;
    case DefinitionChange::OwnLocator:
        return 11;
    case DefinitionChange::QsoScoring:
        return 12;
    case DefinitionChange::FinalScore:
        return 13;
    case DefinitionChange::MultiplierKind:
        return 14;
    // Both kinds of mode change share code 15, so the code alone does not tell them apart.
    case DefinitionChange::ModeFactors:
    case DefinitionChange::ModeMultipliers:
        return 15;
    case DefinitionChange::SpecialStations:
        return 16;
    case DefinitionChange::PartSchedule:
        return 17;
    case DefinitionChange::DuplicateRule:
        return 19;
    }
    return 0;
}

// The order of the tests is the order of the result, and each kind appears at most once however
// many of its fields differ. The arguments are not interchangeable: the locator test looks for
// earlier locators in `before`, the schedule test for lists in `after`.
QList<DefinitionChange> changesBetween(const DefinitionSnapshot& before, const DefinitionSnapshot& after)
{
    QList<DefinitionChange> changes;
    const QSqlRecord& a = before.contestRow();
    const QSqlRecord& b = after.contestRow();
    const auto differs = [&](const char* field) { return num(a, field) != num(b, field); };

    if (differs("TIPUS DE CONTROLS"))
        changes << DefinitionChange::ExchangeKind;
    if (differs("METODE PUNTUACIO") || differs("PUNTS/QSO") || differs("PUNTS/KM"))
        changes << DefinitionChange::QsoScoring;
    if (differs("TIPUS PUNTUACIO TOTAL"))
        changes << DefinitionChange::FinalScore;
    if (differs("TIPUS MULTIPLICADORS") || differs("REPETIR MULTIPLICADORS"))
        changes << DefinitionChange::MultiplierKind;
    // Compared as yes or no, so a flag stored as 1 in one snapshot and -1 in the other is
    // unchanged.
    if ((num(a, "REPETIR QSOS") != 0) != (num(b, "REPETIR QSOS") != 0))
        changes << DefinitionChange::DuplicateRule;
    if (ownLocatorChanged(before.parts(), after.parts()))
        changes << DefinitionChange::OwnLocator;
    if (modeValues(before.modes(), "FACTOR MULTIPLICADOR") != modeValues(after.modes(), "FACTOR MULTIPLICADOR"))
        changes << DefinitionChange::ModeFactors;
    // The contest's per-mode repeat setting is reported together with the modes' QSO counts, so
    // changing both gives one entry.
    if (modeValues(before.modes(), "QSOS PER MULTIPLICADOR") != modeValues(after.modes(), "QSOS PER MULTIPLICADOR")
        || differs("REPETIR MULTIPLICADORS PER MODE"))
        changes << DefinitionChange::ModeMultipliers;
    if (specialValues(before.specials()) != specialValues(after.specials()))
        changes << DefinitionChange::SpecialStations;
    // A contest left without lists reports no schedule change, even though its parts differ from
    // before.
    if (!after.lists().isEmpty() && schedule(before.parts()) != schedule(after.parts()))
        changes << DefinitionChange::PartSchedule;
    return changes;
}

}  // namespace kx
