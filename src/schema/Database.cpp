#include "schema/Database.h"

#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QUrl>
#include <QVarLengthArray>

// The engine as the system ships it runs a hook before each row it writes.
#define SQLITE_ENABLE_PREUPDATE_HOOK
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>
#include <exception>

namespace kx {

DbError::DbError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {
DbError::LanguageSource& languageSource()
{
    static DbError::LanguageSource source = nullptr;
    return source;
}
}  // namespace

void DbError::setLanguageSource(LanguageSource source)
{
    languageSource() = source;
}

int DbError::language()
{
    return languageSource() ? languageSource()() : 0;
}

DbError::DbError(const QString& spanish, const QString& catalan)
    : std::runtime_error(spanish.toStdString()), es_(spanish), ca_(catalan)
{
}

namespace {
// What the user is told of the engine's failures, by primary result code;
// %1 is the file's name.
struct EngineFailure {
    int code;
    const char* es;
    const char* ca;
};
constexpr EngineFailure kEngineFailures[] = {
    {SQLITE_FULL, "No queda espacio en el disco: no se ha podido guardar en %1.",
     "No queda espai al disc: no s'ha pogut desar a %1."},
    {SQLITE_IOERR, "Error de lectura o escritura del disco en %1.", "Error de lectura o escriptura del disc a %1."},
    {SQLITE_BUSY, "Otro puesto está usando la base de datos %1.", "Un altre lloc està fent servir la base de dades %1."},
    {SQLITE_LOCKED, "Una tabla de la base de datos %1 está en uso por otra operación de este puesto.",
     "Una taula de la base de dades %1 està en ús per una altra operació d'aquest lloc."},
    {SQLITE_READONLY, "No se puede escribir en la base de datos %1.", "No es pot escriure a la base de dades %1."},
    {SQLITE_PERM, "No se puede escribir en la base de datos %1.", "No es pot escriure a la base de dades %1."},
    {SQLITE_AUTH, "La base de datos %1 no permite esta operación.", "La base de dades %1 no permet aquesta operació."},
    {SQLITE_CORRUPT, "La base de datos %1 está dañada.", "La base de dades %1 està malmesa."},
    {SQLITE_NOTADB, "La base de datos %1 está dañada.", "La base de dades %1 està malmesa."},
    {SQLITE_FORMAT, "La base de datos %1 está dañada.", "La base de dades %1 està malmesa."},
    {SQLITE_CANTOPEN, "No se puede abrir la base de datos %1.", "No es pot obrir la base de dades %1."},
    {SQLITE_NOLFS, "El disco no admite un fichero tan grande como la base de datos %1.",
     "El disc no admet un fitxer tan gran com la base de dades %1."},
    {SQLITE_NOMEM, "No queda memoria para trabajar con la base de datos %1.",
     "No queda memòria per treballar amb la base de dades %1."},
    {SQLITE_INTERRUPT, "Se ha detenido una consulta a la base de datos %1 que tardaba demasiado.",
     "S'ha aturat una consulta a la base de dades %1 que trigava massa."},
    {SQLITE_ABORT, "Se ha interrumpido una operación en la base de datos %1: no se ha guardado.",
     "S'ha interromput una operació a la base de dades %1: no s'ha desat."},
    {SQLITE_SCHEMA, "La estructura de la base de datos %1 ha cambiado durante la operación; vuelva a intentarlo.",
     "L'estructura de la base de dades %1 ha canviat durant l'operació; torni-ho a provar."},
    {SQLITE_CONSTRAINT, "La base de datos %1 no admite el dato: está repetido, vacío o fuera de sus reglas.",
     "La base de dades %1 no admet la dada: és repetida, buida o fora de les seves regles."},
    {SQLITE_TOOBIG, "Un dato es demasiado grande para la base de datos %1.",
     "Una dada és massa gran per a la base de dades %1."},
    {SQLITE_MISMATCH, "Un dato no es del tipo que espera la base de datos %1.",
     "Una dada no és del tipus que espera la base de dades %1."},
    {SQLITE_RANGE, "Un dato no es del tipo que espera la base de datos %1.",
     "Una dada no és del tipus que espera la base de dades %1."},
};
}  // namespace

DbError::DbError(int code, const QString& path, const QString& engineText, const QString& detail, bool outside)
    : std::runtime_error(detail.toStdString()), code_(code)
{
    const QString file = outside ? QFileInfo(path).absoluteFilePath() : QFileInfo(path).fileName();
    // The file holds a value longer than this program reads of a file from outside.
    if (outside && (code & 0xff) == SQLITE_TOOBIG) {
        es_ = QStringLiteral("La base de datos %1 tiene un dato más largo de lo que se lee de otro puesto o de otro "
                             "programa: no se usa.")
                  .arg(file);
        ca_ = QStringLiteral("La base de dades %1 té una dada més llarga del que es llegeix d'un altre lloc o d'un altre "
                             "programa: no es fa servir.")
                  .arg(file);
        return;
    }
    // The file was renamed or deleted under an open connection (a share
    // gone, a folder moved): it cannot be reached, whatever its rights.
    if (code == SQLITE_READONLY_DBMOVED) {
        es_ = QStringLiteral("No se puede acceder a la base de datos %1.").arg(file);
        ca_ = QStringLiteral("No es pot accedir a la base de dades %1.").arg(file);
        return;
    }
    // A broken rule names its table and field ("UNIQUE constraint failed:
    // QSO.ID"): names are the same in every language.
    const QString where = engineText.section(QStringLiteral("constraint failed: "), 1).trimmed();
    if (!where.isEmpty() && (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)) {
        es_ = QStringLiteral("La base de datos %1 ya tiene ese valor en %2.").arg(file, where);
        ca_ = QStringLiteral("La base de dades %1 ja té aquest valor a %2.").arg(file, where);
        return;
    }
    if (!where.isEmpty() && code == SQLITE_CONSTRAINT_NOTNULL) {
        es_ = QStringLiteral("La base de datos %1 necesita un valor en %2.").arg(file, where);
        ca_ = QStringLiteral("La base de dades %1 necessita un valor a %2.").arg(file, where);
        return;
    }
    for (const EngineFailure& f : kEngineFailures) {
        if (f.code == (code & 0xff)) {
            es_ = QString::fromUtf8(f.es).arg(file);
            ca_ = QString::fromUtf8(f.ca).arg(file);
            return;
        }
    }
    // Any other failure by its number: the engine's own words, in English,
    // stay in what() for whoever looks into it.
    es_ = QStringLiteral("Error %2 en la base de datos %1.").arg(file).arg(code & 0xff);
    ca_ = QStringLiteral("Error %2 a la base de dades %1.").arg(file).arg(code & 0xff);
}

QString DbError::message() const
{
    return message(language());
}

QString DbError::message(int idioma) const
{
    if (es_.isEmpty())
        return QString::fromUtf8(what());
    return idioma == 1 ? ca_ : es_;
}

bool DbError::heldByAnother() const
{
    if (code_ != 0)
        // SQLITE_LOCKED comes only from this connection's own statements
        // (no cache is shared): no other station, and waiting cures nothing.
        return (code_ & 0xff) == SQLITE_BUSY;
    // Without a code, only the engine's own words for a held file count:
    // the message may name a folder, and a folder named "busy" or "Blocked"
    // must not turn a dropped write into a wait for another station.
    return message().contains(QLatin1String("database is locked"), Qt::CaseInsensitive);
}

namespace {
// Another station may hold the file longer than one busy timeout. Starting
// or committing a transaction is safe to try again: nothing of it is lost.
constexpr int kBusyAttempts = 4;
}  // namespace

// What a transaction's writes add to one list's figures, not yet in the file:
// sums by figure, and QSOs by figure and value (folded as the file compares it).
// A figure is found by its name's own text first: the rule names the same
// figures in the same order for every QSO, from names it keeps, so most
// look-ups compare one pointer rather than hash a name.
struct PendingFigures {
    struct Amount {
        QString figure;
        double amount = 0;
    };
    struct Values {
        QString figure;
        QHash<QString, QPair<QString, qint64>> byValue;  // by folded value: as written first, QSOs
    };
    std::vector<Amount> amounts;  // one a figure
    std::vector<Values> values;   // one a figure
    size_t nextAmount = 0, nextValues = 0;  // where the next look-up begins
};

namespace {

// The entry of `figure` among `entries`, added where there is none. An entry
// holds its name's text, so no other text is at that address meanwhile.
template <class Slot>
Slot& figureSlot(std::vector<Slot>& entries, size_t& next, const QString& figure)
{
    const size_t n = entries.size();
    for (size_t k = 0, i = next; k < n; ++k, ++i) {
        if (i >= n)
            i = 0;
        if (entries[i].figure.constData() == figure.constData() && entries[i].figure.size() == figure.size()) {
            next = i + 1;
            return entries[i];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (entries[i].figure == figure) {
            entries[i].figure = figure;  // found by its text from now on
            next = i + 1;
            return entries[i];
        }
    }
    entries.push_back({figure, {}});
    next = 0;
    return entries.back();
}

}  // namespace

namespace {

Database::QsoFigureRule& figureRule()
{
    static Database::QsoFigureRule rule;
    return rule;
}
int& figureRuleGeneration()
{
    static int generation = 0;
    return generation;
}

// Values compare as the file's NOCASE columns do: ASCII letters folded.
QString foldCase(const QString& value)
{
    // Shared, not copied, where there is nothing to fold.
    const auto upper = [](QChar ch) { return ch >= u'A' && ch <= u'Z'; };
    const auto first = std::find_if(value.cbegin(), value.cend(), upper);
    if (first == value.cend())
        return value;
    QString folded = value;
    for (auto it = folded.begin() + (first - value.cbegin()); it != folded.end(); ++it)
        if (upper(*it))
            *it = QChar(it->unicode() + 32);
    return folded;
}

// A row of the rule's fields read as Qt values.
class QtFigureRow final : public Database::FigureRow {
public:
    explicit QtFigureRow(const QVariantList& row) : row_(row) {}
    bool isNull(int field) const override { return row_.at(field).isNull(); }
    double number(int field) const override { return row_.at(field).toDouble(); }
    qint64 integer(int field) const override { return row_.at(field).toLongLong(); }
    QString text(int field) const override { return row_.at(field).toString(); }

private:
    const QVariantList& row_;
};

// What row `row` (of the rule's fields) adds to its list, `sign` times.
void addQsoFigures(QHash<qint64, PendingFigures>& lists, const Database::FigureRow& row, qint64 sign)
{
    if (figureRule().fields.isEmpty() || row.isNull(0))
        return;
    thread_local QList<Database::FigureAmount> out;
    out.clear();
    figureRule().figures(row, out);
    PendingFigures& list = lists[row.integer(0)];
    for (const Database::FigureAmount& a : std::as_const(out)) {
        if (a.value.isEmpty()) {
            figureSlot(list.amounts, list.nextAmount, a.figure).amount += double(sign) * a.amount;
            continue;
        }
        auto& v = figureSlot(list.values, list.nextValues, a.figure).byValue[foldCase(a.value)];
        if (v.first.isEmpty())
            v.first = a.value;
        v.second += sign;
    }
}

// The figures a whole count gives: sums, each figure counted by values
// with the number of its values, and the values with their QSOs.
Database::ListFigureSet countedSet(const PendingFigures& p)
{
    Database::ListFigureSet set;
    for (const PendingFigures::Amount& a : p.amounts)
        if (a.amount != 0)
            set.amounts.insert(a.figure, a.amount);
    for (const PendingFigures::Values& f : p.values) {
        QList<QPair<QString, qint64>> values;
        for (const auto& v : f.byValue)
            if (v.second > 0)
                values.append(v);
        if (values.isEmpty())
            continue;
        set.amounts[f.figure] += double(values.size());
        set.values.insert(f.figure, values);
    }
    return set;
}

}  // namespace

struct TableInfo {
    QString name;
    bool view = false;
    bool columnsRead = false;
    QStringList fields;
    QStringList primaryKey;
    bool integerKey = false;  // one INTEGER key column: the rowid itself

    QString keyField() const { return integerKey ? primaryKey.first() : QStringLiteral("rowid"); }
};

// A statement kept prepared for its SQL text. Busy while a caller steps
// through it: the same text asked for again meanwhile (a look-up inside a
// loop over its own rows) gets a statement of its own.
struct CachedStatement {
    sqlite3_stmt* statement = nullptr;
};

struct Connection {
    QString name;
    QString path;
    sqlite3* handle = nullptr;
    int depth = 0;
    QHash<QString, TableInfo> tables;  // by lower-case name
    bool tablesLoaded = false;
    QHash<QString, CachedStatement> statements;
    // The cached statements a caller holds, found by the statement as it is
    // let go: several go back for each write.
    QSet<sqlite3_stmt*> busyStatements;
    // A file from outside: a statement is stopped past this time, and past
    // this much memory taken by the values its rows give (0: no bound).
    int statementMilliseconds = 0;
    qint64 readBudget = 0;
    bool outside = false;  // named by its whole path in what is told of it
    qint64 readBytes = 0;  // taken so far by the statement that runs
    int running = 0;       // statements stepping, nested look-ups among them
    // Kept prepared on another station's file: the schema's counter of
    // changes, read under the lock of each statement that reads.
    sqlite3_stmt* schemaCounter = nullptr;
    int statementTicks = 0;  // progress calls since the statement began
    std::chrono::steady_clock::time_point statementStarted;
    bool lastInsertStored = true;
    // Another station's file: its schema, checked at the start of every
    // write, and the counter of its changes then.
    const ExpectedSchema* watched = nullptr;
    int checkedSchemaVersion = -1;
    // False once a check refused it: the engine holds its schema as read
    // then, whatever the counter says later.
    bool schemaChecked = false;
    // The program's own views, read here in place of the file's (which never
    // run), as they were made.
    QStringList ownViews;
    // QSOs of the file written by this connection's statements and not yet
    // in its record of changes: changed or deleted ones by key (old and new),
    // and those stored, which are changes only under a key below another's.
    QList<qint64> changedQsos;
    QList<qint64> storedQsos;
    // Inside a transaction they are recorded as it commits, not after each
    // statement; each savepoint keeps how many there were as it began, so
    // that undoing it forgets only its own.
    QList<std::pair<qsizetype, qsizetype>> notedAtSavepoint;
    bool recording = false;      // writing the record itself
    int startAttempts = kBusyAttempts;  // tries of the next transaction's start
    int patienceMs = -1;         // its busy timeout as last set (-1: not known yet)
    qint64 changesAtBegin = 0;   // the engine's count of rows written, as the transaction began
    // Whether the file keeps the record of its QSOs' changes, as asked in
    // the write transaction that runs (-1: not asked yet). Its lock keeps
    // every other station from changing the schema meanwhile; our own
    // schema changes forget it.
    int keepsChangeLog = -1;
    int keepsFigures = -1;  // and its lists' figures, asked the same way
    // Outside a write, whether it keeps the figures as last found, and the
    // schema's counter then: a station's refresh every few seconds reads
    // the counter rather than the whole schema, which only a change of the
    // counter (or our own schema change) can have changed.
    int figuresFound = -1;
    int figuresFoundAt = -1;
    // The lists' kept figures: the rule's fields by position in [QSO] (-1
    // for one the file lacks), for the rule of `ruleGeneration` and a table
    // of `qsoColumnCount` columns; what the transaction's writes add to each
    // list, not yet written; whether the transaction checked the file's
    // figures; whether it wrote a QSO it could not keep them for.
    QList<int> ruleColumns;
    int ruleGeneration = -1;
    int qsoColumnCount = -1;
    QHash<qint64, PendingFigures> pendingFigures;
    // The pending figures as each open savepoint began: undoing one puts
    // them back, so that they are kept once, as the transaction commits.
    QList<QHash<qint64, PendingFigures>> pendingAtSavepoint;
    // The figures' names as read, each made a text once, not at every
    // read of the figures (a listening station reads them every few seconds).
    QList<std::pair<QByteArray, QString>> figureNames;
    QHash<qint64, bool> keptLists;  // whether each list's figures are kept, as this transaction found
    QSet<qint64> emptyLists;        // kept from none by this transaction, no value of theirs written since
    bool figuresChecked = false;
    bool qsoWrittenUnkept = false;
    // The rows a FedRows' statement reads, while it runs.
    FedRows::Feed* feeding = nullptr;
    bool fedModule = false;
    // What copyMeasured()'s statement has measured so far, while it runs.
    Database::ValueSizes* measuring = nullptr;
    bool utf16 = false;  // of that statement's file
    bool measureFunction = false;

    ~Connection()
    {
        sqlite3_finalize(schemaCounter);
        for (const CachedStatement& s : std::as_const(statements))
            sqlite3_finalize(s.statement);
        statements.clear();
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
};

namespace {

// A statement's bounds start with the outermost one that runs: a look-up
// made while another statement is stepping counts against that one, which
// must not get a fresh time or memory bound from it.
void restartClock(Connection& c)
{
    if (c.running == 0)
        c.statementTicks = 0;
}

void startStatement(Connection& c)
{
    if (c.running++ == 0) {
        c.statementTicks = 0;
        c.readBytes = 0;
    }
}

// Two values of a field as stored: of one type and the same bytes.
bool sameValue(sqlite3_value* a, sqlite3_value* b)
{
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT:
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    default: {
        const int n = sqlite3_value_bytes(a);
        return n == sqlite3_value_bytes(b) && (n == 0 || std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(n)) == 0);
    }
    }
}

QVariant valueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: {
        // The text first, then its length: the engine measures what it gave.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QString::fromUtf8(text, sqlite3_value_bytes(v));
    }
    }
}

// The rule's fields of a [QSO] row being written, its values before the
// write (`old`) or after, read where they are: valueOf() only for what the
// plain reads do not fit.
class WrittenFigureRow final : public Database::FigureRow {
public:
    WrittenFigureRow(const Connection& c, sqlite3* db, bool old)
    {
        values_.reserve(c.ruleColumns.size());
        for (const int i : std::as_const(c.ruleColumns)) {
            sqlite3_value* v = nullptr;
            if (i < 0 || (old ? sqlite3_preupdate_old(db, i, &v) : sqlite3_preupdate_new(db, i, &v)) != SQLITE_OK)
                v = nullptr;
            values_.append(v);
        }
    }
    bool isNull(int field) const override { return type(field) == SQLITE_NULL; }
    double number(int field) const override
    {
        sqlite3_value* v = values_.at(field);
        switch (type(field)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            return double(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        default:
            return valueOf(v).toDouble();
        }
    }
    qint64 integer(int field) const override
    {
        switch (type(field)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            return sqlite3_value_int64(values_.at(field));
        default:
            return valueOf(values_.at(field)).toLongLong();
        }
    }
    QString text(int field) const override
    {
        sqlite3_value* v = values_.at(field);
        switch (type(field)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QString::number(qlonglong(sqlite3_value_int64(v)));
        case SQLITE_TEXT: {
            // The text first, then its length: the engine measures what it gave.
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return QString::fromUtf8(text, sqlite3_value_bytes(v));
        }
        default:
            return valueOf(v).toString();
        }
    }

private:
    int type(int field) const
    {
        sqlite3_value* v = values_.value(field);
        return v ? sqlite3_value_type(v) : SQLITE_NULL;
    }
    QVarLengthArray<sqlite3_value*, 16> values_;
};

// What a write of a [QSO] row takes from its list's figures and adds to them.
void noteQsoFigures(Connection& c, sqlite3* db, int op)
{
    // Outside a transaction of ours (a file being built under a BEGIN of its
    // own) the figures noted are dropped after the statement unkept: a copy
    // of thousands of QSOs would work out each one's for nothing.
    if (c.depth == 0)
        return;
    if (!figureRule().figures || c.ruleGeneration != figureRuleGeneration()
        || sqlite3_preupdate_count(db) != c.qsoColumnCount) {
        c.qsoWrittenUnkept = true;
        return;
    }
    // A list whose figures are to be counted in whole takes nothing from its writes.
    const auto unkept = [&](bool old) {
        sqlite3_value* v = nullptr;
        const int at = c.ruleColumns.value(0, -1);
        if (at < 0 || (old ? sqlite3_preupdate_old(db, at, &v) : sqlite3_preupdate_new(db, at, &v)) != SQLITE_OK || !v)
            return true;
        return !c.keptLists.value(sqlite3_value_int64(v), true);
    };
    if ((op == SQLITE_INSERT || unkept(true)) && (op == SQLITE_DELETE || unkept(false)))
        return;
    if (op != SQLITE_INSERT)
        addQsoFigures(c.pendingFigures, WrittenFigureRow(c, db, true), -1);
    if (op != SQLITE_DELETE)
        addQsoFigures(c.pendingFigures, WrittenFigureRow(c, db, false), 1);
}

// Every row of [QSO] the connection is about to write, whatever statement
// writes it (a cascade of a deleted list among them); noted here, recorded
// by the statement's caller before its transaction ends.
void noteQsoWrite(void* connection, sqlite3* db, int op, const char* schema, const char* table, sqlite3_int64 before,
                  sqlite3_int64 after)
{
    auto* c = static_cast<Connection*>(connection);
    if (c->recording || std::strcmp(schema, "main") != 0)
        return;
    // A list made in this transaction has no figures kept until they are
    // counted whole: its QSOs (an import's thousands) add to none meanwhile.
    if (op == SQLITE_INSERT && c->depth > 0 && sqlite3_stricmp(table, "Llistes") == 0) {
        c->keptLists.insert(after, false);
        return;
    }
    if (sqlite3_stricmp(table, "QSO") != 0)
        return;
    switch (op) {
    case SQLITE_DELETE:
        c->changedQsos << before;
        noteQsoFigures(*c, db, op);
        break;
    case SQLITE_INSERT:
        c->storedQsos << after;
        noteQsoFigures(*c, db, op);
        break;
    case SQLITE_UPDATE: {
        bool same = before == after;
        for (int i = 0, n = sqlite3_preupdate_count(db); same && i < n; ++i) {
            sqlite3_value* was = nullptr;
            sqlite3_value* now = nullptr;
            same = sqlite3_preupdate_old(db, i, &was) == SQLITE_OK && sqlite3_preupdate_new(db, i, &now) == SQLITE_OK
                   && sameValue(was, now);
        }
        if (same)
            break;  // written as it was: no change
        noteQsoFigures(*c, db, op);
        c->changedQsos << before;
        if (after != before)
            c->changedQsos << after;
        break;
    }
    default:
        break;
    }
}

// The count of commits the file's header holds, read through the engine's
// own file under the lock the caller holds; -1 when it cannot be read.
qint64 fileCommits(const Connection& c)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(c.handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return -1;
    unsigned char b[4] = {};
    if (file->pMethods->xRead(file, b, 4, 24) != SQLITE_OK)
        return -1;
    return (qint64(b[0]) << 24) | (qint64(b[1]) << 16) | (qint64(b[2]) << 8) | qint64(b[3]);
}

}  // namespace

namespace {

QHash<QString, std::weak_ptr<Connection>>& registry()
{
    static QHash<QString, std::weak_ptr<Connection>> r;
    return r;
}

QString keyOfPath(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

// A failure the driver reports on file `path`, in the user's language when
// it carries the engine's result code.
[[noreturn]] void fail(const QString& path, const QString& what, const QSqlError& e, bool outside = false)
{
    const QString detail = what + ": " + e.text();
    bool isCode = false;
    const int code = e.nativeErrorCode().toInt(&isCode);
    if (isCode && code != 0)
        throw DbError(code, path, e.databaseText(), detail, outside);
    throw DbError(detail);
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    sqlite3* h = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
    if (!h)
        throw DbError(QStringLiteral("No database handle for %1").arg(db.databaseName()));
    return h;
}

// Whether the statement's first word, after any blanks, begins with one of
// `verbs` (upper case), in any case; asked of every statement run.
bool startsWithVerb(const QString& sql, std::initializer_list<const char*> verbs)
{
    qsizetype at = 0;
    while (at < sql.size() && sql.at(at).isSpace())
        ++at;
    const QStringView rest = QStringView(sql).mid(at);
    for (const char* verb : verbs)
        if (rest.startsWith(QLatin1StringView(verb), Qt::CaseInsensitive))
            return true;
    return false;
}

bool changesSchema(const QString& sql)
{
    return startsWithVerb(sql, {"CREATE", "ALTER", "DROP"});
}

bool inserts(const QString& sql)
{
    return startsWithVerb(sql, {"INSERT", "REPLACE"});
}

// Statements differ by their SQL text only; a program has a few hundred.
// Past this many, the idle ones are let go rather than growing without end
// on texts built at run time (seeks on any index).
constexpr int kMaxCachedStatements = 400;

// The engine's own failure on `c`, as it stands now.
DbError engineError(const Connection& c, const QString& what, const QString& sql)
{
    // A file from outside whose statement ran past its bound says so.
    const QString text = sqlite3_errcode(c.handle) == SQLITE_INTERRUPT && c.statementMilliseconds > 0
        ? QStringLiteral("stopped after %1 s on %2").arg(c.statementMilliseconds / 1000.0).arg(c.path)
        : QString::fromUtf8(sqlite3_errmsg(c.handle));
    return DbError(sqlite3_extended_errcode(c.handle), c.path, text, what + ": " + text + "\n" + sql, c.outside);
}

[[noreturn]] void failOn(const Connection& c, const QString& what, const QString& sql)
{
    throw engineError(c, what, sql);
}

// A statement for `sql`, prepared once and reused; `cached` says whether it
// goes back to the cache or is finalized when let go.
sqlite3_stmt* acquire(Connection& c, const QString& sql, bool& cached)
{
    auto it = c.statements.find(sql);
    if (it != c.statements.end() && !c.busyStatements.contains(it->statement)) {
        c.busyStatements.insert(it->statement);
        cached = true;
        return it->statement;
    }
    sqlite3_stmt* st = nullptr;
    const void* tail = nullptr;
    if (sqlite3_prepare16_v3(c.handle, sql.utf16(), int(sql.size() * sizeof(char16_t)), SQLITE_PREPARE_PERSISTENT,
                             &st, &tail)
        != SQLITE_OK) {
        sqlite3_finalize(st);
        failOn(c, QStringLiteral("Cannot prepare statement"), sql);
    }
    // One statement per call: a second one would be left unrun in silence.
    const qsizetype used = tail ? static_cast<const char16_t*>(tail) - reinterpret_cast<const char16_t*>(sql.utf16()) : sql.size();
    if (!QStringView(sql).mid(used).trimmed().isEmpty()) {
        sqlite3_finalize(st);
        throw DbError(QStringLiteral("Cannot prepare statement: one statement at a time\n") + sql);
    }
    cached = false;
    if (it == c.statements.end() && st) {
        if (c.statements.size() >= kMaxCachedStatements) {
            for (auto i = c.statements.begin(); i != c.statements.end();) {
                if (c.busyStatements.contains(i->statement)) {
                    ++i;
                } else {
                    sqlite3_finalize(i->statement);
                    i = c.statements.erase(i);
                }
            }
        }
        c.statements.insert(sql, CachedStatement{st});
        c.busyStatements.insert(st);
        cached = true;
    }
    return st;
}

void letGo(Connection& c, sqlite3_stmt* st, bool cached)
{
    if (!st)
        return;
    if (!cached) {
        sqlite3_finalize(st);
        return;
    }
    // Reset ends the read: a statement left stepping would hold the file.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // A busy statement is never evicted: it is still in the cache.
    if (!c.busyStatements.remove(st))
        sqlite3_finalize(st);
}

// Null the way the engine's Qt driver has always bound it: a null string,
// byte array or moment is Null, not empty text.
bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    default:
        return false;
    }
}

void bindOne(const Connection& c, sqlite3_stmt* st, const QString& sql, int at, const QVariant& value);

void bind(const Connection& c, sqlite3_stmt* st, const QString& sql, const QVariantList& params)
{
    if (!st)
        return;
    if (sqlite3_bind_parameter_count(st) != params.size())
        throw DbError(QStringLiteral("Statement failed: %1 values given for %2 parameters\n%3")
                          .arg(params.size())
                          .arg(sqlite3_bind_parameter_count(st))
                          .arg(sql));
    for (int i = 0; i < params.size(); ++i)
        bindOne(c, st, sql, i + 1, params.at(i));
}

// Text handed over as UTF-16 is converted by the engine a character at a
// time, most of the cost of an import's row. ASCII goes as the same bytes in
// UTF-8; anything else still as UTF-16, so what is stored is as before.
int bindText(sqlite3_stmt* st, int at, const QString& t)
{
    constexpr qsizetype kShort = 256;
    const qsizetype n = t.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(t.constData());
    if (n <= kShort && std::all_of(units, units + n, [](char16_t u) { return u < 0x80; })) {
        char ascii[kShort];
        for (qsizetype i = 0; i < n; ++i)
            ascii[i] = char(units[i]);
        // The engine copies it before this returns.
        return sqlite3_bind_text(st, at, n == 0 ? "" : ascii, int(n), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_text16(st, at, t.utf16(), int(n * sizeof(char16_t)), SQLITE_TRANSIENT);
}

void bindOne(const Connection& c, sqlite3_stmt* st, const QString& sql, int at, const QVariant& value)
{
    // Texts and whole numbers, nearly every value written, bound straight
    // from the variant: no copy of it, no conversion of its number.
    if (!value.isNull()) {
        int rc = -1;
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QString& t = *static_cast<const QString*>(value.constData());
            rc = t.isNull() ? sqlite3_bind_null(st, at) : bindText(st, at, t);
            break;
        }
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(st, at, *static_cast<const qlonglong*>(value.constData()));
            break;
        case QMetaType::Int:
            rc = sqlite3_bind_int64(st, at, *static_cast<const int*>(value.constData()));
            break;
        default:
            break;
        }
        if (rc == SQLITE_OK)
            return;
        if (rc != -1)
            failOn(c, QStringLiteral("Statement failed"), sql);
    }
    const QVariant v = toDb(value);
    int rc;
    if (isNullValue(v)) {
        rc = sqlite3_bind_null(st, at);
    } else {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(st, at, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(st, at, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString t = v.toString();
            rc = bindText(st, at, t);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        failOn(c, QStringLiteral("Statement failed"), sql);
}

QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    default:
        return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(st, i)),
                       sqlite3_column_bytes16(st, i) / int(sizeof(QChar)));
    }
}

QString columnText(sqlite3_stmt* st, int i)
{
    if (sqlite3_column_type(st, i) == SQLITE_NULL)
        return {};
    const void* t = sqlite3_column_text16(st, i);
    return QString(reinterpret_cast<const QChar*>(t), sqlite3_column_bytes16(st, i) / int(sizeof(QChar)));
}

QString columnNameOf(sqlite3_stmt* st, int i)
{
    QString name = QString(reinterpret_cast<const QChar*>(sqlite3_column_name16(st, i))).remove(u'"');
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

// Straight from the engine, the name bound: a file's names are its own.
// A statement the engine refuses throws: a file another station holds must
// never read as a file without tables.
std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> prepareRaw(Connection& c, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.handle, sql, -1, &st, nullptr) != SQLITE_OK) {
        const DbError e = engineError(c, QStringLiteral("Cannot prepare statement"), QString::fromUtf8(sql));
        sqlite3_finalize(st);
        throw e;
    }
    return {st, &sqlite3_finalize};
}

// Every row, or the engine's failure thrown: rows cut short are no answer.
template <typename Row>
void eachRawRow(Connection& c, sqlite3_stmt* st, const Row& row)
{
    restartClock(c);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row(st);
    if (rc != SQLITE_DONE) {
        const DbError e = engineError(c, QStringLiteral("Statement failed"), QString::fromUtf8(sqlite3_sql(st)));
        sqlite3_reset(st);
        throw e;
    }
    sqlite3_reset(st);
}

// The names of the tables and views. Their columns are read when first
// asked for: an opening asks for a few of the file's many tables, and
// reading a view's columns compiles the view. Names read in part are
// forgotten, to be read again at the next question.
void loadTables(Connection& c)
{
    if (c.tablesLoaded)
        return;
    c.tables.clear();
    try {
        eachRawRow(c,
                   prepareRaw(c, "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
                                 "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'")
                       .get(),
                   [&](sqlite3_stmt* st) {
                       TableInfo t;
                       t.name = columnText(st, 0);
                       t.view = columnText(st, 1) == QLatin1String("view");
                       c.tables.insert(t.name.toLower(), t);
                   });
    } catch (const DbError&) {
        c.tables.clear();
        throw;
    }
    c.tablesLoaded = true;
}

void readColumns(Connection& c, TableInfo& t)
{
    QStringList fields;
    QList<QPair<int, QString>> pk;
    QString firstKeyType;
    try {
        const auto columns = prepareRaw(c, "SELECT name, type, pk FROM pragma_table_info(?)");
        sqlite3_bind_text16(columns.get(), 1, t.name.utf16(), int(t.name.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        eachRawRow(c, columns.get(), [&](sqlite3_stmt* st) {
            const QString field = columnText(st, 0);
            const int key = sqlite3_column_int(st, 2);
            fields << field;
            if (key > 0)
                pk << qMakePair(key, field);
            if (key == 1)
                firstKeyType = columnText(st, 1);
        });
    } catch (const DbError& e) {
        // A view that no longer compiles (a table it reads is gone) has no
        // columns to give; a file that could not be read is asked again.
        if (!t.view || (e.code() & 0xff) != SQLITE_ERROR)
            throw;
        fields.clear();
        pk.clear();
    }
    std::sort(pk.begin(), pk.end());
    t.fields = fields;
    t.primaryKey.clear();
    for (const auto& p : pk)
        t.primaryKey << p.second;
    t.integerKey = !t.view && pk.size() == 1 && firstKeyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    t.columnsRead = true;
}

// A table or view by name, with its columns.
const TableInfo* info(Connection& c, const QString& name)
{
    loadTables(c);
    const auto it = c.tables.find(name.toLower());
    if (it == c.tables.end())
        return nullptr;
    if (!it->columnsRead)
        readColumns(c, *it);
    return &it.value();
}

// A table or view by name, its columns perhaps not read.
const TableInfo* named(Connection& c, const QString& name)
{
    loadTables(c);
    const auto it = c.tables.constFind(name.toLower());
    return it == c.tables.constEnd() ? nullptr : &it.value();
}

}  // namespace

namespace {

// Numbers written digit by digit into `text` from `at`, each `width` digits
// long: the calendar's own formatter costs more than the rest of a QSO's
// write but its insert, and an import writes tens of thousands.
void putDigits(QString& text, qsizetype at, std::initializer_list<std::pair<int, int>> numbers)
{
    for (const auto& [value, width] : numbers) {
        for (int i = width - 1, v = value; i >= 0; --i, v /= 10)
            text[at + i] = QChar(char16_t(u'0' + v % 10));
        at += width + 1;
    }
}

QString storedDate(QDate d)
{
    if (d.year() < 0 || d.year() > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    QString text(10, u'-');
    putDigits(text, 0, {{d.year(), 4}, {d.month(), 2}, {d.day(), 2}});
    return text;
}

QString storedTime(QTime t)
{
    QString text(8, u':');
    putDigits(text, 0, {{t.hour(), 2}, {t.minute(), 2}, {t.second(), 2}});
    return text;
}

}  // namespace

QVariant toDb(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(storedDate(v.toDate())) : QVariant();
    case QMetaType::QTime:
        return v.toTime().isValid() ? QVariant(storedTime(v.toTime())) : QVariant();
    case QMetaType::QDateTime:
        return v.toDateTime().isValid()
                   ? QVariant(storedDate(v.toDateTime().date()) + u' ' + storedTime(v.toDateTime().time()))
                   : QVariant();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

namespace {

// The number `text` writes in plain digits from `at`, `n` of them; -1 where
// any is no digit.
int storedDigits(QStringView text, qsizetype at, qsizetype n)
{
    int number = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

}  // namespace

// Every shown date and time of the grid passes here: the form the file
// stores them in is read digit by digit, the format parser (far slower)
// left for any other text.
QDate dateFromDb(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    const QString text = v.toString().left(10);
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        const int y = storedDigits(text, 0, 4);
        const int m = storedDigits(text, 5, 2);
        const int d = storedDigits(text, 8, 2);
        if (y > 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QTime timeFromDb(const QVariant& v)
{
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    const QString text = v.toString().right(8);
    if (text.size() == 8 && text[2] == u':' && text[5] == u':') {
        const int h = storedDigits(text, 0, 2);
        const int m = storedDigits(text, 3, 2);
        const int s = storedDigits(text, 6, 2);
        if (h >= 0 && m >= 0 && s >= 0)
            return QTime(h, m, s);
    }
    return QTime::fromString(text, QStringLiteral("HH:mm:ss"));
}

namespace {

int statementProgress(void* p)
{
    auto* c = static_cast<Connection*>(p);
    const auto now = std::chrono::steady_clock::now();
    if (c->statementTicks++ == 0)
        c->statementStarted = now;
    return now - c->statementStarted > std::chrono::milliseconds(c->statementMilliseconds) ? 1 : 0;
}

// SQLite's precautions for a file from outside, taken before anything of it
// is read: functions with side effects and virtual tables never run from
// its schema, the schema itself cannot be written, and no statement may take
// more than the given time or values longer than the given size.
void guard(Connection& c, const OutsideLimits& limits)
{
    int was = 0;
    sqlite3_db_config(c.handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &was);
    sqlite3_db_config(c.handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &was);
    sqlite3_limit(c.handle, SQLITE_LIMIT_LENGTH, limits.valueBytes);
    c.outside = true;
    c.statementMilliseconds = limits.statementMilliseconds;
    c.readBudget = limits.readBytes;
    sqlite3_progress_handler(c.handle, 1000, &statementProgress, &c);
}

// What runs on a connection from the schema: no trigger, nor view, where the
// file's own schema has none, whatever one was added to the file later.
void disableSchemaCode(Connection& c, const ExpectedSchema& expected)
{
    int was = 0;
    if (!expected.hasTriggers())
        sqlite3_db_config(c.handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &was);
    if (!expected.hasViews())
        sqlite3_db_config(c.handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &was);
}

// On another station's file no view or trigger of the file ever runs: the
// text the engine would run is the one it read last, which another process
// may change between any check and the next statement. The program's own
// views are read in place of the file's, made on this connection alone
// (temporary ones, found before the file's); the program writes the log's
// rows into [QSO] itself, so no trigger is needed.
void runOnlyOwnViews(Connection& c)
{
    int was = 0;
    sqlite3_db_config(c.handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &was);
    sqlite3_db_config(c.handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &was);
}

void runScript(const Connection& c, const QString& script)
{
    char* err = nullptr;
    if (sqlite3_exec(c.handle, script.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : sqlite3_errmsg(c.handle));
        sqlite3_free(err);
        throw DbError(text);
    }
}

void makeOwnViews(Connection& c, const QStringList& views)
{
    if (views == c.ownViews)
        return;
    c.ownViews.clear();
    QString script;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.handle, "SELECT name FROM temp.sqlite_master WHERE type = 'view'", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        script += QStringLiteral("DROP VIEW IF EXISTS temp.%1;").arg(bracket(columnText(st, 0)));
    sqlite3_finalize(st);
    static const QRegularExpression create(QStringLiteral(R"(^\s*CREATE\s+VIEW\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (QString text : views)
        script += text.replace(create, QStringLiteral("CREATE TEMP VIEW")) + QLatin1Char(';');
    runScript(c, script);
    c.ownViews = views;
}

int schemaVersion(const Connection& c)
{
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(c.handle, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return version;
}

// Statements that fire triggers or act on foreign keys.
bool writesRows(const QString& sql)
{
    return startsWithVerb(sql, {"INSERT", "UPDATE", "DELETE", "REPLACE", "WITH", "DROP"});
}

// Another station's database, seen while connected to its folder.
bool inConnectedFolder(const QFileInfo& file)
{
    const QString connected = QFileInfo(ProgramFolder::path()).canonicalFilePath();
    return !connected.isEmpty() && connected != QFileInfo(ProgramFolder::ownPath()).canonicalFilePath()
        && QFileInfo(file.absolutePath()).canonicalFilePath() == connected;
}

const ExpectedSchema& noSchema()
{
    static const ExpectedSchema none;
    return none;
}

const ExpectedSchema& expectedFor(const QFileInfo& file)
{
    for (DatabaseKind kind : {DatabaseKind::Contest, DatabaseKind::Extres, DatabaseKind::Predefinidos})
        if (file.fileName().compare(Schema::fileName(kind), Qt::CaseInsensitive) == 0)
            return ExpectedSchema::of(kind);
    return noSchema();
}

// The pages of a peer's file are checked once a run: the file is shared and
// may be large, and it is opened again at every use. A file put in its place
// meanwhile is another file.
QSet<QString>& checkedPages()
{
    static QSet<QString> checked;
    return checked;
}

// Another station's file refused, named by its whole path: the engine's
// own failures already name it so.
DbError refusedPeer(const QString& path, const DbError& e)
{
    if (e.code() != 0)
        return e;
    return DbError(path + QStringLiteral(": ") + e.message(0), path + QStringLiteral(": ") + e.message(1));
}

QString fileIdentity(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}

}  // namespace

QString bracket(const QString& name)
{
    return '[' + name + ']';
}

Database Database::connect(const QString& path, bool mustExist)
{
    const QString key = keyOfPath(path);
    if (auto existing = registry().value(key).lock())
        return Database(existing);
    Database db = connect(path, mustExist, mustExist && inConnectedFolder(QFileInfo(path)), true);
    registry().insert(key, db.c_);
    return db;
}

Database Database::openAlone(const QString& path, bool peer)
{
    return connect(path, true, peer, false);
}

Database Database::connect(const QString& path, bool mustExist, bool peer, bool shared)
{

    const QFileInfo fi(path);
    if (mustExist) {
        if (!fi.exists())
            throw DbError(QStringLiteral("Database file not found: %1").arg(fi.absoluteFilePath()));
        if (!fi.isFile() || !fi.isReadable())
            throw DbError(QStringLiteral("Database file cannot be read: %1").arg(fi.absoluteFilePath()));
    }

    static std::atomic<int> counter = 0;
    auto c = std::make_shared<Connection>();
    c->name = QStringLiteral("kx-db-%1").arg(++counter);
    c->path = fi.absoluteFilePath();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
        db.setDatabaseName(c->path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            fail(c->path, QStringLiteral("Cannot open database %1").arg(c->path), db.lastError(), peer);
    }
    c->handle = handleOf(c->db());
    sqlite3_preupdate_hook(c->handle, &noteQsoWrite, c.get());
    if (peer) {
        guard(*c, {kPeerStatementMilliseconds, OutsideLimits{}.valueBytes, true});
        runOnlyOwnViews(*c);
    }
    // Reading the schema is what tells a database from any other file.
    QSqlQuery probe(c->db());
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        fail(c->path, QStringLiteral("Not a database: %1").arg(c->path), probe.lastError(), peer);
    probe.finish();
    const ExpectedSchema& expected = expectedFor(fi);
    if (&expected != &noSchema())
        disableSchemaCode(*c, expected);
    if (peer) {
        const QString identity = fileIdentity(c->path);
        const int version = schemaVersion(*c);
        // A connection of a thread's own comes after the shared one, which
        // checked the pages.
        try {
            checkOutsideFile(Database(c), expected, shared && !checkedPages().contains(identity));
            makeOwnViews(*c, ownViewsOf(Database(c), expected));
        } catch (const DbError& e) {
            throw refusedPeer(c->path, e);
        }
        if (shared)
            checkedPages().insert(identity);
        c->watched = &expected;
        c->checkedSchemaVersion = version;
        c->schemaChecked = true;
    }
    // The engine's default 2 MB page cache is outgrown by a contest of some
    // ten thousand QSOs: past it each write of an import or a recount reads a
    // page back and spills another to the file mid-transaction, which also
    // locks other stations' readers out early. The cache only grows with the
    // pages actually used.
    for (const char* pragma : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON",
                               "PRAGMA cache_size=-65536"}) {
        QSqlQuery q(c->db());
        if (!q.exec(QString::fromLatin1(pragma)))
            fail(c->path, QStringLiteral("Cannot set up database %1").arg(c->path), q.lastError(), peer);
    }
    return Database(c);
}

Database Database::open(const QString& name)
{
    return connect(ProgramFolder::file(name), true);
}

Database Database::openFile(const QString& path)
{
    return connect(path, true);
}

namespace {

// A connection to a file from elsewhere, opened read-only: bounded when it
// comes from outside, and refused when it holds no database.
std::shared_ptr<Connection> readable(const std::shared_ptr<Connection>& c, const OutsideLimits* limits)
{
    if (limits) {
        guard(*c, *limits);
        // Only read: nothing of its schema has to run.
        int was = 0;
        sqlite3_db_config(c->handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &was);
        sqlite3_db_config(c->handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &was);
    }
    QSqlQuery probe(c->db());
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        fail(c->path, QStringLiteral("Not a database: %1").arg(c->path), probe.lastError(), limits != nullptr);
    return c;
}

}  // namespace

Database Database::openReadOnly(const QString& path)
{
    return openReadOnly(path, nullptr);
}

Database Database::openReadOnly(const QString& path, const OutsideLimits* limits)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable())
        throw DbError(QStringLiteral("Database file cannot be read: %1").arg(fi.absoluteFilePath()));
    static int counter = 0;
    auto c = std::make_shared<Connection>();
    c->name = QStringLiteral("kx-ro-%1").arg(++counter);
    c->path = fi.absoluteFilePath();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
        if (limits && !limits->shared) {
            db.setDatabaseName(QUrl::fromLocalFile(c->path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        } else {
            db.setDatabaseName(c->path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        }
        if (!db.open())
            fail(c->path, QStringLiteral("Cannot open database %1").arg(c->path), db.lastError());
    }
    c->handle = handleOf(c->db());
    return Database(readable(c, limits));
}

Database Database::openOutsideImage(const QString& name, const QByteArray& image, const OutsideLimits& limits)
{
    static int counter = 0;
    auto c = std::make_shared<Connection>();
    c->name = QStringLiteral("kx-image-%1").arg(++counter);
    c->path = name;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            fail(c->path, QStringLiteral("Cannot open database %1").arg(c->path), db.lastError());
    }
    c->handle = handleOf(c->db());
    // The engine's own copy, which it frees with the connection; read only,
    // as a file from outside is opened.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(std::max<qsizetype>(image.size(), 1))));
    if (!copy)
        throw DbError(SQLITE_NOMEM, name, QStringLiteral("out of memory"), QStringLiteral("Cannot open database %1").arg(name));
    std::memcpy(copy, image.constData(), size_t(image.size()));
    const int rc = sqlite3_deserialize(c->handle, "main", copy, image.size(), image.size(),
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    if (rc != SQLITE_OK)
        throw DbError(rc, name, QString::fromUtf8(sqlite3_errmsg(c->handle)), QStringLiteral("Cannot open database %1").arg(name));
    return Database(readable(c, &limits));
}

Database Database::openOutside(const QString& path)
{
    return openOutside(path, OutsideLimits{});
}

Database Database::openOutside(const QString& path, const OutsideLimits& limits)
{
    return openReadOnly(path, &limits);
}

const ExpectedSchema* Database::outsideSchema() const
{
    return c_ ? c_->watched : nullptr;
}

void Database::boundAsOutside(const OutsideLimits& limits) const
{
    guard(*c_, limits);
}

void Database::boundStatements(int milliseconds) const
{
    if (c_->statementMilliseconds > 0)
        c_->statementMilliseconds = milliseconds;
}

Database Database::create(const QString& path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("Database file already exists: %1").arg(path));
    return connect(path, false);
}

void Database::closeFile(const QString& path)
{
    registry().remove(keyOfPath(path));
}

void Database::closeAll()
{
    registry().clear();
}

QString Database::path() const
{
    return c_ ? c_->path : QString();
}

QSqlDatabase Database::qt() const
{
    return c_->db();
}

namespace {

// How many of the tables a statement counts in the file's schema, asked of
// the file itself: another station may have added them since this
// connection last read its tables.
int tablesFound(Connection& c, const QString& count)
{
    bool cached = false;
    sqlite3_stmt* st = acquire(c, count, cached);
    restartClock(c);
    const int rc = sqlite3_step(st);
    const int found = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    if (rc != SQLITE_ROW) {
        const DbError e = engineError(c, QStringLiteral("Statement failed"), count);
        letGo(c, st, cached);
        throw e;
    }
    letGo(c, st, cached);
    return found;
}

// Whether the file keeps the record of its QSOs' changes, asked once in
// each write transaction: its lock keeps every other station from changing
// the schema meanwhile.
bool keepsChangeLog(Connection& c)
{
    if (c.depth > 0 && c.keepsChangeLog >= 0)
        return c.keepsChangeLog != 0;
    static const QString kFind = QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'QSO canvis' COLLATE NOCASE");
    const bool found = tablesFound(c, kFind) > 0;
    if (c.depth > 0)
        c.keepsChangeLog = found ? 1 : 0;
    return found;
}

// Where the figure rule's fields stand in the file's [QSO], found again
// after the rule or the table changed.
void resolveRuleColumns(Connection& c)
{
    if (c.ruleGeneration == figureRuleGeneration() && c.qsoColumnCount >= 0)
        return;
    c.ruleGeneration = figureRuleGeneration();
    c.ruleColumns.clear();
    c.qsoColumnCount = -1;
    // Asked ahead of any statement, a ROLLBACK among them, so a failure is
    // not thrown: a file that could not be read is no file without those
    // fields, and the columns are asked again next time (a write meanwhile
    // leaves its figures to a count).
    QStringList names;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c.handle, "SELECT lower(name) FROM pragma_table_info('QSO')", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return;
    c.qsoColumnCount = int(names.size());
    for (const QString& field : std::as_const(figureRule().fields))
        c.ruleColumns << int(names.indexOf(field.toLower()));
}

// Whether the file keeps its lists' figures, asked as the record is.
bool keepsFigures(Connection& c)
{
    static const QString kFind = QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('ListFigures', 'ListValues') COLLATE NOCASE");
    if (c.depth > 0) {
        if (c.keepsFigures < 0)
            c.keepsFigures = tablesFound(c, kFind) == 2 ? 1 : 0;
        return c.keepsFigures != 0;
    }
    // Outside a write another station may change the schema at any time,
    // but only with the schema's counter.
    static const QString kCounter = QStringLiteral("PRAGMA schema_version");
    const int counter = tablesFound(c, kCounter);
    if (c.figuresFound < 0 || counter != c.figuresFoundAt) {
        c.figuresFound = tablesFound(c, kFind) == 2 ? 1 : 0;
        c.figuresFoundAt = counter;
    }
    return c.figuresFound != 0;
}

// Writing the record of changes: its rows are not noted as QSO writes, and
// the caller's last insert stays its own, however the write ends.
class RecordingWrite {
public:
    explicit RecordingWrite(Connection& c)
        : c_(c), was_(std::exchange(c.recording, true)), lastRow_(sqlite3_last_insert_rowid(c.handle))
    {
    }
    ~RecordingWrite()
    {
        c_.recording = was_;
        sqlite3_set_last_insert_rowid(c_.handle, lastRow_);
    }
    RecordingWrite(const RecordingWrite&) = delete;
    RecordingWrite& operator=(const RecordingWrite&) = delete;

private:
    Connection& c_;
    const bool was_;
    const sqlite3_int64 lastRow_;
};

}  // namespace

int Database::exec(const QString& sql, const QVariantList& params) const
{
    // A write runs in a transaction: on another station's file its start
    // checks the schema again under the lock that keeps it unchanged, and on
    // a file that keeps the record of its QSOs' changes the record is
    // written with it, the file asked once under that lock whether it keeps
    // one. The start is tried as often as a transaction's on another
    // station's file, else once, as the lone statement would wait. A file
    // opened only to be read takes no write lock, and a transaction its
    // caller began by hand stays the caller's.
    if (c_->depth == 0 && !c_->recording && writesRows(sql) && sqlite3_get_autocommit(c_->handle) != 0
        && sqlite3_db_readonly(c_->handle, "main") != 1) {
        int n = 0;
        c_->startAttempts = c_->watched ? kBusyAttempts : 1;
        transaction([&] { n = exec(sql, params); });
        return n;
    }
    resolveRuleColumns(*c_);
    Cursor c = cursor(sql, params);
    const bool any = c.st_ != nullptr;  // a text of blanks or comments runs nothing
    while (c.next()) {
    }
    const int n = any ? int(sqlite3_changes64(c_->handle)) : 0;
    if (changesSchema(sql)) {
        c_->tablesLoaded = false;
        c_->qsoColumnCount = -1;
        c_->keepsChangeLog = -1;
        c_->keepsFigures = -1;
        c_->figuresFound = -1;
    }
    if (inserts(sql))
        c_->lastInsertStored = n > 0;
    // A transaction records its QSOs' changes once, as it commits: a
    // statement a row (an import) would pay two look-ups a row otherwise.
    // Their figures are kept then too, or before a read of them.
    if (c_->depth == 0) {
        recordChanges();
        applyFigures();
    }
    return n;
}

void Database::recordChanges() const
{
    Connection& c = *c_;
    if (c.recording || (c.changedQsos.isEmpty() && c.storedQsos.isEmpty()))
        return;
    if (!keepsChangeLog(c)) {
        c.changedQsos.clear();
        c.storedQsos.clear();
        return;
    }
    static const QString kHighestOther = QStringLiteral("SELECT [ID] FROM [QSO] ORDER BY [ID] DESC");
    static const QString kForget =
        QStringLiteral("DELETE FROM [QSO canvis] WHERE [ID] IN (SELECT [value] FROM json_each(?))");
    static const QString kRecord =
        QStringLiteral("INSERT INTO [QSO canvis] ([ID]) SELECT [value] FROM json_each(?) ORDER BY [key]");
    const auto keys = [](const QList<qint64>& ids) {
        QStringList list;
        for (const qint64 id : ids)
            list << QString::number(id);
        return QVariant('[' + list.join(',') + ']');
    };
    const RecordingWrite recording(c);
    const auto write = [&] {
        QList<qint64> changed = std::exchange(c.changedQsos, {});
        const QList<qint64> stored = std::exchange(c.storedQsos, {});
        if (!stored.isEmpty()) {
            // A QSO stored under a key below another's (carried in with its
            // own) is no QSO added after the others. The highest other key
            // is found from the top down: those stored are mostly the
            // highest, an import's thousands of them.
            qint64 above = 0;
            const QSet<qint64> ours(stored.cbegin(), stored.cend());
            for (Cursor q = cursor(kHighestOther); q.next();) {
                if (!ours.contains(q.integer(0))) {
                    above = q.integer(0);
                    break;
                }
            }
            for (const qint64 id : stored) {
                if (id < above)
                    changed << id;
                above = std::max(above, id);
            }
        }
        if (changed.isEmpty())
            return;
        // Each QSO once, at its last change.
        QList<qint64> once;
        QSet<qint64> seen;
        for (auto it = changed.crbegin(); it != changed.crend(); ++it)
            if (!seen.contains(*it)) {
                seen.insert(*it);
                once.prepend(*it);
            }
        exec(kForget, {keys(once)});
        exec(kRecord, {keys(once)});
    };
    if (c.depth == 0)
        transaction(write);  // written by a script or a cursor of its own
    else
        write();
}

void Database::stampCommit() const
{
    Connection& c = *c_;
    if (sqlite3_total_changes64(c.handle) == c.changesAtBegin || !keepsChangeLog(c))
        return;
    // The transaction holds the file against every other writer: the count
    // in its header is the last commit's, and this one's is the next.
    const qint64 commits = fileCommits(c);
    if (commits < 0)
        return;
    const RecordingWrite recording(c);
    // Another station wrote since the last recording write, recording nothing.
    const qint64 recorded = quint32(scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
    if (recorded != commits)
        exec(QStringLiteral("INSERT INTO [QSO canvis] ([ID]) VALUES (?)"), {kEveryQsoChanged});
    exec(QStringLiteral("PRAGMA user_version = %1").arg(qint32(quint32(commits + 1))));
}

namespace {

// Runs `body` under one read lock, which no commit passes: a transaction of
// its own unless the caller's is open.
template <class F>
void underOneReadLock(const Database& db, Connection& c, F&& body)
{
    const bool own = sqlite3_get_autocommit(c.handle) != 0;
    if (own)
        db.exec(QStringLiteral("BEGIN"));
    try {
        body();
    } catch (...) {
        if (own) {
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
        }
        throw;
    }
    if (own)
        db.exec(QStringLiteral("COMMIT"));
}

}  // namespace

void Database::readTogether(const std::function<void()>& body) const
{
    underOneReadLock(*this, *c_, body);
}

Database::CommitStamp Database::commitStamp() const
{
    Connection& c = *c_;
    CommitStamp stamp;
    underOneReadLock(*this, c, [&] {
        stamp.recorded = quint32(scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
        stamp.commits = fileCommits(c);
    });
    if (stamp.commits < 0)
        stamp.recorded = -1;
    return stamp;
}

namespace {

const QString kFiguresStamp =
    QStringLiteral("SELECT [AMOUNT] FROM [ListFigures] WHERE [ID LLISTA] = 0 AND [FIGURE] = 'commits'");
const QString kStampFigures = QStringLiteral(
    "INSERT INTO [ListFigures] ([ID LLISTA], [FIGURE], [AMOUNT]) VALUES (0, 'commits', ?) "
    "ON CONFLICT DO UPDATE SET [AMOUNT] = excluded.[AMOUNT]");
constexpr QByteArrayView kStampFigureUtf8("commits");
// Names kept as made, past which they are made again: more than any rule gives a list.
constexpr qsizetype kMostFigureNames = 4096;
// The stamp (list 0) and a list's figures with its mark of being kept ('').
// Two seeks rather than a list of two lists, which the engine would build a
// table for at each read.
const QString kKeptAmounts = QStringLiteral(
    "SELECT [ID LLISTA], [FIGURE], [AMOUNT] FROM [ListFigures] WHERE [ID LLISTA] = 0 AND [FIGURE] = 'commits' "
    "UNION ALL SELECT [ID LLISTA], [FIGURE], [AMOUNT] FROM [ListFigures] WHERE [ID LLISTA] = ?");
const QString kListKept =
    QStringLiteral("SELECT 1 FROM [ListFigures] WHERE [ID LLISTA] = ? AND [FIGURE] = ''");
const QString kEveryListUnkept = QStringLiteral("DELETE FROM [ListFigures] WHERE [FIGURE] = ''");
const QString kListState = QStringLiteral(
    "SELECT (SELECT 1 FROM [Llistes] WHERE [ID LLISTA] = ?1), "
    "(SELECT 1 FROM [ListFigures] WHERE [ID LLISTA] = ?1 AND [FIGURE] = '')");
const QString kForgetListFigures = QStringLiteral("DELETE FROM [ListFigures] WHERE [ID LLISTA] = ?");
const QString kForgetListValues = QStringLiteral("DELETE FROM [ListValues] WHERE [ID LLISTA] = ?");
const QString kAddAmount = QStringLiteral(
    "INSERT INTO [ListFigures] ([ID LLISTA], [FIGURE], [AMOUNT]) VALUES (?, ?, ?) "
    "ON CONFLICT DO UPDATE SET [AMOUNT] = [AMOUNT] + excluded.[AMOUNT]");
const QString kValueQsos =
    QStringLiteral("SELECT [QSOS] FROM [ListValues] WHERE [ID LLISTA] = ? AND [FIGURE] = ? AND [VALUE] = ?");
const QString kSetValue = QStringLiteral(
    "INSERT INTO [ListValues] ([ID LLISTA], [FIGURE], [VALUE], [QSOS]) VALUES (?, ?, ?, ?) "
    "ON CONFLICT DO UPDATE SET [QSOS] = excluded.[QSOS]");
const QString kDropValue =
    QStringLiteral("DELETE FROM [ListValues] WHERE [ID LLISTA] = ? AND [FIGURE] = ? AND [VALUE] = ?");
const QString kAmounts =
    QStringLiteral("SELECT [FIGURE], [AMOUNT] FROM [ListFigures] WHERE [ID LLISTA] = ? AND [FIGURE] <> ''");
const QString kValuesOf =
    QStringLiteral("SELECT [FIGURE], [VALUE], [QSOS] FROM [ListValues] WHERE [ID LLISTA] = ? AND [FIGURE] = ?");
const QString kValuesFrom = QStringLiteral(
    "SELECT [FIGURE], [VALUE], [QSOS] FROM [ListValues] WHERE [ID LLISTA] = ? AND [FIGURE] >= ? AND [FIGURE] < ?");
const QString kEveryValue =
    QStringLiteral("SELECT [FIGURE], [VALUE], [QSOS] FROM [ListValues] WHERE [ID LLISTA] = ?");

// A whole number stays one in the file.
QVariant amountValue(double amount)
{
    const double whole = std::nearbyint(amount);
    if (whole == amount && std::abs(whole) < 9e15)
        return QVariant(qlonglong(whole));
    return QVariant(amount);
}

bool sameAmount(double a, double b)
{
    return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)});
}

// The figures asked of a whole set: every one's sum, the values of those asked.
Database::ListFigureSet onlyValuesOf(Database::ListFigureSet set, const QStringList& valuesOf)
{
    for (auto it = set.values.begin(); it != set.values.end();) {
        bool asked = false;
        for (const QString& f : valuesOf)
            asked = asked || f.isEmpty() || (f.endsWith(u'@') ? it.key().startsWith(f) : it.key() == f);
        it = asked ? std::next(it) : set.values.erase(it);
    }
    return set;
}

}  // namespace

bool Database::ListFigureSet::operator==(const ListFigureSet& other) const
{
    const auto sameSums = [](const QHash<QString, double>& a, const QHash<QString, double>& b) {
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            if (!sameAmount(it.value(), b.value(it.key())))
                return false;
        return true;
    };
    if (!sameSums(amounts, other.amounts) || !sameSums(other.amounts, amounts))
        return false;
    const auto folded = [](const QHash<QString, QList<QPair<QString, qint64>>>& values) {
        QMap<QString, QMap<QString, qint64>> m;
        for (auto f = values.cbegin(); f != values.cend(); ++f)
            for (const auto& [value, qsos] : f.value())
                if (qsos != 0)
                    m[f.key()][foldCase(value)] += qsos;
        for (auto f = m.begin(); f != m.end();)
            f = f->isEmpty() ? m.erase(f) : std::next(f);
        return m;
    };
    return folded(values) == folded(other.values);
}

void Database::keepQsoFigures(const QsoFigureRule& rule)
{
    figureRule() = rule;
    ++figureRuleGeneration();
}

void Database::checkFigures() const
{
    Connection& c = *c_;
    if (c.figuresChecked || c.depth == 0)
        return;
    c.figuresChecked = true;
    // Under the transaction's lock the header's count is the last commit's:
    // past the one the figures were kept at, a station that keeps none
    // wrote, and no list's figures can be trusted.
    const qint64 commits = fileCommits(c);
    const QVariant stamp = scalar(kFiguresStamp);
    if (commits < 0 || stamp.isNull() || stamp.toLongLong() != commits) {
        const RecordingWrite recording(c);
        exec(kEveryListUnkept);
        c.keptLists.clear();
        c.emptyLists.clear();
    }
}

void Database::applyFigures() const
{
    Connection& c = *c_;
    if (c.pendingFigures.isEmpty() || c.recording)
        return;
    if (c.depth == 0 || !keepsFigures(c)) {
        // A lone write outside a transaction: the next one finds the stamp behind.
        c.pendingFigures.clear();
        return;
    }
    checkFigures();
    const QHash<qint64, PendingFigures> pending = std::exchange(c.pendingFigures, {});
    const RecordingWrite recording(c);
    for (auto list = pending.cbegin(); list != pending.cend(); ++list) {
        const qint64 id = list.key();
        if (!c.keptLists.contains(id)) {
            const QList<QSqlRecord> state = select(kListState, {id});
            if (state.isEmpty() || state.first().value(0).isNull()) {
                // The list is gone (its contest deleted): so are its figures.
                exec(kForgetListFigures, {id});
                exec(kForgetListValues, {id});
            }
            c.keptLists.insert(id, !state.isEmpty() && !state.first().value(0).isNull()
                                       && !state.first().value(1).isNull());
        }
        if (!c.keptLists.value(id))
            continue;  // to be counted in whole when read
        // A list kept from none has no value to look up yet.
        const bool empty = c.emptyLists.remove(id);
        QHash<QString, double> amounts;
        for (const PendingFigures::Amount& a : list->amounts)
            amounts.insert(a.figure, a.amount);
        for (const PendingFigures::Values& f : list->values) {
            for (const auto& [value, qsos] : f.byValue) {
                if (qsos == 0)
                    continue;
                const qint64 before = empty ? 0 : scalar(kValueQsos, {id, f.figure, value}).toLongLong();
                const qint64 after = before + qsos;
                if (after > 0)
                    exec(kSetValue, {id, f.figure, value, after});
                else
                    exec(kDropValue, {id, f.figure, value});
                if ((before > 0) != (after > 0))
                    amounts[f.figure] += after > 0 ? 1 : -1;
            }
        }
        for (auto a = amounts.cbegin(); a != amounts.cend(); ++a)
            if (a.value() != 0)
                exec(kAddAmount, {id, a.key(), amountValue(a.value())});
    }
}

void Database::stampFigures() const
{
    Connection& c = *c_;
    const bool unkept = std::exchange(c.qsoWrittenUnkept, false);
    if (sqlite3_total_changes64(c.handle) == c.changesAtBegin || !keepsFigures(c)) {
        c.pendingFigures.clear();
        return;
    }
    applyFigures();
    // A QSO written without the rule leaves the stamp behind: the next
    // reader counts again.
    if (unkept)
        return;
    checkFigures();
    const qint64 commits = fileCommits(c);
    if (commits < 0)
        return;
    const RecordingWrite recording(c);
    exec(kStampFigures, {qint64(quint32(commits + 1))});
}

bool Database::figuresKept(int idLlista) const
{
    return !scalar(kListKept, {idLlista}).isNull();
}

bool Database::keptAtLastCommit(int idLlista) const
{
    // The file's commits past the stamp are a station's that keeps no figures.
    const QVariant stamp = scalar(kFiguresStamp);
    const qint64 commits = fileCommits(*c_);
    return commits >= 0 && !stamp.isNull() && stamp.toLongLong() == commits && figuresKept(idLlista);
}

Database::ListFigureSet Database::readFigures(int idLlista, const QStringList& valuesOf) const
{
    ListFigureSet set;
    for (Cursor c = cursor(kAmounts, {idLlista}); c.next();)
        set.amounts.insert(c.text(0), c.real(1));
    readValues(set, idLlista, valuesOf);
    return set;
}

void Database::readValues(ListFigureSet& set, int idLlista, const QStringList& valuesOf) const
{
    for (const QString& f : valuesOf) {
        Cursor c = f.isEmpty() ? cursor(kEveryValue, {idLlista})
                   : f.endsWith(u'@') ? cursor(kValuesFrom, {idLlista, f, f.left(f.size() - 1) + QChar(u'@' + 1)})
                                      : cursor(kValuesOf, {idLlista, f});
        while (c.next())
            set.values[c.text(0)].append({c.text(1), c.integer(2)});
    }
}

void Database::storeFigures(int idLlista, const ListFigureSet& counted) const
{
    const RecordingWrite recording(*c_);
    exec(kForgetListFigures, {idLlista});
    exec(kForgetListValues, {idLlista});
    for (auto a = counted.amounts.cbegin(); a != counted.amounts.cend(); ++a)
        exec(kAddAmount, {idLlista, a.key(), amountValue(a.value())});
    for (auto f = counted.values.cbegin(); f != counted.values.cend(); ++f)
        for (const auto& [value, qsos] : f.value())
            exec(kSetValue, {idLlista, f.key(), value, qsos});
    exec(kAddAmount, {idLlista, QStringLiteral(""), 1});
    c_->keptLists.insert(idLlista, true);
    if (counted.values.isEmpty())
        c_->emptyLists.insert(idLlista);
    else
        c_->emptyLists.remove(idLlista);
}

namespace {

// The rule's fields as a statement reads them from [QSO]: one the file lacks as Null.
QStringList ruleColumns(const QStringList& present)
{
    QStringList columns;
    for (const QString& f : figureRule().fields)
        columns << (present.contains(f, Qt::CaseInsensitive) ? bracket(f) : QStringLiteral("NULL"));
    return columns;
}

// Adds what each row of `rows` adds to its list, the rule's `fields` read
// from column `first` on; gives the rows read, and the first column of the
// last of them (-1 where none).
std::pair<int, qint64> countRuleRows(Cursor& rows, int first, int fields, QHash<qint64, PendingFigures>& counted)
{
    int n = 0;
    qint64 last = -1;
    QVariantList row;
    for (; rows.next(); ++n) {
        if (first > 0)
            last = rows.integer(0);
        row.clear();
        for (int i = first; i < first + fields; ++i)
            row << rows.value(i);
        addQsoFigures(counted, QtFigureRow(row), 1);
    }
    return {n, last};
}

}  // namespace

Database::ListFigureSet Database::countListFigures(int idLlista) const
{
    if (!figureRule().figures)
        return {};
    const QStringList columns = ruleColumns(fields(QStringLiteral("QSO")));
    QHash<qint64, PendingFigures> counted;
    Cursor rows = cursor("SELECT " + columns.join(u',') + " FROM [QSO] WHERE [ID LLISTA] = ?", {idLlista});
    countRuleRows(rows, 0, int(columns.size()), counted);
    return countedSet(counted.value(idLlista));
}

void Database::keepFiguresFromEmpty(int idLlista) const
{
    Connection& c = *c_;
    if (c.depth == 0 || !figureRule().figures || !keepsFigures(c))
        return;
    resolveRuleColumns(c);
    // Kept from a stamp behind, they would be forgotten with every list's.
    checkFigures();
    storeFigures(idLlista, {});
}

namespace {

constexpr int kQsosATurn = 2000;
constexpr int kCountsInTurns = 5;  // counts begun again, a commit having come between turns
constexpr int kHeldTurns = 12;     // busy waits a turn is tried through

const QString kMoreThanATurn =
    QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM [QSO] WHERE [ID LLISTA] = ? LIMIT ?)");

}  // namespace

bool Database::figuresToCount(int idLlista) const
{
    Connection& c = *c_;
    if (!figureRule().figures)
        return false;
    bool toCount = false;
    underOneReadLock(*this, c, [&] {
        toCount = keepsFigures(c) && !keptAtLastCommit(idLlista)
                  && scalar(kMoreThanATurn, {idLlista, kQsosATurn + 1}).toInt() > kQsosATurn;
    });
    return toCount;
}

std::optional<Database::ListFigureSet> Database::keptListFigures(int idLlista, const QStringList& valuesOf) const
{
    Connection& c = *c_;
    if (!figureRule().figures || c.depth > 0)
        return std::nullopt;
    // The tables asked for, the stamp, the file's count of commits and the
    // figures under one read lock, which no commit passes.
    std::optional<ListFigureSet> kept;
    underOneReadLock(*this, c, [&] {
        if (!keepsFigures(c))
            return;
        // The stamp, the list's mark and its amounts in one read: a
        // listening station asks at every refresh.
        std::optional<qint64> stamp;
        bool marked = false;
        ListFigureSet set;
        qsizetype known = 0;  // the names come in the same order at every read
        for (Cursor r = cursor(kKeptAmounts, {idLlista}); r.next();) {
            const qint64 list = r.integer(0);
            const QByteArrayView bytes = r.utf8(1);
            if (list == 0 && bytes == kStampFigureUtf8)
                stamp = r.integer(2);
            if (list != idLlista)
                continue;
            if (bytes.isEmpty()) {
                marked = true;
                continue;
            }
            const auto same = [&](const std::pair<QByteArray, QString>& n) { return n.first == bytes; };
            if (known >= c.figureNames.size() || !same(c.figureNames.at(known))) {
                known = std::find_if(c.figureNames.cbegin(), c.figureNames.cend(), same) - c.figureNames.cbegin();
                if (known == c.figureNames.size()) {
                    if (c.figureNames.size() >= kMostFigureNames) {
                        c.figureNames.clear();
                        known = 0;
                    }
                    c.figureNames.append({bytes.toByteArray(), QString::fromUtf8(bytes)});
                }
            }
            set.amounts.insert(c.figureNames.at(known++).second, r.real(2));
        }
        const qint64 commits = fileCommits(c);
        if (commits < 0 || stamp != commits || !marked)
            return;
        readValues(set, idLlista, valuesOf);
        kept = std::move(set);
    });
    return kept;
}

Database::ListFigureSet Database::listFigures(int idLlista, const QStringList& valuesOf) const
{
    Connection& c = *c_;
    if (!figureRule().figures)
        return onlyValuesOf(countListFigures(idLlista), valuesOf);
    if (c.depth == 0) {
        if (std::optional<ListFigureSet> kept = keptListFigures(idLlista, valuesOf))
            return std::move(*kept);
    }
    if (!keepsFigures(c))
        return onlyValuesOf(countListFigures(idLlista), valuesOf);
    if (c.depth > 0) {
        applyFigures();
        checkFigures();
        if (figuresKept(idLlista))
            return readFigures(idLlista, valuesOf);
        ListFigureSet counted = countListFigures(idLlista);
        storeFigures(idLlista, counted);
        return onlyValuesOf(std::move(counted), valuesOf);
    }
    ListFigureSet result;
    try {
        c.startAttempts = 1;
        transaction([&] { result = listFigures(idLlista, valuesOf); });
    } catch (const DbError&) {
        // Held by another station past the wait, or not to be written: the
        // figures are counted for now, and kept by a later reader.
        return onlyValuesOf(countListFigures(idLlista), valuesOf);
    }
    return result;
}

bool Database::putListFiguresRight(int idLlista) const
{
    Connection& c = *c_;
    if (!figureRule().figures || !keepsFigures(c))
        return false;
    if (c.depth == 0) {
        // Read first, under a read lock only: figures kept right leave the
        // file to the other stations' writes.
        bool right = false;
        underOneReadLock(*this, c, [&] {
            right = keptAtLastCommit(idLlista) && readFigures(idLlista, {QString()}) == countListFigures(idLlista);
        });
        if (right)
            return false;
    }
    bool differed = false;
    transaction([&] {
        applyFigures();
        checkFigures();
        const ListFigureSet counted = countListFigures(idLlista);
        if (figuresKept(idLlista) && readFigures(idLlista, {QString()}) == counted)
            return;
        storeFigures(idLlista, counted);
        differed = true;
    });
    return differed;
}

QList<QSqlRecord> Database::select(const QString& sql, const QVariantList& params) const
{
    Cursor c = cursor(sql, params);
    // The names are made once; each row is a copy of them with its values.
    QSqlRecord shape;
    const int n = c.columnCount();
    for (int i = 0; i < n; ++i)
        shape.append(QSqlField(c.columnName(i)));
    QList<QSqlRecord> rows;
    while (c.next()) {
        QSqlRecord r = shape;
        for (int i = 0; i < n; ++i)
            r.setValue(i, c.value(i));
        rows << r;
    }
    return rows;
}

Cursor Database::cursor(const QString& sql, const QVariantList& params) const
{
    bool cached = false;
    sqlite3_stmt* st = acquire(*c_, sql, cached);
    Cursor cur(c_, st, cached);
    bind(*c_, st, sql, params);
    return cur;
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) const
{
    Cursor c = cursor(sql, params);
    return c.next() ? c.value(0) : QVariant();
}

qint64 Database::lastInsertId() const
{
    if (!c_->lastInsertStored)
        throw DbError(QStringLiteral("The new row was not stored in %1").arg(c_->path));
    return sqlite3_last_insert_rowid(c_->handle);
}

Cursor::Cursor(std::shared_ptr<Connection> c, void* statement, bool cached)
    : c_(std::move(c)), st_(statement), cached_(cached)
{
}

Cursor::Cursor(Cursor&& other) noexcept
    : c_(std::move(other.c_)),
      st_(std::exchange(other.st_, nullptr)),
      cached_(other.cached_),
      onRow_(other.onRow_),
      stepped_(other.stepped_),
      ahead_(std::exchange(other.ahead_, 0))
{
}

Cursor& Cursor::operator=(Cursor&& other) noexcept
{
    if (this != &other) {
        release();
        c_ = std::move(other.c_);
        st_ = std::exchange(other.st_, nullptr);
        cached_ = other.cached_;
        onRow_ = other.onRow_;
        stepped_ = other.stepped_;
        ahead_ = std::exchange(other.ahead_, 0);
    }
    return *this;
}

Cursor::~Cursor()
{
    release();
}

void Cursor::release()
{
    if (c_ && st_ && stepped_)
        --c_->running;
    if (c_ && st_)
        letGo(*c_, static_cast<sqlite3_stmt*>(st_), cached_);
    st_ = nullptr;
    onRow_ = false;
    ahead_ = 0;
}

namespace {

// Statements that only begin or end a transaction: they read nothing.
bool controlsTransaction(sqlite3_stmt* st)
{
    const char* sql = sqlite3_sql(st);
    while (sql && (*sql == ' ' || *sql == '\n' || *sql == '\t' || *sql == '\r'))
        ++sql;
    for (const char* verb : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (sql && sqlite3_strnicmp(sql, verb, int(qstrlen(verb))) == 0)
            return true;
    return false;
}

}  // namespace

// One step; a failure lets the statement go and throws.
int Cursor::step()
{
    auto* st = static_cast<sqlite3_stmt*>(st_);
    sqlite3_stmt* held = nullptr;
    if (!stepped_) {
        // On another station's file a statement outside a transaction (whose
        // start checks the schema) runs on the schema as checked: another
        // process may have changed it since, and the engine would read it
        // anew as the statement starts.
        if (c_->watched && sqlite3_get_autocommit(c_->handle) && !controlsTransaction(st))
            held = static_cast<sqlite3_stmt*>(Database(c_).holdCheckedSchema());
        startStatement(*c_);  // the statement's first step: its time starts
        stepped_ = true;
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The text is made only for the message: a row costs its step alone.
        // Read before the counter's statement lets the lock go, which would
        // leave the connection's failure as none.
        const DbError e = engineError(*c_, QStringLiteral("Statement failed"), QString::fromUtf8(sqlite3_sql(st)));
        if (held)
            sqlite3_reset(held);
        release();
        throw e;
    }
    if (held)
        sqlite3_reset(held);
    return rc;
}

void Cursor::stepAhead() const
{
    if (st_ && !stepped_)
        ahead_ = const_cast<Cursor*>(this)->step();
}

bool Cursor::next()
{
    if (!st_)
        return false;
    const int rc = ahead_ ? std::exchange(ahead_, 0) : step();
    onRow_ = rc == SQLITE_ROW;
    if (onRow_)
        return true;
    release();
    return false;
}

int Cursor::columnCount() const
{
    stepAhead();
    return st_ ? sqlite3_column_count(static_cast<sqlite3_stmt*>(st_)) : 0;
}

QString Cursor::columnName(int i) const
{
    stepAhead();
    return st_ ? columnNameOf(static_cast<sqlite3_stmt*>(st_), i) : QString();
}

int Cursor::column(const QString& name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
sqlite3_stmt* onRow(void* st, bool onRow, int i)
{
    if (!st || !onRow)
        throw DbError(QStringLiteral("No current row to read column %1 from").arg(i));
    return static_cast<sqlite3_stmt*>(st);
}
}  // namespace

namespace {

[[noreturn]] void overBudget(const Connection& c)
{
    const QString mb = QString::number(c.readBudget >> 20);
    throw DbError(QStringLiteral("La base de datos %1 tiene datos demasiado grandes: una lectura pasa de %2 MB.").arg(c.path, mb),
                  QStringLiteral("La base de dades %1 té dades massa grans: una lectura passa de %2 MB.").arg(c.path, mb));
}

// What charge() counts, for a value copied as the file stores it: a text as
// a reader holds it, two bytes a UTF-16 unit, one of ASCII alone measured
// from its UTF-8 bytes (`utf8`, `bytes`) with nothing converted; a blob by
// its bytes. Gives what it charged. Measuring a text beyond ASCII converts
// it: UTF-8 bytes read before are then to be read again.
qint64 chargeStored(Connection& c, sqlite3_value* v, int type, const unsigned char* utf8, int bytes)
{
    if (c.readBudget <= 0)
        return 0;
    qint64 n = 0;
    if (type == SQLITE_TEXT)
        n = std::all_of(utf8, utf8 + bytes, [](unsigned char b) { return b < 0x80; }) ? 2 * qint64(bytes)
                                                                                      : qint64(sqlite3_value_bytes16(v));
    else if (type == SQLITE_BLOB)
        n = bytes;
    c.readBytes += n;
    if (c.readBytes > c.readBudget)
        overBudget(c);
    return n;
}

void chargeStored(Connection& c, sqlite3_value* v)
{
    if (c.readBudget <= 0)
        return;
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_TEXT) {
        const auto* text = sqlite3_value_text(v);
        chargeStored(c, v, type, text, sqlite3_value_bytes(v));
    } else if (type == SQLITE_BLOB) {
        chargeStored(c, v, type, nullptr, sqlite3_value_bytes(v));
    }
}

// A value of a file from outside, charged to its statement's bound before
// it is copied out: text as the copy holds it, two bytes a character.
void charge(Connection& c, sqlite3_stmt* st, int i)
{
    if (c.readBudget <= 0)
        return;
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_TEXT)
        c.readBytes += sqlite3_column_bytes16(st, i);
    else if (type == SQLITE_BLOB)
        c.readBytes += sqlite3_column_bytes(st, i);
    if (c.readBytes > c.readBudget)
        overBudget(c);
}

}  // namespace

bool Cursor::isNull(int i) const
{
    return sqlite3_column_type(onRow(st_, onRow_, i), i) == SQLITE_NULL;
}

Cursor::Kind Cursor::kind(int i) const
{
    switch (sqlite3_column_type(onRow(st_, onRow_, i), i)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}

Cursor::Kind Cursor::kind(int i, QByteArrayView& text) const
{
    sqlite3_value* v = sqlite3_column_value(onRow(st_, onRow_, i), i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT: {
        const auto* bytes = sqlite3_value_text(v);
        text = QByteArrayView(bytes, bytes ? sqlite3_value_bytes(v) : 0);
        return Kind::Text;
    }
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}

QByteArrayView Cursor::utf8(int i) const
{
    sqlite3_stmt* st = onRow(st_, onRow_, i);
    const auto* text = sqlite3_column_text(st, i);
    return QByteArrayView(text, text ? sqlite3_column_bytes(st, i) : 0);
}

QVariant Cursor::value(int i) const
{
    sqlite3_stmt* st = onRow(st_, onRow_, i);
    charge(*c_, st, i);
    return columnValue(st, i);
}

QString Cursor::text(int i) const
{
    sqlite3_stmt* st = onRow(st_, onRow_, i);
    charge(*c_, st, i);
    // Numbers read as text the way QVariant writes them.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return columnValue(st, i).toString();
    default:
        return columnText(st, i);
    }
}

qint64 Cursor::integer(int i) const
{
    sqlite3_stmt* st = onRow(st_, onRow_, i);
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(st, i);
    case SQLITE_NULL:
        return 0;
    default:
        return columnValue(st, i).toLongLong();
    }
}

double Cursor::real(int i) const
{
    sqlite3_stmt* st = onRow(st_, onRow_, i);
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_NULL:
        return 0;
    default:
        return columnValue(st, i).toDouble();
    }
}

bool Cursor::flag(int i) const
{
    return integer(i) != 0;
}

QDate Cursor::date(int i) const
{
    return dateFromDb(value(i));
}

QTime Cursor::time(int i) const
{
    return timeFromDb(value(i));
}

BindingStatement::BindingStatement(const Database& db, const QString& sql) : db_(db), sql_(sql) {}

BindingStatement::~BindingStatement()
{
    letGo(*db_.c_, static_cast<sqlite3_stmt*>(st_), cached_);
}

void* BindingStatement::statement()
{
    if (!st_)
        st_ = acquire(*db_.c_, sql_, cached_);
    return st_;
}

void BindingStatement::add(const QVariant& value)
{
    bindOne(*db_.c_, static_cast<sqlite3_stmt*>(statement()), sql_, ++bound_, value);
}

void BindingStatement::add(const Cursor& row, int column)
{
    sqlite3_stmt* from = onRow(row.st_, row.onRow_, column);
    // Fetched once and looked at through the value: a column call of the
    // engine takes its lock each time, several times a value of every row.
    sqlite3_value* value = sqlite3_column_value(from, column);
    chargeStored(*row.c_, value);
    // The engine copies the value, converting a text to this file's encoding.
    if (sqlite3_bind_value(static_cast<sqlite3_stmt*>(statement()), ++bound_, value) != SQLITE_OK)
        failOn(*db_.c_, QStringLiteral("Statement failed"), sql_);
}

int BindingStatement::run()
{
    Connection& c = *db_.c_;
    // Its changes are recorded, and the figures kept, as that transaction commits.
    if (c.depth == 0)
        throw DbError(QStringLiteral("Statement outside a transaction\n") + sql_);
    statement();
    bound_ = 0;
    resolveRuleColumns(c);
    // The cursor lets the statement go when done, its values cleared.
    Cursor cursor(db_.c_, std::exchange(st_, nullptr), cached_);
    while (cursor.next()) {
    }
    const int n = int(sqlite3_changes64(c.handle));
    if (inserts(sql_))
        c.lastInsertStored = n > 0;
    return n;
}

// The engine reads a FedRows' rows as a table of its own, which asks the
// feed for each row as it steps: declared once for each connection, with
// more columns than any table of the logging database has.
constexpr int kFedColumns = 200;

struct FedRows::Feed {
    Connection* c = nullptr;
    FedRows* rows = nullptr;
    const std::function<bool(FedRows&)>* next = nullptr;
    int fields = 0;
    // A cursor's value as its file stores it, read once when given: the
    // engine takes it from here as it stores the row.
    struct Stored {
        sqlite3_value* value = nullptr;
        int type = SQLITE_NULL;
        const void* bytes = nullptr;  // a text's or a blob's
        int size = 0;
        qint64 integer = 0;
        double real = 0;
    };
    // The row given, by field: a cursor's value as its file stores it, a
    // whole number, or a Qt value bound to `values` at the field's column;
    // none of them is Null.
    std::vector<Stored> stored;
    std::vector<bool> bound;
    std::vector<std::optional<qint64>> whole;  // a whole number given, as bindOne() binds it
    sqlite3_stmt* values = nullptr;  // "SELECT ?1, ..." on this file, stepped once a row
    bool anyBound = false;
    int added = 0;
    // What this row's stored values were charged, and to which file.
    Connection* charged = nullptr;
    qint64 chargedBytes = 0;
    bool ended = false;
    std::exception_ptr failure;

    ~Feed() { sqlite3_finalize(values); }

    void clearRow()
    {
        for (Stored& s : stored)
            s.value = nullptr;
        std::fill(bound.begin(), bound.end(), false);
        std::fill(whole.begin(), whole.end(), std::nullopt);
        added = 0;
    }

    // The next row from the caller; false past the last or on a failure,
    // kept to be thrown once the engine has stopped.
    bool advance()
    {
        if (std::exchange(anyBound, false)) {
            sqlite3_reset(values);
            sqlite3_clear_bindings(values);
        }
        clearRow();
        chargedBytes = 0;
        try {
            if (!(*next)(*rows))
                return false;
            if (anyBound && sqlite3_step(values) != SQLITE_ROW)
                failOn(*c, QStringLiteral("Statement failed"), QString::fromUtf8(sqlite3_sql(values)));
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    }
};

namespace {

struct FedTable {
    sqlite3_vtab base{};
    Connection* c = nullptr;
};

struct FedCursor {
    sqlite3_vtab_cursor base{};
    FedRows::Feed* feed = nullptr;
    sqlite3_int64 row = 0;
};

int fedConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    QByteArray schema("CREATE TABLE x(");
    for (int i = 0; i < kFedColumns; ++i)
        schema += (i ? ", c" : "c") + QByteArray::number(i);
    schema += ')';
    const int rc = sqlite3_declare_vtab(db, schema.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto* t = new FedTable;
    t->c = static_cast<Connection*>(aux);
    *out = &t->base;
    return SQLITE_OK;
}

int fedDisconnect(sqlite3_vtab* t)
{
    delete reinterpret_cast<FedTable*>(t);
    return SQLITE_OK;
}

int fedBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1e9;
    info->estimatedRows = 1'000'000;
    return SQLITE_OK;
}

int fedOpen(sqlite3_vtab* t, sqlite3_vtab_cursor** out)
{
    Connection* c = reinterpret_cast<FedTable*>(t)->c;
    FedRows::Feed* feed = c->feeding;
    // Read only by the statement of a FedRows, once.
    if (!feed || feed->ended)
        return SQLITE_MISUSE;
    auto* cur = new FedCursor;
    cur->feed = feed;
    *out = &cur->base;
    return SQLITE_OK;
}

int fedClose(sqlite3_vtab_cursor* cur)
{
    delete reinterpret_cast<FedCursor*>(cur);
    return SQLITE_OK;
}

int fedStep(sqlite3_vtab_cursor* cur)
{
    auto* f = reinterpret_cast<FedCursor*>(cur);
    ++f->row;
    if (!f->feed->advance())
        f->feed->ended = true;
    return f->feed->failure ? SQLITE_ERROR : SQLITE_OK;
}

int fedFilter(sqlite3_vtab_cursor* cur, int, const char*, int, sqlite3_value**)
{
    return fedStep(cur);
}

int fedEof(sqlite3_vtab_cursor* cur)
{
    return reinterpret_cast<FedCursor*>(cur)->feed->ended;
}

int fedColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i)
{
    const FedRows::Feed& feed = *reinterpret_cast<FedCursor*>(cur)->feed;
    if (i >= feed.fields) {
        sqlite3_result_null(ctx);
    } else if (const FedRows::Feed::Stored& v = feed.stored[size_t(i)]; v.value) {
        // The cursor's value stays where it is until the feed's next row,
        // and the statement has stored this row by then: not copied here.
        switch (v.type) {
        case SQLITE_INTEGER:
            sqlite3_result_int64(ctx, v.integer);
            break;
        case SQLITE_FLOAT:
            sqlite3_result_double(ctx, v.real);
            break;
        case SQLITE_TEXT:
            if (v.bytes)
                sqlite3_result_text(ctx, static_cast<const char*>(v.bytes), v.size, SQLITE_STATIC);
            else
                sqlite3_result_value(ctx, v.value);
            break;
        case SQLITE_BLOB:
            // An empty one stays a blob, not Null.
            if (v.size > 0)
                sqlite3_result_blob(ctx, v.bytes, v.size, SQLITE_STATIC);
            else
                sqlite3_result_zeroblob(ctx, 0);
            break;
        default:
            sqlite3_result_null(ctx);
            break;
        }
    } else if (feed.whole[size_t(i)])
        sqlite3_result_int64(ctx, *feed.whole[size_t(i)]);
    else if (feed.bound[size_t(i)])
        sqlite3_result_value(ctx, sqlite3_column_value(feed.values, i));
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int fedRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    *rowid = reinterpret_cast<FedCursor*>(cur)->row;
    return SQLITE_OK;
}

const sqlite3_module& fedModule()
{
    // No xCreate: the table is there without being made.
    static const sqlite3_module m = [] {
        sqlite3_module m{};
        m.xConnect = fedConnect;
        m.xBestIndex = fedBestIndex;
        m.xDisconnect = fedDisconnect;
        m.xOpen = fedOpen;
        m.xClose = fedClose;
        m.xFilter = fedFilter;
        m.xNext = fedStep;
        m.xEof = fedEof;
        m.xColumn = fedColumn;
        m.xRowid = fedRowid;
        return m;
    }();
    return m;
}

}  // namespace

FedRows::FedRows(const Database& db, const QString& table, const QStringList& fields)
    : db_(db), feed_(std::make_unique<Feed>())
{
    if (fields.size() > kFedColumns)
        throw DbError(QStringLiteral("%1: more fields than a fed copy takes").arg(table));
    QStringList names, columns, marks;
    for (int i = 0; i < fields.size(); ++i) {
        names << bracket(fields.at(i));
        columns << QStringLiteral("c%1").arg(i);
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    sql_ = QStringLiteral("INSERT INTO [main].%1 (%2) SELECT %3 FROM [kx_fed]")
               .arg(bracket(table), names.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")));
    Feed& f = *feed_;
    f.c = db_.c_.get();
    f.rows = this;
    f.fields = int(fields.size());
    f.stored.assign(size_t(f.fields), {});
    f.bound.assign(size_t(f.fields), false);
    f.whole.assign(size_t(f.fields), std::nullopt);
    if (sqlite3_prepare_v2(f.c->handle, ("SELECT " + marks.join(QStringLiteral(", "))).toUtf8().constData(), -1,
                           &f.values, nullptr)
        != SQLITE_OK)
        failOn(*f.c, QStringLiteral("Statement failed"), sql_);
}

FedRows::~FedRows() = default;

void FedRows::add(const QVariant& value)
{
    Feed& f = *feed_;
    if (f.added >= f.fields)
        throw DbError(QStringLiteral("More values than fields\n") + sql_);
    // A list's key on every row: no statement stepped for it.
    if (!value.isNull() && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)) {
        f.whole[size_t(f.added++)] = value.toLongLong();
        return;
    }
    bindOne(*f.c, f.values, sql_, f.added + 1, value);
    f.bound[size_t(f.added++)] = true;
    f.anyBound = true;
}

void FedRows::add(const Cursor& row, int column)
{
    QByteArrayView text;
    add(row, column, text);
}

Cursor::Kind FedRows::add(const Cursor& row, int column, QByteArrayView& text)
{
    Feed& f = *feed_;
    if (f.added >= f.fields)
        throw DbError(QStringLiteral("More values than fields\n") + sql_);
    sqlite3_stmt* from = onRow(row.st_, row.onRow_, column);
    Feed::Stored& v = f.stored[size_t(f.added)];
    v.value = sqlite3_column_value(from, column);
    v.type = sqlite3_value_type(v.value);
    // Read here once: for the bound, for the caller and for the statement.
    Cursor::Kind kind = Cursor::Kind::Null;
    switch (v.type) {
    case SQLITE_INTEGER:
        v.integer = sqlite3_value_int64(v.value);
        kind = Cursor::Kind::Integer;
        break;
    case SQLITE_FLOAT:
        v.real = sqlite3_value_double(v.value);
        kind = Cursor::Kind::Real;
        break;
    case SQLITE_TEXT: {
        // The text first, then its length: the engine measures what it gave.
        const auto* bytes = sqlite3_value_text(v.value);
        v.bytes = bytes;
        v.size = bytes ? sqlite3_value_bytes(v.value) : 0;
        text = QByteArrayView(bytes, v.size);
        kind = Cursor::Kind::Text;
        break;
    }
    case SQLITE_BLOB:
        v.bytes = sqlite3_value_blob(v.value);
        v.size = sqlite3_value_bytes(v.value);
        kind = Cursor::Kind::Blob;
        break;
    default:
        break;
    }
    Connection& c = *row.c_;
    if (c.readBudget > 0 && (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB)) {
        f.charged = &c;
        const qint64 charged = chargeStored(c, v.value, v.type, static_cast<const unsigned char*>(v.bytes), v.size);
        f.chargedBytes += charged;
        // Twice its bytes only where all of it is ASCII, which is not converted.
        if (v.type == SQLITE_TEXT && charged != 2 * qint64(v.size)) {
            v.bytes = sqlite3_value_text(v.value);
            v.size = v.bytes ? sqlite3_value_bytes(v.value) : 0;
            text = QByteArrayView(static_cast<const char*>(v.bytes), v.size);
        }
    }
    ++f.added;
    return kind;
}

void FedRows::dropRow()
{
    Feed& f = *feed_;
    if (f.charged)
        f.charged->readBytes -= std::exchange(f.chargedBytes, 0);
    if (f.anyBound) {
        sqlite3_clear_bindings(f.values);
        f.anyBound = false;
    }
    f.clearRow();
}

qint64 FedRows::store(const std::function<bool(FedRows&)>& next)
{
    Connection& c = *db_.c_;
    if (c.depth == 0)
        throw DbError(QStringLiteral("Statement outside a transaction\n") + sql_);
    // A table of the file by that name would be read in its place.
    if (db_.hasTable(QStringLiteral("kx_fed")))
        throw DbError(QStringLiteral("%1: [kx_fed] is not this program's").arg(c.path));
    if (!c.fedModule) {
        if (sqlite3_create_module_v2(c.handle, "kx_fed", &fedModule(), &c, nullptr) != SQLITE_OK)
            failOn(c, QStringLiteral("Statement failed"), sql_);
        c.fedModule = true;
    }
    Feed& f = *feed_;
    f.next = &next;
    f.ended = false;
    f.failure = nullptr;
    Feed* const before = std::exchange(c.feeding, &f);
    qint64 n = 0;
    try {
        n = db_.exec(sql_);
    } catch (const DbError&) {
        c.feeding = before;
        if (f.failure)
            std::rethrow_exception(f.failure);
        throw;
    }
    c.feeding = before;
    if (f.failure)
        std::rethrow_exception(f.failure);
    return n;
}

void Database::execScript(const QString& script) const
{
    sqlite3* h = c_->handle;
    resolveRuleColumns(*c_);
    restartClock(*c_);
    char* err = nullptr;
    const QByteArray utf8 = script.toUtf8();
    if (sqlite3_exec(h, utf8.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        c_->tablesLoaded = false;
        throw DbError(QStringLiteral("Script failed on %1: %2").arg(c_->path, text));
    }
    c_->tablesLoaded = false;
    c_->qsoColumnCount = -1;
    c_->keepsChangeLog = -1;
    c_->keepsFigures = -1;
    c_->figuresFound = -1;
    recordChanges();
    applyFigures();
}

namespace {

template <class F>
void retryWhileBusy(int attempts, F&& step)
{
    for (int attempt = 1;; ++attempt) {
        try {
            step();
            return;
        } catch (const DbError& e) {
            if (attempt >= attempts || !e.heldByAnother())
                throw;
        }
    }
}

}  // namespace

bool Database::putListFiguresRightInTurns(int idLlista, const std::function<bool()>& stop) const
{
    Connection& c = *c_;
    if (!figureRule().figures || c.depth > 0 || !keepsFigures(c))
        return false;
    const auto stopped = [&] { return stop && stop(); };
    const auto inTurn = [&](const std::function<void()>& body) {
        for (int attempt = 1;; ++attempt) {
            try {
                underOneReadLock(*this, c, body);
                return;
            } catch (const DbError& e) {
                if (!e.heldByAnother() || attempt >= kHeldTurns || stopped())
                    throw;
            }
        }
    };
    // The lock is the engine's from a statement's first read on: the
    // header's count of commits is read under it.
    const auto commitsNow = [&] {
        scalar(QStringLiteral("PRAGMA user_version"));
        return fileCommits(c);
    };
    const QStringList columns = ruleColumns(fields(QStringLiteral("QSO")));
    const QString turnSql = "SELECT rowid, " + columns.join(u',')
                            + " FROM [QSO] WHERE [ID LLISTA] = ? AND rowid > ? ORDER BY rowid LIMIT "
                            + QString::number(kQsosATurn);
    for (int count = 0; count < kCountsInTurns; ++count) {
        qint64 commits = -1;
        std::optional<ListFigureSet> kept;
        inTurn([&] {
            commits = commitsNow();
            if (keptAtLastCommit(idLlista))
                kept = readFigures(idLlista, {QString()});
        });
        if (commits < 0)
            return false;
        QHash<qint64, PendingFigures> counted;
        qint64 after = std::numeric_limits<qint64>::min();
        bool unchanged = true;
        for (bool more = true; more && unchanged;) {
            if (stopped())
                return false;
            inTurn([&] {
                if (commitsNow() != commits) {
                    unchanged = false;
                    return;
                }
                Cursor q = cursor(turnSql, {idLlista, after});
                const auto [n, last] = countRuleRows(q, 1, int(columns.size()), counted);
                if (n > 0)
                    after = last;
                more = n == kQsosATurn;
            });
        }
        if (!unchanged)
            continue;
        const ListFigureSet whole = countedSet(counted.value(idLlista));
        if (kept && *kept == whole)
            return false;
        bool putRight = false;
        bool changedMeanwhile = false;
        transaction([&] {
            if (fileCommits(c) != commits) {
                changedMeanwhile = true;
                return;
            }
            applyFigures();
            checkFigures();
            storeFigures(idLlista, whole);
            putRight = true;
        });
        if (!changedMeanwhile)
            return putRight;
    }
    return false;
}

int Database::patience() const
{
    // Asked once: a timer's look at the file sets it twice a tick, and must
    // run no statement of its own where nothing changed.
    if (c_->patienceMs >= 0)
        return c_->patienceMs;
    // Straight to the engine: on another station's file a statement of
    // ours would first wait to read its schema.
    sqlite3_stmt* st = nullptr;
    int ms = 0;
    if (sqlite3_prepare_v2(c_->handle, "PRAGMA busy_timeout", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        ms = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    c_->patienceMs = ms;
    return ms;
}

void Database::setPatience(int ms) const
{
    sqlite3_busy_timeout(c_->handle, ms);
    c_->patienceMs = qMax(0, ms);
}

void Database::begin() const
{
    begin(std::exchange(c_->startAttempts, kBusyAttempts));
}

void Database::begin(int attempts) const
{
    if (c_->depth == 0) {
        retryWhileBusy(attempts > 0 ? attempts : kBusyAttempts, [&] { exec(QStringLiteral("BEGIN IMMEDIATE")); });
        c_->changesAtBegin = sqlite3_total_changes64(c_->handle);
        c_->keepsChangeLog = -1;
        c_->keepsFigures = -1;
        c_->pendingFigures.clear();
        c_->pendingAtSavepoint.clear();
        c_->keptLists.clear();
        c_->emptyLists.clear();
        c_->figuresChecked = false;
        c_->qsoWrittenUnkept = false;
        if (c_->watched) {
            try {
                recheckSchema();
            } catch (...) {
                exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        }
    } else {
        exec(QStringLiteral("SAVEPOINT kx%1").arg(c_->depth));
        c_->notedAtSavepoint.append({c_->changedQsos.size(), c_->storedQsos.size()});
        c_->pendingAtSavepoint.append(c_->pendingFigures);
    }
    ++c_->depth;
}

void* Database::holdCheckedSchema() const
{
    Connection& c = *c_;
    const QString counter = QStringLiteral("PRAGMA schema_version");
    if (!c.schemaCounter && sqlite3_prepare_v2(c.handle, "PRAGMA schema_version", -1, &c.schemaCounter, nullptr) != SQLITE_OK)
        failOn(c, QStringLiteral("Cannot prepare statement"), counter);
    for (int attempt = 0;; ++attempt) {
        // Left on its row, it keeps the file's read lock for the statement.
        restartClock(c);
        if (sqlite3_step(c.schemaCounter) != SQLITE_ROW) {
            const DbError e = engineError(c, QStringLiteral("Statement failed"), counter);
            sqlite3_reset(c.schemaCounter);
            throw e;
        }
        if (c.schemaChecked && sqlite3_column_int(c.schemaCounter, 0) == c.checkedSchemaVersion)
            return c.schemaCounter;
        sqlite3_reset(c.schemaCounter);
        if (attempt == kBusyAttempts)
            throw DbError(SQLITE_SCHEMA, c.path, QStringLiteral("the schema keeps changing"), counter);
        // Checked again in a read transaction whose lock is taken before the
        // engine reads the schema anew, and kept until it is checked.
        exec(QStringLiteral("BEGIN"));
        try {
            schemaVersion(c);
            recheckSchema();
        } catch (...) {
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
            throw;
        }
        exec(QStringLiteral("COMMIT"));
    }
}

void Database::recheckSchema() const
{
    // The engine reads the schema again only when the file's counter of
    // changes differs from the one it read, and another process may have
    // set the counter back: the engine's copy is dropped, to be read again
    // under this transaction's lock, which keeps it as checked here.
    c_->schemaChecked = false;
    try {
        runScript(*c_, QStringLiteral("PRAGMA writable_schema=RESET"));
        checkOutsideFile(*this, *c_->watched, false);
        makeOwnViews(*c_, ownViewsOf(*this, *c_->watched));
    } catch (const DbError& e) {
        throw refusedPeer(c_->path, e);
    }
    const int version = schemaVersion(*c_);
    if (version != c_->checkedSchemaVersion)
        c_->tablesLoaded = false;
    c_->checkedSchemaVersion = version;
    c_->schemaChecked = true;
}

void Database::commit() const
{
    if (c_->depth <= 0)
        throw DbError(QStringLiteral("Commit without a transaction"));
    if (c_->depth == 1) {
        // What the transaction wrote is recorded in it, and so is the
        // count of commits it leaves; a failure ends it as the body's would.
        try {
            recordChanges();
            stampFigures();
            stampCommit();
        } catch (...) {
            rollback();
            throw;
        }
    }
    --c_->depth;
    if (c_->depth == 0) {
        c_->keepsChangeLog = -1;
        c_->keepsFigures = -1;
        try {
            retryWhileBusy(kBusyAttempts, [&] { exec(QStringLiteral("COMMIT")); });
        } catch (...) {
            // Still open after the last try: give the caller a clean state to
            // report, rather than a transaction left holding the file.
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
            c_->tablesLoaded = false;
            throw;
        }
    }
    else {
        if (!c_->notedAtSavepoint.isEmpty())
            c_->notedAtSavepoint.removeLast();
        if (!c_->pendingAtSavepoint.isEmpty())
            c_->pendingAtSavepoint.removeLast();
        exec(QStringLiteral("RELEASE kx%1").arg(c_->depth));
    }
}

void Database::rollback() const
{
    if (c_->depth <= 0)
        return;
    --c_->depth;
    // Undone with the rows: nothing of them is to be recorded, the schema
    // may be as it was, and a check of the figures undone with them is made
    // again. A savepoint undoes only what was noted since it began: the
    // figures pending then come back (any kept since were written inside
    // it, and are undone with it).
    if (c_->depth > 0 && !c_->notedAtSavepoint.isEmpty()) {
        const auto [changed, stored] = c_->notedAtSavepoint.takeLast();
        c_->changedQsos.resize(std::min(changed, c_->changedQsos.size()));
        c_->storedQsos.resize(std::min(stored, c_->storedQsos.size()));
        c_->pendingFigures = c_->pendingAtSavepoint.isEmpty() ? QHash<qint64, PendingFigures>()
                                                              : c_->pendingAtSavepoint.takeLast();
    } else {
        c_->notedAtSavepoint.clear();
        c_->changedQsos.clear();
        c_->storedQsos.clear();
        c_->pendingFigures.clear();
        c_->pendingAtSavepoint.clear();
    }
    c_->keepsChangeLog = -1;
    c_->keepsFigures = -1;
    c_->figuresFound = -1;
    c_->keptLists.clear();
    c_->emptyLists.clear();
    c_->figuresChecked = false;
    // After a full disk or an I/O error the engine has rolled the whole
    // transaction back itself: there is nothing left to undo at any level,
    // and trying would only bury the failure under one of its own.
    if (sqlite3_get_autocommit(c_->handle)) {
        c_->tablesLoaded = false;
        return;
    }
    if (c_->depth == 0) {
        exec(QStringLiteral("ROLLBACK"));
    } else {
        exec(QStringLiteral("ROLLBACK TO kx%1").arg(c_->depth));
        exec(QStringLiteral("RELEASE kx%1").arg(c_->depth));
    }
    c_->tablesLoaded = false;
}

Database::ValueSizes Database::valueSizes(const QString& table) const
{
    // By type and length alone: an expression for each value would cost
    // several times the scan itself.
    const bool utf8 = encoding() == QLatin1String("UTF-8");
    ValueSizes sizes;
    Cursor c = cursor(QStringLiteral("SELECT * FROM [main].%1").arg(bracket(table)));
    const int columns = c.columnCount();
    while (c.next()) {
        auto* st = static_cast<sqlite3_stmt*>(c.st_);
        for (int i = 0; i < columns; ++i) {
            qint64 stored = 0;
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_TEXT:
                if (utf8) {
                    const auto* text = sqlite3_column_text(st, i);
                    stored = sqlite3_column_bytes(st, i);
                    // A UTF-16 unit for each character, two for one past the
                    // first plane (four bytes in UTF-8).
                    qint64 units = 0;
                    for (qint64 b = 0; b < stored; ++b)
                        units += int((text[b] & 0xc0) != 0x80) + int(text[b] >= 0xf0);
                    sizes.held += 2 * units;
                } else {
                    stored = sqlite3_column_bytes16(st, i);
                    sizes.held += stored;
                }
                break;
            case SQLITE_BLOB:
                stored = sqlite3_column_bytes(st, i);
                sizes.held += stored;
                break;
            default:
                break;
            }
            sizes.longest = std::max(sizes.longest, stored);
        }
    }
    return sizes;
}

namespace {

// The values of a row being copied, measured; always true, so that the
// row is copied.
void measureValues(sqlite3_context* context, int n, sqlite3_value** values)
{
    auto* c = static_cast<Connection*>(sqlite3_user_data(context));
    Database::ValueSizes* sizes = c->measuring;
    if (sizes) {
        for (int i = 0; i < n; ++i) {
            qint64 stored = 0;
            switch (sqlite3_value_type(values[i])) {
            case SQLITE_TEXT:
                // Its length as stored: nothing converted or scanned.
                stored = c->utf16 ? sqlite3_value_bytes16(values[i]) : sqlite3_value_bytes(values[i]);
                sizes->held += c->utf16 ? stored : 2 * stored;
                break;
            case SQLITE_BLOB:
                stored = sqlite3_value_bytes(values[i]);
                sizes->held += stored;
                break;
            default:
                break;
            }
            sizes->longest = std::max(sizes->longest, stored);
        }
    }
    sqlite3_result_int(context, 1);
}

}  // namespace

Database::ValueSizes Database::copyMeasured(const QString& table, const QString& from, const QString& where,
                                            const QVariantList& params) const
{
    Connection& c = *c_;
    if (!c.measureFunction) {
        // Only this program's own statements may call it, never a file's schema.
        if (sqlite3_create_function_v2(c.handle, "kx_measured", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &c,
                                       measureValues, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            failOn(c, QStringLiteral("Statement failed"), QStringLiteral("kx_measured"));
        c.measureFunction = true;
    }
    // In calls of at most 100 values: the engine takes no more at once.
    QStringList calls, values;
    for (Cursor f = cursor(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {table, from}); f.next();) {
        values << bracket(f.text(0));
        if (values.size() == 100)
            calls << QStringLiteral("kx_measured(%1)").arg(std::exchange(values, {}).join(QStringLiteral(", ")));
    }
    if (!values.isEmpty() || calls.isEmpty())
        calls << QStringLiteral("kx_measured(%1)").arg(values.join(QStringLiteral(", ")));
    // Measured last, so that only the rows picked count.
    const QString sql = QStringLiteral("INSERT INTO [main].%1 SELECT * FROM %2.%1 WHERE (%3) AND %4")
                            .arg(bracket(table), bracket(from), where, calls.join(QStringLiteral(" AND ")));
    ValueSizes sizes;
    c.utf16 = encoding() != QLatin1String("UTF-8");
    Database::ValueSizes* const before = std::exchange(c.measuring, &sizes);
    try {
        exec(sql, params);
    } catch (...) {
        c.measuring = before;
        throw;
    }
    c.measuring = before;
    return sizes;
}

QString Database::encoding() const
{
    return scalar(QStringLiteral("PRAGMA encoding")).toString();
}

bool Database::canAttach(const Database& other) const
{
    return encoding() == other.encoding();
}

void Database::attach(const Database& other, const QString& alias) const
{
    // A detach refused earlier (a statement still reading) left it attached.
    for (const QSqlRecord& r : select(QStringLiteral("PRAGMA database_list")))
        if (r.value(1).toString().compare(alias, Qt::CaseInsensitive) == 0)
            return;
    exec("ATTACH DATABASE ? AS " + bracket(alias), {other.path()});
    // As every file is opened: the engine's commit of several files needs
    // each one's journal on disk.
    exec("PRAGMA " + bracket(alias) + ".synchronous=FULL");
}

void Database::detach(const QString& alias) const
{
    try {
        exec("DETACH DATABASE " + bracket(alias));
    } catch (const DbError&) {
        // Still in use by a statement: it goes with the connection.
    }
}

void Database::vacuum() const
{
    retryWhileBusy(kBusyAttempts, [&] { exec(QStringLiteral("VACUUM")); });
    c_->tablesLoaded = false;
}

bool Database::hasTable(const QString& name) const
{
    return named(*c_, name) != nullptr;
}

bool Database::isView(const QString& name) const
{
    const TableInfo* t = named(*c_, name);
    return t && t->view;
}

QStringList Database::tables() const
{
    loadTables(*c_);
    QStringList names;
    for (const TableInfo& t : std::as_const(c_->tables))
        names << t.name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList Database::fields(const QString& table) const
{
    const TableInfo* t = info(*c_, table);
    if (!t)
        throw DbError(QStringLiteral("No table %1 in %2").arg(table, c_->path));
    return t->fields;
}

QStringList Database::primaryKey(const QString& table) const
{
    const TableInfo* t = info(*c_, table);
    if (!t)
        throw DbError(QStringLiteral("No table %1 in %2").arg(table, c_->path));
    return t->primaryKey;
}

QStringList Database::indexFields(const QString& table, const QString& index) const
{
    const TableInfo* t = info(*c_, table);
    if (!t)
        throw DbError(QStringLiteral("No table %1 in %2").arg(table, c_->path));
    if (index.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0 && !t->primaryKey.isEmpty())
        return t->primaryKey;
    const QVariant found = scalar(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
        "AND (name = ? COLLATE NOCASE OR name = ? COLLATE NOCASE) ORDER BY length(name) DESC",
        {t->name, t->name + '.' + index, index});
    if (found.isNull())
        throw DbError(QStringLiteral("No index %1 on table %2").arg(index, t->name));
    QStringList cols;
    for (const QSqlRecord& r : select("PRAGMA index_info(" + bracket(found.toString()) + ")"))
        cols << r.value(QStringLiteral("name")).toString();
    return cols;
}

Recordset Database::table(const QString& name) const
{
    const TableInfo* t = info(*c_, name);
    if (!t)
        throw DbError(QStringLiteral("No table %1 in %2").arg(name, c_->path));
    Recordset rs;
    rs.db_ = *this;
    rs.base_ = t->name;
    rs.tableMode_ = true;
    rs.editable_ = !t->view;
    rs.keyField_ = t->keyField();
    rs.index_ = QStringLiteral("PrimaryKey");
    return rs;
}

namespace {
// Views that write through to one table, and the key that finds its row.
struct WriteThrough {
    const char* view;
    const char* table;
    const char* key;
};
constexpr WriteThrough kWriteThrough[] = {{"LLIBRE", "QSO", "ID"}};
}  // namespace

Recordset Database::query(const QString& sql, const QVariantList& params) const
{
    Recordset rs;
    rs.db_ = *this;
    rs.params_ = params;
    rs.sql_ = sql;
    // Only "SELECT * FROM <one table or view> ..." is editable, as with a
    // recordset over a single source.
    static const QRegularExpression single(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+(?:\[([^\]]+)\]|([A-Za-z_][A-Za-z0-9_]*))\s*(?:WHERE\b|ORDER\b|;|$))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = single.match(sql);
    if (m.hasMatch()) {
        const QString source = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        if (const TableInfo* t = info(*c_, source)) {
            if (!t->view) {
                rs.base_ = t->name;
                rs.editable_ = true;
                rs.keyField_ = t->keyField();
                if (rs.keyField_ == QLatin1String("rowid"))
                    rs.sql_ = sql.mid(0, m.capturedStart(0)) + "SELECT rowid AS __kx_rowid, "
                        + sql.mid(sql.indexOf('*', m.capturedStart(0)));
            } else {
                for (const WriteThrough& w : kWriteThrough) {
                    if (t->name.compare(QLatin1String(w.view), Qt::CaseInsensitive) == 0) {
                        rs.base_ = QString::fromLatin1(w.table);
                        rs.keyField_ = QString::fromLatin1(w.key);
                        rs.readSource_ = t->name;
                        rs.editable_ = true;
                    }
                }
            }
        }
    }
    rs.rows_ = select(rs.sql_, params);
    rs.loaded_ = true;
    return rs;
}

}  // namespace kx
