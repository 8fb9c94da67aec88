/*
 * Brings an edited contest's stored QSOs into line with its new definition, and words each kind of
 * change in Spanish or Catalan. ChangeList::apply takes the recount lock, then runs the steps its
 * change codes ask for, followed by the recount, in one database transaction. The two steps
 * written here, for parts and for sent exchanges, go through the QSOs by date, time and ID and
 * hand back the UPDATE parameters for each row. ListSchedule supplies the new part, and
 * reportChangesApplied tells the operator how it ended.
 */
#include "contest/ChangeList.h"

#include "scoring/ContestKeys.h"
#include "shell/Messages.h"

#include <QSqlRecord>

#include <optional>

namespace kx {

namespace {

// The row callbacks read these columns by position: 0 is the ID, 1 and 2 the date and time, 3 the
// old part, 4 to 6 the multiplier keys and 7 the list. A change of order here must be carried into
// reassignParts and renumberSent.
const QString kInTimeOrder = QStringLiteral(
    "SELECT [ID], [DATA], [HORA], [PERIODE], [ID MULTIPLICADOR], [ID MULTIPLICADOR 2], [ID MULTIPLICADOR 3], "
    "[ID LLISTA] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [DATA], [HORA], [ID]");
const QString kWritePart = QStringLiteral(
    "UPDATE [QSO] SET [PERIODE] = ?, [ID MULTIPLICADOR] = ?, [ID MULTIPLICADOR 2] = ?, [ID MULTIPLICADOR 3] = ? "
    "WHERE [ID] = ?");
// Latest start first, because partAt stops at the first part that has begun. A null start hour
// becomes '', which sorts before any hour, so such a part begins with its day.
const QString kSchedule = QStringLiteral(
    "SELECT [DATA INICI], coalesce([HORA INICI], ''), [NUM PERIODE], [DATA FINAL], [HORA FINAL] FROM [Periodes] "
    "WHERE [NUM LLISTA] = ? AND [DATA INICI] IS NOT NULL ORDER BY [DATA INICI] DESC, [HORA INICI] DESC, rowid DESC");
const QString kWriteSent = QStringLiteral("UPDATE [QSO] SET [CONTROL ENVIAT] = ? WHERE [ID] = ?");

struct Description {
    DefinitionChange change;
    const char* es;
    const char* ca;
};

const Description kDescriptions[] = {
    {DefinitionChange::ExchangeKind, "Cambio de tipo de control", "Canvi de tipus de control"},
    {DefinitionChange::QsoScoring, "Cambio de método de puntuación de los QSOs",
     "Canvi de mètode de puntuació dels QSOs"},
    {DefinitionChange::FinalScore, "Cambio de método de puntuación total del concurso",
     "Canvi de mètode de puntuació total del concurs"},
    {DefinitionChange::MultiplierKind, "Cambio de tipo de multiplicadores", "Canvi de tipus de multiplicadors"},
    {DefinitionChange::DuplicateRule, "Cambio en control de duplicados", "Canvi en control de duplicats"},
    {DefinitionChange::OwnLocator, "Cambio de QTH Locator", "Canvi de QTH Locator"},
    {DefinitionChange::ModeFactors, "Cambio de puntuación según modo de transmisión",
     "Canvi de puntuació segons mode de transmissió"},
    {DefinitionChange::ModeMultipliers, "Cambio de multiplicadores según QSOs por modo de transmisión",
     "Canvi de multiplicadors segons QSOs per mode de transmissió"},
    {DefinitionChange::SpecialStations, "Cambios en estaciones especiales", "Canvis en estacions especials"},
    {DefinitionChange::PartSchedule, "Cambios en horario del concurso", "Canvis en l'horario del concurs"},
};

}  // namespace

QString changeText(DefinitionChange change, int idioma)
{
    for (const Description& d : kDescriptions) {
        if (d.change == change)
            return QString::fromUtf8(idioma == 1 ? d.ca : d.es);
    }
    // A change without a row in the table gets an empty text, not an error.
    return {};
}

ChangeItem changeItem(DefinitionChange change, int idioma)
{
    return {changeCode(change), changeText(change, idioma)};
}

ListSchedule::ListSchedule(const Database& db, int idLlista)
{
    // The end may be stored as date and time together: left(10) keeps the date and right(8) the
    // hour, so "2024-03-02 14:00:00" gives 2024-03-02 or 14:00:00. An end that cannot be parsed
    // stays invalid, and partAt then answers 0 for that part.
    for (const QSqlRecord& r : db.select(kSchedule, {idLlista})) {
        starts_ << Start{r.value(0).toString(), r.value(1).toString(), r.value(2).toInt(),
                         QDate::fromString(r.value(3).toString().left(10), Qt::ISODate),
                         QTime::fromString(r.value(4).toString().right(8), Qt::ISODate)};
    }
}

int ListSchedule::partAt(const QDate& data, const QTime& hora) const
{
    if (!data.isValid() || !hora.isValid())
        return 0;
    const QString day = data.toString(Qt::ISODate);
    const QString time = hora.toString(QStringLiteral("HH:mm:ss"));
    // Starts are compared as text, which agrees with time order for zero-padded ISO values.
    for (const Start& s : starts_) {
        if (s.day > day || (s.day == day && s.time > time))
            continue;
        // Milliseconds are dropped, so 12:00:00.500 still falls in a part that ends at 12:00:00.
        const QTime at(hora.hour(), hora.minute(), hora.second());
        // The first part found to have begun decides alone. With parts 10:00 to 12:00 and 14:00 to
        // 18:00, a QSO at 13:00 skips the second, finds the first ended and gets 0; an older part
        // still running is not looked for.
        if (!s.endDay.isValid() || !s.endTime.isValid() || s.endDay < data || (s.endDay == data && s.endTime < at))
            return 0;
        return s.part;
    }
    return 0;
}

ChangeList::ChangeList(Database db, int numContest, QList<int> codes)
    : db_(std::move(db)), numContest_(numContest), codes_(std::move(codes))
{
}

ChangeOutcome ChangeList::apply(const RecountProgress& progress) const
{
    // Declared outside the transaction, so the lock is held until the transaction has ended.
    const RecountLock lock;
    if (!lock.owns())
        return {};
    ChangeOutcome outcome;
    // One transaction for the whole of it: keys rebuilt but not recounted,
    // or some lists done and others not, would be a contest in no state the
    // operator asked for.
    db_.transaction([&] {
        const ContestRules rules = ContestRules::load(db_, numContest_);
        const QList<int> lists = contestLists(db_, numContest_);
        if (has(17))
            outcome.outsideHours = reassignParts(lists, progress);
        if (has(10))
            renumberSent(rules, lists, progress);
        // A station's key names its part when it counts again in each part.
        if (has(19) || (has(17) && rules.repetirQsos))
            PosarIDsRepeticio(db_, rules, lists, progress);
        if (has(14))
            PosarMs(db_, rules, lists, progress);
        // Runs whatever the codes are, after the keys it counts by are rebuilt, and is handed the
        // lock already held here.
        RecalcularConcurs(db_, numContest_, progress, lock);
    });
    outcome.applied = true;
    return outcome;
}

bool ChangeList::reassignParts(const QList<int>& lists, const RecountProgress& progress) const
{
    bool outside = false;
    std::optional<ListSchedule> schedule;
    rewriteQsos(db_, lists, kInTimeOrder, kWritePart, progress, [&](const QVariantList& r, int n) {
        // A row number of 1 marks the first QSO of a list, so the schedule is loaded once per list
        // and not once per QSO.
        if (n == 1)
            schedule.emplace(db_, r.value(7).toInt());
        // The old part has to come from the row itself, since movedToPart needs it to find what to
        // replace in the keys.
        const int before = r.value(3).toInt();
        const int part = schedule->partAt(QDate::fromString(r.value(1).toString().left(10), Qt::ISODate),
                                          QTime::fromString(r.value(2).toString().right(8), Qt::ISODate));
        outside = outside || part == 0;
        // Keys of every kind (squares, exchanges, countries) end in the part
        // they count again in; the rest of the key stays.
        QVariantList params{part};
        // A null key stays null, so a QSO without a multiplier does not gain one.
        for (int k = 4; k <= 6; ++k) {
            const QVariant key = r.value(k);
            params << (key.isNull() ? key : QVariant(movedToPart(key.toString(), before, part)));
        }
        // The parameters follow the placeholders of kWritePart: part, three keys, then the ID.
        return params << r.value(0);
    });
    return outside;
}

void ChangeList::renumberSent(const ContestRules& rules, const QList<int>& lists,
                              const RecountProgress& progress) const
{
    // Other exchange kinds leave the stored sent exchanges untouched, whereas kind 3 goes on and
    // clears them to null.
    if (rules.tipusDeControls < 1 || rules.tipusDeControls > 3)
        return;
    rewriteQsos(db_, lists, kInTimeOrder, kWriteSent, progress, [&](const QVariantList& r, int n) {
        QVariant sent;  // no exchange: none sent
        // Padded to at least three digits: 7 gives "007" and 1000 stays "1000".
        if (rules.tipusDeControls == 1)
            sent = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        else if (rules.tipusDeControls == 2)
            sent = rules.matricula;
        return QVariantList{sent, r.value(0)};
    });
}

void reportChangesApplied(QWidget* parent, const ChangeOutcome& outcome)
{
    if (outcome.outsideHours) {
        beep();
        say(parent, MsgIcon::Exclamation, QStringLiteral("Hay QSOs fuera del horario del concurso. Verifique horarios"),
            QStringLiteral("Hi ha QSOs fora d'horari. Verifiqui horaris"), QStringLiteral("!!!!!!!"),
            QStringLiteral("!!!!!!!"));
    }
    say(parent, MsgIcon::Information, QStringLiteral("Proceso de recuento finalizado"),
        QString::fromUtf8("Procés de recompte finalitzat!"), QStringLiteral("Ok"), QStringLiteral("Ok"));
}

}  // namespace kx
