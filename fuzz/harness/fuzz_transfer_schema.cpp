// Two files from outside built from the input at the level of their schema.
// A transfer file built from the input at the level of its schema and rows,
// then read as the transfer windows read one (as fuzz_transfer does with raw
// bytes, which practically never make a valid schema). The input chooses,
// table by table, whether the table is missing, a view or a table; which of
// the logging database's columns it has, of what declared type, and any
// extra or computed column; its rows, with values of any type up to huge
// ones; and views, triggers and indexes of its own. Expressions that cost
// time or memory appear only where the file, not its maker, would run them.
// Or another station's folder: its logging database of this version given
// triggers, views, foreign keys, constraints and columns of its own, or the
// shape of an earlier release, before the folder is connected to or after
// its file is opened; then this station writes a QSO and deletes one, and
// what the file holds afterwards, read by a connection that runs nothing of
// the file, must be exactly what the writes taken did.
#include "FuzzSupport.h"

#include "exchange/TransferFile.h"
#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kx;

namespace {

// Texts the built statements are made of: names the importer looks for,
// and expressions that cost time or memory when something runs them.
const char* const kTypes[] = {"", "INTEGER", "TEXT", "REAL", "BLOB", "NUMERIC", "TEXT COLLATE NOCASE", "DATE"};
const char* const kExpressions[] = {
    "1", "'x'", "NULL", "zeroblob(100000000)", "randomblob(2000000)", "length(hex(zeroblob(1000000)))",
    "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n)",
    "(SELECT count(*) FROM [QSO])", "9223372036854775807", "-1e308"};

std::string expression(FuzzedDataProvider& in)
{
    return in.PickValueInArray(kExpressions);
}

// A value for one column of a row, as the engine stores it. Built as plain
// bytes: text work in the maker cost a third of its time.
struct Value {
    enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
    qint64 integer = 0;
    double real = 0;
    std::string bytes;  // Text as UTF-8, or Blob
};

// `oversized`: the file may still get one value past the bound on values.
Value value(FuzzedDataProvider& in, bool& oversized)
{
    Value v;
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        break;
    case 1:
        v.kind = Value::Integer;
        v.integer = in.ConsumeIntegralInRange<qint64>(-2, 12);  // keys that meet each other
        break;
    case 2:
        v.kind = Value::Integer;
        v.integer = in.ConsumeIntegral<qint64>();
        break;
    case 3:
        v.kind = Value::Real;
        v.real = in.ConsumeFloatingPoint<double>();
        break;
    case 4: {
        // Past the bound on values in some files, once; short ones otherwise,
        // since a long value costs the run more than all the rest of an input.
        const bool past = oversized && in.ConsumeIntegralInRange(0, 63) == 0;
        oversized = oversized && !past;
        v.kind = Value::Text;
        v.bytes.assign(std::size_t(past ? OutsideLimits{}.valueBytes + 1 : in.ConsumeIntegralInRange(0, 300)), 'x');
        break;
    }
    case 5:
        v.kind = Value::Blob;
        v.bytes = in.ConsumeRandomLengthString(64);
        break;
    case 6:
        v.kind = Value::Text;
        v.bytes = "2026-07-04";
        break;
    default:
        // Any bytes, read as UTF-8 text the way the program would bind them.
        v.kind = Value::Text;
        v.bytes = QString::fromStdString(in.ConsumeRandomLengthString(32)).toStdString();
        break;
    }
    return v;
}

// The file is made in memory on a bare connection and written out whole:
// its maker is not under test, and a program connection and a journal on
// the file for each of its statements cost more than the reading does.
class Maker {
public:
    Maker() { sqlite3_open_v2(":memory:", &raw_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr); }
    ~Maker()
    {
        sqlite3_finalize(last_);
        sqlite3_close(raw_);
    }
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;

    // A statement the engine refuses just leaves the file without it. The
    // rows of a table share one statement, prepared once.
    void tryExec(const std::string& sql, const std::vector<Value>& params = {})
    {
        if (!last_ || sql != lastSql_) {
            sqlite3_finalize(last_);
            last_ = nullptr;
            lastSql_ = sql;
            if (sqlite3_prepare_v2(raw_, sql.data(), int(sql.size()), &last_, nullptr) != SQLITE_OK || !last_)
                return;
        }
        for (std::size_t i = 0; i < params.size(); ++i)
            bind(last_, int(i) + 1, params[i]);
        while (sqlite3_step(last_) == SQLITE_ROW) {
        }
        sqlite3_reset(last_);
        sqlite3_clear_bindings(last_);
    }

    QByteArray bytes()
    {
        sqlite3_finalize(last_);
        last_ = nullptr;
        sqlite3_int64 size = 0;
        unsigned char* data = sqlite3_serialize(raw_, "main", &size, 0);
        const QByteArray b(reinterpret_cast<const char*>(data), qsizetype(size));
        sqlite3_free(data);
        return b;
    }

private:
    static void bind(sqlite3_stmt* st, int i, const Value& v)
    {
        switch (v.kind) {
        case Value::Integer:
            sqlite3_bind_int64(st, i, v.integer);
            break;
        case Value::Real:
            sqlite3_bind_double(st, i, v.real);
            break;
        case Value::Text:
            sqlite3_bind_text64(st, i, v.bytes.data(), v.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
        case Value::Blob:
            sqlite3_bind_blob64(st, i, v.bytes.data(), v.bytes.size(), SQLITE_STATIC);
            break;
        case Value::Null:
            break;
        }
    }

    sqlite3* raw_ = nullptr;
    sqlite3_stmt* last_ = nullptr;
    std::string lastSql_;
};

// The transfer tables with their names quoted for a statement, and the
// logging database's columns of each: the same for every input.
struct TransferTable {
    std::string quoted;
    std::vector<std::string> fields;  // quoted
};

const std::vector<TransferTable>& transferTableShapes()
{
    static const std::vector<TransferTable> shapes = [] {
        std::vector<TransferTable> all;
        for (const QString& table : transferTables()) {
            TransferTable t{bracket(table).toStdString(), {}};
            for (const QString& field : fuzz::contestDb().fields(table))
                t.fields.push_back(bracket(field).toStdString());
            all.push_back(std::move(t));
        }
        return all;
    }();
    return shapes;
}

QByteArray build(FuzzedDataProvider& in)
{
    Maker db;
    // One transaction: a refused statement undoes itself alone.
    db.tryExec("BEGIN");
    bool oversized = in.ConsumeIntegralInRange(0, 7) == 0;
    std::vector<Value> values;
    for (const TransferTable& table : transferTableShapes()) {
        const int shape = in.ConsumeIntegralInRange(0, 7);
        if (shape == 0)
            continue;  // missing
        if (shape == 1) {
            std::string sql = "CREATE VIEW " + table.quoted + " AS SELECT ";
            sql += expression(in);
            sql += " AS [NUM CONTEST], ";
            sql += expression(in);
            sql += " AS [ID LLISTA], ";
            sql += expression(in);
            sql += " AS [DENOMINACIO]";
            db.tryExec(sql);
            continue;
        }
        std::string create = "CREATE TABLE " + table.quoted + " (";
        std::string insert = "INSERT INTO " + table.quoted + " (";
        std::string marks;
        bool anyColumn = false;
        int names = 0;
        const auto column = [&](const std::string& definition) {
            if (anyColumn)
                create += ", ";
            create += definition;
            anyColumn = true;
        };
        const auto name = [&](const std::string& quoted) {
            if (names++ > 0) {
                insert += ", ";
                marks += ", ";
            }
            insert += quoted;
            marks += '?';
        };
        for (const std::string& field : table.fields) {
            if (in.ConsumeIntegralInRange(0, 9) == 0)
                continue;  // a column the file lacks
            column(field + ' ' + in.PickValueInArray(kTypes));
            name(field);
        }
        if (in.ConsumeBool()) {
            column("[Extra] TEXT");
            name("[Extra]");
        }
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            column("[Computed] AS (" + expression(in) + ")");
        if (!anyColumn)
            column("[Nothing]");
        db.tryExec(create + ")");
        insert += ") VALUES (" + marks + ")";
        const int rows = in.ConsumeIntegralInRange(0, 8);
        for (int r = 0; r < rows && names > 0; ++r) {
            values.clear();
            for (int i = 0; i < names; ++i)
                values.push_back(value(in, oversized));
            db.tryExec(insert, values);
        }
    }
    const int extras = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < extras; ++i) {
        const std::string& on =
            transferTableShapes().at(in.ConsumeIntegralInRange<std::size_t>(0, transferTableShapes().size() - 1)).quoted;
        const std::string n = std::to_string(i);
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            db.tryExec("CREATE VIEW [v" + n + "] AS SELECT " + expression(in) + " AS x FROM " + on);
            break;
        case 1:
            db.tryExec("CREATE TRIGGER [t" + n + "] BEFORE INSERT ON " + on + " BEGIN SELECT RAISE(IGNORE); END");
            break;
        case 2:
            db.tryExec("CREATE TRIGGER [t" + n + "] AFTER INSERT ON " + on + " BEGIN SELECT " + expression(in) + "; END");
            break;
        default:
            db.tryExec("CREATE INDEX [i" + n + "] ON " + on + " ([NUM CONTEST])");
            break;
        }
    }
    db.tryExec("COMMIT");
    return db.bytes();
}

// ---------------------------------------------------------------- peer

const char* const kTables[] = {"QSO", "Llistes", "Dades generals", "Periodes", "Versio", "Indicatius"};
const char* const kBodies[] = {"SELECT RAISE(IGNORE);", "DELETE FROM [QSO] WHERE [ID] <> NEW.[ID];",
                               "DELETE FROM [Dades generals];", "UPDATE [QSO] SET [INDICATIU] = 'X';",
                               "INSERT INTO [QSO] ([ID LLISTA]) VALUES (1);", "SELECT 1;"};
const char* const kEvents[] = {"BEFORE INSERT", "AFTER INSERT", "BEFORE DELETE", "AFTER DELETE", "AFTER UPDATE",
                               "INSTEAD OF INSERT", "INSTEAD OF DELETE"};

// One change to the peer's file as another program might make it, on a
// connection of its own that checks nothing.
QString peerChange(FuzzedDataProvider& in)
{
    const QString table = QString::fromLatin1(in.PickValueInArray(kTables));
    const QString body = QString::fromLatin1(in.PickValueInArray(kBodies));
    const QString event = QString::fromLatin1(in.PickValueInArray(kEvents));
    const bool onLog = QString(event).startsWith(QLatin1String("INSTEAD"));
    const QString target = onLog ? QStringLiteral("[LLIBRE]") : bracket(table);
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
        return QStringLiteral("CREATE TRIGGER [t%1] %2 ON %3 BEGIN %4 END;").arg(in.ConsumeIntegral<quint8>()).arg(event, target, body);
    case 1:
        // Under the engine's reserved names, as only writing the schema makes it.
        return QStringLiteral("PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES ('trigger', 'sqlite_t%1', "
                              "'%2', 0, 'CREATE TRIGGER sqlite_t%1 %3 ON %4 BEGIN %5 END'); PRAGMA writable_schema=OFF;")
            .arg(in.ConsumeIntegral<quint8>())
            .arg(onLog ? QStringLiteral("LLIBRE") : table, event, target, body);
    case 2:
        return QStringLiteral("ALTER TABLE %1 ADD COLUMN [k%2] INTEGER REFERENCES %3 ON DELETE %4;")
            .arg(bracket(table))
            .arg(in.ConsumeIntegral<quint8>())
            .arg(QStringLiteral("[QSO]([ID])"), in.ConsumeBool() ? QStringLiteral("CASCADE") : QStringLiteral("SET NULL"));
    case 3:
        return QStringLiteral("DROP VIEW IF EXISTS [LLIBRE]; CREATE VIEW [LLIBRE] AS SELECT %1 FROM [QSO];")
            .arg(in.ConsumeBool() ? QStringLiteral("*") : QStringLiteral("*, %1 AS [x]").arg(QString::fromStdString(expression(in))));
    case 4: {
        // A column earlier releases lacked. An index holds [QSO].[DXCC], so
        // it goes first (the log's triggers that name the column are not
        // checked: see Elsewhere).
        const char* const optional[][3] = {{"Llistes", "FactorMultiplicador", ""},
                                           {"QSO", "DXCC", "DROP INDEX IF EXISTS [QSO.ix_list_distance]; "},
                                           {"Etiqueta Usuari", "NumQSOs", ""}};
        const auto& c = optional[in.ConsumeIntegralInRange(0, 2)];
        return QStringLiteral("%3ALTER TABLE [%1] DROP COLUMN [%2];").arg(QLatin1String(c[0]), QLatin1String(c[1]), QLatin1String(c[2]));
    }
    case 5: {
        // A table's text rewritten in place: a constraint, a conflict clause,
        // after the column's type (before it the text is no table at all).
        const char* const clauses[] = {"UNIQUE ON CONFLICT REPLACE", "CHECK (0)", "DEFAULT 7", "NOT NULL ON CONFLICT IGNORE"};
        const QString end = QStringLiteral("(instr(sql, '[INDICATIU NET]') + instr(substr(sql, instr(sql, '[INDICATIU NET]')), ',') - 1)");
        return QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = substr(sql, 1, %3 - 1) || ' %1' || "
                              "substr(sql, %3) WHERE name = %2 AND instr(sql, '[INDICATIU NET]') > 0; PRAGMA writable_schema=OFF;")
            .arg(QLatin1String(in.PickValueInArray(clauses)), QStringLiteral("'%1'").arg(table), end);
    }
    case 6:
        return QStringLiteral("DROP TRIGGER IF EXISTS [LLIBRE.delete]; CREATE TRIGGER [LLIBRE.delete] INSTEAD OF DELETE "
                              "ON [LLIBRE] BEGIN %1 END;").arg(body);
    case 7:
        return QStringLiteral("CREATE INDEX IF NOT EXISTS [i%1] ON %2 (%3);")
            .arg(in.ConsumeIntegral<quint8>())
            .arg(bracket(table), in.ConsumeBool() ? QStringLiteral("1") : QStringLiteral("rowid"));
    case 8:
        return QStringLiteral("DROP TABLE IF EXISTS [Indicatius];");
    default:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS [Own%1] ([x] REFERENCES [QSO]([ID]) ON DELETE CASCADE);")
            .arg(in.ConsumeIntegral<quint8>());
    }
}

// A connection of its own on the peer's file that takes no part in the
// program's and runs nothing of the file: it changes the file as another
// program would, and counts what the file holds.
class Elsewhere {
public:
    explicit Elsewhere(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(raw_, 2000);
        int was = 0;
        sqlite3_db_config(raw_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &was);
        sqlite3_db_config(raw_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &was);
        // Columns are dropped without checking the views and triggers that
        // name them, as an older tool would.
        sqlite3_exec(raw_, "PRAGMA legacy_alter_table=ON", nullptr, nullptr, nullptr);
    }
    ~Elsewhere() { sqlite3_close(raw_); }
    Elsewhere(const Elsewhere&) = delete;
    Elsewhere& operator=(const Elsewhere&) = delete;

    void change(FuzzedDataProvider& in) const
    {
        // Other connections see a changed schema only by its version, which
        // writing the schema's table leaves as it was: it is moved on once
        // at the end unless a later change moved it.
        bool unseen = false;
        const int changes = in.ConsumeIntegralInRange(1, 4);
        for (int i = 0; i < changes; ++i) {
            const QString sql = peerChange(in);
            const qint64 was = schemaVersion();
            sqlite3_exec(raw_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
            if (sql.contains(QLatin1String("writable_schema")))
                unseen = true;
            else if (schemaVersion() != was)
                unseen = false;
        }
        // Not by the pragma that sets it, after which this connection would
        // read the whole schema again.
        if (unseen)
            sqlite3_exec(raw_, "CREATE TABLE zz (x); DROP TABLE zz;", nullptr, nullptr, nullptr);
    }

    // Contests and QSOs, as one number.
    qint64 rows() const
    {
        sqlite3_stmt* st = nullptr;
        qint64 rows = -1;
        if (sqlite3_prepare_v2(raw_, "SELECT (SELECT count(*) FROM [Dades generals]) * 1000000 + (SELECT count(*) FROM [QSO])",
                               -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return rows;
    }

private:
    qint64 schemaVersion() const
    {
        sqlite3_stmt* st = nullptr;
        qint64 version = -1;
        if (sqlite3_prepare_v2(raw_, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return version;
    }

    sqlite3* raw_ = nullptr;
};

// The peer's folder of this version, with a contest of one list and five
// QSOs, made once; each input starts from a copy of its logging database.
QString pristinePeer()
{
    static const QString folder = [] {
        const QString f = fuzz::scratch(QStringLiteral("peer-pristine"));
        Schema::layOut(f);
        const QString contest = ProgramFolder::fileIn(f, QStringLiteral("Contest.mdb"));
        Database::openFile(contest).execScript(QStringLiteral(
            "INSERT INTO [Dades generals] ([NUM CONTEST], [DENOMINACIO]) VALUES (1, 'Peer');"
            "INSERT INTO [Llistes] ([ID LLISTA], [NUM CONTEST], [ACTIVA], [BANDA]) VALUES (1, 1, 1, 144);"
            "INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [DATA], [HORA], [INDICATIU], [INDICATIU NET]) VALUES "
            "(1, 1, '2026-07-04', '15:00:00', 'EA3A', 'EA3A'), (1, 2, '2026-07-04', '15:01:00', 'EA3B', 'EA3B'), "
            "(1, 3, '2026-07-04', '15:02:00', 'EA3C', 'EA3C'), (1, 4, '2026-07-04', '15:03:00', 'EA3D', 'EA3D'), "
            "(1, 5, '2026-07-04', '15:04:00', 'EA3E', 'EA3E');"));
        Database::closeFile(contest);
        return f;
    }();
    return folder;
}

void peerFolder(FuzzedDataProvider& in)
{
    const QString folder = fuzz::scratch(QStringLiteral("peer"));
    const QString contest = QDir(folder).filePath(QStringLiteral("Contest.mdb"));
    QDir().mkpath(folder);
    for (const QString& name : {QStringLiteral("Extres.mdb"), QStringLiteral("Predefinidos.mdb")})
        if (!QFile::exists(QDir(folder).filePath(name)))
            QFile::copy(ProgramFolder::fileIn(pristinePeer(), name), QDir(folder).filePath(name));
    // Written over in place: the same file to the program, whose pages it
    // checks once a run, as it does a peer's file that another station changes.
    static const QByteArray pristine = [] {
        QFile f(ProgramFolder::fileIn(pristinePeer(), QStringLiteral("Contest.mdb")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QFile::remove(contest + QStringLiteral("-journal"));
    {
        QFile f(contest);
        if (!f.open(QIODevice::ReadWrite) || !f.resize(0) || f.write(pristine) != pristine.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(contest));
            std::abort();
        }
    }
    const Elsewhere elsewhere(contest);
    const bool before = in.ConsumeBool();
    if (before)
        elsewhere.change(in);
    // Connected, the folder's files are checked as they are opened.
    ProgramFolder::connectTo(folder);
    try {
        const Database db = Database::open(QStringLiteral("Contest.mdb"));
        (void)db.scalar(QStringLiteral("SELECT count(*) FROM [QSO]"));  // in use before the change
        if (!before)
            elsewhere.change(in);
        qint64 expected = elsewhere.rows();
        // A schema broken without a new version (writable_schema) is read by
        // no one but a connection that loaded it before: nothing to compare.
        if (expected < 0)
            throw DbError(QStringLiteral("unreadable"));
        // `counted`: the engine counts the rows the statement changed; a
        // write through the log's view is counted by nobody (its trigger
        // does it), so it may have changed its one QSO or nothing.
        const auto write = [&](const QString& sql, qint64 change, bool counted) {
            try {
                if (db.exec(sql) > 0)
                    expected += change;
            } catch (const DbError&) {
                // Refused: the file must be as it was.
            }
            const qint64 now = elsewhere.rows();
            if (!counted && now == expected + change)
                expected = now;
            if (now != expected) {
                std::fprintf(stderr, "the peer's file ran SQL of its own on: %s\n", qPrintable(sql));
                std::abort();
            }
        };
        write(QStringLiteral("INSERT INTO [QSO] ([ID LLISTA], [NUM QSO], [DATA], [HORA], [INDICATIU]) "
                             "VALUES (1, 9, '2026-07-04', '16:00:00', 'EA3Z')"), 1, true);
        write(QStringLiteral("DELETE FROM [QSO] WHERE [ID] = (SELECT min([ID]) FROM [QSO])"), -1, true);
        write(QStringLiteral("DELETE FROM [LLIBRE] WHERE [ID] = (SELECT max([ID]) FROM [QSO])"), -1, false);
    } catch (const DbError&) {
    }
    Database::closeFile(contest);
    ProgramFolder::connectTo({});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // One path an input: a peer's input costs several transfer files' (its
    // schema is parsed by three connections and changed by a fourth), so a
    // new input takes it one time in eight (the corpus keeps more of them
    // where they reach new code); a transfer file is read by one window.
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
        peerFolder(in);
        return 0;
    }
    const auto reader = in.ConsumeIntegralInRange(0, 3) == 0 ? fuzz::TransferReader::Gathering
                                                               : fuzz::TransferReader::Import;
    fuzz::readTransferImage(build(in), reader);
    return 0;
}
