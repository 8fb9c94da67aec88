/*
 * Checks the import of a TCC folder, from the raw tables to the rows in the contest database.
 * twoContests() supplies two contests whose records are mixed in the same tables, and most tests
 * save it to a temporary folder, sometimes damaged. Importing runs readTccFolder(), tccContest()
 * and storeTccContest() in that order, and the stored rows are read back with SQL. Many expected
 * numbers derive from the rows in twoContests(), so a change there has to be carried into the
 * tests that use them.
 */
#include "TccFixture.h"

#include "importers/Tcc.h"
#include "schema/Database.h"
#include "support/NotAFile.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace kx;
using kx::test::TccFolder;

namespace {

// Two contests: C1 scored by distance with TCC's own multiplier count, C2 a
// contest of the fixed rule set ("S").
TccFolder twoContests()
{
    TccFolder t;
    // CLOG18 to CLOG20 hold totals that do not fit the Log rows: 999 times 5 gives 4995. The
    // import is expected to take only the 5 and to add up the points itself, which gives 500.
    t.contest({{"CLOG1", "C1"}, {"CLOG2", "Trofeu Tardor"}, {"CLOG4", "JN11ck"}, {"CLOG5", "Montseny"},
               {"CLOG6", "1350"}, {"CLOG8", "s"}, {"CLOG9", "IC-202"}, {"CLOG11", "PA100"}, {"CLOG12", "ea3xx/p"},
               {"CLOG13", "N"}, {"CLOG14", "1"}, {"CLOG18", "999"}, {"CLOG19", "5"}, {"CLOG20", "4995"},
               {"CLOG22", "9 el. Yagi"}, {"CLOG23", " B-12"}, {"CLOG24", " MULTI"}});
    t.contest({{"CLOG1", "C2"}, {"CLOG2", "Concurs Local"}, {"CLOG4", "JN01AA"}, {"CLOG12", "EA1ZZ"},
               {"CLOG13", "S"}, {"CLOG14", "2"}, {"CLOG19", "0"}, {"CLOG23", " B-12"}, {"CLOG24", "SINGLE"}});
    // The contest's callsign is ea3xx/p, so its holder has to be found without the suffix and in
    // any letter case. Two rows match; the first one, Joan, is expected, with the blanks around
    // the values removed.
    t.indic.record({"EA9AA", "Otro", "", "", ""});
    t.indic.record({"ea3xx", "  Joan  ", " Carrer Major 1 ", "08195", "Sant Cugat"});
    t.indic.record({"EA3XX", "Segundo", "", "", ""});
    // Parts in file order, the later one first in time.
    t.dlog.record({"C1", "19030605", "14.30", "19030605", "20.00"});
    t.dlog.record({"C2", "20040101", "8.00", "20040101", "12.00"});
    // The lower-case key still belongs to C1. The start year 1969 becomes 2069 while the end year
    // 1970 stays, so this part ends before it starts and is expected to be stored that way.
    t.dlog.record({"c1", "19690604", "9.3", "19700101", "0.05"});
    // Trimmed and compared without case, the first two rows name the same mode. The first one
    // wins, so SSB keeps 1.0 and 0, and the 2.0 and 3 are ignored.
    t.plog.record({"C1", "x", " SSB", "1.0", "0"});
    t.plog.record({"C1", "x", "ssb", "2.0", "3"});
    t.plog.record({"C1", "x", "CW", "1.5", "2"});
    // date, time, call, rst sent, sent, rst rcvd, received, locator, mode, points, part, key, qrb
    t.log.record({"20030605", "15.00", "EA5AA", "59", "002", "59", "12", "JM99AA", "SSB", "100", "1", "C1", "100"});
    t.log.record({"20030605", "14.45", "ea5aa/p", "59", "001", "59", "5", "JN11AB", "SSB", "50", "2", "C1", "50"});
    // Same minute as the first row but a lower sent number, so this one sorts ahead and the first
    // row, worth 100, becomes the duplicate.
    t.log.record({"20030605", "15.00", "EA5AA", "59", "001", "57", "7", "JM99AA", "SSB", "30", "1", "C1", "30"});
    t.log.record({"20040101", "9.00", "EA5AA", "59", "001", "59", "12", "JN11AB", "SSB", "40", "1", "C2", "40"});
    // The received exchange B is not a number; as the last contact of C1 it leads to TIPUS DE
    // CONTROLS 2, where the 12 of C2 leads to 1.
    t.log.record({"20030605", "16.00", "EA6BB", "59", "003", "59", "B", "JM19AA", "CW", "20", "1", "C1", "20"});
    t.altres.record({"EA3AAA", "C1"});
    t.altres.record({"EA3BBB", "C2"});
    t.altres.record({"EA3CCC", "C1"});
    return t;
}

// A damage that adds a C1 QSO with the values given.
std::function<void(TccFolder&, const QString&)> badQso(const char* date, const char* time, const char* call,
                                                       const char* part)
{
    // The pointers are captured by copy because the function runs after badQso() has returned; the
    // literals passed in live for the whole program. The row carries key C1, so it falls in the
    // contest being imported.
    return [=](TccFolder& t, const QString& dir) {
        t.log.record({date, time, call, "59", "009", "59", "1", "", "SSB", "1", part, "C1", "1"});
        t.save(dir);
    };
}

// Runs the whole import for one Clog record, counted from 0. The first half of the store's result
// is what the tests use as NUM CONTEST. An ImportError from a step passes through to the caller.
int importRecord(const Database& db, const QString& folder, int record)
{
    return storeTccContest(db, tccContest(readTccFolder(folder), record)).first;
}

}  // namespace

TEST(Tcc, ConvertsTimesAndDates)
{
    // The whole part is the hour and the two decimals are the minutes, so 9.3 means 09:30 and 0.05
    // means 00:05. 12.6 is refused because it would be 60 minutes. A number held as text, even
    // with a leading blank, is accepted.
    const struct {
        QVariant value;
        QString time;   // "" when none
    } times[] = {{9.3, "09:30"},   {14.0, "14:00"}, {0.05, "00:05"}, {23.59, "23:59"}, {QString(" 14.3"), "14:30"},
                 {24.0, ""},       {12.6, ""},      {-1.0, ""},      {QVariant(), ""},  {QString("x"), ""}};
    for (const auto& c : times) {
        SCOPED_TRACE(c.value.toString().toStdString());
        const auto t = tccTime(c.value);
        EXPECT_EQ(t ? t->toString("HH:mm") : QString(), c.time);
    }
    // Years before 1970 move up by 100, so 1969 becomes 2069 and 1970 stays. 29 February 1904
    // keeps its day because 2004 is a leap year too.
    EXPECT_EQ(tccDate(QDate(1903, 6, 5)), QDate(2003, 6, 5));
    EXPECT_EQ(tccDate(QDate(1969, 12, 31)), QDate(2069, 12, 31));
    EXPECT_EQ(tccDate(QDate(1970, 1, 1)), QDate(1970, 1, 1));
    EXPECT_EQ(tccDate(QDate(1904, 2, 29)), QDate(2004, 2, 29));
    EXPECT_FALSE(tccDate(QVariant()).isValid());
}

TEST(Tcc, ListsTheContestsOfClogInRecordOrder)
{
    QTemporaryDir dir;
    // A folder without Clog gives an empty list, not an error. An entry called Clog.dbf that is
    // not a file throws instead, as a later test checks.
    EXPECT_TRUE(listTccFolder(dir.path()).isEmpty());
    twoContests().save(dir.path());
    const QList<TccFound> found = listTccFolder(dir.path());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].line, "Trofeu Tardor - ea3xx/p");
    EXPECT_EQ(found[1].line, "Concurs Local - EA1ZZ");
    EXPECT_EQ(found[1].record, 1);
    EXPECT_EQ(found[1].key, "C2");
}

TEST(Tcc, ImportsTheContestWithItsPartsModesQsosAndTotals)
{
    // Built before the database is opened, so it is also destroyed after it, as locals go in
    // reverse order.
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    twoContests().save(dir.path());
    const Database db = Database::open("Contest.mdb");
    const int num = importRecord(db, dir.path(), 0);

    const auto g = db.select("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num}).value(0);
    const struct {
        const char* field;
        QVariant value;
    } contest[] = {{"CODI PREDEFINIT", 10},       {"DENOMINACIO", "Trofeu Tardor"}, {"NOM", "Joan"},
                   {"DIRECCIO", "Carrer Major 1"}, {"POBLACIO", "08195 Sant Cugat"}, {"CATEGORIA", "MULTI"},
                   {"TIPUS DE CONTROLS", 2},      {"TIPUS PUNTUACIO TOTAL", 1},      {"MATRICULA", "B-12"},
                   {"PERIODES", 2},               {"REPETIR QSOS", 0},               {"METODE PUNTUACIO", 1},
                   {"PUNTS/KM", 1},               {"PUNTS/QSO", QVariant()},         {"TIPUS MULTIPLICADORS", 3},
                   {"REPETIR MULTIPLICADORS", 1}, {"REPETIR MULTIPLICADORS PER MODE", 1}};
    for (const auto& c : contest) {
        SCOPED_TRACE(c.field);
        // toString() gives the same empty text for a null and for an empty string, so the null
        // state is compared separately.
        EXPECT_EQ(g.value(c.field).isNull(), c.value.isNull());
        EXPECT_EQ(g.value(c.field).toString(), c.value.toString());
    }

    const auto lists = db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ?", {num});
    ASSERT_EQ(lists.size(), 1);
    const auto& l = lists[0];
    // The points are 50 + 30 + 20 = 100, since the duplicate counts 0, and 100 times the 5
    // multipliers gives 500. QSOS still includes the duplicate.
    const struct {
        const char* field;
        QVariant value;
    } list[] = {{"ACTIVA", 1},   {"INDICATIU", "ea3xx/p"}, {"INDICATIU NET", "EA3XX"}, {"BANDA", 144},
                {"MODE", ""},    {"TITOL DE LA LLISTA", "ea3xx/p - 144 Mhz."}, {"TX/RX", "IC-202 PA100"},
                {"ANTENA", "9 el. Yagi"}, {"QSOS", 4}, {"REPETITS", 1}, {"NULS", 0}, {"SUMAPUNTS", 100},
                {"MULTIPLICADORS", 5}, {"PUNTUACIO FINAL", 500}};
    for (const auto& c : list) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(l.value(c.field).toString(), c.value.toString());
    }
    const int id = l.value("ID LLISTA").toInt();

    // The two Dlog rows of C1 become periods 1 and 2. The place fields come from the contest's
    // Clog record, so both periods repeat them, and GRID is the first four characters of the
    // locator.
    const auto parts = db.select("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ? ORDER BY [NUM PERIODE]", {id});
    ASSERT_EQ(parts.size(), 2);
    const struct {
        const char* inici;
        const char* horaInici;
        const char* final;
        const char* horaFinal;
    } periods[] = {{"2003-06-05", "14:30:00", "2003-06-05", "20:00:00"},
                   {"2069-06-04", "09:30:00", "1970-01-01", "00:05:00"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].value("NUM CONTEST").toInt(), num);
        EXPECT_EQ(parts[i].value("DATA INICI").toString(), periods[i].inici);
        EXPECT_EQ(parts[i].value("HORA INICI").toString(), periods[i].horaInici);
        EXPECT_EQ(parts[i].value("DATA FINAL").toString(), periods[i].final);
        EXPECT_EQ(parts[i].value("HORA FINAL").toString(), periods[i].horaFinal);
        EXPECT_EQ(parts[i].value("QTH LOCATOR").toString(), "JN11ck");
        EXPECT_EQ(parts[i].value("GRID").toString(), "JN11");
        EXPECT_EQ(parts[i].value("NOM QTH").toString(), "Montseny");
        EXPECT_EQ(parts[i].value("ALTITUD").toInt(), 1350);
        EXPECT_EQ(parts[i].value("FACTOR MULTIPLICADOR").toInt(), 1);
    }

    const auto modes = db.select("SELECT [MODE], [LLETRA], [FACTOR MULTIPLICADOR], [QSOS PER MULTIPLICADOR] "
                                 "FROM [Modes per concurs] WHERE [NUM CONTEST] = ? ORDER BY rowid", {num});
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[0].value(0).toString(), "SSB");
    EXPECT_EQ(modes[0].value(1).toString(), "S");
    EXPECT_EQ(modes[0].value(2).toDouble(), 1.0);
    EXPECT_EQ(modes[0].value(3).toInt(), 0);
    EXPECT_EQ(modes[1].value(0).toString(), "CW");
    EXPECT_EQ(modes[1].value(2).toDouble(), 1.5);
    EXPECT_EQ(modes[1].value(3).toInt(), 2);

    // In date, time and sent-exchange order; the second EA5AA of part 1 is the duplicate.
    const auto q = db.select("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [NUM QSO]", {id});
    // The identifiers join a value and the part number with an asterisk: the callsign without its
    // suffix for repeats, the received exchange for multipliers. EA5AA*1 occurs twice, so the
    // later row is marked and gets 0 points, while EA5AA*2 stays apart. The duplicate keeps its
    // QRB of 100.
    const struct {
        const char* hora;
        const char* indicatiu;
        const char* net;
        int periode;
        const char* enviat;
        const char* rebut;
        int punts;
        int repetit;
        int qrb;
        const char* idRepeticio;
        const char* idMultiplicador;
        const char* grid;
    } qsos[] = {{"14:45:00", "ea5aa/p", "EA5AA", 2, "001", "5", 50, 0, 50, "EA5AA*2", "5*2", "JN11"},
                {"15:00:00", "EA5AA", "EA5AA", 1, "001", "7", 30, 0, 30, "EA5AA*1", "7*1", "JM99"},
                {"15:00:00", "EA5AA", "EA5AA", 1, "002", "12", 0, 1, 100, "EA5AA*1", "12*1", "JM99"},
                {"16:00:00", "EA6BB", "EA6BB", 1, "003", "B", 20, 0, 20, "EA6BB*1", "B*1", "JM19"}};
    ASSERT_EQ(q.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q[i].value("NUM QSO").toInt(), i + 1);
        EXPECT_EQ(q[i].value("DATA").toString(), "2003-06-05");
        EXPECT_EQ(q[i].value("HORA").toString(), qsos[i].hora);
        EXPECT_EQ(q[i].value("INDICATIU").toString(), qsos[i].indicatiu);
        EXPECT_EQ(q[i].value("INDICATIU NET").toString(), qsos[i].net);
        EXPECT_EQ(q[i].value("PERIODE").toInt(), qsos[i].periode);
        EXPECT_EQ(q[i].value("CONTROL ENVIAT").toString(), qsos[i].enviat);
        EXPECT_EQ(q[i].value("CONTROL REBUT").toString(), qsos[i].rebut);
        EXPECT_EQ(q[i].value("PUNTS").toInt(), qsos[i].punts);
        EXPECT_EQ(q[i].value("REPETIT").toInt(), qsos[i].repetit);
        EXPECT_EQ(q[i].value("QRB").toInt(), qsos[i].qrb);
        EXPECT_EQ(q[i].value("ID REPETICIO").toString(), qsos[i].idRepeticio);
        EXPECT_EQ(q[i].value("ID MULTIPLICADOR").toString(), qsos[i].idMultiplicador);
        EXPECT_EQ(q[i].value("GRID").toString(), qsos[i].grid);
        EXPECT_EQ(q[i].value("BANDA").toInt(), 144);
        EXPECT_EQ(q[i].value("NUL").toInt(), 0);
        EXPECT_EQ(q[i].value("Multiplicadors").toInt(), 0);
    }
    EXPECT_EQ(q[3].value("MODE").toString(), "CW");
    // Of the two rows at 15:00 only the one sent as 001 has 57, so this confirms which of them
    // came first.
    EXPECT_EQ(q[1].value("RST REBUT").toString(), "57");

    const auto others = db.select("SELECT [INDICATIU] FROM [Altres operadors] WHERE [NUM CONTEST] = ? ORDER BY rowid", {num});
    ASSERT_EQ(others.size(), 2);
    EXPECT_EQ(others[0].value(0).toString(), "EA3AAA");
    EXPECT_EQ(others[1].value(0).toString(), "EA3CCC");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Estacions especials] WHERE [NUM CONTEST] = ?", {num}).toInt(), 0);
}

TEST(Tcc, AContestOfTheFixedRulesGetsTheSpecialStationAndItsOwnDuplicates)
{
    test::ProgramFolderFixture folder;
    QTemporaryDir dir;
    twoContests().save(dir.path());
    const Database db = Database::open("Contest.mdb");
    // Importing C1 first leaves its EA5AA contacts in the database, so a duplicate search that
    // crossed contests would show up below.
    importRecord(db, dir.path(), 0);
    const int num = importRecord(db, dir.path(), 1);

    const auto g = db.select("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num}).value(0);
    EXPECT_EQ(g.value("CATEGORIA").toString(), "Unica");
    // Clog holds the same CLOG23 text for both contests; C1 gets it trimmed, while C2 keeps the
    // leading blank.
    EXPECT_EQ(g.value("MATRICULA").toString(), " B-12");   // as stored
    EXPECT_EQ(g.value("REPETIR QSOS").toInt(), 1);
    // CLOG14 is 2 here, which without the fixed rules gives method 2, as the next test shows; the
    // fixed rules override it.
    EXPECT_EQ(g.value("METODE PUNTUACIO").toInt(), 1);
    EXPECT_EQ(g.value("PUNTS/KM").toInt(), 1);
    // Compared as text, because toInt() would turn a null into 0 as well.
    EXPECT_EQ(g.value("PUNTS/QSO").toString(), "0");
    EXPECT_EQ(g.value("TIPUS MULTIPLICADORS").toInt(), 2);
    EXPECT_EQ(g.value("TIPUS DE CONTROLS").toInt(), 1);   // its last QSO received 12
    EXPECT_EQ(g.value("PERIODES").toInt(), 1);
    EXPECT_TRUE(g.value("NOM").isNull());                 // no holder EA1ZZ

    // The first contest's EA5AA is no duplicate here.
    const auto l = db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ?", {num}).value(0);
    EXPECT_EQ(l.value("QSOS").toInt(), 1);
    EXPECT_EQ(l.value("REPETITS").toInt(), 0);
    EXPECT_EQ(l.value("SUMAPUNTS").toInt(), 40);
    EXPECT_EQ(l.value("MULTIPLICADORS").toInt(), 0);
    EXPECT_EQ(l.value("PUNTUACIO FINAL").toInt(), 40);   // no multiplier: the points

    const auto s = db.select("SELECT * FROM [Estacions especials] WHERE [NUM CONTEST] = ?", {num});
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].value("INDICATIU").toString(), "XQ5BNL");
    EXPECT_EQ(s[0].value("ES MULTIPLICADOR").toInt(), 1);
    EXPECT_EQ(s[0].value("PUNTS").toInt(), 0);
    EXPECT_EQ(s[0].value("FACTOR MULTIPLICADOR").toInt(), 1);
}

TEST(Tcc, ScoringFollowsTheFlagsExactly)
{
    // CLOG14 decides the method only when the fixed rules are off: 1 scores per kilometre, 0 and 2
    // per contact, and the unused rate stays null. With the fixed rules puntsQso is 0 instead. The
    // second row differs from the first in the case of CLOG13 and in CLOG8; it loses the fixed
    // rules but still allows repeated contacts.
    const struct {
        const char* clog13;
        const char* clog14;
        const char* clog8;
        int metode;
        QVariant puntsKm, puntsQso;
        int tipusMultiplicadors;
        bool repetirQsos, special;
    } cases[] = {{"S", "0", "", 1, 1, 0, 2, true, true},
                 {"s", "0", "S", 2, QVariant(), 1, 3, true, false},
                 {"N", "2", "s", 2, QVariant(), 1, 3, false, false},
                 {"", "1", "", 1, 1, QVariant(), 3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clog13) + "/" + c.clog14);
        TccFolder t;
        // The other fields stay blank and the other five tables empty: a contest without parts or
        // contacts is still accepted.
        t.contest({{"CLOG1", "K"}, {"CLOG13", c.clog13}, {"CLOG14", c.clog14}, {"CLOG8", c.clog8}});
        QTemporaryDir dir;
        t.save(dir.path());
        const TccContest k = tccContest(readTccFolder(dir.path()), 0);
        EXPECT_EQ(k.metodePuntuacio, c.metode);
        EXPECT_EQ(k.puntsKm, c.puntsKm);
        EXPECT_EQ(k.puntsQso, c.puntsQso);
        EXPECT_EQ(k.tipusMultiplicadors, c.tipusMultiplicadors);
        EXPECT_EQ(k.repetirQsos, c.repetirQsos);
        EXPECT_EQ(k.special, c.special);
        EXPECT_EQ(k.tipusControls, 1);   // no QSO
        EXPECT_TRUE(k.parts.isEmpty());
    }
}

TEST(Tcc, RefusesDamagedTablesNamingTheFileAndWritesNothing)
{
    test::ProgramFolderFixture folder;
    const Database db = Database::open("Contest.mdb");
    const qint64 before = db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong();
    const struct {
        const char* name;
        const char* file;   // expected in the message
        std::function<void(TccFolder&, const QString& dir)> damage;
    } cases[] = {
        {"missing table", "ALTRES.DBF",
         [](TccFolder& t, const QString& dir) {
             t.save(dir);
             QFile::remove(QDir(dir).filePath("Altres.Dbf"));
         }},
        {"cut table", "LOG.DBF",
         [](TccFolder& t, const QString& dir) {
             t.save(dir);
             QFile f(QDir(dir).filePath("LOG.DBF"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The header still counts the full set of rows. A Log record takes 76 bytes, 75 of
             // fields and one flag, so losing 60 leaves the last one incomplete.
             f.resize(f.size() - 60);
         }},
        {"hour 24", "LOG.DBF", badQso("20030605", "24.00", "EA5ZZ", "1")},
        {"blank date", "LOG.DBF", badQso("", "10.00", "EA5ZZ", "1")},
        {"bad date", "LOG.DBF", badQso("20031399", "10.00", "EA5ZZ", "1")},
        {"no callsign", "LOG.DBF", badQso("20030605", "10.00", "", "1")},
        {"no part number", "LOG.DBF", badQso("20030605", "10.00", "EA5ZZ", "")},
        {"minutes 75", "DLOG.DBF",
         [](TccFolder& t, const QString& dir) {
             t.dlog.record({"C1", "20030605", "10.75", "20030605", "12.00"});
             t.save(dir);
         }},
        {"field missing", "plog.dbf",
         [](TccFolder& t, const QString& dir) {
             // Swaps in a table without rows that lacks PLOG2, PLOG4 and PLOG5.
             t.plog = test::DbaseBuilder().field("PLOG1", 'C', 10).field("PLOG3", 'C', 6);
             t.save(dir);
         }},
        {"bad record flag", "Indic.dbf",
         [](TccFolder& t, const QString& dir) {
             t.save(dir);
             QFile f(QDir(dir).filePath("Indic.dbf"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray b = f.readAll();
             // The dBase header takes 32 bytes, the five field descriptors 32 each and the
             // terminator 1, so index 193 is the flag byte of the first record. A valid table has
             // a blank or an asterisk there.
             b[32 + 32 * 5 + 1] = 'X';
             // readAll() left the position at the end; without this the write would append a
             // second copy and leave the bad flag out of the first.
             f.seek(0);
             f.write(b);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TccFolder t = twoContests();
        c.damage(t, dir.path());
        try {
            importRecord(db, dir.path(), 0);
            ADD_FAILURE() << "imported";
        } catch (const ImportError& e) {
            // contains() minds the case here. A table that is present is named as it is spelt on
            // disk, such as plog.dbf, while the missing one is expected in capitals.
            EXPECT_TRUE(e.message().contains(c.file)) << e.message().toStdString();
        }
    }
    // The cases share one database, so a contest record left behind by a refused import would show
    // in this count.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Dades generals]").toLongLong(), before);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [QSO]").toLongLong(), 0);
}

TEST(Tcc, RefusesAClogThatIsNotAFileNamingIt)
{
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Nothing else is in the folder, so the listing has to fail on Clog itself and not on one
        // of the other tables.
        test::placeNotAFile(dir.filePath("Clog.dbf"), c.kind);
        try {
            listTccFolder(dir.path());
            ADD_FAILURE() << "listed";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.message().contains("Clog.dbf")) << e.message().toStdString();
        }
    }
}

TEST(Tcc, RefusesARecordThatNoLongerHoldsTheListedContest)
{
    QTemporaryDir dir;
    twoContests().save(dir.path());
    // The key from the listing guards against a Clog that has changed since: record 0 holds C1, so
    // asking for C2 is refused. Position 5 lies past the two records and is refused even without a
    // key.
    EXPECT_THROW(tccContest(readTccFolder(dir.path()), 0, "C2"), ImportError);
    EXPECT_THROW(tccContest(readTccFolder(dir.path()), 5), ImportError);
    EXPECT_EQ(tccContest(readTccFolder(dir.path()), 1, "C2").denominacio, "Concurs Local");
}
