/*
 * Checks the databases the program lays out: their tables, fields, indexes, relations, views and
 * shipped rows, and the steps that bring files of earlier builds up to date. The fixture tests
 * work on a new contest database in a temporary folder, opened through the program folder path
 * that all code in the process shares, and many of them fill it with one fixed scene whose numbers
 * the expected values count on. The other tests make folders of their own and drive the layout,
 * damage check and completion steps on them. Connections outlive the handles that opened them, so
 * a test closes them all before its folder goes or its file is examined afresh. Most checks are
 * tables of cases run in a loop, with a trace that names the failing one.
 */
#include "schema/Database.h"
#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "schema/Schema.h"
#include "shell/StartUp.h"

#include "support/ContestBuilder.h"
#include "support/Rows.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// One row for the fixture's qso() helper. The scene fills it by position in braces, so a field
// added or moved here shifts the values of each such list without a compile error where the types
// still convert.
struct Qso {
    QString date;
    QString time;
    // Number of the contest part the contact falls in; 0 stands for a contact outside all parts,
    // as the scene's EA2ZZZ at 13:00, an hour before part 1 starts.
    int part = 1;
    QString call;
    QString mode = "SSB";
    int points = 0;
    bool annulled = false;
    bool duplicate = false;
    QString grid;
    // Written to the first multiplier key alone. The second and third keys are left out of the
    // insert, so they stay unset on all QSOs of the scene.
    QString multiplier;
};

// The names of the indexes the QSOs are sought on, in order.
QStringList qsoIndexes(const Database& db)
{
    QStringList names;
    // SQLite keeps no SQL text for the indexes it makes by itself for a primary key or a unique
    // constraint, so the IS NOT NULL test leaves the ones created by a statement. The order by
    // name lets callers compare the whole list as one string.
    for (const QSqlRecord& r : db.select("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'QSO' "
                                         "AND sql IS NOT NULL ORDER BY name"))
        names << r.value(0).toString();
    return names;
}

// A new logging database in a temporary program folder, with a small
// builder for contests, lists, parts and QSOs.
class ContestSchemaTest : public ::testing::Test {
protected:
    // The file is created by its full path but opened by bare name in another case. The program
    // folder therefore has to be set before the open, and the tests of this fixture all rest on a
    // lookup that ignores case.
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so nothing runs
        // against a folder that was not created.
        ASSERT_TRUE(dir.isValid());
        ProgramFolder::setPath(dir.path());
        Schema::create(dir.filePath("Contest.mdb"), DatabaseKind::Contest);
        db = Database::open("contest.MDB");
    }
    // Runs before the fixture's members are destroyed, so the connections are closed while the
    // folder still exists; a file still open could keep the folder from being removed on Windows.
    void TearDown() override
    {
        // The fixture's own handle is given up first, so that it does not refer to a connection
        // closeAll() has shut.
        db = Database();
        Database::closeAll();
        // The path is process-wide state. Without the reset, tests that run later would still look
        // in a folder that has been deleted.
        ProgramFolder::setPath({});
    }

    // Adds a contest with a name and a control type, leaving the other fields to their defaults,
    // which NewRowsTakeTheirDefaults reads back. The returned number is the key that list() and
    // part() need, and it must be read before another insert replaces it.
    qint64 contest(const QString& name)
    {
        db.exec("INSERT INTO [Dades generals] ([DENOMINACIO], [TIPUS DE CONTROLS]) VALUES (?, 1)", {name});
        return db.lastInsertId();
    }
    qint64 list(qint64 contestId, const QString& call, int band)
    {
        // The bare callsign is what stands before the first slash: "EA3XYZ/P" gives "EA3XYZ". The
        // two differ on purpose in the scene, since the search view shows the bare one and the
        // labels the one entered.
        db.exec("INSERT INTO [Llistes] ([NUM CONTEST], [ACTIVA], [INDICATIU], [INDICATIU NET], [BANDA]) "
                "VALUES (?, 1, ?, ?, ?)",
                {contestId, call, call.section('/', 0, 0), band});
        return db.lastInsertId();
    }
    // A list of QVariant() is an old part row that belongs to no list.
    void part(qint64 contestId, const QVariant& listId, int number, const QString& start, const QString& end,
              const QString& locator)
    {
        // Start and end come as "yyyy-MM-dd hh:mm:ss" and are cut by position: the first 10
        // characters are the date, and the text from position 11 on is the time, which skips the
        // space. From "2024-03-02 14:00:00" come "2024-03-02" and "14:00:00". The square is the
        // locator's first four characters, JN11 from JN11CK.
        db.exec("INSERT INTO [Periodes] ([NUM CONTEST], [NUM LLISTA], [NUM PERIODE], [DATA INICI], [HORA INICI], "
                "[DATA FINAL], [HORA FINAL], [QTH LOCATOR], [GRID]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {contestId, listId, number, start.left(10), start.mid(11), end.left(10), end.mid(11), locator,
                 locator.left(4)});
    }
    qint64 qso(qint64 listId, const Qso& q)
    {
        // The bare callsign is only put in capitals here, not cut at a slash as list() does.
        // "ea1abc" is stored beside "EA1ABC", while "EA3'Q/P" keeps its "/P" in both fields, which
        // the quote test counts on.
        db.exec("INSERT INTO [QSO] ([ID LLISTA], [DATA], [HORA], [PERIODE], [INDICATIU], [INDICATIU NET], [MODE], "
                "[PUNTS], [NUL], [REPETIT], [GRID], [ID MULTIPLICADOR]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {listId, q.date, q.time, q.part, q.call, q.call.toUpper(), q.mode, q.points, q.annulled,
                 q.duplicate, q.grid, q.multiplier});
        return db.lastInsertId();
    }
    int count(const QString& sql, const QVariantList& params = {}) const
    {
        // A query that yields null or text that is no number reads as 0, so a count expected to be
        // 0 should come from a count(*) that does return a row.
        return db.scalar(sql, params).toInt();
    }

    // Contest A: two lists, two parts on the first, an old part row without a
    // list, modes, a special station, an operator and QSOs. Contest B: one list
    // with one QSO. Contest C: no lists and no parts.
    void buildScene()
    {
        // Parents go in before their children, because the relations refuse a list of an unknown
        // contest and a QSO of an unknown list. Expected values in many tests are counted by hand
        // from these rows, so a row added or altered here has to be followed through all of them.
        a = contest("Trofeo A");
        l1 = list(a, "EA3XYZ/P", 144);
        l2 = list(a, "EA3XYZ/P", 432);
        part(a, l1, 1, "2024-03-02 14:00:00", "2024-03-02 20:00:00", "JN11CK");
        part(a, l1, 2, "2024-03-03 08:00:00", "2024-03-03 14:00:00", "JN11DK");
        part(a, l2, 1, "2024-03-02 14:00:00", "2024-03-02 20:00:00", "JN11CK");
        // The contest number alone ties this row to contest A. It must go with the contest even
        // though no list leads to it, and it gives contest A three parts numbered 1.
        part(a, QVariant(), 1, "2024-03-02 14:00:00", "2024-03-02 20:00:00", "JN11CK");
        db.exec("INSERT INTO [Modes per concurs] VALUES (?, 'SSB', 'S', 1, 0), (?, 'CW', 'C', 2, 0)", {a, a});
        db.exec("INSERT INTO [Estacions especials] VALUES (?, 'EA3RKF', 1, 10, 1)", {a});
        db.exec("INSERT INTO [Altres operadors] VALUES (?, 'EA3AAA', 'Anna')", {a});
        // Stored in small letters while the next QSO has the same callsign in capitals, so matches
        // that ignore case have two rows to find. It is also the only QSO of its list with the
        // multiplier key IN53.
        first = qso(l1, {"2024-03-02", "14:05:00", 1, "ea1abc", "SSB", 100, false, false, "IN53", "IN53"});
        // Both annulled and a duplicate, which lets the tests see which of the two the Status text
        // reports.
        qso(l1, {"2024-03-02", "14:10:00", 1, "EA1ABC", "SSB", 0, true, true, "IN53", ""});
        // The special station of contest A, worked twice in the same hour and both times without
        // points. The pair serves the tests that count a station once, leave out modes without
        // points and pick the earliest QSO of a key.
        qso(l1, {"2024-03-02", "14:20:00", 1, "EA3RKF", "CW", 0, false, false, "JN11", "JN11"});
        qso(l1, {"2024-03-02", "14:25:00", 1, "EA3RKF", "CW", 0, false, false, "JN11", ""});
        // Earlier than the start of the first part and numbered part 0, yet with points. It shows
        // which views join the parts and so lose it, and which work on the QSO rows and keep it.
        outside = qso(l1, {"2024-03-02", "13:00:00", 0, "EA2ZZZ", "SSB", 50, false, false, "IN83", "IN83"});
        qso(l1, {"2024-03-03", "09:15:00", 2, "F6ABC", "SSB", 200, false, false, "JN03", "JN03"});
        // The second list's only QSO is annulled and not a duplicate, so it has a row among the
        // annulled counts and none among the duplicates.
        qso(l2, {"2024-03-02", "15:00:00", 1, "EA5XX", "SSB", 300, true, false, "IM99", "IM99"});

        b = contest("Trofeo B");
        const qint64 lb = list(b, "EA3XYZ", 144);
        part(b, lb, 1, "2023-06-03 14:00:00", "2023-06-04 14:00:00", "JN12AA");
        // EA3RKF again, but in a contest that does not declare it as a special station.
        qso(lb, {"2023-06-03", "15:00:00", 1, "EA3RKF", "SSB", 120, false, false, "JN11", "JN11"});

        c = contest("Sin partes");
    }

    // Declared before the database handle, so it is destroyed after it: members go in reverse
    // order, and the folder must be the last to disappear.
    QTemporaryDir dir;
    Database db;
    // Row numbers filled in by buildScene(). They are 0 until then, so a test that uses them has
    // to build the scene first.
    qint64 a = 0, b = 0, c = 0, l1 = 0, l2 = 0, first = 0, outside = 0;
};

TEST_F(ContestSchemaTest, NewDatabaseHasEveryTableAndSavedQuery)
{
    struct Case {
        const char* name;
        bool view;
    };
    const std::vector<Case> cases = {
        {"Dades generals", false}, {"Llistes", false}, {"Periodes", false}, {"QSO", false},
        {"Modes per concurs", false}, {"Estacions especials", false}, {"Altres operadors", false},
        {"Versio", false}, {"Dates", false}, {"Indicatius", false}, {"ConfigColumns", false},
        {"CONFIGCONSULT", false}, {"Modes", false}, {"Etiqueta Usuari", false}, {"Etiquetes Predefinides", false},
        {"Contingut Etiqueta Usuari", false}, {"Contingut Etiquetes Predefinides", false}, {"COMODIN", false},
        {"INTERNET", false}, {"LLIBRE", true}, {"LLIBRE CONSULTA", true}, {"SELCONTEST", true},
        {"MULTISQSO", true}, {"MULTIS2QSO", true}, {"MULTIMODES", true}, {"MULTIMODES PERIODE", true},
        {"ESPECIALS MULTI", true}, {"ESPECIALS MULTI PER PERIODE", true}, {"ANULATS PER LLISTA", true},
        {"REPETITS PER LLISTA", true}, {"QSOS PER HORA", true}, {"QSO per grid", true},
        {"QSO PER PERIODE", true}, {"DADES ETIQUETA", true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Asked in capitals whatever the case in the list, so "QSO per grid" must also be found as
        // "QSO PER GRID".
        EXPECT_TRUE(db.hasTable(QString::fromUtf8(t.name).toUpper()));
        // A saved query made as a table would still pass the lookup and the read, so the kind is
        // checked apart.
        EXPECT_EQ(db.isView(t.name), t.view);
        // Every saved query can be read on an empty database.
        EXPECT_NO_THROW(db.select("SELECT * FROM " + bracket(t.name)));
    }
}

TEST_F(ContestSchemaTest, FieldsKeepTheirNamesAndOrder)
{
    struct Case {
        const char* table;
        QStringList fields;
    };
    const std::vector<Case> cases = {
        {"Dades generals",
         {"NUM CONTEST", "DENOMINACIO", "CODI PREDEFINIT", "PERIODES", "CATEGORIA", "MATRICULA", "TIPUS DE CONTROLS",
          "REPETIR QSOS", "METODE PUNTUACIO", "PUNTS/KM", "PUNTS/QSO", "TIPUS PUNTUACIO TOTAL",
          "TIPUS MULTIPLICADORS", "REPETIR MULTIPLICADORS", "REPETIR MULTIPLICADORS PER MODE", "NOM", "DIRECCIO",
          "POBLACIO", "PAIS", "E-MAIL", "COMENTARIS", "COMENTARIS FULL RESUM"}},
        {"Llistes",
         {"ID LLISTA", "NUM CONTEST", "ACTIVA", "INDICATIU", "INDICATIU NET", "BANDA", "MODE", "TITOL DE LA LLISTA",
          "TX/RX", "ANTENA", "FactorMultiplicador", "QSOS", "REPETITS", "NULS", "SUMAPUNTS", "MULTIPLICADORS",
          "PUNTUACIO FINAL", "QSOS2", "SUMAPUNTS2", "MULTIPLICADORS2", "PUNTUACIO FINAL2"}},
        {"Periodes",
         {"NUM CONTEST", "NUM LLISTA", "NUM PERIODE", "DATA INICI", "HORA INICI", "DATA FINAL", "HORA FINAL",
          "QTH LOCATOR", "GRID", "NOM QTH", "ALTITUD", "FACTOR MULTIPLICADOR"}},
        {"QSO",
         {"ID", "ID LLISTA", "NUM QSO", "DATA", "HORA", "PERIODE", "INDICATIU", "INDICATIU NET", "RST ENVIAT",
          "CONTROL ENVIAT", "RST REBUT", "CONTROL REBUT", "QTH LOCATOR", "GRID", "MODE", "BANDA", "QRB", "PUNTS",
          "PUNTS2", "NUL", "REPETIT", "ID REPETICIO", "ID MULTIPLICADOR", "ID MULTIPLICADOR 2", "ID MULTIPLICADOR 3",
          "Multiplicadors", "DXCC", "ENVIO QSL", "Marca"}},
        {"Etiqueta Usuari",
         {"CODI", "AMPLADA", "ALTURA", "ETIQUETES DE COSTAT", "ETIQUETES UN SOBRE ALTRA", "Espai de costat",
          "Espais un sobre altre", "MARGE SUPERIOR", "NumQSOs"}},
        {"Contingut Etiqueta Usuari",
         {"CODI ETIQUETA", "NumQSO", "D/R/L/Q", "RETOL", "CAMP", "X", "Y", "x2", "y2", "FONTNAME", "FONTSIZE",
          "FONTBOLD", "FONTITALIC", "FONTUNDERLINE", "FONTCOLOR"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.table);
        // The whole list is compared, so order, spelling and case all count: "Marca" must not
        // become "MARCA", and a field added at the end fails as well until it is named here.
        EXPECT_EQ(db.fields(t.table), t.fields);
    }
    // The factory design is copied over the user's by position.
    EXPECT_EQ(db.fields("Etiquetes Predefinides"), db.fields("Etiqueta Usuari"));
    // The design rows are compared with a SELECT * elsewhere in these tests, which pairs columns
    // by position too; equal names in equal order keep that meaningful.
    EXPECT_EQ(db.fields("Contingut Etiquetes Predefinides"), db.fields("Contingut Etiqueta Usuari"));
    EXPECT_EQ(db.fields("CONFIGCONSULT"), db.fields("ConfigColumns"));
    // The log view is the QSO row with its status.
    const QStringList qso = db.fields("QSO");
    // Fields of the view must begin with those of the table in the same order, with Status last. A
    // field added to QSO alone, without the view following, shows up here.
    EXPECT_EQ(db.fields("LLIBRE"), qso + QStringList({"Status"}));
    EXPECT_EQ(db.fields("LLIBRE CONSULTA"), qso + QStringList({"Status", "Jo", "MeuQTH", "MeuGRID", "Denominacio"}));
}

TEST_F(ContestSchemaTest, NamedIndexesHaveTheirFields)
{
    struct Case {
        const char* table;
        const char* index;
        QStringList fields;
    };
    const std::vector<Case> cases = {
        {"Dades generals", "PrimaryKey", {"NUM CONTEST"}},
        {"Llistes", "PrimaryKey", {"ID LLISTA"}},
        {"QSO", "primaryKey", {"ID"}},
        {"Periodes", "Principal", {"NUM CONTEST", "NUM PERIODE"}},
        {"Periodes", "BUSCAR", {"NUM LLISTA", "DATA INICI", "HORA INICI"}},
        {"Modes per concurs", "Buscar", {"NUM CONTEST", "LLETRA"}},
        {"Estacions especials", "PrimaryKey", {"NUM CONTEST", "INDICATIU"}},
        {"Indicatius", "PrimaryKey", {"Indicatiu"}},
        {"ConfigColumns", "PrimaryKey", {"DATAFIELD"}},
        {"CONFIGCONSULT", "PrimaryKey", {"DATAFIELD"}},
        {"Modes", "PrimaryKey", {"LLETRA"}},
        {"COMODIN", "PrimaryKey", {"C1"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.table) + " " + t.index);
        // The index is asked for by the name code uses to choose it for a seek, and the order of
        // its fields is the order in which a seek's key values have to be given.
        EXPECT_EQ(db.indexFields(t.table, t.index), t.fields);
    }
}

// The QSOs are sought on these indexes and no other: each one is built in
// the carry of an installation and kept up on every QSO written, so none
// may lead with another's fields but the list's own, whose entries follow
// the key within the list (a recount, the QSOs another station added since
// a key).
TEST_F(ContestSchemaTest, QsosHaveTheSchemasIndexesAndNoneLeadsAnother)
{
    const QStringList names = qsoIndexes(db);
    // Names are joined into one text so that a missing, extra or renamed index shows at once in
    // the failure message. A new index on QSO has to be added here in its sorted place.
    EXPECT_EQ(names.join(' ').toStdString(),
              "QSO.ix_call_locator QSO.ix_list QSO.ix_list_call QSO.ix_list_country QSO.ix_list_credited "
              "QSO.ix_list_distance QSO.ix_list_grid QSO.ix_list_scoring QSO.ix_list_sent QSO.ix_list_serial "
              "QSO.ix_list_time");
    // Each index's key as the engine keeps it, field or expression and collation.
    QMap<QString, QStringList> keys;
    for (const QString& name : names) {
        // A partial index cannot stand in for a full one with the same leading fields, because a
        // QSO outside its condition is missing from it. Such indexes take no part in the
        // comparison.
        if (db.scalar("SELECT partial FROM pragma_index_list('QSO') WHERE name = ?", {name}).toInt() != 0)
            continue;  // holds only some QSOs
        // An indexed expression has no column name, so its column number in brackets stands in for
        // it. The WHERE key test drops the row number SQLite appends to an index entry, which
        // would otherwise look like one more field. Collation is part of the comparison, since the
        // same field under another collation serves other searches.
        for (const QSqlRecord& r : db.select("SELECT coalesce(name, '(' || cid || ')'), coll FROM pragma_index_xinfo(?) "
                                             "WHERE key ORDER BY seqno",
                                             {name}))
            keys[name] << r.value(0).toString() + ' ' + r.value(1).toString();
    }
    // Compares all ordered pairs. Keys of equal length are compared too, so two indexes with the
    // same fields fail just as an index on A, B does beside one on A, B, C.
    for (auto shorter = keys.cbegin(); shorter != keys.cend(); ++shorter) {
        for (auto longer = keys.cbegin(); longer != keys.cend(); ++longer) {
            // Passes over an index paired with itself, the list's own index in the role of the
            // shorter one, and pairs where the first has more fields than the second and so cannot
            // lead it.
            if (shorter == longer || shorter.key() == "QSO.ix_list" || shorter->size() > longer->size())
                continue;
            EXPECT_FALSE(longer->mid(0, shorter->size()) == *shorter)
                << shorter.key().toStdString() << " leads " << longer.key().toStdString();
        }
    }
}

TEST_F(ContestSchemaTest, SeekEqualFindsByEachIndex)
{
    buildScene();
    // The scene leaves these two tables empty, and a seek needs a row to find in them. The layout
    // and mode tables need none, as their shipped rows are there from the start.
    db.exec("INSERT INTO [Indicatius] ([Indicatiu], [Nom]) VALUES ('EA3RKF', 'Radio Club')");
    db.exec("INSERT INTO [COMODIN] VALUES ('JN11')");
    struct Case {
        const char* table;
        const char* index;
        QVariantList key;
        const char* field;
        QVariant expected;  // invalid: no match
    };
    // The part index is sought with part 2 of contest A since that key has one row; part 1 would
    // match three, and which of them a seek lands on is not settled here. Keys in another case, as
    // "Ea3Rkf" or "dxcc", must find their row, and a key right in one field but of another contest
    // must not.
    const std::vector<Case> cases = {
        {"Dades generals", "PrimaryKey", {b}, "DENOMINACIO", "Trofeo B"},
        {"Dades generals", "PrimaryKey", {999}, "DENOMINACIO", {}},
        {"Llistes", "PrimaryKey", {l2}, "BANDA", 432},
        {"QSO", "PrimaryKey", {first}, "INDICATIU", "ea1abc"},
        {"Periodes", "Principal", {a, 2}, "QTH LOCATOR", "JN11DK"},
        {"Periodes", "Principal", {a, 3}, "QTH LOCATOR", {}},
        {"Modes per concurs", "Buscar", {a, "C"}, "MODE", "CW"},
        {"Modes per concurs", "Buscar", {a, "s"}, "MODE", "SSB"},
        {"Modes per concurs", "Buscar", {b, "S"}, "MODE", {}},
        {"Estacions especials", "PrimaryKey", {a, "ea3rkf"}, "PUNTS", 10},
        {"Estacions especials", "PrimaryKey", {b, "EA3RKF"}, "PUNTS", {}},
        {"Indicatius", "PrimaryKey", {"Ea3Rkf"}, "Nom", "Radio Club"},
        {"ConfigColumns", "PrimaryKey", {"dxcc"}, "COLUMNA", 31},
        {"CONFIGCONSULT", "PrimaryKey", {"Denominacio"}, "COLUMNA", 0},
        {"Modes", "PrimaryKey", {"j"}, "MODE", "JT44"},
        {"COMODIN", "PrimaryKey", {"jn11"}, "C1", "JN11"},
        {"COMODIN", "PrimaryKey", {"JN12"}, "C1", {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.table) + " " + t.index + " " + t.field);
        Recordset rs = db.table(t.table);
        rs.setIndex(t.index);
        const bool found = rs.seek("=", t.key);
        // The seek's result and noMatch() must tell the same story, because calling code may look
        // at either one.
        EXPECT_EQ(found, t.expected.isValid());
        EXPECT_EQ(rs.noMatch(), !t.expected.isValid());
        // After a failed seek there is no row whose field could be compared.
        if (found) {
            EXPECT_EQ(rs.value(t.field).toString(), t.expected.toString());
        }
    }
}

// The seek takes the last index entry not later than list, date and time. It looks at starts and
// never at ends: 23:59 on March 2 still gives part 1, which ended at 20:00, and March 4 gives part
// 2. Whoever needs to know whether the moment lies within the part must compare the end as well.
TEST_F(ContestSchemaTest, SeekAtOrBeforeOnBuscarFindsThePartOfAMoment)
{
    buildScene();
    struct Case {
        qint64 list;
        const char* date;
        const char* time;
        int part;  // 0: no part of that list
    };
    const std::vector<Case> cases = {
        {l1, "2024-03-02", "14:00:00", 1},
        {l1, "2024-03-02", "23:59:00", 1},
        {l1, "2024-03-03", "08:00:00", 2},
        {l1, "2024-03-04", "00:00:00", 2},
        {l1, "2024-03-02", "13:59:59", 0},
        {l1, "2024-03-01", "20:00:00", 0},
        {l2, "2024-03-02", "15:00:00", 1},
        // Earlier than the first part of the second list: the row before it
        // in the index belongs to the first list.
        {l2, "2024-03-02", "13:00:00", 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(QStringLiteral("list %1 at %2 %3").arg(t.list).arg(t.date, t.time).toStdString());
        Recordset rs = db.table("Periodes");
        rs.setIndex("Buscar");
        // Date and time are passed as typed values although the parts were written as text, so the
        // key must be turned into the same form as the stored text for the order to hold.
        const bool found = rs.seek("<=", {t.list, QDate::fromString(t.date, Qt::ISODate),
                                          QTime::fromString(t.time, Qt::ISODate)});
        // A hit is not enough. For the second list at 13:00 the nearest earlier entry is the first
        // list's part of March 3, since the index sorts by list before date; comparing the list
        // number is what rejects it. The test of found comes first so that no field is read
        // without a row.
        const bool ofList = found && rs.integer("NUM LLISTA") == t.list;
        EXPECT_EQ(ofList, t.part != 0);
        if (ofList) {
            EXPECT_EQ(rs.integer("NUM PERIODE"), t.part);
        }
    }
}

TEST_F(ContestSchemaTest, DeletingAContestDeletesEverythingOfIt)
{
    buildScene();
    struct Case {
        const char* what;
        QString sql;  // rows of contest ? in one related table
    };
    const std::vector<Case> cases = {
        {"lists", "SELECT count(*) FROM [Llistes] WHERE [NUM CONTEST] = ?"},
        {"parts, the list-less one included", "SELECT count(*) FROM [Periodes] WHERE [NUM CONTEST] = ?"},
        {"QSOs", "SELECT count(*) FROM [QSO] JOIN [Llistes] USING ([ID LLISTA]) WHERE [NUM CONTEST] = ?"},
        {"modes", "SELECT count(*) FROM [Modes per concurs] WHERE [NUM CONTEST] = ?"},
        {"special stations", "SELECT count(*) FROM [Estacions especials] WHERE [NUM CONTEST] = ?"},
        {"other operators", "SELECT count(*) FROM [Altres operadors] WHERE [NUM CONTEST] = ?"},
    };
    // Taken before the delete, when it is 1. The count of QSOs through their lists cannot prove
    // alone that contest A's were deleted: once the lists are gone the join finds nothing, even if
    // the QSOs were left behind.
    const int qsosOfB = count("SELECT count(*) FROM [QSO] JOIN [Llistes] USING ([ID LLISTA]) WHERE [NUM CONTEST] = ?",
                              {b});
    for (const Case& t : cases)
        ASSERT_GT(count(t.sql, {a}), 0) << t.what;

    // One row is reported although many go, because SQLite counts the rows the statement itself
    // deletes and not those removed through the relations.
    EXPECT_EQ(db.exec("DELETE FROM [Dades generals] WHERE [NUM CONTEST] = ?", {a}), 1);

    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(count(t.sql, {a}), 0);
    }
    // The part without a list can only have gone by way of its contest number, as deleting the
    // lists does not reach it.
    EXPECT_EQ(count("SELECT count(*) FROM [Periodes] WHERE [NUM LLISTA] IS NULL"), 0);
    // Counts the table without a join, so QSOs left without a list would show; what remains must
    // be contest B's one QSO.
    EXPECT_EQ(count("SELECT count(*) FROM [QSO]"), qsosOfB);
    EXPECT_EQ(count("SELECT count(*) FROM [Llistes] WHERE [NUM CONTEST] = ?", {b}), 1);

    // A contest without lists or parts goes just as well, through a recordset.
    Recordset rs = db.table("Dades generals");
    // No index is chosen first, so the seek relies on the recordset of a table starting out on an
    // index led by the contest number.
    ASSERT_TRUE(rs.seek("=", {c}));
    EXPECT_NO_THROW(rs.remove());
    // Of the three contests, A went by statement and C by recordset, which leaves B.
    EXPECT_EQ(count("SELECT count(*) FROM [Dades generals]"), 1);
}

TEST_F(ContestSchemaTest, RelationsRefuseRowsOfAMissingParent)
{
    buildScene();
    // The scene's contests and lists are numbered from 1, far below 999, so these rows have no
    // parent. The last case goes through the log view, whose insert must be refused by the
    // relation of the QSO table beneath it.
    const std::vector<QString> cases = {
        "INSERT INTO [Llistes] ([NUM CONTEST]) VALUES (999)",
        "INSERT INTO [QSO] ([ID LLISTA]) VALUES (999)",
        "INSERT INTO [Periodes] ([NUM CONTEST], [NUM PERIODE]) VALUES (999, 1)",
        "INSERT INTO [Modes per concurs] ([NUM CONTEST], [MODE]) VALUES (999, 'FM')",
        "INSERT INTO [Estacions especials] ([NUM CONTEST], [INDICATIU]) VALUES (999, 'EA3RKF')",
        "INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) VALUES (999, 'EA3AAA')",
        "INSERT INTO [LLIBRE] ([ID LLISTA]) VALUES (999)",
    };
    for (const QString& sql : cases) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_THROW(db.exec(sql), DbError);
    }
}

TEST_F(ContestSchemaTest, LlibreWritesThroughToQso)
{
    buildScene();
    struct Case {
        const char* what;
        QString sql;
        QVariantList params;
        QString check;  // a scalar read from QSO afterwards
        QVariant expected;
    };
    // The cases are steps and their order matters: the later three work on the DL1ABC row the
    // first one inserts, and the last removes it so that the list counts below are those of the
    // scene again. In the insert check, flags left null would make the whole joined text null, so
    // "16:30:00/000" also proves that the three default to 0. The 'x' given for Status is accepted
    // and not stored, as the text is worked out from the flags.
    const std::vector<Case> cases = {
        {"insert", "INSERT INTO [LLIBRE] ([ID LLISTA], [INDICATIU], [DATA], [HORA], [Status]) VALUES (?, ?, ?, ?, 'x')",
         {l2, "DL1ABC", QDate(2024, 3, 2), QTime(16, 30)},
         "SELECT [HORA] || '/' || [NUL] || [REPETIT] || [Marca] FROM [QSO] WHERE [INDICATIU] = 'DL1ABC'",
         "16:30:00/000"},
        {"update", "UPDATE [LLIBRE] SET [PUNTS] = 555, [NUL] = 1 WHERE [INDICATIU] = 'DL1ABC'", {},
         "SELECT [PUNTS] || '/' || [NUL] FROM [QSO] WHERE [INDICATIU] = 'DL1ABC'", "555/1"},
        {"status follows", "UPDATE [LLIBRE] SET [REPETIT] = 1 WHERE [INDICATIU] = 'DL1ABC'", {},
         "SELECT [Status] FROM [LLIBRE] WHERE [INDICATIU] = 'DL1ABC'", "Repetido"},
        {"delete", "DELETE FROM [LLIBRE] WHERE [INDICATIU] = 'DL1ABC'", {},
         "SELECT count(*) FROM [QSO] WHERE [INDICATIU] = 'DL1ABC'", 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        db.exec(t.sql, t.params);
        // Compared as text, which lets one column of expected values hold both numbers and
        // strings.
        EXPECT_EQ(db.scalar(t.check).toString(), t.expected.toString());
    }

    // The log grid's way: a recordset over the list's rows of the view.
    Recordset rs = db.query("SELECT * FROM [LLIBRE] WHERE [ID LLISTA] = ? ORDER BY [DATA],[hora],[NUM QSO]", {l1});
    // The six QSOs of the first list, annulled and part 0 included. The test stops here if the
    // count differs, because the edits below assume which row comes first.
    ASSERT_EQ(rs.count(), 6);
    rs.moveFirst();
    // EA2ZZZ was entered fifth but made at 13:00, so the order by date and time brings it to the
    // front. It is the row the edit below changes.
    EXPECT_EQ(rs.text("INDICATIU"), "EA2ZZZ");
    rs.edit();
    rs.setValue("punts", 7);
    rs.update();
    // Read from the table by the key kept in the scene, which shows that the edit reached the
    // right QSO and not just the recordset's copy.
    EXPECT_EQ(count("SELECT [PUNTS] FROM [QSO] WHERE [ID] = ?", {outside}), 7);
    rs.addNew();
    rs.setValue("ID LLISTA", l1);
    rs.setValue("INDICATIU", "ON4XYZ");
    rs.update();
    // The key of a row added through a view comes from the insert its trigger makes in QSO;
    // lastModified() must give that key for the program to find the new contact again.
    EXPECT_EQ(count("SELECT [ID LLISTA] FROM [QSO] WHERE [ID] = ?", {rs.lastModified()}), l1);
    rs.moveToLastModified();
    // Neither annulled nor duplicate, so the view reads "Ok" for a QSO that was given no flags at
    // all.
    EXPECT_EQ(rs.text("Status"), "Ok");
    rs.remove();
    EXPECT_EQ(count("SELECT count(*) FROM [QSO] WHERE [INDICATIU] = 'ON4XYZ'"), 0);
}

TEST_F(ContestSchemaTest, TextMatchesWithoutRegardToCase)
{
    buildScene();
    struct Case {
        QString sql;
        QVariantList params;
        int expected;
    };
    // Counts follow from the scene. The search for contest A gives 6: five QSOs of the first list,
    // as the one of part 0 is not in that view, and one of the second. Its own callsign matches
    // without "/P" because that view shows the bare one. Square JN11 gives 3, two in the first
    // list and one in contest B.
    const std::vector<Case> cases = {
        {"SELECT count(*) FROM [QSO] WHERE [INDICATIU] = ?", {"EA1ABC"}, 2},
        {"SELECT count(*) FROM [QSO] WHERE [INDICATIU NET] = ? AND [ID LLISTA] = ?", {"ea3rkf", l1}, 2},
        {"SELECT count(*) FROM [LLIBRE] WHERE [Status] = ?", {"REPETIDO"}, 1},
        {"SELECT count(*) FROM [LLIBRE CONSULTA] WHERE [Denominacio] = ? AND [Jo] = ?", {"trofeo a", "ea3xyz"}, 6},
        {"SELECT count(*) FROM [Dades generals] WHERE [DENOMINACIO] LIKE ?", {"TROFEO%"}, 2},
        {"SELECT count(*) FROM [Modes per concurs] WHERE [MODE] = ?", {"ssb"}, 1},
        {"SELECT count(*) FROM [QSO] WHERE [GRID] IN (SELECT [GRID] FROM [Periodes] WHERE [GRID] = ?)",
         {"jn11"}, 3},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.sql.toStdString());
        EXPECT_EQ(count(t.sql, t.params), t.expected);
    }
    // A key that differs only in case is the same key.
    db.exec("INSERT INTO [COMODIN] VALUES ('ea3rkf')");
    EXPECT_THROW(db.exec("INSERT INTO [COMODIN] VALUES ('EA3RKF')"), DbError);
    // The scene already has EA3RKF as a special station of contest A, and the contest number
    // together with the callsign is the key, so the same callsign in small letters is refused.
    EXPECT_THROW(db.exec("INSERT INTO [Estacions especials] VALUES (?, 'ea3rkf', 0, 0, 1)", {a}), DbError);
}

TEST_F(ContestSchemaTest, CallsignWithAQuoteIsStoredAndFound)
{
    buildScene();
    // A quote put straight into the text of a statement would end the string there. The callsign
    // goes through a recordset, a bound insert, a seek and two queries, which covers the ways it
    // travels here.
    const QString call = "EA3'Q/P";
    Recordset rs = db.table("Estacions especials");
    rs.addNew();
    rs.setValue("NUM CONTEST", a);
    rs.setValue("INDICATIU", call);
    rs.update();
    // Entered in part 1, since the search view used in the last check leaves out QSOs that belong
    // to no part.
    qso(l1, {"2024-03-02", "16:00:00", 1, call, "SSB", 10, false, false, "JN11", ""});

    // The same recordset is used for the seek after its own addition, so it must see the row it
    // has just written, in small letters as well.
    EXPECT_TRUE(rs.seek("=", {a, call.toLower()}));
    EXPECT_EQ(rs.text("INDICATIU"), call);
    EXPECT_EQ(count("SELECT count(*) FROM [QSO] WHERE [INDICATIU NET] = ?", {call}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM [LLIBRE CONSULTA] WHERE [INDICATIU] = ?", {call}), 1);
}

TEST_F(ContestSchemaTest, SavedQueriesGiveTheirRows)
{
    buildScene();
    struct Case {
        const char* what;
        QString sql;
        QVariantList params;
        QVariant expected;
    };
    // Expected numbers come from the scene. Labels for the first list give 4 of its 6 QSOs,
    // without the annulled one and the one of part 0. Mode SSB counts 3, with 100, 50 and 200
    // points, and per part these fall in parts 0, 1 and 2, hence three rows. Hour 14 holds four
    // QSOs, one annulled, so 3; the count per part keeps the annulled one and gives 4. Second keys
    // are unset on all six and make one group.
    const std::vector<Case> cases = {
        {"a QSO of part 0 is in the log", "SELECT count(*) FROM [LLIBRE] WHERE [ID] = ?", {outside}, 1},
        {"but not in the search", "SELECT count(*) FROM [LLIBRE CONSULTA] WHERE [ID] = ?", {outside}, 0},
        {"nor on labels", "SELECT count(*) FROM [DADES ETIQUETA] WHERE [ID] = ?", {outside}, 0},
        {"search shows the part's own station", "SELECT [MeuQTH] || ' ' || [MeuGRID] FROM [LLIBRE CONSULTA] "
                                                "WHERE [INDICATIU] = 'F6ABC'", {}, "JN11DK JN11"},
        {"labels take the valid QSOs", "SELECT count(*) FROM [DADES ETIQUETA] WHERE [Id llista] = ?", {l1}, 4},
        {"labels show the list's callsign as entered",
         "SELECT DISTINCT [Jo] FROM [DADES ETIQUETA] WHERE [Id llista] = ?", {l1}, "EA3XYZ/P"},
        {"duplicate and annulled reads Repetido", "SELECT [Status] FROM [LLIBRE] WHERE [NUL] = 1 AND [REPETIT] = 1",
         {}, "Repetido"},
        {"annulled reads Nulo", "SELECT [Status] FROM [LLIBRE] WHERE [ID LLISTA] = ?", {l2}, "Nulo"},
        {"each contest listed once", "SELECT count(*) FROM [SELCONTEST] WHERE [NUM CONTEST] = ?", {a}, 1},
        {"every contest listed", "SELECT count(*) FROM [SELCONTEST]", {}, 3},
        {"a contest's date is its first part", "SELECT [DATA] FROM [SELCONTEST] WHERE [NUM CONTEST] = ?", {a},
         "2024-03-02"},
        {"a contest without parts has no date", "SELECT [DATA] IS NULL FROM [SELCONTEST] WHERE [NUM CONTEST] = ?",
         {c}, 1},
        {"newest first", "SELECT [DENOMINACIO] FROM [SELCONTEST] ORDER BY [DATA] DESC LIMIT 1", {}, "Trofeo A"},
        {"no mode row without points", "SELECT count(*) FROM [MULTIMODES] WHERE [ID LLISTA] = ? AND [MODE] = 'CW'",
         {l1}, 0},
        {"mode rows count the QSOs with points",
         "SELECT [QUANTS] FROM [MULTIMODES] WHERE [ID LLISTA] = ? AND [MODE] = 'SSB'", {l1}, 3},
        {"per part", "SELECT count(*) FROM [MULTIMODES PERIODE] WHERE [ID LLISTA] = ?", {l1}, 3},
        {"a special station worked twice counts once",
         "SELECT count(*) FROM [ESPECIALS MULTI] WHERE [ID LLISTA] = ? AND [NUM CONTEST] = ?", {l1, a}, 1},
        {"special stations of another contest do not count",
         "SELECT count(*) FROM [ESPECIALS MULTI] WHERE [ID LLISTA] = ? AND [NUM CONTEST] = ?", {l1, b}, 0},
        {"per part, qualified by the view",
         "SELECT count(*) FROM [ESPECIALS MULTI PER PERIODE] AS [QSO] WHERE [ID LLISTA] = ? AND [NUM CONTEST] = ? "
         "AND QSO.[PERIODE] = 1", {l1, a}, 1},
        {"one first QSO per multiplier key", "SELECT [Codi] FROM [MULTISQSO] WHERE [ID LLISTA] = ? "
                                            "AND [ID Multiplicador] = 'IN53'", {l1}, first},
        {"its earliest moment", "SELECT [Fech] FROM [MULTISQSO] WHERE [ID LLISTA] = ? "
                                "AND [ID Multiplicador] = 'JN11'", {l1}, "2024-03-02 14:20:00"},
        {"second keys are grouped too", "SELECT count(*) FROM [MULTIS2QSO] WHERE [ID LLISTA] = ?", {l1}, 1},
        {"annulled per list", "SELECT [QUANTS] FROM [ANULATS PER LLISTA] WHERE [ID LLISTA] = ?", {l1}, 1},
        {"duplicates per list", "SELECT [QUANTS] FROM [REPETITS PER LLISTA] WHERE [ID LLISTA] = ?", {l1}, 1},
        {"no row without duplicates", "SELECT count(*) FROM [REPETITS PER LLISTA] WHERE [ID LLISTA] = ?", {l2}, 0},
        {"QSOs per hour leave annulled ones out",
         "SELECT [QUANTS] FROM [QSOS PER HORA] WHERE [PERIODE] = 1 AND [ID LLISTA] = ? AND [H] = 14", {l1}, 3},
        {"hours are numbers", "SELECT [DATA] || ' ' || [H] FROM [QSOS PER HORA] WHERE [PERIODE] = 2 "
                              "AND [ID LLISTA] = ?", {l1}, "2024-03-03 9"},
        {"QSOs per square", "SELECT [QUANTS] FROM [QSO per grid] WHERE [ID LLISTA] = ? AND [GRID] = 'JN11'", {l1},
         2},
        {"QSOs per part", "SELECT [Quants] FROM [QSO PER PERIODE] WHERE [Id llista] = ? AND [Periode] = 1", {l1}, 4},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // Text comparison makes the form count as well as the value: the hour has to read "9" and
        // not "09", and a first moment must carry its date and time in that layout.
        EXPECT_EQ(db.scalar(t.sql, t.params).toString(), t.expected.toString());
    }
}

TEST_F(ContestSchemaTest, ViewFieldsAreQualifiedByTheViewNotItsTables)
{
    buildScene();
    struct Case {
        QString sql;
        bool accepted;
    };
    // Outside a view its inner tables cannot be named, so a condition written for the QSO table
    // fails on the search view as [qso].[id]. Giving the view the alias QSO makes the same
    // condition valid, which is how a filter can be shared between the table and the view.
    const std::vector<Case> cases = {
        {"SELECT count(*) FROM [LLIBRE CONSULTA] WHERE [id llista] = 1", true},
        {"SELECT count(*) FROM [LLIBRE CONSULTA] WHERE [LLIBRE CONSULTA].[id] > 0", true},
        {"SELECT count(*) FROM [LLIBRE CONSULTA] AS [QSO] WHERE [qso].[id] > 0 AND [id llista] = 1", true},
        {"SELECT [Llibre CONSULTA].Grid, Count([Llibre CONSULTA].ID) AS Quants FROM [Llibre CONSULTA] "
         "WHERE [NUL] = 0 GROUP BY [Llibre CONSULTA].Grid",
         true},
        {"SELECT count(*) FROM [LLIBRE CONSULTA] WHERE [qso].[id] > 0", false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.sql.toStdString());
        if (t.accepted)
            EXPECT_NO_THROW(db.select(t.sql));
        else
            EXPECT_THROW(db.select(t.sql), DbError);
    }
}

TEST_F(ContestSchemaTest, NewRowsTakeTheirDefaults)
{
    buildScene();
    // The shipped design has rows of kind Q too. This one is left without a position, and the
    // query below picks it out by its null X.
    db.exec("INSERT INTO [Contingut Etiqueta Usuari] ([CODI ETIQUETA], [D/R/L/Q]) VALUES (1, 'Q')");
    // Code 1 belongs to the sheet that ships with the database, so the new row takes 2.
    db.exec("INSERT INTO [Etiquetes Predefinides] ([CODI]) VALUES (2)");
    struct Case {
        QString sql;
        QVariantList params;
        QVariant expected;
    };
    const std::vector<Case> cases = {
        {"SELECT [FactorMultiplicador] FROM [Llistes] WHERE [ID LLISTA] = ?", {l1}, 1.0},
        {"SELECT [NumQSO] FROM [Contingut Etiqueta Usuari] WHERE [D/R/L/Q] = 'Q' AND [X] IS NULL", {}, 1},
        {"SELECT [NumQSOs] FROM [Etiquetes Predefinides] WHERE [CODI] = 2", {}, 1},
        {"SELECT [REPETIR QSOS] FROM [Dades generals] WHERE [NUM CONTEST] = ?", {a}, 0},
        {"SELECT [Marca] FROM [QSO] WHERE [ID] = ?", {first}, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.sql.toStdString());
        // Numbers are compared as such, so a default stored as 1 and one stored as 1.0 count as
        // the same.
        EXPECT_EQ(db.scalar(t.sql, t.params).toDouble(), t.expected.toDouble());
    }
}

TEST_F(ContestSchemaTest, ShippedRowsAreThere)
{
    struct Case {
        const char* what;
        QString sql;
        QVariant expected;
    };
    // Runs without the scene, on the rows a new database brings. Joining the versions would give
    // "2.17,2.17" if the row were there twice, so one check covers both value and number. Where a
    // total minus its distinct values must be 0, two fields sharing a column would give 1. Column
    // settings are joined into one text, which turns null if one of them is missing.
    const std::vector<Case> cases = {
        {"version", "SELECT group_concat([VERSIO]) FROM [Versio]", "2.17"},
        {"one empty dates row", "SELECT count(*) FROM [Dates] WHERE [DIF] IS NULL AND [DATA OPTIMITZACIO] IS NULL "
                                "AND [DATA BACKUP] IS NULL", 1},
        {"only that row", "SELECT count(*) FROM [Dates]", 1},
        {"JT44", "SELECT [MODE] || ' ' || [RST PER DEFECTE] FROM [Modes] WHERE [LLETRA] = 'J'", "JT44 27"},
        {"FSK", "SELECT [MODE] || ' ' || [RST PER DEFECTE] FROM [Modes] WHERE [LLETRA] = 'K'", "FSK 27"},
        {"second multiplier column",
         "SELECT [CODI]||'|'||[COLUMNA]||'|'||[CAPTION]||'|'||[NUMBERFORMAT]||'|'||[WIDTH]||'|'||[VISIBLE]||'|'||"
         "[LOCKED]||'|'||[ALIGNMENT] FROM [ConfigColumns] WHERE [DATAFIELD] = 'ID MULTIPLICADOR 2'",
         "27|27|ID MULTI 2|>|1005|0|0|0"},
        {"third multiplier column",
         "SELECT [CODI]||'|'||[COLUMNA]||'|'||[CAPTION]||'|'||[NUMBERFORMAT]||'|'||[WIDTH]||'|'||[VISIBLE]||'|'||"
         "[LOCKED]||'|'||[ALIGNMENT] FROM [ConfigColumns] WHERE [DATAFIELD] = 'ID Multiplicador 3'",
         "28|28|ID MULTI 3|>|1005|0|0|0"},
        {"second points column",
         "SELECT [CODI]||'|'||[COLUMNA]||'|'||[CAPTION]||'|'||[NUMBERFORMAT]||'|'||[WIDTH]||'|'||[VISIBLE]||'|'||"
         "[LOCKED]||'|'||[ALIGNMENT] FROM [ConfigColumns] WHERE [DATAFIELD] = 'PUNTS2'",
         "29|29|Puntos Auton.|#,##0|885|0|1|1"},
        {"the country column is there", "SELECT [COLUMNA] FROM [ConfigColumns] WHERE [DATAFIELD] = 'DXCC'", 31},
        {"layouts fit the grid's 35 columns",
         "SELECT count(*) FROM (SELECT [COLUMNA] FROM [ConfigColumns] UNION ALL SELECT [COLUMNA] FROM [CONFIGCONSULT]) "
         "WHERE [COLUMNA] NOT BETWEEN 0 AND 34", 0},
        {"one field per log column",
         "SELECT count(*) - count(DISTINCT [COLUMNA]) FROM [ConfigColumns]", 0},
        {"one field per search column",
         "SELECT count(*) - count(DISTINCT [COLUMNA]) FROM [CONFIGCONSULT]", 0},
        {"the log layout shows fields of the log",
         "SELECT count(*) FROM [ConfigColumns] WHERE [DATAFIELD] NOT IN (SELECT name FROM pragma_table_info('LLIBRE'))",
         0},
        {"the search layout shows fields of the search",
         "SELECT count(*) FROM [CONFIGCONSULT] WHERE [DATAFIELD] NOT IN "
         "(SELECT name FROM pragma_table_info('LLIBRE CONSULTA'))", 0},
        {"the user's label sheet", "SELECT [CODI] || ' ' || [NumQSOs] FROM [Etiqueta Usuari]", "1 1"},
        {"the factory sheet", "SELECT count(*) FROM [Etiquetes Predefinides]", 1},
        {"the user's design is the factory design",
         "SELECT count(*) FROM (SELECT * FROM [Contingut Etiquetes Predefinides] EXCEPT "
         "SELECT * FROM [Contingut Etiqueta Usuari])", 0},
        {"the design has data fields, captions and a box",
         "SELECT group_concat(k) FROM (SELECT DISTINCT [D/R/L/Q] AS k FROM [Contingut Etiquetes Predefinides] "
         "ORDER BY k)", "D,Q,R"},
        {"label fields are fields of the label data",
         "SELECT count(*) FROM [Contingut Etiquetes Predefinides] WHERE [D/R/L/Q] = 'D' AND [CAMP] NOT IN "
         "(SELECT name FROM pragma_table_info('DADES ETIQUETA'))", 0},
        {"every design row is of the user's label, slot 1",
         "SELECT count(*) FROM [Contingut Etiquetes Predefinides] WHERE [CODI ETIQUETA] <> 1 OR [NumQSO] <> 1", 0},
        {"no other table has rows",
         "SELECT (SELECT count(*) FROM [Dades generals]) + (SELECT count(*) FROM [Indicatius]) + "
         "(SELECT count(*) FROM [COMODIN]) + (SELECT count(*) FROM [INTERNET])", 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(db.scalar(t.sql).toString(), t.expected.toString());
    }
}

}  // namespace

namespace {

// A database file of the program folder that holds nothing (a copy that
// failed) is laid out as a missing one; one that holds something else is
// kept, as the user's, and named as damaged.
TEST(SchemaLayOut, AnEmptyFileIsLaidOutAndADamagedOneIsNamed)
{
    // A file of no bytes counts as missing, one with contents as the user's. The text file lacks
    // the mark an SQLite file begins with; the short one has it but ends after 100 bytes, the
    // length of SQLite's file header. Its 16 is given outright because the mark includes the
    // closing zero byte, which a plain string would lose.
    const struct {
        const char* what;
        const char* file;
        QByteArray bytes;
        bool damaged;
    } cases[] = {
        {"an empty logging database", "Contest.mdb", {}, false},
        {"an empty reference database", "Extres.mdb", {}, false},
        {"an empty template database, named in another case", "predefinidos.MDB", {}, false},
        {"a logging database of text", "Contest.mdb", QByteArray(4096, 'x'), true},
        {"a reference database cut short", "Extres.mdb", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.file));
        {
            // The inner block ends the file object's life, so the bytes are written out and the
            // file closed before the layout looks at it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        Schema::layOut(dir.path());
        // Asked after the layout, as laying out must leave a damaged file alone for it still to be
        // named here.
        const QStringList damaged = Schema::damaged(dir.path());
        if (c.damaged) {
            EXPECT_EQ(damaged.size(), 1);
            // Size is the measure of an untouched file: 4096 bytes for the text and 100 for the
            // short one, where a new database would differ.
            EXPECT_EQ(QFileInfo(path).size(), c.bytes.size());  // kept as it was
        } else {
            EXPECT_TRUE(damaged.isEmpty()) << damaged.join(", ").toStdString();
            // Found through the folder's own lookup, since the name in the case may be written
            // otherwise than the program writes it.
            EXPECT_GT(QFileInfo(ProgramFolder::fileIn(dir.path(), QString::fromLatin1(c.file))).size(), 0);
        }
        // Closed before the temporary folder of this round is removed, so the next round does not
        // meet connections to files that are gone.
        Database::closeAll();
    }
    // A database of other tables is no database of the program.
    QTemporaryDir dir;
    Schema::layOut(dir.path());
    const QString contest = QDir(dir.path()).filePath("Contest.mdb");
    // The file remains a sound SQLite database with all its other tables; one missing table must
    // be enough for it to be named. The connection is closed next so that the check reads the file
    // anew.
    Database::openFile(contest).exec("DROP TABLE [Llistes]");
    Database::closeAll();
    EXPECT_EQ(Schema::damaged(dir.path()), QStringList{"Contest.mdb"});
    Database::closeAll();
}

// A logging database of an earlier build takes the record of its QSOs'
// changes as the program starts, and loses the triggers builds before this
// one kept it with: a station of a build that refuses them shares the file,
// and the program records each change once, itself.
TEST(SchemaLayOut, ALogOfAnEarlierBuildTakesTheRecordOfItsQsosChanges)
{
    const struct {
        const char* what;
        QString earlier;
    } cases[] = {
        {"a log of the release before the record", "DROP TABLE [QSO canvis];"},
        {"a log without countries",
         "DROP TABLE [QSO canvis]; DROP TRIGGER [LLIBRE.insert]; DROP TRIGGER [LLIBRE.update]; "
         "DROP TRIGGER [LLIBRE.delete]; DROP VIEW [LLIBRE]; CREATE VIEW [LLIBRE] AS SELECT * FROM [QSO]; "
         "DROP INDEX [QSO.ix_list_distance]; DROP INDEX [QSO.ix_list_country]; ALTER TABLE [QSO] DROP COLUMN [DXCC];"},
        {"a log whose triggers kept the record", Schema::retiredObjects(DatabaseKind::Contest)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("Contest.mdb");
        Schema::create(path, DatabaseKind::Contest);
        const Database db = Database::openFile(path);
        // Takes a database of this build back to an earlier state. In the second case the view and
        // the indexes go before the column, because SQLite refuses to drop a column that they
        // still use. The third case puts the old triggers in place beside the record table.
        db.execScript(c.earlier);
        // The table is empty, so these two QSOs get the numbers 1 and 2, which the last check
        // names. They have no list, which the relation allows for a null.
        db.exec("INSERT INTO [QSO] ([INDICATIU]) VALUES ('EA3AAA'), ('EA3BBB')");
        Schema::addChangeLog(db);
        EXPECT_TRUE(db.hasTable("QSO canvis"));
        // Checked for all three cases, though only the last begins with triggers on QSO: the step
        // must neither leave old ones nor make new ones.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'QSO'").toInt(), 0);
        // In the third case the old triggers may have recorded the two inserts already. Later
        // changes are counted from the highest version so far, or from 0 when the record is new
        // and empty.
        const qint64 before = db.scalar("SELECT coalesce(max([VERSIO]), 0) FROM [QSO canvis]").toLongLong();
        // Run as plain statements with no trigger left on the table, so the entries read below
        // have to come from exec() itself, which must still return the number of QSOs changed.
        EXPECT_EQ(db.exec("UPDATE [QSO] SET [INDICATIU] = 'EA3CCC' WHERE [INDICATIU] = 'EA3BBB'"), 1);
        EXPECT_EQ(db.exec("DELETE FROM [QSO] WHERE [INDICATIU] = 'EA3AAA'"), 1);
        // QSO 2 was changed first and QSO 1 deleted after, so the record reads "2,1" by version. A
        // change recorded twice would repeat its number. Rows with ID 0 do not stand for a QSO
        // here and are passed over.
        EXPECT_EQ(db.scalar("SELECT group_concat([ID]) FROM (SELECT [ID] FROM [QSO canvis] WHERE [VERSIO] > ? "
                            "AND [ID] <> 0 ORDER BY [VERSIO])",
                            {before})
                      .toString(),
                  "2,1");
        Database::closeAll();
    }
}

// A logging database an earlier build made loses the indexes this build no
// longer makes as the program starts in its folder or joins it, and stays
// whole and takes QSOs. A station of that build sharing the folder puts
// them back as it starts: the file is still this version's for a peer.
TEST(SchemaLayOut, ALogOfAnEarlierBuildLosesTheIndexesNoLongerMade)
{
    QTemporaryDir dir;
    Schema::layOut(dir.path());
    const QString path = QDir(dir.path()).filePath("Contest.mdb");
    // The index names of a folder laid out by this build are the measure for the older one after
    // completion, so this test need not repeat the list of names.
    const QStringList fresh = qsoIndexes(Database::openFile(path));
    // The folder's files are about to be laid out again as an earlier build had them, so the
    // connection to the first ones is closed.
    Database::closeAll();
    test::layOutEarlierBuild(dir.path());
    const Database db = Database::openFile(path);
    const Database extres = Database::openFile(QDir(dir.path()).filePath("Extres.mdb"));
    // Makes sure the old index is there to begin with; without this the check that it has gone
    // would pass with nothing dropped.
    ASSERT_TRUE(qsoIndexes(db).contains("QSO.ix_list_multiplier"));
    EXPECT_NO_THROW(checkOutsideFile(db, ExpectedSchema::of(DatabaseKind::Contest), true));
    test::ContestBuilder contest(db);
    const int list = contest.list();
    // Entered while the old indexes exist, so dropping them happens on a table with rows, and the
    // QSO must still be there afterwards.
    contest.qso(list, test::Qso().call("EA3AAA"));

    startup::completeDatabases(db, extres);

    EXPECT_EQ(qsoIndexes(db).join(' ').toStdString(), fresh.join(' ').toStdString());
    EXPECT_FALSE(qsoIndexes(db).contains("QSO.ix_list_multiplier"));
    // SQLite's own check compares the remaining indexes with the rows and answers "ok" when
    // nothing is amiss.
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    // A second QSO after the drop shows that writing still works with the indexes left, and the
    // order by key below shows that both were kept.
    contest.qso(list, test::Qso().call("EA3BBB"));
    EXPECT_EQ(db.scalar("SELECT group_concat([INDICATIU]) FROM (SELECT [INDICATIU] FROM [QSO] ORDER BY [ID])")
                  .toString(),
              "EA3AAA,EA3BBB");
    EXPECT_NO_THROW(checkOutsideFile(db, ExpectedSchema::of(DatabaseKind::Contest), true));

    // The earlier build's own start gives the folder back what it lacks.
    for (const Schema::RetiredIndex& index : Schema::retiredIndexes(DatabaseKind::Contest))
        db.exec(index.sql);
    // The old index is back, and the file must still be accepted with it: stations of two builds
    // may take turns in one folder, one adding what the other removes.
    EXPECT_TRUE(qsoIndexes(db).contains("QSO.ix_list_multiplier"));
    EXPECT_NO_THROW(checkOutsideFile(db, ExpectedSchema::of(DatabaseKind::Contest), false));
    Database::closeAll();
}
}  // namespace

// A new build lays out its own reference database over the one in build/bin:
// what the stations wrote there stays, the shipped rows are the new build's.
TEST(SchemaLayOut, ANewBuildsReferenceDatabaseKeepsWhatTheStationsWrote)
{
    QTemporaryDir dir;
    Schema::layOut(dir.path());
    const QString extres = QDir(dir.path()).filePath("Extres.mdb");
    {
        // The handle lives in this block only, and the rows stand for what stations leave in their
        // tables. Emptying DXCC does the opposite: it takes away shipped rows, so finding some
        // later proves they came from the new layout.
        const Database db = Database::openFile(extres);
        db.exec("UPDATE [Quin Idioma] SET [quinidioma] = 1");
        db.exec("INSERT INTO [Fitxers so] VALUES (3, '/home/op/cq.wav', 2.5, '/home/op/qrz.wav', 1.5, 1, 4)");
        db.exec("INSERT INTO [Usuaris] VALUES ('EA3OP', '12:00:01', '12:00:05', 7, 1)");
        db.exec("INSERT INTO [Chat] VALUES ('2026-05-01 12:00:00', 'EA3OP', 'EA3XX', 'QRV 432')");
        db.exec("INSERT INTO [Corrector] VALUES (42, 'Indicativo', 'No hallado', 'Dudoso')");
        db.exec("DELETE FROM [DXCC]");
    }
    // Tables whose rows belong to the stations. Their contents are taken as text before the second
    // layout and compared one by one after it.
    const QStringList own = {"Quin Idioma", "Fitxers so", "Usuaris", "Chat", "Corrector"};
    QList<QStringList> before;
    for (const QString& t : own)
        before << test::linesOf(test::rowsOf(Database::openFile(extres), t));
    // No connection may stay open on the file that is about to be laid out again; the comparisons
    // below then open the new one.
    Database::closeAll();

    // The second argument asks for a layout over a reference database that is already there, which
    // a plain call does not need to do in an empty folder.
    Schema::layOut(dir.path(), true);

    for (int i = 0; i < own.size(); ++i)
        EXPECT_EQ(test::linesOf(test::rowsOf(Database::openFile(extres), own[i])), before[i]) << own[i].toStdString();
    EXPECT_GT(Database::openFile(extres).scalar("SELECT COUNT(*) FROM [DXCC]").toInt(), 0);
    Database::closeAll();
}

// A folder an earlier build made keeps its reference database, whose windows
// recorded in Spanish the texts that build did not translate yet.
TEST(SchemaLayOut, AReferenceDatabaseOfAnEarlierBuildTakesTheTranslationsShippedSince)
{
    QTemporaryDir dir;
    Schema::layOut(dir.path());
    const QString extres = QDir(dir.path()).filePath("Extres.mdb");
    const Database db = Database::openFile(extres);
    // Kept as the state to come back to: at the end, once the test's own edits are undone, the
    // whole table must equal it.
    const QStringList shipped = test::linesOf(test::rowsOf(db, "Retols"));
    // Ends just after the equals sign, so each statement adds the quoted name of the control it
    // means.
    const QString menu = "WHERE [IDIOMA] = 1 AND [FORMULARI] = 'Menu' AND [CONTROL] = ";
    // Four states are prepared: a text recorded in Spanish and marked as not translated, a text
    // missing altogether, a translation reworded with its mark left alone, and a text of a window
    // the shipped rows do not know.
    db.exec("UPDATE [Retols] SET [RETOL] = 'Archivo', [traduir] = 0 " + menu + "'M_Archivo'");
    db.exec("DELETE FROM [Retols] " + menu + "'M_Nuevo'");
    db.exec("UPDATE [Retols] SET [RETOL] = 'Obrir un concurs' " + menu + "'M_Abrir'");
    db.exec("INSERT INTO [Retols] VALUES (1, 'Propia', 'Text1', -1, '0', 'CAPTION', 'Texto', 0)");

    Schema::addShippedTranslations(db);

    // The first two must take the shipped text and the other two must stay as they are, so a
    // user's own wording is not overwritten.
    EXPECT_EQ(db.scalar("SELECT [RETOL] FROM [Retols] " + menu + "'M_Archivo'").toString(), "&Arxiu");
    EXPECT_EQ(db.scalar("SELECT [RETOL] FROM [Retols] " + menu + "'M_Nuevo'").toString(), "Concurs nou");
    EXPECT_EQ(db.scalar("SELECT [RETOL] FROM [Retols] " + menu + "'M_Abrir'").toString(), "Obrir un concurs");
    EXPECT_EQ(db.scalar("SELECT [RETOL] FROM [Retols] WHERE [FORMULARI] = 'Propia'").toString(), "Texto");
    // Undoes the two edits that were rightly kept, by removing the unknown window and restoring
    // the shipped wording. What then differs from the first state was caused by the step under
    // test, for instance a row added twice or a mark left at 0.
    db.exec("DELETE FROM [Retols] WHERE [FORMULARI] = 'Propia'");
    db.exec("UPDATE [Retols] SET [RETOL] = 'Obrir concurs' " + menu + "'M_Abrir'");
    QStringList after = test::linesOf(test::rowsOf(db, "Retols"));
    // A row deleted and added again may come back at another place in the table, so both lists are
    // sorted before they are compared.
    after.sort();
    QStringList expected = shipped;
    expected.sort();
    EXPECT_EQ(after, expected);
    Database::closeAll();
}
