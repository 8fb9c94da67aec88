#include "exchange/EdiImport.h"

#include "exchange/EdiReader.h"
#include "exchange/ExportFiles.h"
#include "exchange/StagedRows.h"
#include "scoring/ContestKeys.h"
#include "scoring/ContestRules.h"
#include "scoring/ListFigures.h"
#include "scoring/ListTotals.h"
#include "shell/Callsigns.h"
#include "shell/InputFiles.h"
#include "shell/Locators.h"
#include "shell/ProgramState.h"

#include <QFileInfo>
#include <QTime>

#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

namespace kx {

ImportError::ImportError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Both languages are built where the fault is found; the one of the run is kept.
[[noreturn]] void fail(const QString& path, int line, const QString& es, const QString& ca)
{
    const bool catalan = state().Idioma == 1;
    QString where = QFileInfo(path).fileName();
    if (line > 0)
        where += (catalan ? QStringLiteral(", línia %1") : QStringLiteral(", línea %1")).arg(line);
    throw ImportError(where + QStringLiteral(": ") + (catalan ? ca : es));
}

struct Record {
    QDate date;
    QTime time;
    QString call, modeCode, sentRst, sent, rcvdRst, rcvd, rcvdExchange, locator;
    int points = 0;
    bool duplicate = false;
    bool newSquare = false;
    bool newExchange = false;
};

// The widest each field of a record may be, as the REG1TEST format gives
// them: date, time, callsign, mode, sent report and number, received report,
// number and exchange, locator, points and the four marks. Serial numbers
// may have six digits, as this program writes for a list of more than 9,999
// QSOs.
constexpr int kFieldWidths[] = {6, 4, 14, 1, 3, 6, 3, 6, 6, 6, 6, 1, 1, 1, 1};

// The longest header value kept (MOpe1).
constexpr int kExchangeLimit = 255;

// What a file says before its records.
struct FileHead {
    QString path;
    EdiHeader h;
    QString exchange;  // PExch: the station's fixed exchange, when it has one
    int band = 0;
    QDate start, end;
};

// Records reach the import one at a time as the file is read, so the
// import holds one record whatever the size of the file.
using HeadSink = std::function<void(const FileHead&)>;
using RecordSink = std::function<void(const Record&)>;

EdiText readText(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        fail(path, 0, QStringLiteral("el fichero está vacío"), QStringLiteral("el fitxer és buit"));
    EdiText text(bytes);
    if (const auto control = text.firstControl())
        fail(path, control->first, QStringLiteral("no es un fichero de texto EDI"), QStringLiteral("no és un fitxer de text EDI"));
    return text;
}

// The key lines up to "[QSORecords": a key counts only at the start of its
// line, and a later line with the same key replaces the earlier value.
EdiHeader readHeader(const QString& path, const EdiText& text, int* recordsLine, QString* exchange)
{
    EdiHeader h;
    *recordsLine = 0;
    bool remarks = false;
    text.walk([&](int number, QStringView line) {
        const QStringView t = line.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            if (t.startsWith(QLatin1String("[QSORECORDS"), Qt::CaseInsensitive)) {
                *recordsLine = number;
                return false;
            }
            remarks = t.startsWith(QLatin1String("[REMARKS"), Qt::CaseInsensitive);
            return true;
        }
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (remarks || eq <= 0)
            return true;
        const QString key = t.first(eq).trimmed().toString().toUpper();
        QString value = line.sliced(line.indexOf(QLatin1Char('=')) + 1).toString().toUpper();
        while (value.startsWith(QLatin1Char(' ')))
            value.remove(0, 1);
        const auto take = [&value](int n) { return value.left(n); };
        if (key == QLatin1String("RNAME"))
            h.name = take(200);
        else if (key == QLatin1String("RADR1"))
            h.address = take(200);
        else if (key == QLatin1String("RCITY"))
            h.town = take(200);
        else if (key == QLatin1String("RCOUN"))
            h.country = take(200);
        else if (key == QLatin1String("TNAME"))
            h.contestName = take(200);
        else if (key == QLatin1String("TDATE")) {
            h.startDate = value.section(QLatin1Char(';'), 0, 0).trimmed().left(8);
            h.endDate = value.section(QLatin1Char(';'), 1, 1).trimmed().left(8);
            h.dateLine = number;
        } else if (key == QLatin1String("PCALL"))
            h.call = take(15).trimmed();
        else if (key == QLatin1String("MOPE1"))
            h.operators = take(255);
        else if (key == QLatin1String("PBAND")) {
            h.bandText = take(15).trimmed();
        } else if (key == QLatin1String("PSECT"))
            h.section = take(50);
        else if (key == QLatin1String("PWWLO"))
            h.locator = take(6).trimmed();
        else if (key == QLatin1String("PEXCH")) {
            *exchange = value.trimmed();
            // Every QSO of the list carries it: one longer than any header
            // value is no exchange, and would be written again for each.
            if (exchange->size() > kExchangeLimit)
                fail(path, number,
                     QStringLiteral("el intercambio PExch tiene %1 caracteres; se admiten %2").arg(exchange->size()).arg(kExchangeLimit),
                     QStringLiteral("l'intercanvi PExch té %1 caràcters; se n'admeten %2").arg(exchange->size()).arg(kExchangeLimit));
        }
        else if (key == QLatin1String("CQSOP"))
            h.claimedPoints = take(20).trimmed();
        else if (key == QLatin1String("CTOSC"))
            h.claimedScore = take(20).trimmed();
        return true;
    }, text.headerLine());
    return h;
}

// "YYMMDD": 51 to 99 are 19xx, 00 to 50 are 20xx.
QDate recordDate(QStringView d)
{
    if (d.size() != 6)
        return {};
    bool ok = false;
    const int yy = d.left(2).toInt(&ok);
    if (!ok)
        return {};
    bool okM = false, okD = false;
    const int m = d.mid(2, 2).toInt(&okM), day = d.mid(4, 2).toInt(&okD);
    if (!okM || !okD)
        return {};
    return QDate(yy > 50 ? 1900 + yy : 2000 + yy, m, day);
}

QDate headerDate(const QString& d)
{
    return d.size() == 8 ? QDate::fromString(d, QStringLiteral("yyyyMMdd")) : QDate();
}

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// The first record's day, a Sunday counting as the Saturday before: the
// contest date of a file without TDate.
QString dateOfFirstRecord(const EdiText& text, int recordsLine)
{
    QString date;
    text.walk([&date](int, QStringView line) {
        if (line.trimmed().isEmpty())
            return true;
        QDate d = recordDate(line.first(std::min<qsizetype>(6, line.size())).toString());
        if (d.isValid()) {
            if (d.dayOfWeek() == Qt::Sunday)
                d = d.addDays(-1);
            date = d.toString(QStringLiteral("yyyyMMdd"));
        }
        return false;
    }, recordsLine + 1);
    return date;
}

QByteArray readBytes(const QString& path)
{
    try {
        return readInputFile(path);
    } catch (const InputFileError& e) {
        fail(path, 0, e.spanish, e.catalan);
    }
}

// Reads one file, giving its head and then each record to the sinks (when
// given). The faults of a file are reported in the same order of precedence
// whether or not records were given out before the fault was found: any
// unreadable line (a last line cut short among them), then the first record
// at fault, then a file cut before its first record. A file closed by its
// END line, or whose last record line is whole, is taken: text after its
// last record (see readEdiText), and a count it announced that differs from
// its records, or one that is no count, go to `notices`.
void parseFile(const QString& path, const QByteArray& bytes, const HeadSink& onHead = {},
               const RecordSink& onRecord = {}, QStringList* notices = nullptr, const EdiProgress& progress = {})
{
    FileHead p;
    p.path = path;
    const EdiText text = readText(path, bytes);
    int recordsLine = 0;
    p.h = readHeader(path, text, &recordsLine, &p.exchange);
    if (recordsLine == 0)
        fail(path, 0, QStringLiteral("falta la línea \"[QSORecords\""), QStringLiteral("hi falta la línia \"[QSORecords\""));
    // A band text the table does not know leaves the list without a band.
    p.band = ediBandMhz(p.h.bandText);
    if (p.h.dateLine > 0) {
        p.start = headerDate(p.h.startDate);
        p.end = p.h.endDate.isEmpty() ? p.start.addDays(1) : headerDate(p.h.endDate);
        if (!p.start.isValid() || !p.end.isValid())
            fail(path, p.h.dateLine, QStringLiteral("fechas TDate incorrectas"), QStringLiteral("dates TDate incorrectes"));
    } else {
        p.start = headerDate(dateOfFirstRecord(text, recordsLine));
        if (!p.start.isValid())
            fail(path, recordsLine + 1, QStringLiteral("sin TDate ni fecha de primer QSO"),
                 QStringLiteral("sense TDate ni data de primer QSO"));
        p.end = p.start.addDays(1);
    }
    if (onHead)
        onHead(p);

    // The first record at fault, kept until the whole file is known to have
    // no unreadable line.
    struct Fault {
        int line = 0;
        QString es, ca;
    };
    std::optional<Fault> badRecord;
    qsizetype records = 0;
    const EdiLog log = readEdiText(text, [&](int line, const QString& record) {
        ++records;
        // Often enough for the eye, seldom enough to cost nothing.
        if (progress && records % 4096 == 0)
            progress(double(line) / text.lastLine());
        if (badRecord)
            return;
        // Views of the fields the format has, blanks trimmed: only those kept
        // become texts of their own.
        std::array<QStringView, std::size(kFieldWidths)> fields;
        int count = 0;
        for (qsizetype from = 0; count < int(fields.size());) {
            const qsizetype semicolon = record.indexOf(QLatin1Char(';'), from);
            const qsizetype end = semicolon < 0 ? record.size() : semicolon;
            fields[size_t(count++)] = QStringView(record).sliced(from, end - from).trimmed();
            if (semicolon < 0)
                break;
            from = semicolon + 1;
        }
        const auto f = [&](int i) { return i < count ? fields[size_t(i)] : QStringView(); };
        for (int i = 0; i < count; ++i) {
            const qsizetype length = f(i).size();
            if (length > kFieldWidths[i]) {
                badRecord = Fault{line,
                                  QStringLiteral("el campo %1 tiene %2 caracteres; el formato admite %3")
                                      .arg(i + 1).arg(length).arg(kFieldWidths[i]),
                                  QStringLiteral("el camp %1 té %2 caràcters; el format n'admet %3")
                                      .arg(i + 1).arg(length).arg(kFieldWidths[i])};
                return;
            }
        }
        Record r;
        r.date = allDigits(f(0)) ? recordDate(f(0)) : QDate();
        const QStringView hhmm = f(1);
        // Out-of-range hours or minutes make an invalid time.
        r.time = allDigits(hhmm) && hhmm.size() == 4 ? QTime(hhmm.left(2).toInt(), hhmm.mid(2).toInt()) : QTime();
        r.call = f(2).toString();
        if (!r.date.isValid() || !r.time.isValid() || r.call.isEmpty()) {
            badRecord = Fault{line, QStringLiteral("fecha, hora o indicativo incorrectos"),
                              QStringLiteral("data, hora o indicatiu incorrectes")};
            return;
        }
        r.modeCode = f(3).toString();
        r.sentRst = f(4).toString();
        r.sent = f(5).toString();
        r.rcvdRst = f(6).toString();
        r.rcvd = f(7).toString();
        r.rcvdExchange = f(8).toString();
        r.locator = f(9).toString();
        const QStringView points = f(10);
        if (points == QLatin1String("DUP")) {
            r.duplicate = true;
        } else if (!points.isEmpty()) {
            bool ok = false;
            const int v = points.toInt(&ok);
            if (!ok) {
                badRecord = Fault{line, QStringLiteral("puntos incorrectos \"%1\"").arg(points),
                                  QStringLiteral("punts incorrectes \"%1\"").arg(points)};
                return;
            }
            r.points = std::max(v, 0);
        }
        r.newExchange = f(11) == QLatin1String("N");
        r.newSquare = f(12) == QLatin1String("N");
        r.duplicate = r.duplicate || f(14) == QLatin1String("D");
        if (onRecord)
            onRecord(r);
    });
    const int lastLine = text.lastLine();
    if (!log.problems.isEmpty()) {
        const int first = log.problems.first().section(QLatin1Char(':'), 0, 0).toInt();
        // A record cut where the file ends: the file is what was cut short.
        if (first == lastLine && first > log.recordsLine && log.recordsLine > 0 && !log.ended)
            fail(path, first, QStringLiteral("el fichero se acaba antes de tiempo: el último QSO está cortado"),
                 QStringLiteral("el fitxer s'acaba abans d'hora: l'últim QSO és tallat"));
        fail(path, first, QStringLiteral("línea incorrecta"), QStringLiteral("línia incorrecta"));
    }
    if (badRecord)
        fail(path, badRecord->line, badRecord->es, badRecord->ca);
    const auto notice = [&](const QString& es, const QString& ca) {
        if (notices)
            *notices << QFileInfo(path).fileName() + QStringLiteral(": ") + (state().Idioma == 1 ? ca : es);
    };
    // A signature or footer a mail added after the last record.
    if (log.textAfterRecords > 0)
        notice(QStringLiteral("el texto que sigue al último QSO, desde la línea %1, no es ningún QSO y no se ha importado")
                   .arg(log.textAfterRecords),
               QStringLiteral("el text que segueix l'últim QSO, des de la línia %1, no és cap QSO i no s'ha importat")
                   .arg(log.textAfterRecords));
    if (log.declaredQsos < 0 && !log.declaredText.isEmpty()) {
        const QString shown = log.declaredText.left(20) + (log.declaredText.size() > 20 ? QStringLiteral("...") : QString());
        notice(QStringLiteral("el número de QSO anunciado \"%1\" no es un número válido; se han importado los %2 que contiene")
                   .arg(shown).arg(records),
               QStringLiteral("el nombre de QSO anunciat \"%1\" no és un nombre vàlid; s'han importat els %2 que conté")
                   .arg(shown).arg(records));
        return;
    }
    // Other loggers may announce a record more, or one less, than they
    // wrote: a file closed by its END line, or whose last record is whole
    // (a line cut short is refused above), gives the records it holds.
    if (log.declaredQsos >= 0 && log.declaredQsos != records && (log.ended || records > 0)) {
        notice(QStringLiteral("el fichero anuncia %1 QSO y contiene %2; se han importado los %2").arg(log.declaredQsos).arg(records),
               QStringLiteral("el fitxer anuncia %1 QSO i en conté %2; s'han importat els %2").arg(log.declaredQsos).arg(records));
        return;
    }
    // A file cut right after its records line reads without a fault of its
    // own: only the count it promised shows what is missing.
    if (log.declaredQsos > records) {
        const auto missing = log.declaredQsos - records;
        fail(path, lastLine + 1,
             QStringLiteral("el fichero se acaba antes de tiempo: faltan %1 de los %2 QSO anunciados")
                 .arg(missing).arg(log.declaredQsos),
             QStringLiteral("el fitxer s'acaba abans d'hora: hi falten %1 dels %2 QSO anunciats")
                 .arg(missing).arg(log.declaredQsos));
    }
}

QVariant bandOrNull(int mhz)
{
    return mhz > 0 ? QVariant(mhz) : QVariant();
}

// The fields of a QSO each record gives, in the order of its values.
const QStringList kEdiQsoFields{"ID LLISTA", "DATA",           "HORA",           "PERIODE",     "NUM QSO",
                             "INDICATIU", "INDICATIU NET",  "RST ENVIAT",     "CONTROL ENVIAT", "RST REBUT",
                             "CONTROL REBUT", "MODE",       "QTH LOCATOR",    "GRID",        "Multiplicadors",
                             "QRB",       "PUNTS",          "REPETIT",        "BANDA",       "ID REPETICIO",
                             "ID MULTIPLICADOR", "DXCC"};

// Fills in the rows of one contest as its files are read, the first file's
// head making the contest; the caller holds the transaction.
class ContestWriter {
public:
    ContestWriter(const Database& db, const Database& extres, QString* modeMemory)
        : db_(db), extres_(extres), modeMemory_(modeMemory), qsos_(db, QStringLiteral("QSO"), kEdiQsoFields)
    {
        // The figures of each list are kept as its QSOs are stored, so its
        // totals need no second read of them.
        keepListFigures();
    }

    void head(const FileHead& f)
    {
        endList();
        if (contest_ == 0)
            beginContest(f);
        db_.exec(QStringLiteral("INSERT INTO [Llistes] ([NUM CONTEST], [INDICATIU], [INDICATIU NET], [BANDA], "
                                "[TITOL DE LA LLISTA], [ACTIVA]) VALUES (?, ?, ?, ?, ?, 1)"),
                 {contest_, fullCall_, cleanCall_, bandOrNull(f.band), fullCall_ + QStringLiteral(" - ") + f.h.bandText});
        list_ = int(db_.lastInsertId());
        lists_ << list_;
        db_.keepFiguresFromEmpty(list_);
        db_.exec(QStringLiteral("INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [DATA INICI], "
                                "[DATA FINAL], [HORA INICI], [HORA FINAL], [FACTOR MULTIPLICADOR], [QTH LOCATOR], [GRID]) "
                                "VALUES (?, ?, 1, ?, ?, ?, ?, 1, ?, ?)"),
                 {contest_, list_, f.start, f.end, QTime(14, 0), QTime(14, 0), f.h.locator, f.h.locator.left(4)});
        locator_ = f.h.locator;
        band_ = bandOrNull(f.band);
        n_ = 0;
        factor_.reset();
        claimedPoints_ = claim(f.h.claimedPoints);
        claimedScore_ = claim(f.h.claimedScore);
        exchangeMarks_ = squareMarks_ = 0;
        anySquareMark_ = false;
    }

    void record(const Record& r)
    {
        anySquareMark_ = anySquareMark_ || r.newSquare;
        anyNewExchange_ = anyNewExchange_ || r.newExchange;
        if (!r.duplicate) {
            exchangeMarks_ += int(r.newExchange);
            squareMarks_ += int(r.newSquare);
        }
        const QString mode = ediModeName(r.modeCode);
        if (!mode.isEmpty())
            *modeMemory_ = mode;
        const QString call = IndicatiuNet(r.call, false);
        const QString net = IndicatiuNet(r.call, true);
        const int qrb = workedDistance(locator_, r.locator);
        // Stored with the rest of the list's as the list ends.
        qsos_.add({list_, r.date, r.time, 1, ++n_, call, net, r.sentRst, fixedExchange_ ? exchange_ : r.sent, r.rcvdRst,
                   fixedExchange_ && r.rcvd.isEmpty() ? r.rcvdExchange : r.rcvd,
                   modeMemory_->isEmpty() ? QVariant() : QVariant(*modeMemory_), r.locator, r.locator.left(4),
                   int(r.newSquare) + int(r.newExchange), qrb, r.points, r.duplicate, band_, duplicateKey(net, 1, false),
                   r.newSquare ? QVariant(r.locator.left(4)) : QVariant(), QuinPais(call, extres_)});
        // The points per km of the list, from its last QSO that scored a
        // distance: an annulled QSO is written with 0 points.
        if (!r.duplicate && qrb > 0 && r.points > 0)
            factor_ = r.points / qrb;
    }

    // The multiplier type once every record is known, and the totals.
    int finish()
    {
        endList();
        // Squares count by their keys. Where exchanges count too, the file's
        // marks are the only record of them: each QSO keeps the count of its
        // marks, as multipliers entered by hand, which a recount leaves alone.
        const int multiplierType = anyNewExchange_ ? 3 : anyNewSquare_ ? 1 : 4;
        if (multiplierType != kNoMultipliers)
            db_.exec(QStringLiteral("UPDATE [Dades generals] SET [TIPUS MULTIPLICADORS] = ? WHERE [NUM CONTEST] = ?"),
                     {multiplierType, contest_});
        const ContestRules rules = ContestRules::load(db_, contest_);
        for (const int list : lists_)
            ListTotals(db_, rules, ListRecord::load(db_, list), false).store();
        return contest_;
    }

private:
    static constexpr int kNoMultipliers = 4;

    void beginContest(const FileHead& first)
    {
        const EdiHeader& h = first.h;
        const bool totalTwo = h.contestName.contains(QLatin1String("COMBINADO")) || h.section.startsWith(QLatin1Char('6')) ||
                              (h.section.contains(QLatin1String("MULTI")) && first.start.year() >= 2015);
        exchange_ = first.exchange;
        fixedExchange_ = !exchange_.isEmpty();
        // The multiplier type follows the records' marks: set once all are read.
        db_.exec(QStringLiteral(
                     "INSERT INTO [Dades generals] ([CODI PREDEFINIT], [NOM], [DIRECCIO], [POBLACIO], [PAIS], [DENOMINACIO], "
                     "[CATEGORIA], [MATRICULA], [TIPUS DE CONTROLS], [TIPUS PUNTUACIO TOTAL], [PERIODES], [REPETIR QSOS], "
                     "[METODE PUNTUACIO], [PUNTS/KM], [PUNTS/QSO], [TIPUS MULTIPLICADORS], [REPETIR MULTIPLICADORS], "
                     "[REPETIR MULTIPLICADORS PER MODE]) VALUES (999, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 1, 1, 0, ?, 2, 2)"),
                 {h.name, h.address, h.town, h.country, h.contestName + QStringLiteral(" (REG1TEST)"), h.section,
                  fixedExchange_ ? QVariant(exchange_) : QVariant(), fixedExchange_ ? 2 : 1, totalTwo ? 2 : 1,
                  kNoMultipliers});
        contest_ = int(db_.lastInsertId());

        if (!h.operators.isEmpty()) {
            const QChar sep = h.operators.contains(QLatin1Char(';'))   ? QLatin1Char(';')
                              : h.operators.contains(QLatin1Char(',')) ? QLatin1Char(',')
                                                                       : QLatin1Char(' ');
            for (const QString& op : h.operators.split(sep))
                db_.exec(QStringLiteral("INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) VALUES (?, ?)"),
                         {contest_, op.left(12)});
        }
        for (const auto& [mode, letter] : {std::pair{"SSB", "S"}, std::pair{"CW", "C"}})
            db_.exec(QStringLiteral("INSERT INTO [Modes per concurs] ([NUM CONTEST], [MODE], [LLETRA], "
                                    "[FACTOR MULTIPLICADOR], [QSOS PER MULTIPLICADOR]) VALUES (?, ?, ?, 1, 0)"),
                     {contest_, QString::fromLatin1(mode), QString::fromLatin1(letter)});
        fullCall_ = IndicatiuNet(h.call, false);
        cleanCall_ = IndicatiuNet(h.call, true);
    }

    void endList()
    {
        qsos_.store();
        if (list_ != 0 && factor_)
            db_.exec(QStringLiteral("UPDATE [Llistes] SET [FactorMultiplicador] = ? WHERE [ID LLISTA] = ?"),
                     {*factor_, list_});
        factor_.reset();
        if (list_ == 0 || !anySquareMark_)
            return;
        if (squaresCount()) {
            anyNewSquare_ = true;
        } else {
            // The squares were marked only as firsts: they earn nothing.
            db_.exec(QStringLiteral("UPDATE [QSO] SET [Multiplicadors] = [Multiplicadors] - 1, [ID MULTIPLICADOR] = NULL "
                                    "WHERE [ID LLISTA] = ? AND [ID MULTIPLICADOR] IS NOT NULL"),
                     {list_});
        }
        anySquareMark_ = false;
    }

    static std::optional<qint64> claim(const QString& text)
    {
        // Beyond any real score, and so that no product overflows.
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        return ok && v >= 0 && v < 1'000'000'000'000 ? std::optional<qint64>(v) : std::nullopt;
    }

    // Every contest marks its first QSO in each square, but only some count
    // squares as multipliers: the file's claimed score tells which. Squares
    // count unless the claim is made of the points times the exchange marks
    // alone (the points alone where no exchange is marked) and not of them
    // with the squares; a file that claims nothing counts them.
    bool squaresCount() const
    {
        if (!claimedPoints_ || !claimedScore_)
            return true;
        const qint64 points = *claimedPoints_;
        const qint64 without = exchangeMarks_ > 0 ? points * exchangeMarks_ : points;
        const qint64 with = points * (exchangeMarks_ + squareMarks_);
        return !(*claimedScore_ == without && *claimedScore_ != with);
    }

    const Database& db_;
    const Database& extres_;
    QString* modeMemory_;
    // The QSOs of the list being written, stored as it ends.
    StagedRows qsos_;
    int contest_ = 0;
    QString exchange_;
    bool fixedExchange_ = false;
    QString fullCall_, cleanCall_;
    bool anyNewSquare_ = false, anyNewExchange_ = false;
    QList<int> lists_;
    // The list being written.
    int list_ = 0;
    QString locator_;
    QVariant band_;
    int n_ = 0;
    std::optional<int> factor_;
    std::optional<qint64> claimedPoints_, claimedScore_;  // CQSOP and CToSc of its file
    int exchangeMarks_ = 0, squareMarks_ = 0;             // "N" marks of its QSOs that are no duplicate
    bool anySquareMark_ = false;
};

}  // namespace

int ediBandMhz(const QString& bandText)
{
    // The ranges the band labels of the handbook and of other programs fall
    // in: "145 MHz", "435 MHz", "1,3 GHz", "10368 MHz", "24 GHz".
    static const struct {
        double from, to;
        int mhz;
    } bands[] = {{50, 54, 50},          {69.9, 71.5, 70},        {144, 148, 144},         {219, 225, 220},
                 {420, 450, 432},       {902, 928, 902},         {1200, 1300, 1296},      {2300, 2450, 2300},
                 {3300, 3500, 3400},    {5650, 5925, 5700},      {10000, 10500, 10000},   {24000, 24250, 24000},
                 {47000, 47200, 47000}, {75500, 81500, 76000}};
    QString t = bandText.toUpper();
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    double scale = 1;
    if (t.endsWith(QLatin1String("GHZ"))) {
        scale = 1000;
        t.chop(3);
    } else if (t.endsWith(QLatin1String("MHZ"))) {
        t.chop(3);
    }
    bool ok = false;
    const double mhz = t.toDouble(&ok) * scale;
    if (!ok)
        return 0;
    for (const auto& b : bands) {
        if (mhz >= b.from && mhz <= b.to)
            return b.mhz;
    }
    return 0;
}

QString ediModeName(const QString& code)
{
    // The transmitted mode of the mixed codes 3 (SSB/CW) and 4 (CW/SSB).
    static const char* const names[] = {"", "SSB", "CW", "SSB", "CW", "AM", "FM", "RTTY", "SSTV", "ATV"};
    if (code.size() == 1 && code.at(0) >= QLatin1Char('1') && code.at(0) <= QLatin1Char('9'))
        return QString::fromLatin1(names[code.at(0).unicode() - '0']);
    return {};
}

QString ediEntry(const QString& date, const QString& name)
{
    return date.left(4) + QLatin1Char('/') + date.mid(4, 2) + QLatin1Char('/') + date.mid(6, 2) +
           QStringLiteral(" --- ") + name;
}

EdiScan scanEdiFiles(const QStringList& paths)
{
    EdiScan scan;
    for (const QString& path : paths) {
        EdiScanned s;
        s.path = path;
        try {
            const EdiText text = readText(path, readBytes(path));
            int recordsLine = 0;
            QString exchange;
            const EdiHeader h = readHeader(path, text, &recordsLine, &exchange);
            QString date = h.startDate;
            if (h.dateLine == 0 && recordsLine > 0)
                date = dateOfFirstRecord(text, recordsLine);
            s.entry = ediEntry(date, h.contestName);
            if (!scan.entries.contains(s.entry))
                scan.entries << s.entry;
        } catch (const ImportError& e) {
            s.error = e.message();
        }
        scan.files << s;
    }
    return scan;
}

void checkEdiFile(const QString& path, const QByteArray& bytes)
{
    parseFile(path, bytes);
}

EdiImportOutcome importEdiContests(const Database& db, const Database& extres, const EdiScan& scan,
                                   const QStringList& entries, const EdiProgress& progress)
{
    EdiImportOutcome out;
    QString modeMemory;
    const auto entryPaths = [&scan](const QString& entry) {
        QStringList paths;
        for (const EdiScanned& s : scan.files) {
            if (s.entry == entry && !s.entry.isEmpty())
                paths << s.path;
        }
        return paths;
    };
    // Each file weighs the same in the progress told.
    qsizetype files = 0, filesDone = 0;
    for (const QString& entry : entries)
        files += entryPaths(entry).size();
    const auto fileProgress = [&](double done) {
        if (progress)
            progress((double(filesDone) + done) / double(files));
    };
    for (const QString& entry : entries) {
        const QStringList paths = entryPaths(entry);
        if (paths.isEmpty())
            continue;
        // A contest left out leaves the mode carried from one QSO to the next as it found it.
        const QString modeBefore = modeMemory;
        const qsizetype filesBefore = filesDone;
        try {
            int contest = 0;
            QStringList notices;
            db.transaction([&] {
                ContestWriter writer(db, extres, &modeMemory);
                for (const QString& path : paths) {
                    parseFile(path, readBytes(path), [&](const FileHead& f) { writer.head(f); },
                              [&](const Record& r) { writer.record(r); }, &notices, fileProgress);
                    ++filesDone;
                    fileProgress(0);
                }
                contest = writer.finish();
            });
            out.contests << contest;
            out.notices += notices;
        } catch (const ImportError& e) {
            modeMemory = modeBefore;
            out.errors << e.message();
        } catch (const DbError& e) {
            modeMemory = modeBefore;
            out.errors << entry + QStringLiteral(": ") + e.message();
        }
        filesDone = filesBefore + paths.size();
    }
    return out;
}

}  // namespace kx
