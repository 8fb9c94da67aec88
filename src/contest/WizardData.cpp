/*
 * Reads and writes the database rows behind the contest wizard. The constructor loads the lists,
 * modes, operators and special stations of one contest, while the parts recordset stays unfilled
 * until openParts picks a list. Edits to lists and parts go straight through their recordsets, but
 * the contest row, the station's place in existing parts and the removal of QSOs wait for store.
 * The set of lists to empty links these steps: deactivateList fills it, qsoCount respects it, and
 * store carries it out and clears it.
 */
#include "contest/WizardData.h"

#include "contest/ContestSelector.h"
#include "contest/WizardChecks.h"
#include "scoring/ContestRules.h"

#include <cmath>

namespace kx {

namespace {

const QString kTemplate = QStringLiteral("SELECT * FROM [PREDEFINITS] WHERE [CODI] = ?");
const QString kContestParts =
    QStringLiteral("SELECT * FROM [PERIODES] WHERE [NUM CONTEST] = ? ORDER BY [NUM PERIODE]");
const QString kOldMatricula =
    QStringLiteral("SELECT [MATRICULA NOVA] FROM [MATRICULES ANTIGUES] WHERE [MATRICULA ANTIGA] = ?");
const QString kMatricula =
    QStringLiteral("SELECT count(*) FROM [MULTIPLICADORS COMUNIDADES] WHERE [MATRICULA] = ?");
// This order gives the lists their row numbers, which listRecord and the list writers take as
// arguments. The id settles ties between lists of one band, so a reload keeps the rows in place.
const QString kLists =
    QStringLiteral("SELECT * FROM [LLISTES] WHERE [NUM CONTEST] = ? ORDER BY [BANDA],[ID LLISTA]");
const QString kListParts =
    QStringLiteral("SELECT * FROM [PERIODES] WHERE [NUM LLISTA] = ? ORDER BY [NUM PERIODE]");
const QString kModes = QStringLiteral("SELECT * FROM [MODES PER CONCURS] WHERE [NUM CONTEST] = ?");
const QString kOperators = QStringLiteral("SELECT * FROM [ALTRES OPERADORS] WHERE [NUM CONTEST] = ?");
const QString kSpecials = QStringLiteral("SELECT * FROM [ESTACIONS ESPECIALS] WHERE [NUM CONTEST] = ?");
const QString kQsoCount = QStringLiteral("SELECT count(*) FROM [QSO] WHERE [ID LLISTA] = ?");
const QString kDeleteQsos = QStringLiteral("DELETE FROM [QSO] WHERE [ID LLISTA] = ?");
// The placeholders are positional, so store must pass its values in exactly this order. In the
// last six columns coalesce keeps the stored value when the parameter is null.
const QString kStoreContest = QStringLiteral(
    "UPDATE [DADES GENERALS] SET [DENOMINACIO] = ?, [NOM] = ?, [DIRECCIO] = ?, [POBLACIO] = ?, [PAIS] = ?,"
    " [E-MAIL] = ?, [MATRICULA] = ?, [PERIODES] = ?, [REPETIR QSOS] = ?, [COMENTARIS] = ?,"
    " [COMENTARIS FULL RESUM] = ?, [CATEGORIA] = ?, [PUNTS/KM] = ?, [PUNTS/QSO] = ?,"
    " [TIPUS DE CONTROLS] = coalesce(?, [TIPUS DE CONTROLS]),"
    " [METODE PUNTUACIO] = coalesce(?, [METODE PUNTUACIO]),"
    " [TIPUS PUNTUACIO TOTAL] = coalesce(?, [TIPUS PUNTUACIO TOTAL]),"
    " [TIPUS MULTIPLICADORS] = coalesce(?, [TIPUS MULTIPLICADORS]),"
    " [REPETIR MULTIPLICADORS] = coalesce(?, [REPETIR MULTIPLICADORS]),"
    " [REPETIR MULTIPLICADORS PER MODE] = coalesce(?, [REPETIR MULTIPLICADORS PER MODE])"
    " WHERE [NUM CONTEST] = ?");
// Has no condition on the part or the list, so it overwrites the place in all parts of the
// contest.
const QString kStorePlace = QStringLiteral(
    "UPDATE [PERIODES] SET [QTH LOCATOR] = ?, [NOM QTH] = ?, [GRID] = ?, [ALTITUD] = ? WHERE [NUM CONTEST] = ?");

// An option group left without a choice keeps the stored value.
QVariant chosen(int option)
{
    // An invalid QVariant is bound as NULL, which is what makes coalesce in the contest update
    // fall back to the stored column.
    return option > 0 ? QVariant(option) : QVariant();
}

// Whole metres, rounded as the database rounds a number into a whole field.
qint64 wholeMetres(double altitude)
{
    // nearbyint follows the current rounding mode, by default halves to the even neighbour: 12.5
    // gives 12 and 13.5 gives 14. std::round would give 13 for the first.
    return static_cast<qint64>(std::nearbyint(altitude));
}

}  // namespace

WizardData::WizardData(int contest) : contest_(contest), db_(Database::open(QStringLiteral("Contest.mdb")))
{
    reloadLists();
    modes_ = db_.query(kModes, {contest_});
    operators_ = db_.query(kOperators, {contest_});
    reloadSpecials();
}

QSqlRecord WizardData::contestRow() const
{
    return rules::contestRow(db_, contest_);
}

// A code without a template returns the defaults with found false, so callers should test found
// before using the group or score type.
TemplateRow WizardData::templateRow(int codi) const
{
    TemplateRow t;
    const QList<QSqlRecord> rows =
        Database::open(QStringLiteral("Predefinidos.mdb")).select(kTemplate, {codi});
    if (rows.isEmpty())
        return t;
    const QSqlRecord& r = rows.first();
    t.found = true;
    const QString categories = r.value(QStringLiteral("categories")).toString();
    // Splitting an empty text would give a list with one empty category, so the list is left empty
    // instead. "A;B" gives two entries.
    if (!categories.isEmpty())
        t.categories = categories.split(';');
    t.codiGrup = r.value(QStringLiteral("CODI GRUP")).toInt();
    t.tipusPuntuacioFinal = r.value(QStringLiteral("TIPUS PUNTUACIO FINAL")).toInt();
    return t;
}

QList<QSqlRecord> WizardData::contestParts() const
{
    return db_.select(kContestParts, {contest_});
}

std::optional<QString> WizardData::currentMatricula(const QString& oldCode) const
{
    const QVariant v = Database::open(QStringLiteral("Extres.mdb")).scalar(kOldMatricula, {oldCode});
    // An invalid result means there is no newer code for this one. It becomes nullopt, so the
    // caller can tell it from a code that was found.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool WizardData::matriculaKnown(const QString& code) const
{
    return Database::open(QStringLiteral("Extres.mdb")).scalar(kMatricula, {code}).toInt() > 0;
}

void WizardData::reloadLists()
{
    lists_ = db_.query(kLists, {contest_});
}

QSqlRecord WizardData::listRecord(int row) const
{
    // The method is const and moving changes a recordset, so the move is made on a copy. Rows
    // count from 1 and records from 0.
    Recordset rs = lists_;
    rs.moveTo(row - 1);
    return rs.record();
}

int WizardData::qsoCount(qint64 listId) const
{
    // QSOs already given up in this wizard are as good as gone.
    if (listsToEmpty_.contains(listId))
        return 0;
    return db_.scalar(kQsoCount, {listId}).toInt();
}

// Writing a list also activates it. If deactivateList marked it earlier, the mark stays, so the
// QSOs it held are still deleted by store.
void WizardData::writeList(int row, const QString& callsign, const QString& txrx, const QString& antenna,
                           const QString& title)
{
    lists_.moveTo(row - 1);
    lists_.edit();
    lists_.setValue(QStringLiteral("ACTIVA"), true);
    lists_.setValue(QStringLiteral("INDICATIU"), callsign);
    // Derived from the same argument as INDICATIU, so the two columns always change together here.
    lists_.setValue(QStringLiteral("INDICATIU NET"), cleanCallsign(callsign, true));
    lists_.setValue(QStringLiteral("TX/RX"), txrx);
    lists_.setValue(QStringLiteral("ANTENA"), antenna);
    lists_.setValue(QStringLiteral("TITOL DE LA LLISTA"), title);
    lists_.update();
}

// Activates the list as well but leaves the callsign alone. A list chosen only by its mode can
// thus be active without one, which checkLists refuses.
void WizardData::writeListMode(int row, const QVariant& mode, const QString& title)
{
    lists_.moveTo(row - 1);
    lists_.edit();
    lists_.setValue(QStringLiteral("MODE"), mode);
    lists_.setValue(QStringLiteral("TITOL DE LA LLISTA"), title);
    lists_.setValue(QStringLiteral("ACTIVA"), true);
    lists_.update();
}

void WizardData::deactivateList(int row, int codi)
{
    lists_.moveTo(row - 1);
    // The id is read from the current record, so the move to the row must come first. The QSO rows
    // themselves are not touched here.
    listsToEmpty_.insert(lists_.integer(QStringLiteral("ID LLISTA")));
    lists_.edit();
    lists_.setValue(QStringLiteral("ACTIVA"), false);
    lists_.setValue(QStringLiteral("INDICATIU"), QString());
    lists_.setValue(QStringLiteral("INDICATIU NET"), QString());
    lists_.setValue(QStringLiteral("TITOL DE LA LLISTA"), QString());
    // Contests of code 6 keep the mode of a list that is switched off; for the others it is
    // emptied along with the callsign and title.
    if (codi != 6)
        lists_.setValue(QStringLiteral("MODE"), QString());
    // The stored totals belong to QSOs that are being given up, so they go to zero with the list.
    for (const char* total : {"QSOS", "REPETITS", "NULS", "SUMAPUNTS", "MULTIPLICADORS", "PUNTUACIO FINAL"})
        lists_.setValue(QString::fromLatin1(total), 0);
    lists_.update();
}

void WizardData::openParts(qint64 listId)
{
    // Remembered because setPartCount writes it into new parts as their list number. openParts
    // must therefore run before setPartCount.
    partsList_ = listId;
    parts_ = db_.query(kListParts, {listId});
}

void WizardData::setPartCount(int count, const StationPlace& place)
{
    // Refreshed first so that the difference is worked out from the parts as stored. A count equal
    // to the present one changes nothing.
    parts_.requery();
    const int n = parts_.count();
    if (count > n) {
        // New parts copy the last one; a list without parts starts from empty ones.
        QSqlRecord last;
        if (n > 0) {
            parts_.moveLast();
            // The record is copied before addNew is called, so the loop below reads its dates and
            // times from this fixed copy.
            last = parts_.record();
        }
        // Without an earlier part this gives a null value, so dates and times start empty and the
        // last number reads as 0, making the first new part number 1.
        const auto lastValue = [&](const char* f) { return n > 0 ? last.value(QString::fromLatin1(f)) : QVariant(); };
        const int lastNumber = lastValue("NUM PERIODE").toInt();
        db_.transaction([&] {
            for (int i = 1; i <= count - n; ++i) {
                parts_.addNew();
                parts_.setValue(QStringLiteral("NUM CONTEST"), contest_);
                parts_.setValue(QStringLiteral("NUM LLISTA"), partsList_);
                for (const char* f : {"DATA INICI", "DATA FINAL", "HORA INICI", "HORA FINAL"})
                    parts_.setValue(QString::fromLatin1(f), lastValue(f));
                // Numbering goes on from the last part's number, not from the count of parts. With
                // two parts ending at number 2 and a count of 4, i runs over 1 and 2 and gives
                // parts 3 and 4.
                parts_.setValue(QStringLiteral("NUM PERIODE"), lastNumber + i);
                parts_.setValue(QStringLiteral("QTH LOCATOR"), place.locator);
                // GRID holds the first four characters of the locator, the same cut that store
                // makes: "JN11BI" gives "JN11". Both places must change together.
                parts_.setValue(QStringLiteral("GRID"), place.locator.left(4));
                parts_.setValue(QStringLiteral("NOM QTH"), place.name);
                parts_.setValue(QStringLiteral("ALTITUD"), wholeMetres(place.altitude));
                parts_.update();
            }
        });
    } else if (count < n) {
        db_.transaction([&] {
            for (int i = 0; i < n - count; ++i) {
                // Moves to the end again before each removal. As parts are ordered by number,
                // going from 4 to 2 removes part 4 and then part 3.
                parts_.moveLast();
                parts_.remove();
            }
        });
    }
    parts_.requery();
}

void WizardData::reloadSpecials()
{
    specials_ = db_.query(kSpecials, {contest_});
}

void WizardData::store(const DefinitionValues& v, int codi)
{
    db_.transaction([&] {
        // With control type 1 the matrícula is stored empty, whatever was typed in its box.
        const QString matricula = v.tipusControls == 1 ? QString() : v.matricula;
        db_.exec(kStoreContest,
                 {v.denominacio, v.nom, v.direccio, v.poblacio, v.pais, v.email, matricula, v.periodes,
                  v.repetirQsos ? 1 : 0, v.comentaris, v.comentarisFullResum, v.categoria, v.puntsKm, v.puntsQso,
                  chosen(v.tipusControls), chosen(v.metode), chosen(v.puntuacioTotal), chosen(v.multis),
                  chosen(v.repetirMultis), chosen(v.repetirMultisMode), contest_});
        // Contests of code 1 keep the locator typed for each part.
        if (codi != 1)
            db_.exec(kStorePlace, {v.place.locator, v.place.name, v.place.locator.left(4),
                                   wholeMetres(v.place.altitude), contest_});
        // Only the QSOs go; the list rows stay, already inactive and zeroed by deactivateList.
        for (qint64 list : std::as_const(listsToEmpty_))
            db_.exec(kDeleteQsos, {list});
    });
    // Stands after the transaction, so an exception thrown out of it leaves the marks in place for
    // another attempt.
    listsToEmpty_.clear();
}

void WizardData::deleteContest()
{
    // The kx:: prefix is needed: inside the class the plain name would find this member, which
    // takes no arguments, and hide the free function.
    kx::deleteContest(db_, contest_);
}

}  // namespace kx
