// What the log kept as it went, against a full recount.
#include "RecountCheck.h"

#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "scoring/ContestRules.h"
#include "scoring/Recount.h"

#include <QLabel>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>

namespace kx::test {

namespace {

// What scores each QSO of a list, one line a QSO: its distance, annulment
// and points, which the recount rewrites, and the multiplier keys its credits
// follow. The credits themselves only the recount writes: the live log
// counts the keys.
QStringList marks(const Database& db, int list)
{
    QStringList out;
    for (const QSqlRecord& r : db.select(
             "SELECT [ID], [INDICATIU], [QRB], [NUL], [REPETIT], [PUNTS], [PUNTS2], [ID MULTIPLICADOR], "
             "[ID MULTIPLICADOR 2], [ID MULTIPLICADOR 3] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]",
             {list})) {
        QStringList fields;
        for (int i = 0; i < r.count(); ++i)
            fields << (r.isNull(i) ? QStringLiteral("Null") : r.value(i).toString());
        out << fields.join(u' ');
    }
    return out;
}

// A list's main score panel: points, multipliers, final score.
QString panelOf(const ListRecord& r)
{
    return QStringLiteral("%1 x %2 = %3")
        .arg(r.sumaPunts.value_or(0))
        .arg(r.multiplicadors.value_or(0))
        .arg(r.puntuacioFinal.value_or(0));
}

}  // namespace

void expectRecountChangesNothing(const Database& db, int contest, const QList<int>& lists, const LogWindow& shown)
{
    QHash<int, QStringList> before;
    QHash<int, QString> kept;
    for (const int l : lists) {
        before[l] = marks(db, l);
        kept[l] = panelOf(ListRecord::load(db, l));
    }
    const int current = shown.session()->idLlista();
    const QString onScreen = QStringLiteral("%1 x %2 = %3")
                                 .arg(shown.label(2)->text().remove(u'.').remove(u','),
                                      shown.label(3)->text(), shown.label(4)->text().remove(u'.').remove(u','));

    ASSERT_TRUE(RecalcularConcurs(db, contest));

    for (const int l : lists) {
        SCOPED_TRACE(testing::Message() << "list " << l);
        const ListRecord record = ListRecord::load(db, l);
        const QString recounted = panelOf(record);
        EXPECT_EQ(kept.value(l).toStdString(), recounted.toStdString()) << "the list's record";
        if (l == current) {
            EXPECT_EQ(onScreen.toStdString(), recounted.toStdString()) << "the window's panel";
        }
        // The recount's credits add up to the multipliers the log counted.
        EXPECT_EQ(db.scalar("SELECT coalesce(sum([Multiplicadors]), 0) FROM [QSO] WHERE [ID LLISTA] = ?", {l})
                      .toLongLong(),
                  record.multiplicadors.value_or(0));
        const QStringList after = marks(db, l);
        EXPECT_EQ(after.size(), before.value(l).size());
        for (int i = 0; i < qMin(after.size(), before.value(l).size()); ++i)
            EXPECT_EQ(before.value(l).at(i).toStdString(), after.at(i).toStdString()) << "QSO " << i + 1;
    }
}

}  // namespace kx::test
