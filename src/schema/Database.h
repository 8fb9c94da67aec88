#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QPair>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kx {

class Recordset;
struct Connection;
struct OutsideLimits;
struct ExpectedSchema;

// Every failure of the data layer: a missing or unreadable file, a refused
// statement, a broken relation. The text is meant for a message box.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message);
    // A failure told in both languages; what() holds the Spanish.
    DbError(const QString& spanish, const QString& catalan);
    // A failure of the engine on file `path`: `code` is its result code,
    // `engineText` its own words, `detail` those and the statement, for what().
    // A file from outside (`outside`) is named by its whole path, so that it
    // is never taken for the station's own file of the same name.
    DbError(int code, const QString& path, const QString& engineText, const QString& detail, bool outside = false);
    // For the user: an engine failure in the interface language, without
    // the engine's words or the statement; any other failure as it was raised.
    QString message() const;
    // The same in a given language (0 Spanish, 1 Catalan).
    QString message(int idioma) const;
    // The engine's result code; 0 when the failure is not the engine's.
    int code() const { return code_; }
    // The engine refused because the file or a table was held, by another
    // station as a rule: trying later may succeed.
    bool heldByAnother() const;

    // Where the interface language is read (0 Spanish, 1 Catalan).
    using LanguageSource = int (*)();
    static void setLanguageSource(LanguageSource source);
    static int language();

private:
    int code_ = 0;
    QString es_, ca_;
};

// The rows of one query read forward, straight from the engine, by column
// position: no record is built per row, so bulk readers (exports, checks,
// the log's grid) pay for the values they take and nothing else. Movable,
// not copyable. An open cursor holds a read lock on the file: read it to the
// end or let it go before the event loop runs again, or other stations wait.
class Cursor {
public:
    Cursor(Cursor&& other) noexcept;
    Cursor& operator=(Cursor&& other) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor();

    // To the next row; false after the last (the statement is let go then).
    bool next();
    // The columns as the statement runs: asked before the first row, they
    // take its first step, since the engine prepares a statement again when
    // another connection changed the schema, and a `*` may then give more.
    int columnCount() const;
    // Position of a column by name, in any case; -1 when there is none.
    int column(const QString& name) const;
    QString columnName(int i) const;

    bool isNull(int i) const;
    // A value's kind as the file stores it, and a text's bytes in UTF-8
    // (valid until the next row): a check that reads each value once, with
    // nothing of it kept, takes them without making Qt values of them.
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind(int i) const;
    QByteArrayView utf8(int i) const;
    // Both in one look: `text` is set where the value is a text.
    Kind kind(int i, QByteArrayView& text) const;
    // As select() gives it.
    QVariant value(int i) const;
    // Typed reads; a Null column gives "", 0, false or an invalid date/time.
    QString text(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    bool flag(int i) const;
    QDate date(int i) const;
    QTime time(int i) const;

private:
    friend class Database;
    friend class BindingStatement;
    friend class FedRows;
    Cursor(std::shared_ptr<Connection> c, void* statement, bool cached);
    void release();
    int step();
    void stepAhead() const;
    std::shared_ptr<Connection> c_;
    void* st_ = nullptr;  // sqlite3_stmt, kept out of this header
    bool cached_ = false;
    bool onRow_ = false;
    mutable bool stepped_ = false;
    mutable int ahead_ = 0;  // the result of a first step taken for the names, not yet given by next()
};

// One database file. Handles on the same file share one SQLite connection,
// so a window that opens its own data sources costs nothing and never waits
// on a lock held by another window of this program.
//
// Files are opened in rollback-journal mode (another station may open them
// over the LAN), synchronous=FULL and with foreign keys on: a statement that
// returns has reached the disk, and deleting a contest cascades.
class Database {
public:
    Database() = default;

    // A database of the program folder, by file name in any case.
    static Database open(const QString& name);
    // A database file by path; it must exist and be a database.
    static Database openFile(const QString& path);
    // A connection of its own to a database file, for the one thread that
    // opens it: never shared, closed with its last handle. `peer`: another
    // station's file, checked as open() checks it (outsideSchema() of the
    // shared connection tells).
    static Database openAlone(const QString& path, bool peer);
    // A file from elsewhere (another installation's transfer file), read
    // only and on a connection of its own, never shared with writers.
    static Database openReadOnly(const QString& path);
    // A file from outside this station's folder (a transfer file), opened as
    // openReadOnly does with SQLite's precautions for untrusted files and
    // the bounds given. The caller compares its schema (checkOutsideFile)
    // before reading it. Another station's databases are opened this way
    // (but shared and writable) by open() and openFile() while its folder is
    // the connected one, and their schema is checked there.
    static Database openOutside(const QString& path);
    static Database openOutside(const QString& path, const OutsideLimits& limits);
    // The same for a file's bytes already read (a copy nothing else changes),
    // named `name` in what is told of it.
    static Database openOutsideImage(const QString& name, const QByteArray& image, const OutsideLimits& limits);
    // On a file opened by openOutside, the bound on each statement from now
    // on (one reading may take longer than another of the same file).
    void boundStatements(int milliseconds) const;
    // What another station's file, open while its folder is the connected
    // one, is checked against; null for any other file.
    const ExpectedSchema* outsideSchema() const;
    // This connection's statements bounded and its files distrusted as a
    // file from outside is (one such file is attached to it).
    void boundAsOutside(const OutsideLimits& limits) const;
    // A new, empty database file; refused when the file exists.
    static Database create(const QString& path);
    // Drops the shared connection of a file (before it is replaced or compacted).
    static void closeFile(const QString& path);
    static void closeAll();

    bool isValid() const { return c_ != nullptr; }
    QString path() const;

    // Statements are prepared once per connection and kept by their SQL text,
    // so a statement run in a loop costs its binding and its steps only.

    // Runs one statement with bound parameters; returns the rows it changed.
    int exec(const QString& sql, const QVariantList& params = {}) const;
    // Runs one query and returns all its rows; no statement stays open.
    QList<QSqlRecord> select(const QString& sql, const QVariantList& params = {}) const;
    // The rows of one query, read by position as they come.
    Cursor cursor(const QString& sql, const QVariantList& params = {}) const;
    // First column of the first row, or a null QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;
    // The row the last INSERT of exec() stored; an error when it stored none
    // (a trigger of the file may drop it), never another row's key.
    qint64 lastInsertId() const;
    // Runs a script of several statements (schema creation, upgrades).
    void execScript(const QString& script) const;

    // A logging database keeps a record of its QSOs' changes ([QSO canvis]):
    // every write of this program records the QSOs it changed, deleted or
    // stored under an earlier key in the write's own transaction, on its own
    // file and on another station's alike. A station of a build that keeps
    // no record writes without one; the file's count of commits tells it.
    // `commits` is that count, `recorded` the one the last recording write
    // left: they differ when the latest commit recorded nothing, and a
    // recording write after such commits records kEveryQsoChanged. -1 when
    // the file cannot tell.
    struct CommitStamp {
        qint64 commits = -1;
        qint64 recorded = -1;
    };
    CommitStamp commitStamp() const;
    static constexpr qint64 kEveryQsoChanged = 0;

    // What a list's QSOs add up to ([ListFigures], [ListValues]): kept by
    // every write of a QSO in its own transaction, on this station's file
    // and on another's alike, so that reading them costs the same at any
    // size of the list. What one QSO adds is the rule given once for the
    // program; a write without it, or a station of a build that keeps no
    // figures, leaves the figures of the file to be counted again in whole
    // when next read.
    struct FigureAmount {
        QString figure;
        QString value;  // empty: `amount` adds to the figure; else one QSO with this value
        double amount = 0;
    };
    // One QSO's values of the rule's fields, by position, each read as its
    // Qt value would read: a write's values as the engine gives them, with
    // a Qt value made only of one that no plain read fits.
    class FigureRow {
    public:
        virtual bool isNull(int field) const = 0;
        virtual double number(int field) const = 0;   // as QVariant::toDouble()
        virtual qint64 integer(int field) const = 0;  // as QVariant::toLongLong()
        virtual QString text(int field) const = 0;    // as QVariant::toString()

    protected:
        ~FigureRow() = default;
    };
    struct QsoFigureRule {
        QStringList fields;  // of [QSO], [ID LLISTA] first; one the file lacks reads as Null
        void (*figures)(const FigureRow& row, QList<FigureAmount>& out) = nullptr;
    };
    static void keepQsoFigures(const QsoFigureRule& rule);

    // A list's figures: each one's sum, or for a figure counted by values
    // the number of distinct values; and the values themselves, with their
    // QSOs, of the figures asked (a name ending in "@" asks for every
    // figure it begins).
    struct ListFigureSet {
        QHash<QString, double> amounts;
        QHash<QString, QList<QPair<QString, qint64>>> values;
        double amount(const QString& figure) const { return amounts.value(figure); }
        bool operator==(const ListFigureSet&) const;
    };
    // As kept; counted again in whole, and kept so, when the file's are not right.
    ListFigureSet listFigures(int idLlista, const QStringList& valuesOf = {}) const;
    // As kept, where they are right at the file's last commit; nothing where
    // they are to be counted again (which listFigures() does, and keeps).
    // Writes nothing: it can run among other reads under one lock.
    std::optional<ListFigureSet> keptListFigures(int idLlista, const QStringList& valuesOf = {}) const;
    // Counted in whole from the list's QSOs by the rule, every value given.
    ListFigureSet countListFigures(int idLlista) const;
    // A list made in the transaction that runs, before any of its QSOs is
    // written: its figures are kept from none, as each QSO is written, not
    // counted whole from them later (an import writes every QSO of it).
    void keepFiguresFromEmpty(int idLlista) const;
    // Whether the file keeps figures, the list's are not right as kept at
    // its last commit (a file filled by plain SQL, or last written by a build
    // that keeps none) and the list is longer than one turn of a count in
    // turns: read now, they would be counted in whole at a cost worth a
    // thread of its own.
    bool figuresToCount(int idLlista) const;
    // Counts the list's figures in whole and keeps them where the kept ones
    // differ; true when they did.
    bool putListFiguresRight(int idLlista) const;
    // The same, as other stations' writes allow, for a thread with a
    // connection of its own: the list is counted some thousands of QSOs at
    // a time, each under a read lock of its own that lets writers in
    // between, and counted again from the start where one did; the figures
    // are written only where nothing was committed since the count began.
    // False when they were right, or when `stop` says so, or the file kept
    // changing or stayed held: a later check makes it.
    bool putListFiguresRightInTurns(int idLlista, const std::function<bool()>& stop) const;

    // Runs `body`, whose statements only read, under one read lock that no
    // commit passes: its reads see one commit's file, and the lock is taken
    // once rather than by each statement. Within a transaction, just runs it.
    void readTogether(const std::function<void()>& body) const;

    // Nested transactions: the outermost begins and commits, inner ones are
    // savepoints. A throwing body rolls its own level back and rethrows.
    void begin() const;
    void commit() const;
    void rollback() const;
    template <class F>
    void transaction(F&& body) const
    {
        begin();
        try {
            body();
        } catch (...) {
            // The body's failure is the one to report, not the undoing's.
            try {
                rollback();
            } catch (const DbError&) {
            }
            throw;
        }
        commit();
    }

    // The file's text encoding as the engine names it ("UTF-8", "UTF-16le"
    // or "UTF-16be"): a file another program laid out may be in UTF-16.
    QString encoding() const;
    // Whether transactionWith() can take `other`: the engine attaches only
    // a file of this one's text encoding.
    bool canAttach(const Database& other) const;

    // One transaction over this file and `other`, attached to this
    // connection as `alias` while it runs (its tables are then
    // [alias].[table]): the engine commits both files as one, so a failure
    // at any point, the commit included, leaves both as they were.
    template <class F>
    void transactionWith(const Database& other, const QString& alias, F&& body) const
    {
        attach(other, alias);
        try {
            transaction(std::forward<F>(body));
        } catch (...) {
            detach(alias);
            throw;
        }
        detach(alias);
    }

    // How long a statement waits for a file another connection holds, in
    // ms. Set and read on the connection alone, never through the file: a
    // held file cannot keep a connection from getting its patience back.
    int patience() const;
    void setPatience(int ms) const;
    // One look at a file another station may hold: how long a read waits
    // that can be made again later (at a timer's next tick, or once the
    // file is free) rather than hold up the window for the busy timeout.
    static constexpr int kOneLookMs = 50;
    // While it lives, the connection waits at most `ms`; then as before. A
    // read that can try again later looks once (kOneLookMs).
    class Patience {
    public:
        Patience(const Database& db, int ms) : db_(db), before_(db.patience()) { db.setPatience(ms); }
        ~Patience() { db_.setPatience(before_); }
        Patience(const Patience&) = delete;
        Patience& operator=(const Patience&) = delete;

    private:
        const Database& db_;
        int before_;
    };

    // A table recordset: seek on its named indexes, add, edit, delete.
    Recordset table(const QString& name) const;
    // The rows of a query; editable when it selects * from one table or
    // from a view that writes through to one table (LLIBRE).
    Recordset query(const QString& sql, const QVariantList& params = {}) const;

    // Rewrites the file in place with VACUUM under the engine's own locking:
    // every other connection, in this program or another station's, keeps
    // its file and waits for the end instead of writing into a copy. Tried
    // again while another connection holds the file, as a transaction is.
    void vacuum() const;

    // What the values of a table of the main file take: the longest one in
    // bytes as stored, and all of them as a reader holds them (a text two
    // bytes a UTF-16 unit, a blob its bytes).
    struct ValueSizes {
        qint64 longest = 0;
        qint64 held = 0;
    };
    ValueSizes valueSizes(const QString& table) const;
    // Copies the rows of `table` in the attached file `from` that `where`
    // picks (its marks bound from `params`) into the same table of the main
    // file by one statement, measuring their values as they pass: `longest`
    // as valueSizes() gives it, `held` no less (a text of a UTF-8 file
    // counted two bytes a byte rather than a UTF-16 unit). The tables'
    // fields must be the same, in the same order.
    ValueSizes copyMeasured(const QString& table, const QString& from, const QString& where,
                            const QVariantList& params = {}) const;

    // Tables and views, compared without regard to case.
    bool hasTable(const QString& name) const;
    bool isView(const QString& name) const;
    QStringList tables() const;
    QStringList fields(const QString& table) const;
    // The fields of a named index; "PrimaryKey" is the table's primary key.
    QStringList indexFields(const QString& table, const QString& index) const;
    QStringList primaryKey(const QString& table) const;

    QSqlDatabase qt() const;

private:
    explicit Database(std::shared_ptr<Connection> c) : c_(std::move(c)) {}
    void attach(const Database& other, const QString& alias) const;
    void detach(const QString& alias) const;
    void recheckSchema() const;
    void begin(int attempts) const;
    void recordChanges() const;
    void stampCommit() const;
    void applyFigures() const;
    void checkFigures() const;
    void stampFigures() const;
    bool figuresKept(int idLlista) const;
    bool keptAtLastCommit(int idLlista) const;
    ListFigureSet readFigures(int idLlista, const QStringList& valuesOf) const;
    void readValues(ListFigureSet& set, int idLlista, const QStringList& valuesOf) const;
    void storeFigures(int idLlista, const ListFigureSet& counted) const;
    void* holdCheckedSchema() const;
    static Database connect(const QString& path, bool mustExist);
    static Database connect(const QString& path, bool mustExist, bool peer, bool shared);
    static Database openReadOnly(const QString& path, const OutsideLimits* limits);
    std::shared_ptr<Connection> c_;
    friend class Recordset;
    friend class Cursor;
    friend class BindingStatement;
    friend class FedRows;
};

// A statement of one file whose values are bound as they come, one after
// the other, and which then runs, inside the caller's transaction. A value
// of a cursor on another file goes in as that file stores it, with no Qt
// value made of it and back (the most of a copy between files), and counts
// against that file's bound on what one reading takes as value() does.
// Values not bound when it runs are Null.
class BindingStatement {
public:
    BindingStatement(const Database& db, const QString& sql);
    ~BindingStatement();
    BindingStatement(const BindingStatement&) = delete;
    BindingStatement& operator=(const BindingStatement&) = delete;

    void add(const QVariant& value);
    // Column `column` of the row `row` is on.
    void add(const Cursor& row, int column);
    // Runs it with the values bound; the next value is its first again.
    // Returns the rows it changed.
    int run();

private:
    void* statement();
    Database db_;
    QString sql_;
    void* st_ = nullptr;  // sqlite3_stmt, held from the first value to the run
    bool cached_ = false;
    int bound_ = 0;
};

// Rows stored in one table of a file by a single statement that asks for
// them one at a time: `next` gives each, in the order of the fields, as
// BindingStatement takes values (a value of a cursor on another file goes
// in as that file stores it, charged to that file's bound), and returns
// false past the last. Nothing of the rows is held meanwhile, and the
// table's pages are saved once for the statement's undo, not once for each
// of many statements. What `next` throws, store() throws.
class FedRows {
public:
    // `fields`: the table's own names of the fields each row gives, in order.
    FedRows(const Database& db, const QString& table, const QStringList& fields);
    ~FedRows();
    FedRows(const FedRows&) = delete;
    FedRows& operator=(const FedRows&) = delete;

    void add(const QVariant& value);
    void add(const Cursor& row, int column);
    // The same, giving the value's kind and a text's bytes as add() took
    // them (valid until the cursor's next row), for a check of the row
    // that reads each value once.
    Cursor::Kind add(const Cursor& row, int column, QByteArrayView& text);
    // Forgets the values added for the row being given, and what they were
    // charged, for the row to be given again otherwise.
    void dropRow();
    // Runs the statement inside the caller's transaction; gives the rows stored.
    qint64 store(const std::function<bool(FedRows&)>& next);

    // For the engine's side of the statement.
    struct Feed;

private:
    Database db_;
    QString sql_;
    std::unique_ptr<Feed> feed_;
};

// How values go into the database: dates "YYYY-MM-DD", times "HH:MM:SS",
// moments "YYYY-MM-DD HH:MM:SS", Yes/No as 0/1.
QVariant toDb(const QVariant& v);
// And how they come out: a stored date or time (or one already typed);
// invalid for Null or anything else.
QDate dateFromDb(const QVariant& v);
QTime timeFromDb(const QVariant& v);

// Quotes a table or field name for a statement: [NUM CONTEST].
QString bracket(const QString& name);

}  // namespace kx
