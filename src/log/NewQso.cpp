#include "log/NewQso.h"

#include "log/LogSession.h"
#include "log/Parts.h"
#include "log/SerialHolds.h"
#include "log/QsoGridModel.h"
#include "scoring/ListTotals.h"
#include "shell/Calendar.h"
#include "shell/Formats.h"
#include "tools/ProgramClock.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace kx {

namespace {

const QString kLatest = QStringLiteral(
    "SELECT [DATA], [HORA], [PERIODE], [MODE] FROM [QSO] WHERE [ID LLISTA] = ? "
    "ORDER BY [DATA] DESC, [HORA] DESC LIMIT 1");
const QString kLatestBelow = QStringLiteral(
    "SELECT [DATA], [HORA], [PERIODE], [MODE] FROM [QSO] WHERE [ID LLISTA] = ? AND [NUM QSO] < ? "
    "ORDER BY [DATA] DESC, [HORA] DESC LIMIT 1");
const QString kHighestSerial = QStringLiteral("SELECT max([NUM QSO]) FROM [QSO] WHERE [ID LLISTA] = ?");
const QString kBlankQso = QStringLiteral(
    "SELECT [INDICATIU], [CONTROL REBUT], [QTH LOCATOR] FROM [QSO] WHERE [ID] = ?");
const QString kAnyQso = QStringLiteral("SELECT [ID] FROM [QSO] WHERE [ID LLISTA] = ? LIMIT 1");
const QString kFirstQso =
    QStringLiteral("SELECT [ID], [NUM QSO] FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [NUM QSO], [ID] LIMIT 1");
const QString kFlagOperators =
    QStringLiteral("UPDATE [Usuaris] SET [ActualitzarLlista] = 1 WHERE [Usuari] <> ? AND [IDLlista] = ?");

}  // namespace

QDate typedDate(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    const QString text = value.toString().trimmed();
    QDate d = parseDate(QString(text).replace(u'-', u'/'));
    if (!d.isValid())
        d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

QTime typedTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = re.match(value.toString().trimmed());
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QDateTime programClock(const Database& contest, const QDateTime& nowUtc)
{
    return ProgramClock::at(nowUtc, ProgramClock::offset(contest));
}

ClockStamp clockStamp(const QDateTime& clock)
{
    return {clock.date(), QTime(clock.time().hour(), clock.time().minute())};
}

qint64 highestSerial(const Database& contest, int idLlista)
{
    return contest.scalar(kHighestSerial, {idLlista}).toLongLong();
}

QString nextSentSerial(qint64 highest)
{
    return formatNumber(double(highest + 1), u"000");
}

Notice outOfHours()
{
    Notice n = Notice::error(QStringLiteral("QSO fuera de horario"), QStringLiteral("QSO fora d'horari"));
    n.onlyWarns = true;
    return n;
}

QVariantList latestCopied(const Database& contest, int idLlista, qint64 below)
{
    const QList<QSqlRecord> latest =
        below > 0 ? contest.select(kLatestBelow, {idLlista, below}) : contest.select(kLatest, {idLlista});
    if (latest.isEmpty())
        return {};
    const QSqlRecord& r = latest.first();
    return {r.value(0), r.value(1), r.value(2), r.value(3)};
}

namespace {

QVariant modeOrDefault(const LogSession& session, const QVariant& mode)
{
    if (!mode.isNull() && !mode.toString().trimmed().isEmpty())
        return mode;
    return session.defaultMode();
}

}  // namespace

void giveMode(const LogSession& session, QVariantMap& values)
{
    const QString mode = QStringLiteral("MODE");
    if (!values.value(mode).toString().trimmed().isEmpty())
        return;
    const QVariantList latest = latestCopied(session.db(), session.idLlista());
    values.insert(mode, modeOrDefault(session, latest.value(3)));
}

NewRow NovaFila(const LogSession& session, const NewRowInput& input)
{
    const Database& db = session.db();
    const ContestRules& rules = session.contest();
    const int list = session.idLlista();
    const QString typed = input.typedField.toUpper();
    NewRow row;
    QVariantMap& v = row.values;
    v.insert(QStringLiteral("ID LLISTA"), list);

    // A line typed before lines stored meanwhile copies what it would have
    // copied had it been stored as typed.
    QVariantList last = input.copied;
    if (last.isEmpty())
        last = latestCopied(db, list);
    if (last.isEmpty()) {
        // Another station dropped the list's only QSO: the row gets what the
        // list's first QSO gets.
        QVariantMap first = session.firstQsoValues();
        // The number this station holds is the one its operator was shown.
        if (const std::optional<qint64> held =
                input.serial ? input.serial : serialholds::held(db, list, session.usuari())) {
            first.insert(QStringLiteral("NUM QSO"), *held);
            if (rules.tipusDeControls == 1)
                first.insert(QStringLiteral("CONTROL ENVIAT"), nextSentSerial(*held - 1));
        }
        // The mode column takes mode letters, never typed text: the row
        // keeps its mode whichever column the operator began in.
        if (!typed.isEmpty() && typed != QLatin1String("MODE"))
            first.remove(typed);
        v.insert(first);
        return row;
    }
    const ClockStamp now = clockStamp(input.clock);
    if (typed != QLatin1String("DATA"))
        v.insert(QStringLiteral("DATA"), input.realTime ? QVariant(now.data) : last.value(0));
    if (typed != QLatin1String("HORA"))
        v.insert(QStringLiteral("HORA"), input.realTime ? QVariant(now.hora) : last.value(1));
    if (typed != QLatin1String("PERIODE"))
        v.insert(QStringLiteral("PERIODE"), last.value(2));
    v.insert(QStringLiteral("RST ENVIAT"), QStringLiteral("59"));
    v.insert(QStringLiteral("RST REBUT"), QStringLiteral("59"));
    // Begun in the mode column the row still copies the mode: the letter
    // typed there chooses another only when the contest has one for it. A
    // latest QSO stored without a mode passes on none.
    v.insert(QStringLiteral("MODE"), modeOrDefault(session, last.value(3)));

    // The number this station holds is the one its operator was shown; a
    // line typed earlier, the one shown as it was typed.
    const std::optional<qint64> held = input.serial ? input.serial : serialholds::held(db, list, session.usuari());
    const qint64 number = held ? *held : serialholds::nextFree(db, list);
    if (rules.tipusDeControls == 1)
        v.insert(QStringLiteral("CONTROL ENVIAT"), nextSentSerial(number - 1));
    else if (rules.tipusDeControls == 2)
        v.insert(QStringLiteral("CONTROL ENVIAT"), rules.matricula);
    v.insert(QStringLiteral("NUM QSO"), number);
    v.insert(QStringLiteral("BANDA"), session.banda());

    if (input.realTime) {
        const QDate data = typedDate(v.value(QStringLiteral("DATA")));
        const QTime hora = typedTime(v.value(QStringLiteral("HORA")));
        // A date or time still being typed gives no moment to look up.
        if (data.isValid() && hora.isValid()) {
            // A part without a number leaves the copied part.
            const int p = QuinPeriode(db, list, data, hora).value_or(-1);
            const QVariant copied = v.value(QStringLiteral("PERIODE"));
            if (p < 0) {
            } else if (p == 0) {
                row.notices << outOfHours();
            } else if (copied.isNull() || copied.toInt() != p) {
                row.tag = copied.isNull() ? QString() : copied.toString();
                v.insert(QStringLiteral("PERIODE"), p);
                if (rules.categoria == QLatin1String("6HORAS") && HoraPrimerQSO(db, list, data, hora))
                    v.insert(QStringLiteral("NUL"), 1);
            }
        }
    }
    return row;
}

void confirmSerial(const LogSession& session, QVariantMap& values)
{
    const Database& db = session.db();
    const int list = session.idLlista();
    const QString num = QStringLiteral("NUM QSO");
    const QString sent = QStringLiteral("CONTROL ENVIAT");
    const QVariant given = values.value(num);
    if (given.isNull())
        return;
    const qint64 n = serialholds::take(db, list, session.usuari(), given.toLongLong());
    if (n == given.toLongLong())
        return;
    values.insert(num, n);
    // A sent serial the operator changed is his; the one the row was given follows its number.
    if (session.contest().tipusDeControls == 1 && values.value(sent).toString() == nextSentSerial(given.toLongLong() - 1))
        values.insert(sent, nextSentSerial(n - 1));
}

bool isBlankQso(const QString& indicatiu, const QString& controlRebut, const QString& locator)
{
    return indicatiu.trimmed().isEmpty() && controlRebut.trimmed().isEmpty() && locator.trimmed().isEmpty();
}

bool isBlankRow(const QsoGridModel& model, int row)
{
    const QStringList t =
        model.texts(row, {QStringLiteral("INDICATIU"), QStringLiteral("CONTROL REBUT"), QStringLiteral("QTH LOCATOR")});
    return isBlankQso(t.at(0), t.at(1), t.at(2));
}

bool blankQsoStored(const Database& contest, qint64 id)
{
    const QList<QSqlRecord> rows = contest.select(kBlankQso, {id});
    return !rows.isEmpty()
           && isBlankQso(rows.first().value(0).toString(), rows.first().value(1).toString(),
                         rows.first().value(2).toString());
}

void NouQSO(const LogSession& session, QsoGridModel& model)
{
    bool written = false;
    session.db().transaction([&] {
        if (session.db().scalar(kAnyQso, {session.idLlista()}).isNull()) {
            model.addRecord(session.firstQsoValues());
            written = true;
        }
        // The first QSO takes number 1, which this station may have held.
        serialholds::hold(session.db(), session.idLlista(), session.usuari());
    });
    if (!written)
        model.requery();
}

void dropOwnFirstQso(const LogSession& session, const std::function<bool(qint64 id)>& madeHere)
{
    const Database& db = session.db();
    if (!serialholds::available(db))
        return;
    db.transaction([&] {
        const QList<QSqlRecord> rows = db.select(kFirstQso, {session.idLlista()});
        if (rows.isEmpty() || !madeHere(rows.first().value(0).toLongLong())
            || serialholds::heldByAnother(db, session.idLlista(), rows.first().value(1).toLongLong(), session.usuari()))
            return;
        dropIfEmpty(db, rows.first().value(0).toLongLong());
    });
}

namespace {

// Runs `step` waiting at most `ms` for a file another station holds, then
// gives the connection its own patience back.
template <class F>
void withPatience(const Database& db, int ms, F&& step)
{
    const Database::Patience once(db, ms);
    step();
}

}  // namespace

bool flagOtherOperators(const QString& usuari, int idLlista)
{
    try {
        const Database db = Database::open(QStringLiteral("Extres.mdb"));
        // A refresh request is not worth the operator's wait on a busy file.
        withPatience(db, 150, [&] { db.exec(kFlagOperators, {usuari, idLlista}); });
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void releaseSerial(const LogSession& session)
{
    try {
        withPatience(session.db(), 150, [&] { serialholds::release(session.db(), session.usuari()); });
    } catch (const DbError&) {
    }
}

bool beginIfFree(const Database& db, int ms)
{
    try {
        withPatience(db, ms, [&] { db.begin(); });
        return true;
    } catch (const DbError& e) {
        if (e.heldByAnother())
            return false;
        throw;
    }
}

}  // namespace kx
