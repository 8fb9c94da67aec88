/*
 * Builds a contest with something in each part of its definition, and reads a contest back so that
 * tests can compare or count it. buildRichContest returns the ids through which tests address its
 * rows. dumpContest turns the stored rows into ordered text, so that two dumps are equal when
 * nothing has changed, while rowsOfContest counts what is left after a removal.
 */
#pragma once

#include "support/ContestBuilder.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

namespace kx::test {

// A contest with something in every part of its definition: two lists with
// QSOs, two parts each (the first without locator), two modes, a special
// station and an operator.
struct RichContest {
    int contest = 0;
    int list144 = 0;
    int list432 = 0;
};

// The tests lean on these exact values. Part 1 has no locator, so the wizard's first tab refuses
// to go on until one is typed, and the 1.4 points per km are read back from the controls.
inline RichContest buildRichContest(int code = 999)
{
    ContestBuilder b;
    b.code(code)
        .set(QStringLiteral("DENOMINACIO"), QStringLiteral("Prova 2026"))
        .set(QStringLiteral("NOM"), QStringLiteral("Joan"))
        .set(QStringLiteral("PERIODES"), 2)
        .category(QStringLiteral("MULTI-OP"))
        .exchange(1)
        .method(1)
        .pointsPerKm(1.4)
        .pointsPerQso(0)
        .totalScore(1)
        .multipliers(1)
        .repeatMultipliers(2)
        .repeatModeMultipliers(2)
        .mode(QStringLiteral("SSB"), QStringLiteral("S"), 1.0, 0)
        .mode(QStringLiteral("CW"), QStringLiteral("C"), 2.0, 5)
        .special(QStringLiteral("AO1A"), true, 0, 1.0)
        .part(Part(1).locator(QString()))
        .part(Part(2).from(QStringLiteral("2026-07-05"), QStringLiteral("08:00:00"))
                  .to(QStringLiteral("2026-07-05"), QStringLiteral("14:00:00"))
                  .locator(QStringLiteral("JN11CK")));
    RichContest r;
    r.contest = b.contest();
    // The 144 list has no mode of its own and the 432 list is SSB. They hold two QSOs and one, so
    // a count in a message or a query tells which list was meant.
    r.list144 = b.list(List().band(144).set(QStringLiteral("INDICATIU"), QStringLiteral("EA3QQ")));
    r.list432 = b.list(List().band(432).mode(QStringLiteral("SSB")).set(QStringLiteral("INDICATIU"), QStringLiteral("EA3QQ")));
    b.qso(r.list144, Qso().call(QStringLiteral("EA3AAA")));
    b.qso(r.list144, Qso().call(QStringLiteral("EA3BBB")));
    b.qso(r.list432, Qso().call(QStringLiteral("EA3CCC")));
    b.db().exec(QStringLiteral("INSERT INTO [ALTRES OPERADORS] ([NUM CONTEST],[INDICATIU],[NOM]) VALUES (?,?,?)"),
                {r.contest, QStringLiteral("EA3ZZ"), QStringLiteral("Pere")});
    return r;
}

// Every row a contest holds, as text, to compare a contest with itself.
inline QStringList dumpContest(const Database& db, int contest)
{
    // Rows are ordered by key, so that deleting and restoring them in another order does not
    // change the dump. QSOs carry no contest number here and are reached through their list.
    static const char* queries[] = {
        "SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?",
        "SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]",
        "SELECT * FROM [Periodes] WHERE [NUM CONTEST] = ? ORDER BY [NUM LLISTA], [NUM PERIODE]",
        "SELECT * FROM [Modes per concurs] WHERE [NUM CONTEST] = ? ORDER BY [MODE]",
        "SELECT * FROM [Estacions especials] WHERE [NUM CONTEST] = ? ORDER BY [INDICATIU]",
        "SELECT * FROM [Altres operadors] WHERE [NUM CONTEST] = ? ORDER BY [INDICATIU]",
        "SELECT [QSO].* FROM [QSO] JOIN [Llistes] USING ([ID LLISTA]) WHERE [NUM CONTEST] = ? ORDER BY [ID]",
    };
    QStringList out;
    for (const char* q : queries) {
        // Words 3 and 4 of the query serve as a heading: "SELECT * FROM [Dades generals] WHERE"
        // gives "[Dades generals]", and a one-word table gives "[Llistes] WHERE". It need only be
        // the same in both dumps.
        out << QString::fromLatin1(q).section(' ', 3, 4);
        for (const QSqlRecord& r : db.select(QString::fromLatin1(q), {contest})) {
            QStringList fields;
            // Null is written as "<null>", so a field that goes from null to an empty string shows
            // up as a difference.
            for (int i = 0; i < r.count(); ++i)
                fields << r.fieldName(i) + '=' + (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            out << fields.join('|');
        }
    }
    return out;
}

inline int rowsOfContest(const Database& db, int contest)
{
    int n = 0;
    for (const char* t : {"Dades generals", "Llistes", "Periodes", "Modes per concurs", "Estacions especials",
                          "Altres operadors"})
        n += db.scalar("SELECT count(*) FROM " + bracket(QString::fromLatin1(t)) + " WHERE [NUM CONTEST] = ?", {contest})
                 .toInt();
    // Once its list is gone a QSO can't be traced to a contest, so orphans are counted over the
    // whole database. Zero thus means that neither definition rows nor stray QSOs remain. QSOs
    // whose list still exists are not counted.
    n += db.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] NOT IN (SELECT [ID LLISTA] FROM [Llistes])"))
             .toInt();
    return n;
}

}  // namespace kx::test
