#include "exchange/TransferFile.h"

#include "exchange/JetTransfer.h"
#include "schema/JetFile.h"
#include "schema/OutsideFiles.h"
#include "shell/InputFiles.h"
#include "shell/ProgramState.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QHash>
#include <QSqlField>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>

namespace kx {

// The checks and the schema of a file cost more than reading a contest
// from it: the listing's connection serves the import of each contest.
struct CheckedTransfer {
    Database file;
    QString stamp;  // of the file the user chose, when it was opened
    bool image = false;  // read from a copy in memory, which nothing changes
};

namespace {

const QString kContestTables[] = {QStringLiteral("Dades generals"), QStringLiteral("Altres operadors"),
                                  QStringLiteral("Estacions especials"), QStringLiteral("Llistes"),
                                  QStringLiteral("Modes per concurs")};

[[noreturn]] void damaged(const QString& path, const QString& detail)
{
    const bool catalan = state().Idioma == 1;
    throw ImportError(QFileInfo(path).fileName() + QStringLiteral(": ") +
                      (catalan ? QStringLiteral("el fitxer està malmès (%1)") : QStringLiteral("el fichero está dañado (%1)"))
                          .arg(detail));
}

// A file too large for the memory left is told apart from a damaged one
// only by this detail; either way the program goes on.
const QString kOutOfMemory = QStringLiteral("out of memory");

// Copies rows of the transfer file into a table of the logging database.
// Only the destination's own field names reach the statement; a field of
// the file that the destination lacks is left out, `skip` fields get their
// value from the database and `set` fields the value given. A statement a
// row (copy()), or all the rows of a cursor in one statement (FedRows,
// fed row by row by feed()).
class RowCopy {
public:
    RowCopy(const Database& db, const QString& table, const QStringList& source, const QStringList& skip,
            const QHash<QString, QVariant>& set)
        : db_(db), table_(table), set_(set)
    {
        QStringList names, marks;
        for (const QString& field : db.fields(table)) {
            const QString upper = field.toUpper();
            if (skip.contains(upper))
                continue;
            if (set.contains(upper)) {
                fields_ << field;
                names << bracket(field);
                marks << QStringLiteral("?");
                order_ << Source{-1, upper};
                continue;
            }
            for (int i = 0; i < source.size(); ++i) {
                if (source.at(i).toUpper() == upper) {
                    fields_ << field;
                    names << bracket(field);
                    marks << QStringLiteral("?");
                    order_ << Source{i, {}};
                    break;
                }
            }
        }
        for (int i = 0; i < source.size(); ++i)
            if (std::none_of(order_.cbegin(), order_.cend(), [i](const Source& s) { return s.index == i; }))
                unused_ << i;
        insert_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(bracket(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }

    // A statement a row: one of several rows would keep a statement journal
    // (the engine's undo of that statement alone), page by page.
    void copy(const QVariantList& row)
    {
        values_.clear();
        for (const Source& s : std::as_const(order_))
            values_ << (s.index < 0 ? set_.value(s.field) : row.at(s.index));
        db_.exec(insert_, values_);
    }

    // The rows `next` feeds, stored by one statement.
    void copyAll(const std::function<bool(FedRows&)>& next) const
    {
        FedRows(db_, table_, fields_).store(next);
    }

    // A row of the file's values, as they were read.
    void feed(FedRows& out, const QVariantList& row) const
    {
        for (const Source& s : std::as_const(order_))
            out.add(s.index < 0 ? set_.value(s.field) : row.at(s.index));
    }

    // Each value of a row as the file stores it, by the file's position:
    // its kind, and its bytes where it is a text.
    struct Seen {
        Cursor::Kind kind = Cursor::Kind::Null;
        QByteArrayView text;
    };
    using SeenRow = QVarLengthArray<Seen, 48>;

    // As feed() below, each value of the row also told in `seen`, read once
    // for both.
    void feed(FedRows& out, const Cursor& c, int keyAt, const QVariant& key, SeenRow& seen) const
    {
        seen.resize(c.columnCount());
        for (Seen& s : seen)
            s = {};
        for (const int i : std::as_const(unused_)) {
            // Charged first: measuring a text may convert it, which would
            // leave bytes read before it behind.
            if (c.kind(i) == Cursor::Kind::Text || c.kind(i) == Cursor::Kind::Blob)
                c.value(i);
            seen[i].kind = c.kind(i, seen[i].text);
        }
        for (const Source& s : std::as_const(order_)) {
            if (s.index < 0) {
                out.add(set_.value(s.field));
            } else if (s.index == keyAt) {
                seen[s.index].kind = c.kind(s.index, seen[s.index].text);
                out.add(key);
            } else {
                Seen& v = seen[s.index];
                v.kind = out.add(c, s.index, v.text);
            }
        }
    }

    // The row a cursor of the file is on, its values as the file stores
    // them; `key` in place of its column `keyAt` (-1: none).
    void feed(FedRows& out, const Cursor& c, int keyAt, const QVariant& key) const
    {
        // What the log leaves out is read all the same: the file's bound
        // on a reading counts every value of a row taken.
        for (const int i : std::as_const(unused_))
            if (c.kind(i) == Cursor::Kind::Text || c.kind(i) == Cursor::Kind::Blob)
                c.value(i);
        for (const Source& s : std::as_const(order_)) {
            if (s.index < 0)
                out.add(set_.value(s.field));
            else if (s.index == keyAt)
                out.add(key);
            else
                out.add(c, s.index);
        }
    }

private:
    struct Source {
        int index;
        QString field;
    };
    Database db_;
    QString table_;
    QHash<QString, QVariant> set_;
    QStringList fields_;
    QList<Source> order_;
    QList<int> unused_;  // the source's positions that no field takes
    QString insert_;
    QVariantList values_;
};

QStringList namesOf(const QSqlRecord& r)
{
    QStringList names;
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i);
    return names;
}

QVariantList valuesOf(const QSqlRecord& r)
{
    QVariantList values;
    for (int i = 0; i < r.count(); ++i)
        values << r.value(i);
    return values;
}

void copyAll(const Database& db, const QString& table, const QList<QSqlRecord>& rows, const QStringList& skip,
             const QHash<QString, QVariant>& set)
{
    if (rows.isEmpty())
        return;
    RowCopy copy(db, table, namesOf(rows.first()), skip, set);
    for (const QSqlRecord& r : rows)
        copy.copy(valuesOf(r));
}

QString text(bool catalan, const char* es, const char* ca)
{
    return QString::fromUtf8(catalan ? ca : es);
}

// A character of a text read as UTF-16 or as bytes, for the checks below
// that look at ASCII alone.
char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(char c)
{
    return char16_t(uchar(c));
}

// Whether `text` (QStringView or QByteArrayView), in the log's own form
// "yyyy-MM-dd" (`time` false) or "HH:mm:ss", names a date or a time;
// nullopt where it is not of that form.
template <class Text>
std::optional<bool> ownFormStamp(Text text, bool time)
{
    const qsizetype size = time ? 8 : 10;
    const qsizetype first = time ? 2 : 4, second = time ? 5 : 7;
    const char16_t mark = time ? u':' : u'-';
    if (text.size() != size || unitOf(text[first]) != mark || unitOf(text[second]) != mark)
        return std::nullopt;
    int part[3] = {0, 0, 0};
    int n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = unitOf(text[i]);
        if (i == first || i == second)
            ++n;
        else if (c < u'0' || c > u'9')
            return std::nullopt;
        else
            part[n] = part[n] * 10 + (c - u'0');
    }
    return time ? QTime::isValid(part[0], part[1], part[2]) : QDate::isValid(part[0], part[1], part[2]);
}

// Whether `text` is a valid date "yyyy-MM-dd" (`time` false) or a valid
// time "HH:mm:ss"; digits and separators read by hand, the parse of the
// format only for what is not so plain.
bool validStamp(const QString& text, bool time)
{
    if (const std::optional<bool> valid = ownFormStamp(QStringView(text), time))
        return *valid;
    if (text.size() != (time ? 8 : 10))
        return false;
    return time ? QTime::fromString(text, QStringLiteral("HH:mm:ss")).isValid()
                : QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// The fields without which a row is no QSO.
const QStringList kQsoFields{QStringLiteral("ID LLISTA"), QStringLiteral("INDICATIU"), QStringLiteral("DATA"),
                             QStringLiteral("HORA")};

// Why a row of the file's [QSO] cannot be a QSO of the log, in the
// interface language; "" when it can. `fields` are the file's names in
// upper case, `numeric` the positions whose field holds a number in the log.
QString qsoFault(const QStringList& fields, const QList<bool>& numeric, const QVariantList& row, bool catalan)
{
    for (int i = 0; i < row.size(); ++i) {
        const QVariant& v = row.at(i);
        const QString& field = fields.at(i);
        if (v.typeId() == QMetaType::QByteArray)
            return text(catalan, "%1 no es un texto ni un número", "%1 no és un text ni un número").arg(field);
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
            return text(catalan, "%1 contiene un carácter nulo", "%1 conté un caràcter nul").arg(field);
        if (numeric.at(i) && v.typeId() == QMetaType::QString && !v.toString().isEmpty()) {
            bool number = false;
            v.toString().toDouble(&number);
            if (!number)
                return text(catalan, "%1 no es un número (%2)", "%1 no és un número (%2)").arg(field, v.toString());
        }
    }
    const auto at = [&](const QString& f) { return row.at(fields.indexOf(f)); };
    const QString call = at(QStringLiteral("INDICATIU")).toString().trimmed();
    if (call.isEmpty())
        return text(catalan, "no tiene indicativo", "no té indicatiu");
    for (const QChar c : call)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return text(catalan, "el indicativo tiene caracteres de control", "l'indicatiu té caràcters de control");
    // A QSO without a date or a time is carried so, as the log holds it.
    const QVariant date = at(QStringLiteral("DATA"));
    if (!date.isNull() && !validStamp(date.toString(), false))
        return text(catalan, "la fecha no es válida (%1)", "la data no és vàlida (%1)").arg(date.toString());
    const QVariant time = at(QStringLiteral("HORA"));
    if (!time.isNull() && !validStamp(time.toString(), true))
        return text(catalan, "la hora no es válida (%1)", "l'hora no és vàlida (%1)").arg(time.toString());
    return {};
}

// Where qsoFault() looks in a row of the file's [QSO].
struct QsoPositions {
    QsoPositions(const QList<bool>& numeric, const QStringList& fields)
        : numeric(numeric),
          call(int(fields.indexOf(QStringLiteral("INDICATIU")))),
          date(int(fields.indexOf(QStringLiteral("DATA")))),
          time(int(fields.indexOf(QStringLiteral("HORA"))))
    {
    }
    QList<bool> numeric;
    int call, date, time;
};

// Whether qsoFault() would plainly find nothing in a row of the file's
// [QSO], told from its values as stored: no blob, no NUL, no text where
// the log holds a number, a call of printable ASCII, a date and a time Null
// or in the form the log writes. Any other row is left to qsoFault(),
// which alone may refuse it.
bool plainlyAQso(const RowCopy::SeenRow& row, const QsoPositions& at)
{
    const int n = int(at.numeric.size());
    if (row.size() != n)
        return false;
    for (int i = 0; i < n; ++i) {
        const RowCopy::Seen& v = row[i];
        if (v.kind == Cursor::Kind::Blob)
            return false;
        if (v.kind == Cursor::Kind::Text && (v.text.contains('\0') || (at.numeric.at(i) && !v.text.isEmpty())))
            return false;
    }
    if (at.call < 0 || row[at.call].kind != Cursor::Kind::Text)
        return false;
    const QByteArrayView call = row[at.call].text;
    if (!std::all_of(call.begin(), call.end(), [](char b) { return b >= 0x20 && b <= 0x7e; })
        || std::all_of(call.begin(), call.end(), [](char b) { return b == ' '; }))
        return false;
    const auto stamp = [&](int i, bool isTime) {
        return i < 0 || row[i].kind == Cursor::Kind::Null
               || (row[i].kind == Cursor::Kind::Text && ownFormStamp(row[i].text, isTime).value_or(false));
    };
    return stamp(at.date, false) && stamp(at.time, true);
}

// What a read of table `table` of the file failed on, for the user: a
// value longer than a reading takes, which the engine refuses to load, is
// told by its table as the check of a file's values tells it.
QString readFailure(const DbError& e, const QString& table)
{
    if ((e.code() & 0xff) == SQLITE_TOOBIG && !table.isEmpty())
        return valueTooLong(table, OutsideLimits{}.valueBytes).message();
    return e.message();
}

bool isEngineFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// The file opened read-only and checked for its contest table; nullopt when
// it is no transfer file at all. A file that holds what a transfer file never
// does (views, triggers, computed columns) or has damaged pages is refused
// before any of it is read.
// `image`: the file's bytes, already read, in place of the file at `path`.
std::optional<Database> openTransfer(const QString& path,
                                     int statementMilliseconds = OutsideLimits{}.statementMilliseconds,
                                     const QByteArray* image = nullptr)
{
    const OutsideLimits limits{statementMilliseconds, OutsideLimits{}.valueBytes};
    Database f;
    if (image) {
        try {
            f = Database::openOutsideImage(path, *image, limits);
        } catch (const DbError& e) {
            if (image->startsWith(QByteArray("SQLite format 3", 16)))
                damaged(path, e.message());
            return std::nullopt;
        }
    } else {
        // A pipe or a device named as the file would hold the reading for good.
        if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
            throw ImportError(notARegularFile(path).message());
        QString readable;
        try {
            readable = readableTransferFile(path);
        } catch (const jet::JetError& e) {
            damaged(path, e.reason());
        } catch (const DbError& e) {
            damaged(path, e.message());
        }
        try {
            f = Database::openOutside(readable, limits);
        } catch (const DbError& e) {
            // The engine's own file that it cannot read is a damaged one; any
            // other is none.
            if (isEngineFile(readable))
                damaged(path, e.message());
            return std::nullopt;
        }
    }
    // A file without contests is told apart below.
    static const ExpectedSchema expected = [] {
        ExpectedSchema e = ExpectedSchema::tablesOnly(transferTables());
        e.required.clear();
        return e;
    }();
    // Its values are looked at as the tables are read: each is read whole
    // by whichever reading uses it (readFailure()).
    try {
        checkOutsideFile(f, expected, true, QStringLiteral("main"), false);
    } catch (const DbError& e) {
        damaged(path, e.message());
    }
    if (!f.hasTable(QStringLiteral("Dades generals")))
        return std::nullopt;
    return f;
}

// What the import of a transfer file will not read is never written: no
// value past its bound, and no table whose values take more memory, as the
// import reads them (a text two bytes a UTF-16 unit), than one read may.
// `measured`: each table's values as copied, their `held` no less than
// that; measured again, exactly, only where that is past the bound.
void keepImportBounds(const Database& out, const QHash<QString, Database::ValueSizes>& measured)
{
    const OutsideLimits bounds;
    for (auto it = measured.cbegin(); it != measured.cend(); ++it) {
        const QString& table = it.key();
        const Database::ValueSizes sizes = it->held > bounds.readBytes ? out.valueSizes(table) : *it;
        if (sizes.longest > bounds.valueBytes)
            throw DbError(QStringLiteral("[%1] tiene un dato de más de %2 bytes: el fichero no se podría importar")
                              .arg(table)
                              .arg(bounds.valueBytes),
                          QStringLiteral("[%1] té una dada de més de %2 bytes: el fitxer no es podria importar")
                              .arg(table)
                              .arg(bounds.valueBytes));
        if (sizes.held > bounds.readBytes)
            throw DbError(QStringLiteral("[%1] tiene más de %2 MB de datos: el fichero no se podría importar")
                              .arg(table)
                              .arg(bounds.readBytes >> 20),
                          QStringLiteral("[%1] té més de %2 MB de dades: el fitxer no es podria importar")
                              .arg(table)
                              .arg(bounds.readBytes >> 20));
    }
}

}  // namespace

const QStringList& transferTables()
{
    static const QStringList tables{"Altres operadors", "Dades generals", "Estacions especials", "Llistes",
                                    "Modes per concurs", "Periodes", "QSO", "Versio"};
    return tables;
}

ExportOutcome writeTransferFile(const Database& db, const QString& basePath, const QList<int>& contests,
                                const OverwriteQuestion& ask)
{
    ExportOutcome outcome;
    const QString path = basePath + QStringLiteral(".Mdb");
    if (pathTaken(path) && ask && !ask(path)) {
        outcome.refused = true;
        return outcome;
    }
    // Written aside and renamed at the end, so that a file of this name is
    // always complete and a refused write leaves the old one alone.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        const Database out = Database::create(partial);
        // Written once, start to end: the engine's small default cache
        // reuses its pages, where the logging databases' large one takes
        // fresh memory for every page of the file, half the export's time.
        out.exec(QStringLiteral("PRAGMA main.cache_size = -2000"));
        // Another station's file is read through this connection as its own
        // connection reads it: bounded, its schema checked whole.
        const ExpectedSchema* outside = db.outsideSchema();
        if (outside)
            out.boundAsOutside({kPeerStatementMilliseconds, OutsideLimits{}.valueBytes, true});
        // The log's own rows are copied by attaching it, which the engine
        // allows only between files of one text encoding.
        const QString encoding = db.encoding();
        if (QStringList{"UTF-16le", "UTF-16be"}.contains(encoding))
            out.exec(QStringLiteral("PRAGMA encoding = '%1'").arg(encoding));
        // The rows go from file to file inside the engine, each table in one
        // statement, with the logging database only read: its fields are
        // the new tables' fields, in the same order. All in one transaction,
        // begun deferred so that the logging database, which other stations
        // may share, is only read: a write lock on it would hold them up.
        out.exec(QStringLiteral("ATTACH DATABASE ? AS [kxsource]"), {db.path()});
        try {
            out.exec(QStringLiteral("BEGIN"));
            // The logging database may be another station's, changed since
            // it was checked: under this transaction's read lock, with the
            // engine's copy of its schema read again, what is copied must be
            // tables (a view in place of one would run here without bound).
            out.scalar(QStringLiteral("SELECT count(*) FROM [kxsource].sqlite_master"));
            out.exec(QStringLiteral("PRAGMA writable_schema=RESET"));
            if (outside) {
                try {
                    checkOutsideFile(out, *outside, false, QStringLiteral("kxsource"));
                } catch (const DbError& e) {
                    throw DbError(db.path() + QStringLiteral(": ") + e.message(0),
                                  db.path() + QStringLiteral(": ") + e.message(1));
                }
            }
            for (const QString& table : transferTables())
                if (out.scalar(QStringLiteral("SELECT type FROM [kxsource].sqlite_master WHERE name = ? COLLATE NOCASE"), {table})
                        .toString()
                    != QLatin1String("table"))
                    throw DbError(QStringLiteral("%1: [%2] is not a table").arg(db.path(), table));
            for (const QString& table : transferTables()) {
                QStringList fields;
                for (const QSqlRecord& f : db.select(QStringLiteral("PRAGMA table_info(%1)").arg(bracket(table))))
                    fields << bracket(f.value(1).toString()) + QLatin1Char(' ') + f.value(2).toString();
                out.exec(QStringLiteral("CREATE TABLE [main].%1 (%2)").arg(bracket(table), fields.join(QStringLiteral(", "))));
            }
            const QString lists = QStringLiteral("(SELECT [ID LLISTA] FROM [kxsource].[Llistes] WHERE [NUM CONTEST] = ?)");
            // Each table's values measured as they are copied.
            QHash<QString, Database::ValueSizes> sizes;
            const auto copy = [&](const QString& table, const QString& where, const QVariantList& params) {
                const Database::ValueSizes s = out.copyMeasured(table, QStringLiteral("kxsource"), where, params);
                Database::ValueSizes& all = sizes[table];
                all.longest = std::max(all.longest, s.longest);
                all.held += s.held;
            };
            for (const QString& table : transferTables())
                sizes.insert(table, {});
            for (const int contest : contests) {
                for (const QString& table : kContestTables)
                    copy(table, QStringLiteral("[NUM CONTEST] = ?"), {contest});
                // Parts that name no list (databases older than parts of each
                // list) belong to the contest as a whole and must not be lost.
                copy(QStringLiteral("Periodes"),
                     QStringLiteral("[NUM LLISTA] IN %1 OR ([NUM LLISTA] IS NULL AND [NUM CONTEST] = ?)").arg(lists),
                     {contest, contest});
                copy(QStringLiteral("QSO"), QStringLiteral("[ID LLISTA] IN %1").arg(lists), {contest});
                copy(QStringLiteral("Versio"), QStringLiteral("1"), {});
            }
            keepImportBounds(out, sizes);
            out.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                out.exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
            out.exec(QStringLiteral("DETACH DATABASE [kxsource]"));
            // What another station's file holds past its bounds is told of that file.
            try {
                throw;
            } catch (const DbError& e) {
                const int code = e.code() & 0xff;
                if (outside && (code == SQLITE_TOOBIG || code == SQLITE_INTERRUPT || code == SQLITE_CORRUPT))
                    throw DbError(db.path() + QStringLiteral(": ") + e.message(0),
                                  db.path() + QStringLiteral(": ") + e.message(1));
                throw;
            }
        }
        out.exec(QStringLiteral("DETACH DATABASE [kxsource]"));
    } catch (...) {
        Database::closeFile(partial);
        QFile::remove(partial);
        throw;
    }
    Database::closeFile(partial);
    // A link goes itself (a rename onto it would copy into its target).
    if (!clearPath(path)) {
        QFile::remove(partial);
        throw ExportError(QStringLiteral("%1: cannot be replaced").arg(path));
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw ExportError(QStringLiteral("%1: cannot be written").arg(path));
    }
    outcome.written << path;
    return outcome;
}

namespace {

TransferListing listContests(const QString& path, const QByteArray* image)
{
    TransferListing listing;
    const QString stamp = image ? QString() : fileStamp(path);
    const std::optional<Database> f = openTransfer(path, OutsideLimits{}.statementMilliseconds, image);
    if (!f)
        return listing;
    const auto checked = stamp.isEmpty() && !image
        ? nullptr
        : std::make_shared<const CheckedTransfer>(CheckedTransfer{*f, stamp, image != nullptr});
    try {
        for (const QSqlRecord& r : f->select(QStringLiteral("SELECT * FROM [Dades generals]"))) {
            TransferContest c;
            c.path = path;
            c.checked = checked;
            c.numContest = r.value(QStringLiteral("NUM CONTEST")).toInt();
            c.denominacio = r.value(QStringLiteral("DENOMINACIO")).toString();
            c.codiPredefinit = r.value(QStringLiteral("CODI PREDEFINIT")).toInt();
            listing.contests << c;
        }
    } catch (const DbError& e) {
        damaged(path, readFailure(e, QStringLiteral("Dades generals")));
    } catch (const std::bad_alloc&) {
        damaged(path, kOutOfMemory);
    }
    listing.status = listing.contests.isEmpty() ? TransferListing::NoContests : TransferListing::Contests;
    return listing;
}

}  // namespace

TransferListing readTransferContests(const QString& path)
{
    return listContests(path, nullptr);
}

TransferListing readTransferContests(const QString& name, const QByteArray& image)
{
    return listContests(name, &image);
}

int importTransferContest(const Database& db, const TransferContest& contest, const TransferProgress& progress,
                          int wholeSeconds, QStringList* report)
{
    // Opened again only where the file changed since the listing (or the
    // contest came from no listing).
    std::optional<Database> f;
    if (contest.checked && (contest.checked->image || contest.checked->stamp == fileStamp(contest.path))) {
        f = contest.checked->file;
        f->boundStatements(wholeSeconds * 1000);
    } else {
        f = openTransfer(contest.path, wholeSeconds * 1000);
    }
    if (!f)
        damaged(contest.path, QStringLiteral("no \"Dades generals\""));
    const bool catalan = state().Idioma == 1;
    const QString file = QFileInfo(contest.path).fileName();
    QElapsedTimer clock;
    clock.start();
    const auto inTime = [&] {
        if (clock.elapsed() > qint64(wholeSeconds) * 1000)
            throw ImportError(file + QStringLiteral(": ") +
                              text(catalan, "la importación se ha detenido tras %1 s; no se ha importado el concurso",
                                   "la importació s'ha aturat després de %1 s; no s'ha importat el concurs")
                                  .arg(wholeSeconds));
    };
    int newContest = 0;
    QString reading;  // the file's table being read, if any
    try {
        // A table the file lacks (another program's writer may leave out
        // one it has no rows for) is read as one without rows.
        const auto has = [&](const QString& table) { return f->hasTable(table); };
        const bool hasQsos = has(QStringLiteral("QSO"));
        QStringList qsoFields;
        for (const QString& field : hasQsos ? f->fields(QStringLiteral("QSO")) : QStringList())
            qsoFields << field.toUpper();
        for (const QString& needed : kQsoFields)
            if (hasQsos && !qsoFields.contains(needed))
                throw ImportError(file + QStringLiteral(": ") +
                                  text(catalan, "la tabla QSO no tiene el campo %1; no se ha importado el concurso",
                                       "la taula QSO no té el camp %1; no s'ha importat el concurs")
                                      .arg(needed));
        // Fields the log holds as numbers, by the file's positions.
        QList<bool> numeric;
        {
            QHash<QString, QString> types;
            for (const QSqlRecord& r : db.select(QStringLiteral("PRAGMA table_info([QSO])")))
                types.insert(r.value(1).toString().toUpper(), r.value(2).toString().toUpper());
            for (const QString& field : std::as_const(qsoFields))
                numeric << (types.value(field) == QLatin1String("INTEGER") || types.value(field) == QLatin1String("REAL"));
        }
        const auto rowsOf = [&](const QString& table, const QString& key, int value) {
            if (!has(table))
                return QList<QSqlRecord>();
            reading = table;
            const QList<QSqlRecord> rows =
                f->select(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(bracket(table), bracket(key)), {value});
            reading.clear();
            return rows;
        };
        const QList<QSqlRecord> general =
            rowsOf(QStringLiteral("Dades generals"), QStringLiteral("NUM CONTEST"), contest.numContest);
        if (general.isEmpty())
            throw DbError(QStringLiteral("contest %1 is missing").arg(contest.numContest));
        const QList<QSqlRecord> lists = rowsOf(QStringLiteral("Llistes"), QStringLiteral("NUM CONTEST"), contest.numContest);
        // Each table is read once, whole: the file has no indexes, and a
        // read per list would scan it once for every list.
        QSet<qint64> fileLists;
        reading = QStringLiteral("Llistes");
        if (has(QStringLiteral("Llistes")))
            for (Cursor c = f->cursor(QStringLiteral("SELECT [ID LLISTA] FROM [Llistes]")); c.next();)
                fileLists.insert(c.integer(0));
        reading.clear();
        const qint64 total = hasQsos ? f->scalar(QStringLiteral("SELECT count(*) FROM [QSO]")).toLongLong() : 0;
        // QSOs of no list of the file, counted as the QSOs are copied.
        qint64 orphans = 0;
        db.transaction([&] {
            copyAll(db, QStringLiteral("Dades generals"), {general.first()}, {QStringLiteral("NUM CONTEST")}, {});
            newContest = int(db.lastInsertId());
            const QHash<QString, QVariant> inContest{{QStringLiteral("NUM CONTEST"), newContest}};
            for (const QString& table : {QStringLiteral("Altres operadors"), QStringLiteral("Estacions especials"),
                                         QStringLiteral("Modes per concurs")})
                copyAll(db, table, rowsOf(table, QStringLiteral("NUM CONTEST"), contest.numContest), {}, inContest);
            QHash<qint64, int> newLists;  // the file's list id, the log's
            QHash<qint64, QString> titles;
            for (const QSqlRecord& list : lists) {
                copyAll(db, QStringLiteral("Llistes"), {list}, {QStringLiteral("ID LLISTA")}, inContest);
                const qint64 oldList = list.value(QStringLiteral("ID LLISTA")).toLongLong();
                newLists.insert(oldList, int(db.lastInsertId()));
                titles.insert(oldList, list.value(QStringLiteral("TITOL DE LA LLISTA")).toString());
            }
            // `ofContest`: rows of the contest that name no list come too,
            // still naming none (parts of databases older than the parts of
            // each list).
            // `plain`: whether a row passes `check` plainly, told from its
            // values as stored; such a row is copied as the file stores it.
            const auto copyOfList = [&](const QString& table, const QString& key, const QStringList& skip,
                                        const std::function<bool(const RowCopy::SeenRow&)>& plain,
                                        const std::function<void(const QVariantList&)>& check, bool ofContest) {
                if (!has(table))
                    return;
                reading = table;
                Cursor c = f->cursor(QStringLiteral("SELECT * FROM %1").arg(bracket(table)));
                QStringList names;
                for (int i = 0; i < c.columnCount(); ++i)
                    names << c.columnName(i);
                const int keyAt = c.column(key);
                const int contestAt = ofContest ? c.column(QStringLiteral("NUM CONTEST")) : -1;
                const RowCopy copy(db, table, names, skip, inContest);
                const bool qsos = table == QLatin1String("QSO");
                QVariantList row;
                RowCopy::SeenRow seen;
                qint64 read = 0;
                copy.copyAll([&](FedRows& out) {
                    while (c.next()) {
                        if (++read % 512 == 0) {
                            inTime();
                            if (progress && qsos)
                                progress(int(std::min<qint64>(read, total)), int(total));
                        }
                        if (keyAt < 0)
                            continue;
                        if (qsos && !fileLists.contains(c.integer(keyAt)))
                            ++orphans;
                        const auto to = newLists.constFind(c.integer(keyAt));
                        const bool noList =
                            contestAt >= 0 && c.isNull(keyAt) && c.integer(contestAt) == contest.numContest;
                        if (to == newLists.cend() && !noList)
                            continue;
                        const int feedKeyAt = noList ? -1 : keyAt;
                        const QVariant feedKey = noList ? QVariant() : QVariant(*to);
                        if (!check) {
                            copy.feed(out, c, feedKeyAt, feedKey);
                            return true;
                        }
                        // Taken as the file stores it where that plainly passes the check.
                        copy.feed(out, c, feedKeyAt, feedKey, seen);
                        if (plain(seen))
                            return true;
                        out.dropRow();
                        row.clear();
                        for (int i = 0; i < names.size(); ++i)
                            row << c.value(i);
                        check(row);
                        if (!noList)
                            row[keyAt] = *to;
                        copy.feed(out, row);
                        return true;
                    }
                    return false;
                });
                reading.clear();
            };
            copyOfList(QStringLiteral("Periodes"), QStringLiteral("NUM LLISTA"), {}, {}, {}, true);
            const QsoPositions at{numeric, qsoFields};
            copyOfList(QStringLiteral("QSO"), QStringLiteral("ID LLISTA"), {QStringLiteral("ID")},
                       [&](const RowCopy::SeenRow& row) { return plainlyAQso(row, at); },
                       [&](const QVariantList& row) {
                           const QString fault = qsoFault(qsoFields, numeric, row, catalan);
                           if (fault.isEmpty())
                               return;
                           const QVariant list = row.at(qsoFields.indexOf(QStringLiteral("ID LLISTA")));
                           const int serialAt = qsoFields.indexOf(QStringLiteral("NUM QSO"));
                           throw ImportError(
                               file + QStringLiteral(": ") +
                               text(catalan, "el QSO %1 de la lista %2 no se puede guardar: %3; no se ha importado el concurso",
                                    "el QSO %1 de la llista %2 no es pot desar: %3; no s'ha importat el concurs")
                                   .arg(serialAt >= 0 ? row.at(serialAt).toString() : QStringLiteral("?"),
                                        titles.value(list.toLongLong(), list.toString()), fault));
                       },
                       false);
            if (progress)
                progress(int(total), int(total));
        });
        // They belong to no list of the file, so to none of its contests:
        // left out and told, as the carry of an installation does.
        if (orphans > 0 && report)
            *report << file + QStringLiteral(": ") +
                           text(catalan, "%1 QSO no se han importado: su lista no está en el fichero",
                                "%1 QSO no s'han importat: la seva llista no és al fitxer")
                               .arg(orphans);
    } catch (const DbError& e) {
        damaged(contest.path, readFailure(e, reading));
    } catch (const std::bad_alloc&) {
        damaged(contest.path, kOutOfMemory);
    }
    return newContest;
}

namespace {

TransferLogs listLogs(const QString& path, const QByteArray* image)
{
    TransferLogs logs;
    const std::optional<Database> f = openTransfer(path, OutsideLimits{}.statementMilliseconds, image);
    if (!f)
        return logs;
    QString reading = QStringLiteral("Dades generals");
    try {
        const QList<QSqlRecord> general = f->select(QStringLiteral("SELECT * FROM [Dades generals] LIMIT 1"));
        if (general.isEmpty()) {
            logs.status = TransferListing::NoContests;
            return logs;
        }
        logs.status = TransferListing::Contests;
        logs.denominacio = general.first().value(QStringLiteral("DENOMINACIO")).toString();
        logs.codiPredefinit = general.first().value(QStringLiteral("CODI PREDEFINIT")).toInt();
        // Only the lists of the contest the file is named by.
        reading = QStringLiteral("Llistes");
        for (const QSqlRecord& r : f->select(QStringLiteral("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ?"),
                                             {general.first().value(QStringLiteral("NUM CONTEST"))}))
            logs.lists << r.value(QStringLiteral("TITOL DE LA LLISTA")).toString();
    } catch (const DbError& e) {
        damaged(path, readFailure(e, reading));
    } catch (const std::bad_alloc&) {
        damaged(path, kOutOfMemory);
    }
    return logs;
}

}  // namespace

TransferLogs readTransferLogs(const QString& path)
{
    return listLogs(path, nullptr);
}

TransferLogs readTransferLogs(const QString& name, const QByteArray& image)
{
    return listLogs(name, &image);
}

}  // namespace kx
