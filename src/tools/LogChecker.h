#pragma once

#include "schema/Database.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>

namespace kx {

// The log checker: every QSO of a list is judged against all the other QSOs
// stored in the logging database, of every contest and list. A callsign that
// others logged at the same locator is taken as correct; otherwise a similar
// locator (when others logged the callsign elsewhere) or a similar callsign
// (when nobody did) is looked for at which others logged it. Nothing is
// corrected: the verdict goes into the QSO's `Marca` and the steps taken into
// table `Corrector` of Extres.mdb, for the checker window to show.

// Alternatives to a cleaned callsign, in the order they are tried: the
// EA/EB/ED prefix swap, every other digit at each digit position, then the
// letters often misheard for one another (U/V, K/Q, H/O, B/R). At most 30.
QStringList callsignCandidates(const QString& call);
// Alternatives to a locator: the field's square digits one down and one up
// (wrapping 0 and 9), then the same misheard letters. At most 20.
QStringList locatorCandidates(const QString& locator);

// A locator at which other QSOs logged a callsign, and how many did.
struct LocatorCount {
    QString locator;  // Null when those QSOs have none
    bool isNull = false;
    int quants = 0;
};
// The locators of every QSO of the database with cleaned callsign `call`,
// but QSO `exceptId`, most frequent first.
QList<LocatorCount> otherLocators(const Database& contest, const QString& call, qint64 exceptId);
// The line "QTHs de <call>: L1 (N1), L2 (N2)", or "" when there are none.
QString otherLocatorsLine(const QString& call, const QList<LocatorCount>& locators);

// One row of table `Corrector`.
struct CheckerStep {
    qint64 idQso = 0;
    QString proces;
    QString resultat;
    QString conclusio;
    bool operator==(const CheckerStep&) const = default;
};

struct QsoVerdict {
    bool correct = false;
    QList<CheckerStep> steps;
};

// Judges one QSO (its id, cleaned callsign and locator) against the others
// of `contest`; the texts in language `idioma` (0 Spanish, 1 Catalan).
QsoVerdict judgeQso(const Database& contest, qint64 id, const QString& call, const QString& locator, int idioma);

// A QSO of the list being checked.
struct CheckedQso {
    qint64 id = 0;
    QString call;     // INDICATIU NET
    QString locator;  // QTH LOCATOR
};

// The order the checker window shows a list in: by serial in a contest with
// serial-number exchange, else by date, time and serial.
QString checkerOrder(const Database& contest, int numContest);

// The list's QSOs through LLIBRE in `order`; `marca` narrows to those the
// last check judged correct (1) or not (0), -1 keeps all.
QList<QSqlRecord> checkerQsos(const Database& contest, int idLlista, const QString& order, int marca = -1);

// A whole check of one list. Before each QSO `beforeQso(index, qso)` runs
// (the window lets its events run there and moves its grid); it returns
// false to stop the check early, leaving the QSOs not yet judged marked as
// not correct. The verdicts are written at the end, all in one transaction
// (one for each file where the two files' text encodings differ).
// Returns the number of QSOs judged.
class LogChecker {
public:
    LogChecker(Database contest, Database extres, int idioma);

    using BeforeQso = std::function<bool(int index, const CheckedQso& qso)>;
    // `qsos` are those of list `idLlista`, in the order to check them. A
    // list without QSOs is left as it is and `Corrector` keeps its rows.
    int checkList(int idLlista, const QList<CheckedQso>& qsos, const BeforeQso& beforeQso = {});
    // The QSOs of list `idLlista` in `order`, checked.
    int checkList(int idLlista, const QString& order, const BeforeQso& beforeQso = {});

    // Rows of the last check, in the order written; of one QSO when `idQso` is given.
    static QList<CheckerStep> steps(const Database& extres, qint64 idQso = -1);

private:
    Database contest_;
    Database extres_;
    int idioma_;
};

}  // namespace kx
