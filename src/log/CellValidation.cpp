#include "log/CellValidation.h"

#include "log/LogSession.h"
#include "log/LogMap.h"
#include "log/MultiplierKeys.h"
#include "log/NewQso.h"
#include "log/Parts.h"
#include "log/QsoGridModel.h"
#include "log/QuickEntry.h"
#include "log/SerialHolds.h"
#include "scoring/ContestKeys.h"
#include "shell/Calendar.h"
#include "shell/Callsigns.h"
#include "shell/Formats.h"
#include "shell/Locators.h"

#include <QScopedValueRollback>
#include <QSqlRecord>
#include <QTextBoundaryFinder>

namespace kx {

namespace {

const QString kData = QStringLiteral("DATA");
const QString kHora = QStringLiteral("HORA");
const QString kPeriode = QStringLiteral("PERIODE");
const QString kIndicatiu = QStringLiteral("INDICATIU");
const QString kIndicatiuNet = QStringLiteral("INDICATIU NET");
const QString kRstRebut = QStringLiteral("RST REBUT");
const QString kControlRebut = QStringLiteral("CONTROL REBUT");
const QString kLocator = QStringLiteral("QTH LOCATOR");
const QString kGrid = QStringLiteral("GRID");
const QString kQrb = QStringLiteral("QRB");
const QString kDxcc = QStringLiteral("DXCC");
const QString kNul = QStringLiteral("NUL");
const QString kPunts = QStringLiteral("PUNTS");
const QString kPunts2 = QStringLiteral("PUNTS2");
const QString kMultiplicadors = QStringLiteral("MULTIPLICADORS");
const QString kNumQso = QStringLiteral("NUM QSO");
const QString kIdRepeticio = QStringLiteral("ID REPETICIO");
const QString kKey1 = QStringLiteral("ID MULTIPLICADOR");
const QString kKey2 = QStringLiteral("ID MULTIPLICADOR 2");
const QString kKey3 = QStringLiteral("ID MULTIPLICADOR 3");

const QString kAddressBook = QStringLiteral("SELECT [Nom] FROM [Indicatius] WHERE [Indicatiu] = ?");
const QString kStationQsos =
    QStringLiteral("SELECT [ID], [BANDA], [QTH LOCATOR] FROM [QSO] WHERE [INDICATIU NET] = ?");

// The first `n` units of a text, never cutting a character in two (a
// surrogate pair, or a letter and its accents): half a character is no
// text the database can hold.
QString leftWhole(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, text);
    bounds.setPosition(n);
    if (!bounds.isAtBoundary())
        bounds.toPreviousBoundary();
    return text.left(qMax<qsizetype>(0, bounds.position()));
}

}  // namespace

void reloadStoredRow(QsoGridModel& model, int row)
{
    if (row < 0 || row >= model.count())
        return;
    // A row being edited is stored with what waits in it, and read again by
    // that; any other is only read again: written back, it would be refused
    // wherever another station changed it since this one read it.
    if (model.editingRow() != row) {
        model.rereadRow(row);
        return;
    }
    model.setValue(row, QStringLiteral("ID LLISTA"), model.storedValue(row, QStringLiteral("ID LLISTA")));
    model.storeRow();
}

void reloadStoredQsos(QsoGridModel& model, const QList<qint64>& ids)
{
    for (qint64 id : ids)
        reloadStoredRow(model, model.rowOfId(id));
}

namespace {

// While a quick-entry line is entered, its row's values wait in the grid's
// model between the reads of the file that depend on them and are written
// together before each: a line writes its QSO a few times, not once per
// step of each value. A new QSO is still written at once.
bool lineHeld = false;

void writeNow(QsoGridModel& model, int& row, EditOutcome& outcome)
{
    const int stored = model.storeRow();
    if (stored >= 0)
        row = stored;
    outcome.stored = true;
}

// Values a line's steps left on a stored QSO, not yet on the file.
bool valuesWaiting(const QsoGridModel& model)
{
    return model.editingRow() >= 0 && !model.editingNewRow() && !model.pendingValues().isEmpty();
}

// What the steps before this one left, on the file before it is read.
void writeHeld(QsoGridModel& model, int& row, EditOutcome& outcome)
{
    if (lineHeld && model.editingRow() == row && valuesWaiting(model))
        writeNow(model, row, outcome);
}

// What a value left pending in the row goes to disk with its own edit, not
// when the operator leaves the row: a crash in between would lose it. A
// refused first value of a new row stores no QSO.
void storeEdit(QsoGridModel& model, EditOutcome& outcome)
{
    if (model.editingRow() < 0 || (outcome.refused && model.editingNewRow()))
        return;
    const int row = model.storeRow();
    if (row >= 0 && outcome.row >= 0)
        outcome.row = row;
}

// Whether `row` is a QSO this station shows blank that another station
// sharing the folder has logged into, or dropped, meanwhile: an edit meant
// for a QSO not yet worked must not overwrite the other station's. A value
// of its own typed there first, such as a time, shows the other station
// has begun it: the list's first QSO is blank to every station at once.
// A blank QSO whose number another station holds is that station's next.
bool takenMeanwhile(const LogSession& session, const QsoGridModel& model, int row)
{
    if (row < 0 || row >= model.count())
        return false;
    static const QStringList typedFirst = {QStringLiteral("DATA"),           QStringLiteral("HORA"),
                                           QStringLiteral("RST ENVIAT"),     QStringLiteral("RST REBUT"),
                                           QStringLiteral("CONTROL ENVIAT"), QStringLiteral("MODE")};
    const auto stored = [&](const char* field) { return model.storedValue(row, QLatin1String(field)).toString(); };
    return isBlankQso(stored("INDICATIU"), stored("CONTROL REBUT"), stored("QTH LOCATOR"))
           && (!blankQsoStored(session.db(), model.id(row)) || model.changedSinceRead(row, typedFirst)
               || serialholds::heldByAnother(session.db(), session.idLlista(),
                                             model.storedValue(row, QStringLiteral("NUM QSO")).toLongLong(),
                                             session.usuari()));
}

// The grid shows the taken QSO as stored now, or no longer when it is gone.
void showTaken(const LogSession& session, QsoGridModel& model, int row)
{
    if (!session.db().select(QStringLiteral("SELECT [ID] FROM [QSO] WHERE [ID] = ?"), {model.id(row)}).isEmpty())
        reloadStoredRow(model, row);
    else
        model.forgetRow(row);
}

// Moves what was typed into a taken row onto a new QSO; its row.
int moveToNewQso(const LogSession& session, QsoGridModel& model, int row)
{
    QVariantMap typed;
    for (const GridColumn& c : model.columns())
        if (!c.dataField.isEmpty() && model.value(row, c.dataField) != model.storedValue(row, c.dataField))
            typed.insert(c.dataField, model.value(row, c.dataField));
    model.cancelRow();
    showTaken(session, model, row);
    const int fresh = model.count();
    model.startNewRow();
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        model.setValue(fresh, it.key(), it.value());
    return fresh;
}

}  // namespace

CommittedEdit validateAndCommit(LogSession& session, QsoGridModel& model, int row, int column,
                                const EditContext& context)
{
    CommittedEdit edit;
    session.db().transaction([&] {
        if (takenMeanwhile(session, model, row))
            row = moveToNewQso(session, model, row);
        edit.outcome = CellValidation(session, model).ValidarCamp(row, column, context);
        storeEdit(model, edit.outcome);
        reloadStoredQsos(model, edit.outcome.otherQsos);
        if (edit.outcome.totals && !session.countingFigures())
            edit.totals = session.totals().refresh();
    });
    return edit;
}

CommittedLine enterQuickLine(LogSession& session, QsoGridModel& model, int row, const QString& line,
                             const EditContext& context, const std::function<void(int row, int column)>& beforeValue)
{
    CommittedLine done;
    done.row = row;
    session.db().transaction([&] {
        if (takenMeanwhile(session, model, row)) {
            showTaken(session, model, row);
            done.row = model.count();
        }
        bool totals = false;
        const QScopedValueRollback<bool> held(lineHeld, true);
        for (const QuickValue& v : classifyQuickLine(line)) {
            const int column = model.columnOf(v.field);
            if (column < 0)
                continue;
            if (beforeValue)
                beforeValue(done.row, column);
            EditContext c = context;
            c.tag = model.text(done.row, v.field);
            const bool starts = model.isNewRowLine(done.row) && !model.editingNewRow();
            if (starts)
                model.startNewRow();
            model.setValue(done.row, v.field, v.value);
            EditOutcome outcome = CellValidation(session, model).ValidarCamp(done.row, column, c);
            if (!starts && model.editingNewRow())
                storeEdit(model, outcome);
            reloadStoredQsos(model, outcome.otherQsos);
            totals = totals || outcome.totals;
            done.row = outcome.row;
            if (starts) {
                // The QSO the line started is the one the rest of it corrects,
                // even when its first value stored nothing by itself, and not
                // another QSO its duplicates check wrote afterwards.
                if (model.editingNewRow())
                    model.storeRow();
                done.row = model.rowOfId(model.lastInserted());
                done.started = true;
            }
            done.outcomes << outcome;
        }
        if (valuesWaiting(model))
            model.storeRow();
        if (totals && !session.countingFigures())
            done.totals = session.totals().refresh();
    });
    return done;
}

struct CellValidation::Run {
    int row = -1;
    QString field;
    EditContext context;
    EditOutcome out;
    bool fromMoment = false;  // the part was changed by the date or time

    Run(int r, const QString& f, const EditContext& c) : row(r), field(f), context(c) { out.tag = c.tag; }
};

CellValidation::CellValidation(const LogSession& session, QsoGridModel& model)
    : session_(session),
      model_(model),
      groups_(session),
      scorer_(session.db(), session.contest(), session.estacioCatalana())
{
}

void CellValidation::store(Run& r)
{
    // A new QSO is written at once: its key is what the rest works on.
    if (lineHeld && !model_.editingNewRow()) {
        r.out.stored = true;
        return;
    }
    writeNow(model_, r.row, r.out);
}

void CellValidation::score(Run& r)
{
    // A line's values wait in a stored QSO's row: it is scored as they will
    // be stored, and written once with its points. A new QSO is stored first.
    const bool waits = lineHeld && !model_.editingNewRow() && r.row < model_.count();
    if (waits)
        r.out.stored = true;
    else
        writeNow(model_, r.row, r.out);
    if (r.row >= model_.count())
        return;  // nothing was typed: there is no QSO to score yet
    const QSqlRecord row = waits ? model_.recordAsEdited(r.row) : model_.record(r.row);
    const PointFields f = scorer_.fields(QsoValues::fromRecord(row), session_.list().factorMultiplicador);
    model_.setValue(r.row, kPunts, f.punts);
    if (f.punts2)
        model_.setValue(r.row, kPunts2, *f.punts2);
    r.out.totals = true;
}

namespace {

void applyKeys(QsoGridModel& model, int row, const mkeys::Keys& keys)
{
    if (keys.k1)
        model.setValue(row, kKey1, *keys.k1);
    if (keys.k2)
        model.setValue(row, kKey2, *keys.k2);
    if (keys.k3)
        model.setValue(row, kKey3, *keys.k3);
}

bool anyKey(const mkeys::Keys& keys)
{
    return keys.k1 || keys.k2 || keys.k3;
}

}  // namespace

EditOutcome CellValidation::ValidarCamp(int row, int column, const EditContext& context)
{
    Run r(row, model_.column(column).dataField.toUpper(), context);
    auto refused = [&r] {
        r.out.refused = true;
        r.out.row = r.row;
        return r.out;
    };

    if (r.field == kData || r.field == kHora)
        writeHeld(model_, r.row, r.out);
    if (r.field == kData)
        date(r);
    if (r.field == kHora)
        time(r);
    if (r.field == kData || r.field == kHora) {
        if (!dateTimeValid(r))
            return refused();
        sixHours(r);
        partFromMoment(r);
    }
    if (r.field == kPeriode && !partColumn(r, r.fromMoment))
        return refused();
    if (r.field == kIndicatiu)
        callsign(r);
    if (r.field == kRstRebut)
        receivedReport(r);
    if (r.field == kControlRebut)
        exchange(r);
    if (r.field == kLocator && !locator(r))
        return refused();
    if (r.field == kMultiplicadors || r.field == kPunts)
        manualNumber(r, r.field);
    realTimeWrite(r);

    r.out.advance = true;
    r.out.row = r.row;
    return r.out;
}

void CellValidation::date(Run& r)
{
    const QVariant v = model_.value(r.row, kData);
    if (v.typeId() != QMetaType::QString)
        return;
    QString s = v.toString();
    if (!s.contains(u'/') && !s.contains(u'-') && !s.contains(u'.') && (s.size() == 6 || s.size() == 8))
        s = s.left(2) + u'/' + s.mid(2, 2) + u'/' + s.right(2);
    s.replace(u'.', u'/');
    if (s != v.toString())
        model_.setValue(r.row, kData, s);
}

void CellValidation::time(Run& r)
{
    const QVariant v = model_.value(r.row, kHora);
    if (v.typeId() != QMetaType::QString)
        return;
    QString h = v.toString();
    const qsizetype dot = h.indexOf(u'.');
    if (dot >= 0)
        h[dot] = u':';
    if (!h.contains(u':')) {
        if (h.size() == 4)
            h = h.left(2) + u':' + h.right(2);
        else if (h.size() == 3)
            h = h.left(1) + u':' + h.right(2);
    }
    if (h != v.toString())
        model_.setValue(r.row, kHora, h);
}

bool CellValidation::dateTimeValid(Run& r)
{
    const QVariant v = model_.value(r.row, r.field);
    const QVariant typed = r.field == kData ? QVariant(typedDate(v)) : QVariant(typedTime(v));
    const bool valid = r.field == kData ? typed.toDate().isValid() : typed.toTime().isValid();
    if (!valid) {
        r.out.notices << Notice::error(QStringLiteral("Fecha / Hora errónea"), QStringLiteral("Data / Hora errónea"));
        model_.setValue(r.row, r.field, r.out.tag);
        return false;
    }
    model_.setValue(r.row, r.field, typed);
    return true;
}

void CellValidation::sixHours(Run& r)
{
    if (session_.contest().categoria != QLatin1String("6HORAS"))
        return;
    const QDate d = typedDate(model_.value(r.row, kData));
    const QTime t = typedTime(model_.value(r.row, kHora));
    if (!d.isValid() || !t.isValid())
        return;
    const int list = model_.value(r.row, QStringLiteral("ID LLISTA")).toInt();
    if (HoraPrimerQSO(session_.db(), list, d, t)) {
        QsoValues annulled;
        annulled.nul = true;
        const PointFields zero = scorer_.fields(annulled, session_.list().factorMultiplicador);
        model_.setValue(r.row, kNul, 1);
        model_.setValue(r.row, kPunts, zero.punts);
        if (zero.punts2)
            model_.setValue(r.row, kPunts2, *zero.punts2);
        applyKeys(model_, r.row, mkeys::sixHourAnnulment());
        if (!model_.text(r.row, kLocator).isEmpty())
            store(r);
        r.out.totals = true;
    } else if (model_.value(r.row, kNul).toInt() != 0) {
        model_.setValue(r.row, kNul, 0);
        score(r);
        applyKeys(model_, r.row,
                  mkeys::revalidation(session_.contest(), model_.text(r.row, kGrid),
                                      model_.text(r.row, kControlRebut), model_.value(r.row, kPeriode).toInt()));
        store(r);
    }
}

void CellValidation::partFromMoment(Run& r)
{
    const QDate d = typedDate(model_.value(r.row, kData));
    const QTime t = typedTime(model_.value(r.row, kHora));
    // Without both no moment is known, and no part.
    if (!d.isValid() || !t.isValid())
        return;
    const std::optional<int> found = QuinPeriode(session_.db(), session_.idLlista(), d, t);
    const QVariant part = model_.value(r.row, kPeriode);
    // A part without a number leaves the QSO's part as it is.
    const int p = found.value_or(0);
    if (!found) {
    } else if (p == 0) {
        r.out.notices << outOfHours();
    } else if (part.isNull() || part.toInt() != p) {
        r.out.tag = part.isNull() ? QString() : part.toString();
        model_.setValue(r.row, kPeriode, p);
        r.out.title = true;
        r.field = kPeriode;
        r.fromMoment = true;
        return;
    }
    // Within the part, the new moment may still reorder the QSO's group.
    if (!model_.text(r.row, kIdRepeticio).isEmpty()) {
        writeNow(model_, r.row, r.out);
        const DuplicateGroups::Result g = groups_.rejudgeGroupOf(model_.id(r.row));
        if (!g.changed.isEmpty()) {
            reloadStoredRow(model_, r.row);
            for (qint64 id : g.changed)
                if (id != model_.id(r.row))
                    r.out.otherQsos << id;
            r.out.totals = true;
        }
    }
}

bool CellValidation::partColumn(Run& r, bool fromMoment)
{
    // A part set from the date or time is handled even when the column is hidden.
    if (!r.context.partColumnVisible && !fromMoment)
        return true;
    const QString text = model_.text(r.row, kPeriode);
    if (!isNumberToken(text)) {
        r.out.notices << Notice::error(QStringLiteral("Debe introducir un número"),
                                       QStringLiteral("Ha d'introduir un número"));
        model_.setValue(r.row, kPeriode, r.out.tag);
        return false;
    }
    if (r.out.tag == text)
        return true;
    const int previous = isNumberToken(r.out.tag) ? int(leadingValue(r.out.tag)) : 0;
    movePart(r, previous, int(leadingValue(text)));
    return true;
}

void CellValidation::movePart(Run& r, int previous, int next)
{
    const ContestRules& rules = session_.contest();
    const std::optional<PartRow> part = rules::part(session_.db(), rules.numContest, session_.idLlista(), next);
    if (!part)
        return;
    r.out.title = true;
    model_.setValue(r.row, kQrb, CalculaQRB(part->qthLocator, model_.text(r.row, kLocator)));
    // Keys that count in a part move with the QSO.
    for (const QString& field : {kKey1, kKey2}) {
        const QString key = model_.text(r.row, field);
        const QString moved = movedToPart(key, previous, next);
        if (moved != key)
            model_.setValue(r.row, field, moved);
    }
    score(r);
    store(r);
    const QString net = model_.text(r.row, kIndicatiuNet);
    if (!net.isEmpty())
        processDuplicates(r, net, previous, next);
}

bool CellValidation::processDuplicates(Run& r, const QString& previousCallsign, int previousPart, int newPart)
{
    model_.setValue(r.row, kIdRepeticio, groups_.keyOf(model_.text(r.row, kIndicatiuNet), newPart));
    writeNow(model_, r.row, r.out);
    const qint64 id = model_.id(r.row);
    const DuplicateGroups::Result g =
        groups_.ProcesRepetits(id, previousCallsign, groups_.keyOf(previousCallsign, previousPart));
    r.out.notices << g.notices;
    for (qint64 changed : g.changed) {
        if (changed == id)
            reloadStoredRow(model_, r.row);
        else if (!r.out.otherQsos.contains(changed))
            r.out.otherQsos << changed;
    }
    if (g.any)
        r.out.totals = true;
    return g.any;
}

void CellValidation::callsign(Run& r)
{
    const QString c = leftWhole(IndicatiuNet(model_.text(r.row, kIndicatiu), false), 15);
    model_.setValue(r.row, kIndicatiu, c);
    model_.setValue(r.row, kIndicatiuNet, leftWhole(IndicatiuNet(c, true), 12));
    const int part = model_.value(r.row, kPeriode).toInt();
    if (r.out.tag != c)
        processDuplicates(r, leftWhole(IndicatiuNet(r.out.tag, true), 12), part, part);
    score(r);
    store(r);

    const QString previousCountry = model_.text(r.row, kDxcc);
    const QString dxcc = QuinPais(c);
    model_.setValue(r.row, kDxcc, dxcc);
    mkeys::Keys country = mkeys::country(session_.contest(), dxcc, part);
    // A callsign corrected from a foreign station to a Spanish one drops the
    // country key it had: the exchange gives the key again.
    const QString key = model_.text(r.row, kKey1);
    if (!country.k1 && !previousCountry.isEmpty() && key == mkeys::country(session_.contest(), previousCountry, part).k1) {
        const QString exchange = model_.text(r.row, kControlRebut);
        country = mkeys::exchange(session_.contest(), exchange, dxcc, part, key);
        if (!country.k1)
            country.k1 = QString("");
        const mkeys::Keys three = mkeys::threeCharExchange(session_.contest(), exchange, part);
        if (three.k1)
            country = three;
    }
    applyKeys(model_, r.row, country);
    store(r);
    r.out.totals = true;

    if (r.context.history || r.context.realTime)
        writeHeld(model_, r.row, r.out);
    if (r.context.history)
        history(r);

    if (!r.context.realTime)
        return;
    if (!r.context.newQso
        && model_.value(r.row, kNumQso).toLongLong() != highestSerial(session_.db(), session_.idLlista()))
        return;
    const ClockStamp now = clockStamp(r.context.clock);
    model_.setValue(r.row, kData, now.data);
    model_.setValue(r.row, kHora, now.hora);
    const std::optional<int> p = QuinPeriode(session_.db(), session_.idLlista(), now.data, now.hora);
    if (!p) {
        // A part without a number: the part stays.
    } else if (*p == 0) {
        r.out.notices << outOfHours();
    } else if (*p != part) {
        r.out.tag = QString::number(part);
        model_.setValue(r.row, kPeriode, *p);
        r.out.title = true;
        // The new part brings its own distance, points, keys and duplicates.
        movePart(r, part, *p);
    }
}

void CellValidation::history(Run& r)
{
    r.out.history = stationHistory(r.row);
}

CallHistory CellValidation::stationHistory(int row) const
{
    const Database& db = session_.db();
    const QSqlRecord stored = model_.record(row);
    const QString net = stored.value(kIndicatiuNet).toString();
    const qint64 id = stored.value(QStringLiteral("ID")).toLongLong();
    CallHistory h;
    h.nom = db.scalar(kAddressBook, {net}).toString();
    h.indicatiuNet = net;
    const QList<QSqlRecord> qsos = db.select(kStationQsos, {net});
    h.earlierQsos = !qsos.isEmpty();
    const std::optional<PartRow> part = rules::part(db, session_.contest().numContest, session_.idLlista(),
                                                    model_.value(row, kPeriode).toInt());
    QStringList bands, locators;
    for (const QSqlRecord& q : qsos) {
        if (q.value(0).toLongLong() == id)
            continue;
        const QString band = q.value(1).toString();
        if (!bands.contains(band))
            bands << band;
        const QString locator = q.value(2).toString();
        if (!locator.isEmpty() && !locators.contains(locator))
            locators << locator;
    }
    QStringList shown;
    for (const QString& l : locators)
        shown << (part ? l + QStringLiteral(" (") + QString::number(CalcularRumb(part->qthLocator, l))
                             + QStringLiteral("º)")
                       : l);
    h.bands = bands.join(QStringLiteral(", "));
    h.locators = shown.join(QStringLiteral(", "));
    return h;
}

void CellValidation::receivedReport(Run& r)
{
    model_.setValue(r.row, kRstRebut, leftWhole(model_.text(r.row, kRstRebut), 3));
}

void CellValidation::exchange(Run& r)
{
    const ContestRules& rules = session_.contest();
    QString v = leftWhole(model_.text(r.row, kControlRebut), 5);
    if (rules.tipusDeControls == 1 && isNumberToken(v))
        v = formatNumber(leadingValue(v), u"000");
    model_.setValue(r.row, kControlRebut, v);

    const QString dxcc = model_.text(r.row, kDxcc);
    // A country not known yet (no callsign) is not taken for a foreign one.
    if (rules.codiPredefinit == 22 && !dxcc.isEmpty() && !mkeys::isSpanishCountry(dxcc) && !v.isEmpty()) {
        r.out.notices << Notice{MsgIcon::Information, false,
                                QStringLiteral("Las estaciones no-EA no pasan matrícula!"),
                                QStringLiteral("Les estacions no-EA no passen matrícula!"),
                                QStringLiteral("¡Atención!"), QStringLiteral("Atenció!")};
        model_.setValue(r.row, kControlRebut, QVariant());
        store(r);
    }
    const QString exchange = model_.text(r.row, kControlRebut).toUpper();
    model_.setValue(r.row, kControlRebut, exchange.isEmpty() ? QVariant() : QVariant(exchange));

    const int part = model_.value(r.row, kPeriode).toInt();
    if (rules.codiPredefinit == 16) {
        score(r);
        store(r);
    }
    const mkeys::Keys k4 = mkeys::exchange(rules, exchange, dxcc, part, model_.text(r.row, kKey1));
    if (anyKey(k4)) {
        applyKeys(model_, r.row, k4);
        store(r);
        r.out.totals = true;
    }
    const mkeys::Keys k5 = mkeys::threeCharExchange(rules, exchange, part);
    if (anyKey(k5)) {
        applyKeys(model_, r.row, k5);
        store(r);
        r.out.totals = true;
    }
}

bool CellValidation::locator(Run& r)
{
    const ContestRules& rules = session_.contest();
    QString loc = model_.text(r.row, kLocator).toUpper();
    bool completed = false;
    if (rules.metodePuntuacio != 1 && loc.size() == 4) {
        loc += QStringLiteral("LL");
        completed = true;
    }
    if (!LocatorCorrecte(loc)) {
        r.out.notices << Notice::error(QStringLiteral("QTH Locator erróneo"), QStringLiteral("QTH Locator erroni"));
        model_.setValue(r.row, kLocator, r.out.tag);
        return false;
    }
    const QString previousSquare = model_.text(r.row, kGrid);
    const QString square = loc.left(4);
    const int periode = model_.value(r.row, kPeriode).toInt();
    model_.setValue(r.row, kLocator, loc);
    model_.setValue(r.row, kGrid, square);
    mkeys::Keys keys = mkeys::square(rules, square, periode);
    if (!anyKey(keys))
        keys = mkeys::fullLocator(rules, loc, periode);
    if (anyKey(keys)) {
        applyKeys(model_, r.row, keys);
        store(r);
        r.out.totals = true;
    }
    const std::optional<PartRow> part = rules::part(session_.db(), rules.numContest, session_.idLlista(), periode);
    model_.setValue(r.row, kQrb, part ? CalculaQRB(part->qthLocator, loc) : 0);
    if (completed)
        model_.setValue(r.row, kLocator, square);
    store(r);

    const int list = session_.idLlista();
    // Scored first: the points go to the file with the locator, in one
    // write before the squares are looked up.
    score(r);
    if (!previousSquare.isEmpty()) {
        writeHeld(model_, r.row, r.out);
        if (!logmap::squareWorked(session_.db(), list, previousSquare))
            r.out.marks << MapMark{previousSquare, QStringLiteral("E")};
    }
    writeNow(model_, r.row, r.out);
    // Only a square with a valid QSO is marked, as when the map is drawn whole.
    if (!square.isEmpty() && logmap::squareWorked(session_.db(), list, square))
        r.out.marks << MapMark{square, QStringLiteral("M")};
    return true;
}

void CellValidation::manualNumber(Run& r, const QString& field)
{
    if (!isNumberToken(model_.text(r.row, field))) {
        r.out.notices << Notice::error(QStringLiteral("Debe entrar un número"), QStringLiteral("Ha d'entrar un número"));
        model_.setValue(r.row, field, 0);
    }
    store(r);
    r.out.totals = true;
}

void CellValidation::realTimeWrite(Run& r)
{
    if (!r.context.realTime || (r.field != kIndicatiu && r.field != kControlRebut && r.field != kLocator))
        return;
    // Only the list's latest QSO: the last stored row, or the row still being added.
    if (!r.context.newQso && r.row < model_.count() - 1)
        return;
    for (const QString& f : {kIndicatiu, kControlRebut, kLocator})
        if (model_.text(r.row, f).isEmpty())
            return;
    const ClockStamp now = clockStamp(r.context.clock);
    model_.setValue(r.row, kData, now.data);
    model_.setValue(r.row, kHora, now.hora);
    store(r);
}

EditOutcome CellValidation::modeLetter(int row, const QString& letter)
{
    Run r(row, QStringLiteral("MODE"), EditContext{});
    const std::optional<ModeRow> mode =
        rules::modeByLetter(session_.db(), session_.contest().numContest, letter.toUpper());
    if (!mode) {
        r.out.notices << Notice::error(QStringLiteral("Modo de transmisión inexistente"),
                                       QStringLiteral("Mode de transmissió inexistent"));
        r.out.refused = true;
        r.out.row = r.row;
        return r.out;
    }
    model_.setValue(r.row, QStringLiteral("MODE"), mode->mode);
    score(r);
    store(r);
    r.out.advance = true;
    r.out.row = r.row;
    return r.out;
}

DuplicateGroups::Result CellValidation::rejudge(const QString& key)
{
    const DuplicateGroups::Result g = groups_.rejudge(key);
    reloadStoredQsos(model_, g.changed);
    return g;
}

}  // namespace kx
