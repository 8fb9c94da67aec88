// What a log check costs: the 144 MHz list (a tenth of the contest) judged
// against every QSO of the logging database, one in 25 with a locator a
// square off and one in 25 with a wrong digit in the callsign, so that those
// run the whole series of candidate look-ups; verdicts and steps written.
// Beside it, the same look-ups as statements prepared once, the same
// candidates, and the same writes in one transaction per database.
#include "BenchContest.h"
#include "tools/LogChecker.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace kx;
using namespace kx::bench;

namespace {

// Runs after the timing loop of both benchmarks and counts the marks left by the last iteration,
// so the verdicts of the two checkers can be compared as well as their times.
void report(benchmark::State& state, const Workspace& w, const Database& contest)
{
    state.counters["QSOs"] = w.contest.qsosPerList();
    state.counters["stored"] = w.contest.qsos;
    state.counters["correct"] =
        contest.scalar(QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ? AND [Marca] <> 0"),
                       {w.contest.openedList})
            .toDouble();
}

void BM_LogCheck(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true);
    const Database contest = Database::open(QStringLiteral("Contest.mdb"));
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const QString order = checkerOrder(contest, w.contest.contest);
    // A new LogChecker for each iteration keeps its construction inside the timed work; the
    // databases and the order are made ready once, outside it.
    for (auto _ : state)
        benchmark::DoNotOptimize(LogChecker(contest, extres, 0).checkList(w.contest.openedList, order));
    report(state, w, contest);
}
BENCHMARK(BM_LogCheck)->Apply(atSizes);

// --------------------------------------------------------------- baseline

constexpr char kPairs[][2] = {{'U', 'V'}, {'V', 'U'}, {'K', 'Q'}, {'Q', 'K'},
                              {'H', 'O'}, {'O', 'H'}, {'B', 'R'}, {'R', 'B'}};

// Appends one variant for each matching letter, with that letter alone replaced. They follow the
// order of kPairs first and the position in the text second: "KU" gives "KV", then "QU".
void pairLetters(std::vector<std::string>& out, const std::string& text)
{
    for (const auto& pair : kPairs)
        for (size_t p = 0; p < text.size(); ++p)
            if (text[p] == pair[0]) {
                std::string s = text;
                s[p] = pair[1];
                out.push_back(s);
            }
}

// The order matters, as judge takes the first candidate that has a QSO, not the one with the most.
// "EA3XYZ" gives "EB3XYZ", then the nine calls with another digit in place of the 3: ten in all,
// since none of its letters is in kPairs.
std::vector<std::string> callCandidates(const std::string& call)
{
    std::vector<std::string> out;
    // An empty or one-letter call passes through here unharmed, and substr(2) below is reached
    // only after a two-letter prefix has matched, so it cannot throw.
    const std::string prefix = call.substr(0, 2);
    if (prefix == "EA")
        out.push_back("EB" + call.substr(2));
    else if (prefix == "EB" || prefix == "ED")
        out.push_back("EA" + call.substr(2));
    for (size_t p = 0; p < call.size(); ++p) {
        if (call[p] < '0' || call[p] > '9')
            continue;
        for (char d = '0'; d <= '9'; ++d)
            if (d != call[p]) {
                std::string s = call;
                s[p] = d;
                out.push_back(s);
            }
    }
    pairLetters(out, call);
    // The cut falls on the candidates added last, the letter swaps: three digits already take 27
    // places, and four take 36, which leaves no swap at all.
    if (out.size() > 30)
        out.resize(30);
    return out;
}

// "JN12AB" gives "JN02AB", "JN22AB", "JN11AB" and "JN13AB", then "JN12AR" from the letter pairs. A
// text under four characters gives none, which also keeps places 2 and 3 inside the string.
std::vector<std::string> locatorCandidates(const std::string& l)
{
    std::vector<std::string> out;
    if (l.size() < 4)
        return out;
    for (int place : {2, 3})
        for (int step : {9, 1}) {
            std::string s = l;
            // A character that is not a digit counts as 0. Adding 9 modulo 10 is one step down, so
            // a 0 becomes 9 and then 1, wrapping round instead of leaving the digits.
            const int digit = s[size_t(place)] >= '0' && s[size_t(place)] <= '9' ? s[size_t(place)] - '0' : 0;
            s[size_t(place)] = char('0' + (digit + step) % 10);
            out.push_back(s);
        }
    pairLetters(out, l);
    if (out.size() > 20)
        out.resize(20);
    return out;
}

// The statements are prepared once per instance and reused for each QSO. `id` must hold the QSO
// being judged before judge() is called: the look-ups leave that row out and the steps are filed
// under it.
struct PlainChecker {
    Statement locators, countAt, setMark, addStep;
    std::int64_t id = 0;

    // Without [ID] <> ? a QSO would confirm itself. Null locators still form a group, with a count
    // of 0, hence the isNull test in judge().
    PlainChecker(const Sqlite& contest, const Sqlite& extres)
        : locators(contest, "SELECT [QTH LOCATOR], count([QTH LOCATOR]) AS [Quants] FROM [QSO] "
                            "WHERE [INDICATIU NET] = ? AND [ID] <> ? "
                            "GROUP BY [QTH LOCATOR] ORDER BY count([QTH LOCATOR]) DESC, [QTH LOCATOR]"),
          countAt(contest, "SELECT count(*) FROM [QSO] WHERE [INDICATIU NET] = ? AND [ID] <> ? AND [QTH LOCATOR] = ?"),
          setMark(contest, "UPDATE [QSO] SET [Marca] = ? WHERE [ID] = ?"),
          addStep(extres, "INSERT INTO [Corrector] ([IDQSO], [Proces], [Resultat], [Conclusio]) VALUES (?, ?, ?, ?)")
    {
    }

    void step(const std::string& proces, const std::string& resultat, const std::string& conclusio)
    {
        addStep.bind(1, id).bind(2, proces).bind(3, resultat).bind(4, conclusio).run();
    }

    int count(const std::string& call, const std::string& locator)
    {
        countAt.bind(1, call).bind(2, id).bind(3, locator);
        // count(*) without GROUP BY yields one row even when nothing matches, so the result of
        // step() is not tested. The value is read before the reset, which frees the statement for
        // the next bind.
        countAt.step();
        const int n = int(countAt.integer(0));
        countAt.reset();
        return n;
    }

    static std::string found(int n, const std::string& c, const std::string& l)
    {
        return "Se han encontrado " + std::to_string(n) + " QSOs con " + c + " en " + l;
    }

    // True only when another QSO has the same call in the same locator. Otherwise one of the two
    // is held fixed: a call found elsewhere has its locator varied, an unknown call is varied
    // itself. A likely correction still returns false, since the verdict is on the QSO as logged.
    bool judge(const std::string& c, const std::string& l)
    {
        bool known = false;
        locators.bind(1, c).bind(2, id);
        while (locators.step()) {
            known = true;
            if (!locators.isNull(0) && l == locators.text(0)) {
                step("Buscando QSOs con " + c + " en " + l, found(int(locators.integer(1)), c, l),
                     "El QSO parece ser correcto");
                // The loop is left before its last row, so the statement is reset by hand; the
                // step above reads column 1 and has to come first.
                locators.reset();
                return true;
            }
        }
        if (known) {
            for (const std::string& candidate : locatorCandidates(l)) {
                if (const int n = count(c, candidate)) {
                    step("Buscando QSOs con " + c + " en " + candidate, found(n, c, candidate),
                         "El QTH locator correcto parece ser " + candidate);
                    return false;
                }
            }
            step("Buscando QSOs de " + c + " en " + l, "No hay ningún QSO", "Se buscan QSOs en QTHs locator parecidos");
            step("Buscando QSOs de " + c + " en QTHs parecidos a " + l, "No hay ningún QSO",
                 "No se puede determinar si el locator es correcto");
            return false;
        }
        step("Buscando QSOs con " + c, "No hay ningún QSO registrado de " + c, "Puede ser que " + c + " no sea correcto");
        // The first candidate with a QSO in this locator ends the search, so an unknown call costs
        // up to 30 look-ups.
        for (const std::string& candidate : callCandidates(c)) {
            if (const int n = count(candidate, l)) {
                step("Buscando QSOs con " + candidate + " en " + l, found(n, candidate, l),
                     "El indicativo correcto es " + candidate);
                return false;
            }
        }
        step("Se han buscado QSOs con indicativos parecidos a " + c + " en " + l, "No se ha encontrado ningún QSO",
             "Puede ser que " + c + " no sea correcto");
        return false;
    }
};

void BM_LogCheck_Baseline(benchmark::State& state)
{
    const Workspace w(int(state.range(0)), true);
    const int list = w.contest.openedList;
    {
        // This block closes both connections before report() opens the database again.
        const Sqlite contest(w.file(QStringLiteral("Contest.mdb")));
        const Sqlite extres(w.file(QStringLiteral("Extres.mdb")));
        for (auto _ : state) {
            contest.exec("BEGIN IMMEDIATE");
            extres.exec("BEGIN IMMEDIATE");
            // Old marks and steps are cleared in each iteration, so that every one starts from the
            // same state and does the same work.
            Statement(contest, "UPDATE [QSO] SET [Marca] = 0 WHERE [ID LLISTA] = ?").bind(1, list).run();
            extres.exec("DELETE FROM [Corrector]");
            PlainChecker checker(contest, extres);
            Statement qsos(contest, "SELECT [ID], [INDICATIU NET], [QTH LOCATOR] FROM [QSO] WHERE [ID LLISTA] = ? "
                                    "ORDER BY [NUM QSO]");
            struct Checked {
                std::int64_t id;
                std::string call, locator;
            };
            // The list is read whole before the first mark is written, so no UPDATE of [QSO] runs
            // while this SELECT is still stepping through the same table.
            std::vector<Checked> checked;
            qsos.bind(1, list);
            while (qsos.step())
                checked.push_back({qsos.integer(0), qsos.text(1), qsos.text(2)});
            for (const Checked& q : checked) {
                checker.id = q.id;
                const bool correct = checker.judge(q.call, q.locator);
                checker.setMark.bind(1, correct ? 1 : 0).bind(2, q.id).run();
            }
            extres.exec("COMMIT");
            contest.exec("COMMIT");
        }
    }
    report(state, w, Database::open(QStringLiteral("Contest.mdb")));
}
BENCHMARK(BM_LogCheck_Baseline)->Apply(atSizes);

}  // namespace
