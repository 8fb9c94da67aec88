/*
 * Turns a contest template into stored rows. The free functions supply what the caller chooses
 * from: groups, their templates, and the holder's five lines from a text file. create() then
 * splits the template's ";"-separated fields into plans held in memory and writes the contest, its
 * lists, parts, modes and special stations from them in one transaction. The checks that can
 * refuse a template all come before that transaction. Ids flow downwards: the new contest's id
 * goes into its child rows, and a list's id into its parts. The shared program state is set last,
 * after the transaction has returned.
 */
#include "contest/ContestCreation.h"

#include "contest/PartSchedule.h"
#include "shell/InputFiles.h"
#include "shell/ProgramState.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>

#include <limits>

namespace kx {

namespace {

// The largest numbers the fields hold: a list's band (a long integer) and a
// mode's QSOs per multiplier (a short one).
constexpr double kMaxBand = 2147483647.0;
// With the next constant this spans a signed 16-bit integer, so create() tests what the field can
// hold: -1 passes, 40000 is refused.
constexpr double kMinQsosPerMultiplier = -32768.0;
constexpr double kMaxQsosPerMultiplier = 32767.0;

// Groups with an equal Ordre follow their code, which keeps the list steady between calls. A Null
// Ordre leaves a group out too, since a comparison with Null is not true in SQL.
const QString kGroups = QStringLiteral("SELECT [CODI GRUP], [denominacio] FROM [Grups concursos] "
                                       "WHERE [Ordre] <> 0 ORDER BY [Ordre], [CODI GRUP]");
// %1 takes either nothing or one more condition that ends in a space, so that ORDER BY stays a
// separate word.
const QString kTemplates = QStringLiteral("SELECT [CODI], [DENOMINACIO] FROM [Predefinits] "
                                          "WHERE [CODI GRUP] = ? AND [Visible] <> 0 %1"
                                          "ORDER BY [MES], [CAP DE SETMANA], [CODI]");
const QString kTemplate = QStringLiteral("SELECT * FROM [Predefinits] WHERE [CODI] = ?");
// In the templates database [NUM CONTEST] holds the template's code: create() binds `codi` to it.
const QString kTemplateSpecials =
    QStringLiteral("SELECT * FROM [Estacions especials] WHERE [NUM CONTEST] = ? ORDER BY [INDICATIU]");

// The seventeen marks must stay in step with `row` in create(): twelve values for the contest,
// then five for the holder. NUM CONTEST is not listed, because the database assigns it and
// create() reads it back. The template's TIPUS PUNTUACIO FINAL is what fills TIPUS PUNTUACIO
// TOTAL.
const QString kInsertContest = QStringLiteral(
    "INSERT INTO [Dades generals] ([CODI PREDEFINIT], [DENOMINACIO], [PERIODES], [TIPUS DE CONTROLS], "
    "[REPETIR QSOS], [METODE PUNTUACIO], [PUNTS/KM], [PUNTS/QSO], [TIPUS PUNTUACIO TOTAL], "
    "[TIPUS MULTIPLICADORS], [REPETIR MULTIPLICADORS], [REPETIR MULTIPLICADORS PER MODE], "
    "[NOM], [DIRECCIO], [POBLACIO], [PAIS], [E-MAIL]) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kInsertList = QStringLiteral(
    "INSERT INTO [Llistes] ([NUM CONTEST], [BANDA], [MODE], [FactorMultiplicador]) VALUES (?, ?, ?, ?)");
const QString kInsertPart = QStringLiteral(
    "INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [DATA INICI], [HORA INICI], "
    "[DATA FINAL], [HORA FINAL]) VALUES (?, ?, ?, ?, ?, ?, ?)");
const QString kInsertMode = QStringLiteral(
    "INSERT INTO [Modes per concurs] ([NUM CONTEST], [MODE], [FACTOR MULTIPLICADOR], "
    "[QSOS PER MULTIPLICADOR], [LLETRA]) VALUES (?, ?, ?, ?, ?)");
const QString kInsertSpecial = QStringLiteral(
    "INSERT INTO [Estacions especials] ([NUM CONTEST], [INDICATIU], [ES MULTIPLICADOR], [PUNTS], "
    "[FACTOR MULTIPLICADOR]) VALUES (?, ?, ?, ?, ?)");

// The items of a ";"-separated template field; an empty field has none.
QStringList items(const QVariant& field)
{
    // Splitting an empty text would give one empty item, hence the test. Empty items inside a text
    // are kept, so "1;;2" has three and parallel fields still match by position.
    const QString text = field.toString();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(';'));
}

// The number an item starts with ("." marks decimals); 0 when it has none.
double leadingNumber(const QString& item)
{
    // What follows the number is ignored: "144/SSB" gives 144, "2.5" gives 2.5, and "1,5" gives 1
    // because the comma ends the match.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(item);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// Narrows a 64-bit row id to the int that contest and list numbers use. It throws instead of
// cutting the value, and both calls stand inside create()'s transaction, so no child row is
// written under a wrong id.
int checkedId(qint64 id)
{
    if (id <= 0 || id > std::numeric_limits<int>::max())
        throw DbError(QStringLiteral("Número de registro fuera de rango: %1").arg(id));
    return static_cast<int>(id);
}

// One band of the template, ready to write. An absent mode is stored as Null and an absent factor
// as 1; the parts wait here because their rows need the list's id first.
struct ListPlan {
    qint64 banda = 0;
    std::optional<QString> mode;
    std::optional<double> factor;
    QList<ScheduledPart> parts;
};

// One mode, put together from the same position of four parallel template fields. create() fills
// it by position, so the order of the members matters.
struct ModePlan {
    QString mode;
    QString lletra;
    double factor = 0;
    int qsosPerMulti = 0;
};

// ok() looks at the Spanish text alone, so `es` must not be empty, or the refusal would pass for a
// success.
CreationResult refusal(const QString& es, const QString& ca)
{
    CreationResult r;
    r.error[0] = es;
    r.error[1] = ca;
    return r;
}

}  // namespace

QList<TemplateGroup> templateGroups(const Database& predefinidos)
{
    QList<TemplateGroup> groups;
    for (const QSqlRecord& r : predefinidos.select(kGroups))
        groups.append({r.value(0).toInt(), r.value(1).toString()});
    return groups;
}

QList<TemplateEntry> groupTemplates(const Database& predefinidos, int codiGrup, bool leaveOut99)
{
    // The empty text has to be passed as well: without a call to arg() the "%1" itself would stay
    // in the SQL.
    const QString sql = kTemplates.arg(leaveOut99 ? QStringLiteral("AND [CODI] <> 99 ") : QString());
    QList<TemplateEntry> entries;
    for (const QSqlRecord& r : predefinidos.select(sql, {codiGrup}))
        entries.append({r.value(0).toInt(), r.value(1).toString()});
    return entries;
}

namespace {
// Five short lines; far more than any holder's.
constexpr qint64 kDefaultHolderLimit = 64 * 1024;
}  // namespace

// A missing file gives nothing, while one that is empty or cannot be read gives five empty texts.
// The difference reaches the database: create() stores Null in the first case and "" in the
// second.
std::optional<QStringList> readDefaultHolder(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    QStringList lines;
    // The folder may be another station's: what stands at the name may be
    // a pipe, a device or a file of any size, read as one that cannot be.
    QByteArray bytes;
    try {
        bytes = readInputFile(path, kDefaultHolderLimit);
    } catch (const InputFileError&) {
    }
    if (!bytes.isEmpty()) {
        // This program writes UTF-8; the Windows versions wrote their code
        // page, windows-1252; an editor may have saved it as UTF-16 or with
        // a byte-order mark.
        const QString text = windowsText(bytes);
        // "\r\n" is tried first so that a Windows line end counts once. Taken as two ends, it
        // would put an empty line after the name and move the address to the third entry.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        lines = text.split(lineEnd);
    }
    // Missing lines are empty texts, never Null: the fields are written.
    QStringList holder;
    // Lines past the fifth are dropped; a file of two lines gives those two and three empty texts.
    for (int i = 0; i < 5; ++i)
        holder << (i < lines.size() && !lines.at(i).isNull() ? lines.at(i) : QString(""));
    return holder;
}

ContestCreation::ContestCreation(Database contest, Database predefinidos)
    : contest_(std::move(contest)), predefinidos_(std::move(predefinidos))
{
}

// create() does not consult this, so a caller that wants the warning has to ask before creating.
bool ContestCreation::warnsNoFm(int codi, const QDate& today)
{
    return codi == 21 && today.year() == 2004;
}

CreationResult ContestCreation::create(int codi, const QDate& today, const std::optional<QStringList>& holder) const
{
    const QList<QSqlRecord> found = predefinidos_.select(kTemplate, {codi});
    if (found.isEmpty())
        return refusal(QStringLiteral("No existe la plantilla de concurso %1.").arg(codi),
                       QStringLiteral("No existeix la plantilla de concurs %1.").arg(codi));
    const QSqlRecord tpl = found.first();
    const QString name = tpl.value(QStringLiteral("DENOMINACIO")).toString();
    const int periodes = tpl.value(QStringLiteral("PERIODES")).toInt();

    // Everything is read and checked before the first row is written.
    const QStringList bands = items(tpl.value(QStringLiteral("BANDES")));
    const QStringList factors = items(tpl.value(QStringLiteral("FMults")));
    if (bands.isEmpty())
        return refusal(QStringLiteral("La plantilla \"%1\" no tiene bandas.").arg(name),
                       QStringLiteral("La plantilla \"%1\" no té bandes.").arg(name));
    // No factors at all is accepted and gives each list 1, and surplus factors are left unread.
    // Too few must stop here, because the loop below reads factors.at(i) for each band.
    if (!factors.isEmpty() && factors.size() < bands.size())
        return refusal(QStringLiteral("La plantilla \"%1\" tiene menos factores que bandas.").arg(name),
                       QStringLiteral("La plantilla \"%1\" té menys factors que bandes.").arg(name));

    QList<ListPlan> lists;
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const QString& item = bands.at(i);
        ListPlan l;
        const double banda = leadingNumber(item);
        // A band the list's field cannot hold would be stored wrapped.
        l.banda = banda > 0 && banda <= kMaxBand ? qRound64(banda) : 0;
        // An item without a leading number ends here too, and so does one that rounds to 0, such
        // as "0.4".
        if (l.banda <= 0)
            return refusal(QStringLiteral("La plantilla \"%1\" tiene una banda no válida: \"%2\".").arg(name, item),
                           QStringLiteral("La plantilla \"%1\" té una banda no vàlida: \"%2\".").arg(name, item));
        // The mode is what stands between the first slash and the next: "144/SSB" gives band 144
        // with mode "SSB". A plain "144" leaves the mode absent.
        if (item.contains(QLatin1Char('/'))) {
            // "144/" stores an empty mode, not a missing one.
            const QString mode = item.section(QLatin1Char('/'), 1, 1);
            l.mode = mode.isNull() ? QString("") : mode;
        }
        if (!factors.isEmpty()) {
            // A factor of 0, or an item that is no number, counts as 1: "2;0" gives 2 and 1.
            const double f = leadingNumber(factors.at(i));
            l.factor = f == 0.0 ? 1.0 : f;
        }
        // The schedule is asked for list by list because the request carries the list's mode; its
        // other fields are the same for the whole template.
        ScheduleRequest request;
        request.codi = codi;
        request.mes = tpl.value(QStringLiteral("MES")).toInt();
        request.capDeSetmana = tpl.value(QStringLiteral("CAP DE SETMANA")).toInt();
        request.periodes = periodes;
        request.mode = l.mode.value_or(QString());
        request.today = today;
        const PartSchedule schedule = scheduleParts(request);
        // The schedule's own texts are passed on. The lists planned so far exist in memory alone,
        // so there is nothing to undo.
        if (!schedule.ok())
            return refusal(schedule.error[0], schedule.error[1]);
        l.parts = schedule.parts;
        lists.append(l);
    }

    QStringList modes = items(tpl.value(QStringLiteral("MODES")));
    QStringList letters = items(tpl.value(QStringLiteral("LLETRES")));
    QStringList modeFactors = items(tpl.value(QStringLiteral("FACTORS MULTIPLICADORS MODES")));
    QStringList perMulti = items(tpl.value(QStringLiteral("QSOS PER MULTIPLICADOR")));
    // All four fields are replaced together, even if the template filled some of the other three,
    // because they are matched by position.
    if (modes.isEmpty()) {
        modes = QStringList{QStringLiteral("SSB"), QStringLiteral("FM"), QStringLiteral("CW")};
        letters = QStringList{QStringLiteral("S"), QStringLiteral("F"), QStringLiteral("C")};
        modeFactors = QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
        perMulti = QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    }
    // Modes "SSB;CW" with letters "S" are refused; surplus letters, factors or counts are ignored.
    if (letters.size() < modes.size() || modeFactors.size() < modes.size() || perMulti.size() < modes.size())
        return refusal(
            QStringLiteral("La plantilla \"%1\" no da letra, factor y QSOs por multiplicador a cada modo.").arg(name),
            QStringLiteral("La plantilla \"%1\" no dona lletra, factor i QSOs per multiplicador a cada mode.")
                .arg(name));
    QList<ModePlan> modePlans;
    for (qsizetype i = 0; i < modes.size(); ++i) {
        const double qsos = leadingNumber(perMulti.at(i));
        // The range is checked on the double, before the cast, since casting a value that an int
        // cannot hold is undefined. The cast then drops a fraction: "2.9" becomes 2.
        if (qsos < kMinQsosPerMultiplier || qsos > kMaxQsosPerMultiplier)
            return refusal(QStringLiteral("La plantilla \"%1\" tiene un número de QSOs por multiplicador no válido: \"%2\".")
                               .arg(name, perMulti.at(i)),
                           QStringLiteral("La plantilla \"%1\" té un nombre de QSOs per multiplicador no vàlid: \"%2\".")
                               .arg(name, perMulti.at(i)));
        modePlans.append({modes.at(i), letters.at(i), leadingNumber(modeFactors.at(i)), static_cast<int>(qsos)});
    }

    const QList<QSqlRecord> specials = predefinidos_.select(kTemplateSpecials, {codi});
    for (const QSqlRecord& s : specials) {
        // One station without a callsign refuses the whole template; it is not skipped.
        if (s.value(QStringLiteral("INDICATIU")).toString().isEmpty())
            return refusal(QStringLiteral("La plantilla \"%1\" tiene una estación especial sin indicativo.").arg(name),
                           QStringLiteral("La plantilla \"%1\" té una estació especial sense indicatiu.").arg(name));
    }

    // With scoring method 3 the points per km and per QSO are stored as 0, whatever the template
    // says.
    const bool manual = tpl.value(QStringLiteral("METODE PUNTUACIO")).toInt() == 3;
    CreationResult result;
    contest_.transaction([&] {
        // Without "Default.txt" the holder's fields stay Null, as never written.
        QVariantList row{codi,
                         name + QLatin1Char(' ') + QString::number(today.year()),
                         periodes,
                         tpl.value(QStringLiteral("TIPUS DE CONTROLS")),
                         toDb(tpl.value(QStringLiteral("REPETIR QSOS")).toBool()),
                         tpl.value(QStringLiteral("METODE PUNTUACIO")),
                         manual ? QVariant(0) : tpl.value(QStringLiteral("PUNTS/KM")),
                         manual ? QVariant(0) : tpl.value(QStringLiteral("PUNTS/QSO")),
                         tpl.value(QStringLiteral("TIPUS PUNTUACIO FINAL")),
                         tpl.value(QStringLiteral("TIPUS MULTIPLICADORS")),
                         tpl.value(QStringLiteral("REPETIR MULTIPLICADORS")),
                         tpl.value(QStringLiteral("REPETIR MULTIPLICADORS PER MODE"))};
        // Five values are added in either case, to match the marks left in the statement. A holder
        // with fewer entries is filled up with empty texts.
        for (int i = 0; i < 5; ++i)
            row << (holder ? QVariant(holder->value(i, QString(""))) : QVariant());
        contest_.exec(kInsertContest, row);
        // The id must be fetched before the next insert, because the list rows below replace it as
        // the last one.
        const int num = checkedId(contest_.lastInsertId());
        int lastList = 0;
        for (const ListPlan& l : lists) {
            contest_.exec(kInsertList,
                          {num, l.banda, l.mode ? QVariant(*l.mode) : QVariant(), l.factor.value_or(1.0)});
            // Overwritten for each list, so after the loop it is the id of the last band's list.
            // It cannot stay 0, as a template without bands was refused above.
            lastList = checkedId(contest_.lastInsertId());
            for (const ScheduledPart& p : l.parts)
                contest_.exec(kInsertPart, {num, lastList, p.numPeriode ? QVariant(*p.numPeriode) : QVariant(),
                                            toDb(p.dataInici), toDb(p.horaInici), toDb(p.dataFinal),
                                            toDb(p.horaFinal)});
        }
        // The values follow the columns of kInsertMode, where the letter comes last, and not the
        // order of ModePlan's members.
        for (const ModePlan& m : modePlans)
            contest_.exec(kInsertMode, {num, m.mode, m.factor, m.qsosPerMulti, m.lletra});
        for (const QSqlRecord& s : specials)
            contest_.exec(kInsertSpecial, {num, s.value(QStringLiteral("INDICATIU")),
                                           toDb(s.value(QStringLiteral("ES MULTIPLICADOR")).toBool()),
                                           s.value(QStringLiteral("PUNTS")),
                                           s.value(QStringLiteral("FACTOR MULTIPLICADOR"))});
        result.contest = {num, lastList};
    });

    // Reached only when the transaction did not throw, so after a failure the contest that was
    // current before stays current.
    ProgramState& st = state();
    st.ModeConcurs = QStringLiteral("ALTA");
    st.ConcursActual = result.contest.numContest;
    st.LlistaActual = result.contest.lastList;
    return result;
}

}  // namespace kx
