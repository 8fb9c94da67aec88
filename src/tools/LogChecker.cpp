/*
 * Judges the QSOs of one list by counting how other stored QSOs pair the same callsign and
 * locator. checkList first runs judgeQso over the list, which only reads, and keeps the verdicts
 * in memory; it then replaces the list's marks in the log and the rows of `Corrector` together.
 * judgeQso asks for the callsign's known locators and, short of an exact match, tries the
 * candidates from locatorCandidates or callsignCandidates, stopping at the first one found.
 * Verdicts are matched to QSOs by position, so the list must keep its order from look-up to
 * writing.
 */
#include "tools/LogChecker.h"

#include <QSqlRecord>

namespace kx {

namespace {

constexpr int kCallsignSlots = 30;
constexpr int kLocatorSlots = 20;

// Letters often taken for one another, each with its replacement.
constexpr char16_t kPairs[][2] = {{u'U', u'V'}, {u'V', u'U'}, {u'K', u'Q'}, {u'Q', u'K'},
                                  {u'H', u'O'}, {u'O', u'H'}, {u'B', u'R'}, {u'R', u'B'}};

// Files made before the look-ups had their indexes get them when a check
// starts: without them every look-up reads the whole QSO table.
const QString kCallLocatorIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS [QSO.ix_call_locator] ON [QSO] ([INDICATIU NET], [QTH LOCATOR])");
const QString kStepsIndex = QStringLiteral("CREATE INDEX IF NOT EXISTS [Corrector.ix_qso] ON [Corrector] ([IDQSO])");

// count() of the column skips Nulls, so QSOs without a locator form one group with a count of 0,
// which sorts behind every real locator. The second parameter keeps the QSO being judged from
// vouching for itself.
const QString kLocatorsOfCall = QStringLiteral(
    "SELECT [QTH LOCATOR], count([QTH LOCATOR]) AS [Quants] FROM [QSO] "
    "WHERE [INDICATIU NET] = ? AND [ID] <> ? "
    "GROUP BY [QTH LOCATOR] ORDER BY count([QTH LOCATOR]) DESC, [QTH LOCATOR]");
const QString kCountAtLocator = QStringLiteral(
    "SELECT count(*) FROM [QSO] WHERE [INDICATIU NET] = ? AND [ID] <> ? AND [QTH LOCATOR] = ?");
const QString kClearMarks = QStringLiteral("UPDATE [QSO] SET [Marca] = 0 WHERE [ID LLISTA] = ?");
const QString kSetMark = QStringLiteral("UPDATE [QSO] SET [Marca] = ? WHERE [ID] = ?");
// Extres.mdb as the logging database's connection sees it while a check's
// verdicts are written; "main" on its own connection.
const QString kExtres = QStringLiteral("Extres");
const QString kOwnFile = QStringLiteral("main");
// Empties the whole table, whichever list its rows came from, so it holds the steps of one check
// at a time.
const QString kClearSteps = QStringLiteral("DELETE FROM [%1].[Corrector]");
const QString kAddStep = QStringLiteral(
    "INSERT INTO [%1].[Corrector] ([IDQSO], [Proces], [Resultat], [Conclusio]) VALUES (?, ?, ?, ?)");
const QString kAllSteps =
    QStringLiteral("SELECT [IDQSO], [Proces], [Resultat], [Conclusio] FROM [Corrector] ORDER BY rowid");
const QString kStepsOfQso = QStringLiteral(
    "SELECT [IDQSO], [Proces], [Resultat], [Conclusio] FROM [Corrector] WHERE [IDQSO] = ? ORDER BY rowid");
const QString kExchangeKind = QStringLiteral("SELECT [TIPUS DE CONTROLS] FROM [DADES GENERALS] WHERE [NUM CONTEST] = ?");
const QString kListQsos = QStringLiteral("SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = ?");
const QString kQsosToCheck =
    QStringLiteral("SELECT [ID], [INDICATIU NET], [QTH LOCATOR] FROM [LLIBRE] WHERE [ID LLISTA] = ? ORDER BY ");

// A missing value is looked for as empty text, which never matches a Null.
QVariant bound(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// A character of the text as a digit; anything else (or nothing) counts as 0.
int digitAt(const QString& s, qsizetype i)
{
    if (i >= s.size())
        return 0;
    const QChar c = s.at(i);
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

// Appends one candidate per matching letter, changing a single position at a time and going pair
// by pair, not left to right: "EA3KU" gives "EA3KV" (U to V) before "EA3QU" (K to Q). At most
// `keepAfter` characters are kept behind the changed letter.
void addPairLetters(QStringList& out, const QString& text, int keepAfter)
{
    for (const auto& pair : kPairs)
        for (qsizetype p = 0; p < text.size(); ++p)
            if (text.at(p) == QChar(pair[0]))
                out.append(text.left(p) + QChar(pair[1]) + text.mid(p + 1, keepAfter));
}

// `steps` in place of every row of `Corrector`, in file `schema` of `db`'s connection.
void replaceSteps(const Database& db, const QString& schema, const QList<CheckerStep>& steps)
{
    // Deleting and adding are separate statements, so callers run this inside a transaction;
    // otherwise a failed insert would leave the table emptied or half filled.
    db.exec(kClearSteps.arg(schema));
    const QString add = kAddStep.arg(schema);
    for (const CheckerStep& s : steps)
        db.exec(add, {s.idQso, s.proces, s.resultat, s.conclusio});
}

int countAt(const Database& contest, const QString& call, qint64 exceptId, const QString& locator)
{
    return contest.scalar(kCountAtLocator, {bound(call), exceptId, bound(locator)}).toInt();
}

struct Texts {
    QString es;
    QString ca;
};

// Appends the steps of one QSO, in the chosen language, straight to the caller's list. The list is
// held by reference and must outlive the writer.
class StepWriter {
public:
    StepWriter(qint64 id, int idioma, QList<CheckerStep>& out) : id_(id), catalan_(idioma == 1), out_(out) {}
    void add(const Texts& proces, const Texts& resultat, const Texts& conclusio)
    {
        out_.append({id_, pick(proces), pick(resultat), pick(conclusio)});
    }

private:
    QString pick(const Texts& t) const { return catalan_ ? t.ca : t.es; }
    qint64 id_;
    bool catalan_;
    QList<CheckerStep>& out_;
};

Texts searchingWith(const QString& c, const QString& l)
{
    return {"Buscando QSOs con " + c + " en " + l, "Buscant QSOs amb " + c + " a " + l};
}

Texts foundWith(int n, const QString& c, const QString& l)
{
    const QString count = QString::number(n);
    return {"Se han encontrado " + count + " QSOs con " + c + " en " + l,
            "S'han trobat " + count + " QSOs amb " + c + " a " + l};
}

Texts maybeWrong(const QString& c)
{
    return {"Puede ser que " + c + " no sea correcto", "Pot ser que " + c + " no sigui correcte"};
}

const Texts kNoQso = {QStringLiteral("No hay ningún QSO"), QStringLiteral("No hi ha cap QSO")};

}  // namespace

// Each candidate differs from the call in one place. "EA3KU" gives EB3KU, then EA0KU to EA9KU
// without EA3KU itself, then EA3KV and EA3QU: 1 + 9 + 2 = 12 candidates. EB and ED both turn into
// EA, but EA turns only into EB.
QStringList callsignCandidates(const QString& call)
{
    QStringList out;
    const QString prefix = call.left(2);
    if (prefix == QLatin1String("EA"))
        out.append(QStringLiteral("EB") + call.mid(2, 20));
    else if (prefix == QLatin1String("EB") || prefix == QLatin1String("ED"))
        out.append(QStringLiteral("EA") + call.mid(2, 20));
    for (qsizetype p = 0; p < call.size(); ++p) {
        const QChar c = call.at(p);
        if (c < u'0' || c > u'9')
            continue;
        for (char16_t d = u'0'; d <= u'9'; ++d)
            if (QChar(d) != c)
                out.append(call.left(p) + QChar(d) + call.mid(p + 1, 20));
    }
    addPairLetters(out, call, 20);
    // The cut falls on what was appended last. Four digits alone make 36 candidates, so such a
    // call loses its last digit variants and all its letter swaps.
    if (out.size() > kCallsignSlots)
        out.resize(kCallsignSlots);
    return out;
}

// "JN11XX" gives JN01XX, JN21XX, JN10XX and JN12XX, and no more, since none of its letters is in
// kPairs. A missing or non-digit character in either digit place counts as 0, so even an empty
// locator yields four candidates.
QStringList locatorCandidates(const QString& locator)
{
    QStringList out;
    const int square1 = digitAt(locator, 2);
    const int square2 = digitAt(locator, 3);
    // Adding 9 modulo 10 steps one down without going negative: 1 becomes 0, and 0 becomes 9.
    for (int step : {9, 1})
        out.append(locator.left(2) + QString::number((square1 + step) % 10) + locator.mid(3, 3));
    for (int step : {9, 1})
        out.append(locator.left(3) + QString::number((square2 + step) % 10) + locator.mid(4, 2));
    addPairLetters(out, locator, 6);
    if (out.size() > kLocatorSlots)
        out.resize(kLocatorSlots);
    return out;
}

QList<LocatorCount> otherLocators(const Database& contest, const QString& call, qint64 exceptId)
{
    QList<LocatorCount> out;
    Cursor r = contest.cursor(kLocatorsOfCall, {bound(call), exceptId});
    while (r.next())
        out.append({r.text(0), r.isNull(0), int(r.integer(1))});
    return out;
}

QString otherLocatorsLine(const QString& call, const QList<LocatorCount>& locators)
{
    if (locators.isEmpty())
        return {};
    QStringList parts;
    for (const LocatorCount& l : locators)
        parts.append(l.locator + QStringLiteral(" (") + QString::number(l.quants) + QStringLiteral(")"));
    return QStringLiteral("QTHs de ") + call + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// Takes one of two paths: if other QSOs have the callsign, the locator is in doubt; if none has,
// the callsign is. Only an exact match sets `correct`; a plausible alternative is reported in the
// steps but leaves the QSO marked as not correct.
QsoVerdict judgeQso(const Database& contest, qint64 id, const QString& call, const QString& locator, int idioma)
{
    QsoVerdict v;
    StepWriter step(id, idioma, v.steps);
    const QString& c = call;
    const QString& l = locator;
    const QList<LocatorCount> known = otherLocators(contest, c, id);
    if (!known.isEmpty()) {
        for (const LocatorCount& k : known) {
            // A null QString equals an empty one, so without the isNull test a QSO lacking a
            // locator would be confirmed by others that lack one too.
            if (!k.isNull && k.locator == l) {
                v.correct = true;
                step.add(searchingWith(c, l), foundWith(k.quants, c, l),
                         {QStringLiteral("El QSO parece ser correcto"), QStringLiteral("El QSO sembla correcte")});
                return v;
            }
        }
        // The first candidate with any QSO wins, not the one with the highest count, so the order
        // of locatorCandidates decides between several.
        for (const QString& candidate : locatorCandidates(l)) {
            const int n = countAt(contest, c, id, candidate);
            if (n > 0) {
                step.add(searchingWith(c, candidate), foundWith(n, c, candidate),
                         {"El QTH locator correcto parece ser " + candidate, "El QTH correcte sembla ser " + candidate});
                return v;
            }
        }
        // Reached only after every similar locator has failed: the rows for the exact look-up and
        // for the similar ones are written together here.
        step.add({"Buscando QSOs de " + c + " en " + l, "Buscant QSOs de " + c + " a " + l}, kNoQso,
                 {QStringLiteral("Se buscan QSOs en QTHs locator parecidos"),
                  QStringLiteral("Es busquen QSOs en QTHs locator semblants")});
        step.add({"Buscando QSOs de " + c + " en QTHs parecidos a " + l,
                  "Buscant QSOs de " + c + " en QTHs semblants a " + l},
                 kNoQso,
                 {QStringLiteral("No se puede determinar si el locator es correcto"),
                  QStringLiteral("No es pot determinar si el locator és correcte")});
        return v;
    }
    step.add({"Buscando QSOs con " + c, "Buscant QSOs amb " + c},
             {"No hay ningún QSO registrado de " + c, "No hi ha cap QSO registrat de " + c}, maybeWrong(c));
    for (const QString& candidate : callsignCandidates(c)) {
        const int n = countAt(contest, candidate, id, l);
        if (n > 0) {
            step.add(searchingWith(candidate, l), foundWith(n, candidate, l),
                     {"El indicativo correcto es " + candidate, "L'indicatiu correcte és " + candidate});
            return v;
        }
    }
    step.add({"Se han buscado QSOs con indicativos parecidos a " + c + " en " + l,
              "S'han buscat QSOs amb indicatius semblants a " + c + " a " + l},
             {QStringLiteral("No se ha encontrado ningún QSO"), QStringLiteral("No s'ha trobat cap QSO")},
             maybeWrong(c));
    return v;
}

QString checkerOrder(const Database& contest, int numContest)
{
    return contest.scalar(kExchangeKind, {numContest}).toInt() == 1 ? QStringLiteral("[NUM QSO]")
                                                                     : QStringLiteral("[DATA], [HORA], [NUM QSO]");
}

QList<QSqlRecord> checkerQsos(const Database& contest, int idLlista, const QString& order, int marca)
{
    QString sql = kListQsos;
    QVariantList params{idLlista};
    if (marca >= 0) {
        sql += QStringLiteral(" AND [Marca] = ?");
        params.append(marca);
    }
    return contest.select(sql + QStringLiteral(" ORDER BY ") + order, params);
}

LogChecker::LogChecker(Database contest, Database extres, int idioma)
    : contest_(std::move(contest)), extres_(std::move(extres)), idioma_(idioma)
{
}

// Loads the whole list before judging, then continues in the overload that takes QSOs. `order`
// goes into the SQL as text, so pass a fragment such as checkerOrder returns.
int LogChecker::checkList(int idLlista, const QString& order, const BeforeQso& beforeQso)
{
    QList<CheckedQso> qsos;
    Cursor r = contest_.cursor(kQsosToCheck + order, {idLlista});
    while (r.next())
        qsos.append({r.integer(0), r.text(1), r.text(2)});
    return checkList(idLlista, qsos, beforeQso);
}

int LogChecker::checkList(int idLlista, const QList<CheckedQso>& qsos, const BeforeQso& beforeQso)
{
    if (qsos.isEmpty())
        return 0;
    contest_.exec(kCallLocatorIndex);
    extres_.exec(kStepsIndex);
    QList<QsoVerdict> verdicts;
    verdicts.reserve(qsos.size());
    for (const CheckedQso& q : qsos) {
        // The number of verdicts so far is the index of the QSO about to be judged. Stopping here
        // still goes on to the writing below, with fewer verdicts than QSOs.
        if (beforeQso && !beforeQso(int(verdicts.size()), q))
            break;
        verdicts.append(judgeQso(contest_, q.id, q.call, q.locator, idioma_));
    }
    QList<CheckerStep> rows;
    for (const QsoVerdict& v : std::as_const(verdicts))
        rows.append(v.steps);
    // Works through `verdicts`, not `qsos`: if a check of 10 QSOs stops after 4, positions 0 to 3
    // get their mark and the other six keep the 0 from the clearing.
    const auto writeMarks = [&] {
        contest_.exec(kClearMarks, {idLlista});
        for (qsizetype i = 0; i < verdicts.size(); ++i)
            contest_.exec(kSetMark, {verdicts.at(i).correct ? 1 : 0, qsos.at(i).id});
    };
    // The verdicts are written together once the look-ups are done, with no
    // events running meanwhile, the marks and the steps in one transaction
    // over both files: a failure, even of the last commit, leaves the last
    // check's marks and rows whole, and nothing another window writes during
    // the check can end up in it.
    if (contest_.canAttach(extres_)) {
        // Everything goes through contest_'s connection here, with the other file reached under
        // the name kExtres; writing through extres_ would fall outside this transaction.
        contest_.transactionWith(extres_, kExtres, [&] {
            writeMarks();
            replaceSteps(contest_, kExtres, rows);
        });
        return int(verdicts.size());
    }
    // Files of two text encodings (a log another program laid out in UTF-16)
    // cannot be attached: each has its own transaction, both open until all
    // is written, so a refused row leaves both as they were. The steps
    // commit first; should the log's commit fail after them, the last
    // check's steps are put back, so the log is written once and the two
    // files agree unless putting back fails too (checking again mends it).
    QList<CheckerStep> earlier;
    bool stepsWritten = false;
    try {
        contest_.transaction([&] {
            writeMarks();
            extres_.transaction([&] {
                // Read inside the transaction and before the delete, so these are exactly the rows
                // being replaced.
                earlier = steps(extres_);
                replaceSteps(extres_, kOwnFile, rows);
            });
            // Set only after the inner transaction has returned, that is, once the steps are
            // committed. A failure before this point needs no putting back.
            stepsWritten = true;
        });
    } catch (...) {
        if (stepsWritten) {
            try {
                extres_.transaction([&] { replaceSteps(extres_, kOwnFile, earlier); });
            } catch (const DbError&) {
                // The log's failure is the one to report.
            }
        }
        throw;
    }
    return int(verdicts.size());
}

QList<CheckerStep> LogChecker::steps(const Database& extres, qint64 idQso)
{
    QList<CheckerStep> out;
    Cursor r = idQso < 0 ? extres.cursor(kAllSteps) : extres.cursor(kStepsOfQso, {idQso});
    while (r.next())
        out.append({r.integer(0), r.text(1), r.text(2), r.text(3)});
    return out;
}

}  // namespace kx
