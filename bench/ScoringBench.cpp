// What one QSO edit costs on the scoring path: its points, the list's sums
// and multipliers, and the list record's write, on a list of 5,000 QSOs and
// one of 50,000, with 200,000 more in the contest's other lists.
#include "scoring/DistanceFigures.h"
#include "scoring/ListTotals.h"
#include "scoring/Points.h"
#include "PlainSqlite.h"
#include "support/ContestBuilder.h"
#include "support/TempFolder.h"

#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <memory>

using namespace kx;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Qso;

namespace {

// A locator somewhere in Europe, one of about 400 squares.
QString scoredLocatorOf(int n)
{
    const QChar field1 = QChar(u'I' + (n % 3));
    const QChar field2 = QChar(u'M' + ((n / 3) % 3));
    const int square = (n / 9) % 45;
    return QStringLiteral("%1%2%3%4").arg(field1).arg(field2).arg(square, 2, 10, QChar(u'0')).arg(QStringLiteral("LL"));
}

void fill(ContestBuilder& b, int list, int count)
{
    static const QString modes[] = {QStringLiteral("SSB"), QStringLiteral("CW"), QStringLiteral("FM")};
    b.db().transaction([&] {
        for (int i = 0; i < count; ++i) {
            const QString locator = scoredLocatorOf(i * 7 + list);
            const int seconds = i % 86400;
            b.qso(list, Qso()
                            .call(QStringLiteral("EA%1B%2").arg(i % 10).arg(i, 5, 10, QChar(u'0')))
                            .locator(locator)
                            .at(QStringLiteral("2026-07-04"), QTime(0, 0).addSecs(seconds).toString("HH:mm:ss"))
                            .mode(modes[i % 3])
                            .qrb(100 + i % 900)
                            .points(100 + i % 900)
                            .key(locator.left(4))
                            .dxcc(QStringLiteral("EA"))
                            .duplicate(i % 97 == 0)
                            .set(QStringLiteral("BANDA"), 144));
        }
    });
}

// One program folder for the whole run: filling it takes a while.
struct Contest {
    test::ProgramFolderFixture folder;
    std::unique_ptr<ContestBuilder> builder;
    int small = 0;
    int large = 0;

    Contest()
    {
        builder = std::make_unique<ContestBuilder>();
        builder->method(1).pointsPerKm(1.0).multipliers(1).repeatMultipliers(2);
        builder->mode("SSB", "S", 1.0).mode("CW", "C", 2.0).mode("FM", "F", 1.0);
        builder->special("EA3SPC", true, 0, 2.0).special("EA5SPC", true, 100, 0);
        for (int i = 0; i < 4; ++i)
            fill(*builder, builder->list(List().band(432 + i)), 50'000);
        small = builder->list(List().band(144));
        fill(*builder, small, 5'000);
        large = builder->list(List().band(1296));
        fill(*builder, large, 50'000);
    }

    static Contest& get()
    {
        static Contest c;
        return c;
    }
};

// The operator corrects a locator: the QSO is written, scored and the
// list's totals follow; every other edit moves the QSO to a new square, so
// the final score changes and the list record is written each time.
void editQso(benchmark::State& state, bool oneTransaction)
{
    Contest& c = Contest::get();
    const Database db = c.builder->db();
    const int list = state.range(0) == 5'000 ? c.small : c.large;
    const ContestRules rules = ContestRules::load(db, c.builder->contest());
    const ListRecord record = ListRecord::load(db, list);
    const QsoScorer scorer(db, rules, false);
    ListTotals totals(db, rules, record, false);
    totals.refresh();

    const qint64 id = db.scalar(QStringLiteral("SELECT max([ID]) FROM [QSO] WHERE [ID LLISTA] = ?"), {list}).toLongLong();
    const QString locators[] = {QStringLiteral("JO99AA"), QStringLiteral("IN80DO")};
    int n = 0;
    const auto edit = [&] {
        const QString locator = locators[n++ % 2];
        db.exec(QStringLiteral("UPDATE [QSO] SET [QTH LOCATOR] = ?, [GRID] = ?, [ID MULTIPLICADOR] = ? WHERE [ID] = ?"),
                {locator, locator.left(4), locator.left(4), id});
        const QSqlRecord row = db.select(QStringLiteral("SELECT * FROM [LLIBRE] WHERE [ID] = ?"), {id}).first();
        scorer.scoreAndStore(QsoValues::fromRecord(row), record.factorMultiplicador);
        benchmark::DoNotOptimize(totals.refresh());
    };
    for (auto _ : state) {
        if (oneTransaction)
            db.transaction(edit);
        else
            edit();
    }
}

// The edit's three writes (the row, its points, the list record) committed together.
void BM_QsoEdit(benchmark::State& state)
{
    editQso(state, true);
}
BENCHMARK(BM_QsoEdit)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each write committed on its own, as the statements come.
void BM_QsoEditEachWriteCommitted(benchmark::State& state)
{
    editQso(state, false);
}
BENCHMARK(BM_QsoEditEachWriteCommitted)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same edit's statements run straight on SQLite: the row, its points,
// the list's points and multipliers and its record, committed together.
void BM_QsoEditPlainSqlite(benchmark::State& state)
{
    Contest& c = Contest::get();
    const Database db = c.builder->db();
    const int list = state.range(0) == 5'000 ? c.small : c.large;
    const qint64 id = db.scalar(QStringLiteral("SELECT max([ID]) FROM [QSO] WHERE [ID LLISTA] = ?"), {list}).toLongLong();
    bench::PlainStatements plain(
        db, {"UPDATE [QSO] SET [QTH LOCATOR] = ?3, [GRID] = substr(?3, 1, 4), [ID MULTIPLICADOR] = substr(?3, 1, 4) "
             "WHERE [ID] = ?2",
             "SELECT * FROM [QSO] WHERE [ID] = ?2",
             "SELECT [QTH LOCATOR] FROM [Periodes] WHERE [NUM LLISTA] = ?1 AND [NUM PERIODE] = 1",
             "UPDATE [QSO] SET [PUNTS] = [QRB] WHERE [ID] = ?2",
             "SELECT count(*), sum([PUNTS]) FROM [QSO] WHERE [ID LLISTA] = ?1",
             "SELECT count(DISTINCT [ID MULTIPLICADOR]) FROM [QSO] WHERE [ID LLISTA] = ?1 AND [NUL] = 0 "
             "AND [REPETIT] = 0 AND [ID MULTIPLICADOR] <> ''",
             "UPDATE [Llistes] SET [SUMAPUNTS] = [SUMAPUNTS] + 1 WHERE [ID LLISTA] = ?1"});
    const QString locators[] = {QStringLiteral("JO99AA"), QStringLiteral("IN80DO")};
    int n = 0;
    for (auto _ : state)
        plain.run({list, id, locators[n++ % 2]});
}
BENCHMARK(BM_QsoEditPlainSqlite)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The statistics panel, refreshed after a QSO is entered.
void BM_DistanceFigures(benchmark::State& state)
{
    Contest& c = Contest::get();
    const DistanceFigures figures(c.builder->db(), state.range(0) == 5'000 ? c.small : c.large);
    for (auto _ : state) {
        benchmark::DoNotOptimize(figures.MillorDX());
        benchmark::DoNotOptimize(figures.MitjaQSO());
        benchmark::DoNotOptimize(figures.QuinsQTHs());
        benchmark::DoNotOptimize(figures.QuinsDXCC());
    }
}
BENCHMARK(BM_DistanceFigures)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace
