#pragma once

// The yardstick of the batch tests: a log typed afresh under a contest's
// current rules, the way the log window stores it, and a comparison of two
// logs field by field.

#include "log/Parts.h"
#include "scoring/ContestKeys.h"
#include "scoring/ListTotals.h"
#include "scoring/Points.h"
#include "shell/Locators.h"
#include "support/ContestBuilder.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <functional>

namespace kx::test {

// A QSO as the operator types it.
struct Typed {
    QString call;
    QString locator;
    QString date;
    QString time;
    QString mode = QStringLiteral("SSB");
    QString received;
    bool annulled = false;
};

// Types the QSOs into a list in order, as the log window would under the
// contest's rules as they stand: serial and sent exchange by the exchange
// kind, the part that holds each moment, the distance from that part's own
// locator, the duplicate and multiplier keys, the duplicate marks (the first
// of a group by serial, or by date, time and serial), the points of each QSO
// and, on closing, the list's totals.
inline void enterAfresh(ContestBuilder& b, int list, const QList<Typed>& qsos)
{
    const Database db = b.db();
    const ContestRules rules = ContestRules::load(db, b.contest());
    int serial = 0;
    for (const Typed& t : qsos) {
        ++serial;
        const int part = QuinPeriode(db, list, QDate::fromString(t.date, Qt::ISODate),
                                     QTime::fromString(t.time, Qt::ISODate))
                             .value_or(0);
        Qso q;
        q.call(t.call).locator(t.locator).mode(t.mode).at(t.date, t.time).serial(serial).part(part);
        q.received(t.received).annulled(t.annulled);
        if (rules.tipusDeControls == 1)
            q.sent(QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0')));
        else if (rules.tipusDeControls == 2)
            q.sent(rules.matricula);
        else
            q.sent(QVariant());
        const QString net = q.fields.value(QStringLiteral("INDICATIU NET")).toString();
        q.set(QStringLiteral("ID REPETICIO"), duplicateKey(net, part, rules.repetirQsos));
        q.key(multiplierKey(rules, t.locator.left(4), t.received, part).value_or(QString()));
        if (const std::optional<PartRow> own = rules::part(db, b.contest(), list, part))
            q.qrb(CalculaQRB(own->qthLocator, t.locator));
        b.qso(list, q);
    }
    const QString order = rules.tipusDeControls == 1 ? QStringLiteral("[NUM QSO]")
                                                     : QStringLiteral("[DATA], [HORA], [NUM QSO]");
    QString previous;
    for (const QSqlRecord& r : db.select("SELECT [ID], [ID REPETICIO] FROM [QSO] WHERE [ID LLISTA] = ? "
                                         "ORDER BY [ID REPETICIO], " + order + ", [ID]",
                                         {list})) {
        const QString key = r.value(1).toString();
        db.exec(QStringLiteral("UPDATE [QSO] SET [REPETIT] = ? WHERE [ID] = ?"), {key == previous ? 1 : 0, r.value(0)});
        previous = key;
    }
    const ListRecord record = ListRecord::load(db, list);
    const QsoScorer scorer(db, rules, false);
    for (const QSqlRecord& r : db.select(QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ?"), {list}))
        scorer.scoreAndStore(QsoValues::fromRecord(r), record.factorMultiplicador);
    ListTotals(db, rules, record, false).GravarPuntsLlista();
}

// Every stored figure of list `a` equals that of list `b`, QSO by QSO in
// the order they were entered. The multiplier keys of duplicate and
// annulled QSOs, and the distance of a QSO outside every part, count for
// nothing and are not compared; an annulled QSO keeps the duplicate key and
// mark it had.
inline void expectSameLog(const Database& db, int a, int b)
{
    static const char* const fields[] = {"PERIODE", "CONTROL ENVIAT", "PUNTS", "PUNTS2", "NUL"};
    const QString sql = QStringLiteral("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]");
    const QList<QSqlRecord> left = db.select(sql, {a});
    const QList<QSqlRecord> right = db.select(sql, {b});
    ASSERT_EQ(left.size(), right.size());
    for (int i = 0; i < left.size(); ++i) {
        const QSqlRecord& l = left.at(i);
        const QSqlRecord& r = right.at(i);
        SCOPED_TRACE("QSO " + std::to_string(i + 1) + " " + l.value("INDICATIU").toString().toStdString());
        for (const char* f : fields)
            EXPECT_EQ(l.value(f).toString(), r.value(f).toString()) << f;
        if (l.value("NUL").toInt() == 0) {
            for (const char* f : {"REPETIT", "ID REPETICIO"})
                EXPECT_EQ(l.value(f).toString(), r.value(f).toString()) << f;
        }
        if (l.value("PERIODE").toInt() != 0) {
            EXPECT_EQ(l.value("QRB").toString(), r.value("QRB").toString()) << "QRB";
        }
        if (l.value("NUL").toInt() == 0 && l.value("REPETIT").toInt() == 0) {
            for (const char* f : {"ID MULTIPLICADOR", "ID MULTIPLICADOR 2", "ID MULTIPLICADOR 3"})
                EXPECT_EQ(l.value(f).toString(), r.value(f).toString()) << f;
        }
    }
    static const char* const totals[] = {"QSOS",           "REPETITS",   "NULS",       "SUMAPUNTS",
                                         "MULTIPLICADORS", "PUNTUACIO FINAL", "QSOS2", "SUMAPUNTS2",
                                         "MULTIPLICADORS2", "PUNTUACIO FINAL2"};
    const QString listSql = QStringLiteral("SELECT * FROM [Llistes] WHERE [ID LLISTA] = ?");
    const QSqlRecord la = db.select(listSql, {a}).value(0);
    const QSqlRecord lb = db.select(listSql, {b}).value(0);
    for (const char* f : totals)
        EXPECT_EQ(la.value(f).toString(), lb.value(f).toString()) << f;
}

// The rules of the fixture contest that an edit of its definition can
// change, and the schedule of its two parts.
struct RuleSet {
    int exchange = 1;
    bool repeatQsos = false;
    int method = 1;
    QVariant perKm = 1.0;
    QVariant perQso = 10.0;
    int multipliers = 1;
    int repeatMultipliers = 2;
    int repeatModeMultipliers = 2;
    double ssbFactor = 1.0;
    double cwFactor = 2.0;
    int cwThreshold = 0;
    QString locator = QStringLiteral("JN11CK");
    QStringList part1 = {"2026-07-04", "14:00:00", "2026-07-04", "22:00:00"};
    QStringList part2 = {"2026-07-05", "06:00:00", "2026-07-05", "14:00:00"};
    QString special;  // a special station that is a multiplier, worth 50 points
};

// The QSOs of the fixture: a duplicate in part 1, the same station again in
// part 2, an annulled QSO, a QSO with no exchange and no locator, and modes
// with factors and thresholds.
inline QList<Typed> fixtureLog()
{
    return {
        {"EA3AAA", "JN01AA", "2026-07-04", "15:00:00", "SSB", "B"},
        {"EA3BBB", "JN11AA", "2026-07-04", "15:10:00", "CW", "GI"},
        {"EA3AAA", "JN01AA", "2026-07-04", "16:00:00", "SSB", "B"},
        {"F6XYZ", "JN02AB", "2026-07-05", "07:00:00", "SSB", ""},
        {"EA3AAA", "JN01AA", "2026-07-05", "08:00:00", "FM", "B"},
        {"EA3CCC", "JN11AB", "2026-07-05", "09:00:00", "CW", "L", true},
        {"EA5DDD", "IM99AA", "2026-07-05", "10:00:00", "CW", "V"},
        {"EA3EEE", "", "2026-07-05", "11:00:00", "CW", "T"},
        {"EA3BBB", "JN11AA", "2026-07-05", "12:00:00", "SSB", "GI"},
    };
}

inline Part fixturePart(int number, const QStringList& when, const QString& locator)
{
    return Part(number).from(when.at(0), when.at(1)).to(when.at(2), when.at(3)).locator(locator);
}

// A contest under `rules` with two lists (the second with points factor 2)
// holding the fixture log, typed afresh. Returns the two lists' ids.
inline QList<int> buildContest(ContestBuilder& b, const RuleSet& rules)
{
    // One commit instead of one per row.
    b.db().begin();
    b.exchange(rules.exchange).repeatQsos(rules.repeatQsos).method(rules.method);
    b.pointsPerKm(rules.perKm).pointsPerQso(rules.perQso).multipliers(rules.multipliers);
    b.repeatMultipliers(rules.repeatMultipliers).repeatModeMultipliers(rules.repeatModeMultipliers);
    b.mode(QStringLiteral("SSB"), QStringLiteral("S"), rules.ssbFactor);
    b.mode(QStringLiteral("CW"), QStringLiteral("C"), rules.cwFactor, rules.cwThreshold);
    b.mode(QStringLiteral("FM"), QStringLiteral("F"), 1.0);
    if (!rules.special.isEmpty())
        b.special(rules.special, true, 50);
    b.part(fixturePart(1, rules.part1, rules.locator)).part(fixturePart(2, rules.part2, rules.locator));
    const int first = b.list();
    const int second = b.list(List().band(432).factor(2.0).title(QStringLiteral("EA3TST 432")));
    enterAfresh(b, first, fixtureLog());
    enterAfresh(b, second, fixtureLog().mid(2, 6));
    b.db().commit();
    return {first, second};
}

// Writes `rules` over the stored definition of a contest, as finishing the
// definition wizard does; the QSOs are left as they are.
inline void rewriteRules(const Database& db, int contest, const RuleSet& rules)
{
    db.exec(QStringLiteral("UPDATE [Dades generals] SET [TIPUS DE CONTROLS] = ?, [REPETIR QSOS] = ?, "
                           "[METODE PUNTUACIO] = ?, [PUNTS/KM] = ?, [PUNTS/QSO] = ?, [TIPUS MULTIPLICADORS] = ?, "
                           "[REPETIR MULTIPLICADORS] = ?, [REPETIR MULTIPLICADORS PER MODE] = ? "
                           "WHERE [NUM CONTEST] = ?"),
            {rules.exchange, rules.repeatQsos ? 1 : 0, rules.method, rules.perKm, rules.perQso, rules.multipliers,
             rules.repeatMultipliers, rules.repeatModeMultipliers, contest});
    const QString mode = QStringLiteral("UPDATE [Modes per concurs] SET [FACTOR MULTIPLICADOR] = ?, "
                                        "[QSOS PER MULTIPLICADOR] = ? WHERE [NUM CONTEST] = ? AND [LLETRA] = ?");
    db.exec(mode, {rules.ssbFactor, 0, contest, QStringLiteral("S")});
    db.exec(mode, {rules.cwFactor, rules.cwThreshold, contest, QStringLiteral("C")});
    db.exec(QStringLiteral("DELETE FROM [Estacions especials] WHERE [NUM CONTEST] = ?"), {contest});
    if (!rules.special.isEmpty())
        db.exec(QStringLiteral("INSERT INTO [Estacions especials] ([NUM CONTEST], [INDICATIU], [ES MULTIPLICADOR], "
                               "[PUNTS], [FACTOR MULTIPLICADOR]) VALUES (?, ?, 1, 50, 0)"),
                {contest, rules.special});
    const QString part = QStringLiteral("UPDATE [Periodes] SET [DATA INICI] = ?, [HORA INICI] = ?, [DATA FINAL] = ?, "
                                        "[HORA FINAL] = ?, [QTH LOCATOR] = ?, [GRID] = ? "
                                        "WHERE [NUM CONTEST] = ? AND [NUM PERIODE] = ?");
    int number = 0;
    for (const QStringList& when : {rules.part1, rules.part2}) {
        db.exec(part, {when.at(0), when.at(1), when.at(2), when.at(3), rules.locator, rules.locator.left(4), contest,
                       ++number});
    }
}

// Builds the fixture under `before`, writes `after` over its rules, lets
// `apply` bring its log up to date, and expects the log that typing it
// afresh under `after` gives.
inline void expectSameAsTypedAfresh(const Database& db, const RuleSet& before, const RuleSet& after,
                                    const std::function<void(int contest, const QList<int>& lists)>& apply)
{
    ContestBuilder changed(db);
    const QList<int> lists = buildContest(changed, before);
    rewriteRules(db, changed.contest(), after);
    apply(changed.contest(), lists);

    ContestBuilder fresh(db);
    const QList<int> expected = buildContest(fresh, after);
    for (int i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE("list " + std::to_string(i + 1));
        expectSameLog(db, lists.at(i), expected.at(i));
    }
}

}  // namespace kx::test
