/*
 * Makes contests from templates and checks the rows that result. ContestCreation reads a template
 * from Predefinidos.mdb and writes the contest with its lists, parts, modes and special stations
 * to Contest.mdb; state() moves to the new contest only on success. The first fixture calls
 * create() directly and reads the tables back as short texts in the templates' own notation. The
 * second builds on it and works the selector window inside a real MainWindow with mouse and key
 * events, so it also covers focus, the "Ok" button and closing.
 */
#include "contest/ContestCreation.h"
#include "contest/NewContestWindow.h"
#include "contest/PartSchedule.h"
#include "schema/Database.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/NotAFile.h"
#include "support/PeakMemory.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlRecord>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace kx {
namespace {

// A fixed day keeps the year in the names and the dates of the parts independent of the clock. The
// window tests, where no date is passed in, compare with the current year instead.
const QDate kToday(2027, 3, 10);
// The tables a new contest writes to; after a refusal, a failure or "Salir" all five must be
// empty.
const QStringList kContestTables = {"Dades generals", "Llistes", "Periodes", "Modes per concurs",
                                    "Estacions especials"};

class ContestCreationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramState& s = state();
        // Marker values that no successful creation leaves behind: success sets "ALTA" and the new
        // numbers, while a refusal has to leave "MODIF", 77 and 78 as they are.
        s.ModeConcurs = "MODIF";
        s.ConcursActual = 77;
        s.LlistaActual = 78;
        s.Idioma = 0;
    }

    Database contest() const { return Database::open("Contest.mdb"); }
    Database templates() const { return Database::open("Predefinidos.mdb"); }
    ContestCreation creation() const { return ContestCreation(contest(), templates()); }

    // A template of its own: a plain one-band contest unless `fields` says otherwise.
    void addTemplate(int codi, const QVariantMap& fields) const
    {
        // The semicolon lists run in parallel: the first letter, factor and QSO count belong to
        // the first mode. Here SSB goes with S, 1 and 0, and CW with C, 1 and 0.
        QVariantMap row{{"CODI", codi},
                        {"CODI GRUP", 1},
                        {"DENOMINACIO", QString("Prueba %1").arg(codi)},
                        {"Visible", 1},
                        {"MES", 5},
                        {"CAP DE SETMANA", 1},
                        {"PERIODES", 1},
                        {"BANDES", "144"},
                        {"MODES", "SSB;CW"},
                        {"LLETRES", "S;C"},
                        {"FACTORS MULTIPLICADORS MODES", "1;1"},
                        {"QSOS PER MULTIPLICADOR", "0;0"},
                        {"TIPUS DE CONTROLS", 1},
                        {"REPETIR QSOS", 0},
                        {"METODE PUNTUACIO", 1},
                        {"PUNTS/KM", 1.5},
                        {"PUNTS/QSO", 2},
                        {"TIPUS PUNTUACIO FINAL", 2},
                        {"TIPUS MULTIPLICADORS", 1},
                        {"REPETIR MULTIPLICADORS", 1},
                        {"REPETIR MULTIPLICADORS PER MODE", 2}};
        // insert() replaces the value of a key already present, so a case overrides a default; a
        // column without one, such as FMults, is added. An empty QVariant() is stored as Null.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            row.insert(it.key(), it.value());
        // All three are filled in the same pass, so column names, placeholders and values keep the
        // same positions.
        QStringList names, marks;
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            names << bracket(it.key());
            marks << "?";
            values << it.value();
        }
        templates().exec("INSERT INTO [Predefinits] (" + names.join(',') + ") VALUES (" + marks.join(',') + ")",
                         values);
    }

    // Counts the whole table, not the rows of one contest, so it is of use where the number of
    // contests made so far is known.
    int rows(const QString& table) const
    {
        return contest().scalar("SELECT COUNT(*) FROM " + bracket(table)).toInt();
    }

    // "144;432/FM": the stored lists of a contest, as a template writes them.
    QString storedBands(int num) const
    {
        // Adds the slash whenever the mode is not Null, even if it is empty. So "432" and "432/"
        // stay different, as the case with band modes kept as written requires.
        QStringList items;
        for (const QSqlRecord& r :
             contest().select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]", {num})) {
            QString item = r.value("BANDA").toString();
            if (!r.value("MODE").isNull())
                item += "/" + r.value("MODE").toString();
            items << item;
        }
        return items.join(';');
    }
    QString storedFactors(int num) const
    {
        // Goes through a double, so a factor of 1 reads "1" and one of 2.5 reads "2.5", however
        // the column holds it.
        QStringList items;
        for (const QSqlRecord& r : contest().select(
                 "SELECT [FactorMultiplicador] FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]", {num}))
            items << QString::number(r.value(0).toDouble());
        return items.join(';');
    }
    // "SSB:S:1:0;CW:C:1:0", in the order written.
    QString storedModes(int num) const
    {
        QStringList items;
        for (const QSqlRecord& r :
             contest().select("SELECT * FROM [Modes per concurs] WHERE [NUM CONTEST] = ? ORDER BY rowid", {num}))
            items << QStringList{r.value("MODE").toString(), r.value("LLETRA").toString(),
                                 QString::number(r.value("FACTOR MULTIPLICADOR").toDouble()),
                                 r.value("QSOS PER MULTIPLICADOR").toString()}
                         .join(':');
        return items.join(';');
    }
    QList<int> partsPerList(int num) const
    {
        // Counts in a subquery for each list, so a list without parts gives 0; a join would drop
        // that list and shorten the result.
        QList<int> counts;
        for (const QSqlRecord& r : contest().select(
                 "SELECT (SELECT COUNT(*) FROM [Periodes] p WHERE p.[NUM LLISTA] = l.[ID LLISTA]) "
                 "FROM [Llistes] l WHERE l.[NUM CONTEST] = ? ORDER BY l.[ID LLISTA]",
                 {num}))
            counts << r.value(0).toInt();
        return counts;
    }

    test::ProgramFolderFixture folder;
};

// Takes the shipped templates as they are and works out the expected contest from the template's
// own row, so a new template is covered without touching the test.
TEST_F(ContestCreationTest, EveryShippedTemplateMakesItsContest)
{
    const QList<QSqlRecord> all = templates().select("SELECT * FROM [Predefinits] ORDER BY [CODI]");
    // An empty or truncated template table would otherwise let the loop below pass while checking
    // little or nothing.
    ASSERT_GE(all.size(), 40);
    for (const QSqlRecord& tpl : all) {
        const int codi = tpl.value("CODI").toInt();
        SCOPED_TRACE(codi);
        // No holder is given, which leaves the name Null; the check on NOM below relies on it. An
        // empty holder is stored as empty text instead.
        const CreationResult result = creation().create(codi, kToday, std::nullopt);
        ASSERT_TRUE(result.ok()) << result.error[0].toStdString();
        const int num = result.contest.numContest;

        const QSqlRecord row = contest().select("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num}).first();
        EXPECT_EQ(row.value("CODI PREDEFINIT").toInt(), codi);
        EXPECT_EQ(row.value("DENOMINACIO").toString(), tpl.value("DENOMINACIO").toString() + " 2027");
        EXPECT_EQ(row.value("PERIODES").toInt(), tpl.value("PERIODES").toInt());
        // The same rule under two column names: FINAL in the template, TOTAL in the contest.
        EXPECT_EQ(row.value("TIPUS PUNTUACIO TOTAL"), tpl.value("TIPUS PUNTUACIO FINAL"));
        for (const char* f : {"TIPUS DE CONTROLS", "REPETIR QSOS", "METODE PUNTUACIO", "TIPUS MULTIPLICADORS",
                              "REPETIR MULTIPLICADORS", "REPETIR MULTIPLICADORS PER MODE"})
            EXPECT_EQ(row.value(f).toInt(), tpl.value(f).toInt()) << f;
        EXPECT_TRUE(row.value("NOM").isNull());

        // Compares with the template's text itself, so the lists must come back in the same order
        // and spelling.
        EXPECT_EQ(storedBands(num), tpl.value("BANDES").toString());
        // Templates without list factors are left out, since the stored lists then hold 1 and
        // would not match the blank text.
        if (!tpl.value("FMults").toString().isEmpty()) {
            EXPECT_EQ(storedFactors(num), tpl.value("FMults").toString());
        }
        // Joins the four parallel lists item by item into the form storedModes() gives, for
        // example "SSB:S:1:0".
        QStringList modes;
        const QStringList m = tpl.value("MODES").toString().split(';');
        for (qsizetype i = 0; i < m.size(); ++i)
            modes << QStringList{m.at(i), tpl.value("LLETRES").toString().split(';').at(i),
                                 tpl.value("FACTORS MULTIPLICADORS MODES").toString().split(';').at(i),
                                 tpl.value("QSOS PER MULTIPLICADOR").toString().split(';').at(i)}
                         .join(':');
        EXPECT_EQ(storedModes(num), modes.join(';'));

        // Every list holds the parts its schedule gives, with their dates.
        const QList<QSqlRecord> lists =
            contest().select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]", {num});
        for (const QSqlRecord& l : lists) {
            // The schedule is asked for with the mode of the list, because lists of one template
            // may differ: template 6 gives its SSB list one part and its FM list two.
            ScheduleRequest rq;
            rq.codi = codi;
            rq.mes = tpl.value("MES").toInt();
            rq.capDeSetmana = tpl.value("CAP DE SETMANA").toInt();
            rq.periodes = tpl.value("PERIODES").toInt();
            rq.mode = l.value("MODE").toString();
            rq.today = kToday;
            const PartSchedule expected = scheduleParts(rq);
            const QList<QSqlRecord> parts = contest().select(
                "SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ? ORDER BY rowid", {l.value("ID LLISTA")});
            // Stops here when the counts differ, because the loop below uses one index for both
            // lists.
            ASSERT_EQ(parts.size(), expected.parts.size());
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const ScheduledPart& e = expected.parts.at(i);
                EXPECT_EQ(parts.at(i).value("NUM CONTEST").toInt(), num);
                // A part without a number must be stored as Null, not as 0.
                EXPECT_EQ(parts.at(i).value("NUM PERIODE"), e.numPeriode ? QVariant(*e.numPeriode) : QVariant());
                EXPECT_EQ(parts.at(i).value("DATA INICI"), toDb(e.dataInici));
                EXPECT_EQ(parts.at(i).value("HORA INICI"), toDb(e.horaInici));
                EXPECT_EQ(parts.at(i).value("DATA FINAL"), toDb(e.dataFinal));
                EXPECT_EQ(parts.at(i).value("HORA FINAL"), toDb(e.horaFinal));
            }
            // Without this, a schedule that wrongly came out empty would match an equally empty
            // table.
            if (tpl.value("PERIODES").toInt() > 0) {
                EXPECT_FALSE(parts.isEmpty());
            }
        }

        // The template database keeps the template's code in its [NUM CONTEST] column. Both sides
        // are sorted before joining, so the order of insertion does not count, and with no
        // stations both are Null.
        const QVariant specials =
            templates().scalar("SELECT group_concat([INDICATIU]) FROM (SELECT [INDICATIU] FROM "
                               "[Estacions especials] WHERE [NUM CONTEST] = ? ORDER BY [INDICATIU])",
                               {codi});
        EXPECT_EQ(contest().scalar("SELECT group_concat([INDICATIU]) FROM (SELECT [INDICATIU] FROM "
                                   "[Estacions especials] WHERE [NUM CONTEST] = ? ORDER BY [INDICATIU])",
                                   {num}),
                  specials);

        EXPECT_EQ(state().ModeConcurs, "ALTA");
        EXPECT_EQ(state().ConcursActual, num);
        // The current list is the one made last, the highest ID among the lists of the contest.
        EXPECT_EQ(state().LlistaActual, lists.last().value("ID LLISTA").toInt());
        EXPECT_EQ(result.contest.lastList, state().LlistaActual);
    }
    // Nothing is deleted between rounds, so the total shows that each template made exactly one
    // contest.
    EXPECT_EQ(rows("Dades generals"), all.size());
}

// Each case changes a few columns of the plain template and states the whole outcome, so a rule
// that spills over into bands, factors, modes or parts is noticed as well.
TEST_F(ContestCreationTest, TemplateRulesReachTheContest)
{
    struct Case {
        const char* name;
        QVariantMap fields;
        QString denominacio;
        QString bands;
        QString factors;
        QString modes;
        // One number for each list, in the order of the bands: three parts on two bands read {3,
        // 3}.
        QList<int> parts;
        double puntsKm;
        double puntsQso;
    };
    // Unreadable numbers have fallbacks that differ by column. List factors "0;x;2.5;3" become 1,
    // 1, 2.5 and 3, while "10;x" QSOs per multiplier become 10 and 0. A band is read from its
    // leading number, so " 432.0 MHz" is 432.
    const std::vector<Case> cases = {
        {"plain", {}, "Prueba 500 2027", "144", "1", "SSB:S:1:0;CW:C:1:0", {1}, 1.5, 2},
        {"manual scoring clears both point rates", {{"METODE PUNTUACIO", 3}}, "Prueba 500 2027", "144", "1",
         "SSB:S:1:0;CW:C:1:0", {1}, 0, 0},
        {"no modes gives the three default ones",
         {{"MODES", QVariant()}, {"LLETRES", QVariant()}, {"FACTORS MULTIPLICADORS MODES", QVariant()},
          {"QSOS PER MULTIPLICADOR", QVariant()}},
         "Prueba 500 2027", "144", "1", "SSB:S:1:0;FM:F:1:0;CW:C:1:0", {1}, 1.5, 2},
        {"empty modes too", {{"MODES", ""}}, "Prueba 500 2027", "144", "1", "SSB:S:1:0;FM:F:1:0;CW:C:1:0", {1},
         1.5, 2},
        {"mode factors and QSOs per multiplier",
         {{"MODES", "FM;ATV"}, {"LLETRES", "F;A"}, {"FACTORS MULTIPLICADORS MODES", "2;0.5"},
          {"QSOS PER MULTIPLICADOR", "10;x"}},
         "Prueba 500 2027", "144", "1", "FM:F:2:10;ATV:A:0.5:0", {1}, 1.5, 2},
        {"list factors, 0 and text give 1",
         {{"BANDES", "144;432;1296;2300"}, {"FMults", "0;x;2.5;3"}}, "Prueba 500 2027", "144;432;1296;2300",
         "1;1;2.5;3", "SSB:S:1:0;CW:C:1:0", {1, 1, 1, 1}, 1.5, 2},
        {"extra factors are ignored", {{"BANDES", "144"}, {"FMults", "2;3;4"}}, "Prueba 500 2027", "144", "2",
         "SSB:S:1:0;CW:C:1:0", {1}, 1.5, 2},
        {"band modes kept as written", {{"BANDES", "144/fm;432/;1296"}}, "Prueba 500 2027", "144/fm;432/;1296",
         "1;1;1", "SSB:S:1:0;CW:C:1:0", {1, 1, 1}, 1.5, 2},
        {"decimal band text", {{"BANDES", " 432.0 MHz"}}, "Prueba 500 2027", "432", "1", "SSB:S:1:0;CW:C:1:0",
         {1}, 1.5, 2},
        {"no parts", {{"PERIODES", 0}}, "Prueba 500 2027", "144", "1", "SSB:S:1:0;CW:C:1:0", {0}, 1.5, 2},
        {"three parts", {{"PERIODES", 3}, {"BANDES", "144;432"}}, "Prueba 500 2027", "144;432", "1;1",
         "SSB:S:1:0;CW:C:1:0", {3, 3}, 1.5, 2},
        {"name that already holds a year", {{"DENOMINACIO", "Concurso 2019"}}, "Concurso 2019 2027", "144", "1",
         "SSB:S:1:0;CW:C:1:0", {1}, 1.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Code 500 is used again for each case, so the previous template goes first. The contests
        // made from it stay, which is why the checks below select by contest number.
        templates().exec("DELETE FROM [Predefinits] WHERE [CODI] = 500");
        addTemplate(500, c.fields);
        const CreationResult r = creation().create(500, kToday, std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error[0].toStdString();
        const int num = r.contest.numContest;
        const QSqlRecord row = contest().select("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {num}).first();
        EXPECT_EQ(row.value("DENOMINACIO").toString(), c.denominacio);
        EXPECT_DOUBLE_EQ(row.value("PUNTS/KM").toDouble(), c.puntsKm);
        EXPECT_DOUBLE_EQ(row.value("PUNTS/QSO").toDouble(), c.puntsQso);
        EXPECT_EQ(storedBands(num), c.bands);
        EXPECT_EQ(storedFactors(num), c.factors);
        EXPECT_EQ(storedModes(num), c.modes);
        EXPECT_EQ(partsPerList(num), c.parts);
    }
}

// Pins a few shipped templates to figures written out by hand, where the test over all of them
// takes its expectations from scheduleParts() and would follow a mistake made there.
TEST_F(ContestCreationTest, ShippedTemplatesWithTheirOwnShape)
{
    struct Case {
        int codi;
        QString bands;
        QList<int> parts;
        QString specials;
    };
    const std::vector<Case> cases = {
        {6, "144/SSB;144/FM", {1, 2}, ""},  // only the FM list is split in two
        {10, "144", {2}, "XQ5BNL"},
        {25, "144/FM;432/FM", {1, 1}, ""},
        {1, "144;432;1296", {3, 3, 3}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codi);
        const CreationResult r = creation().create(c.codi, kToday, std::nullopt);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(storedBands(r.contest.numContest), c.bands);
        EXPECT_EQ(partsPerList(r.contest.numContest), c.parts);
        // group_concat over no rows is Null; ifnull turns that into the empty text the cases give
        // for a template without special stations.
        EXPECT_EQ(contest()
                      .scalar("SELECT ifnull(group_concat([INDICATIU]), '') FROM [Estacions especials] "
                              "WHERE [NUM CONTEST] = ?",
                              {r.contest.numContest})
                      .toString(),
                  c.specials);
    }
}

// A template that can't be turned into a contest comes back as a result with an error, not as an
// exception, and leaves tables and state() untouched. Database failures are the other way round
// and throw.
TEST_F(ContestCreationTest, RefusedTemplateLeavesNothing)
{
    struct Case {
        const char* name;
        int codi;
        QVariantMap fields;  // of template `codi`, added unless empty
        QStringList specials;
    };
    // 2147483648 is one more than a signed 32-bit integer holds. Unlike the text "x", which counts
    // as 0, a number too big is refused. February 2027 has 28 days and so four Saturdays, which
    // leaves the fifth weekend without a date.
    const std::vector<Case> cases = {
        {"no such template", 4242, {}, {}},
        {"no bands", 501, {{"BANDES", ""}}, {}},
        {"bands Null", 502, {{"BANDES", QVariant()}}, {}},
        {"band without a number", 503, {{"BANDES", "144;UHF"}}, {}},
        {"empty band item", 504, {{"BANDES", "144;;432"}}, {}},
        {"fewer factors than bands", 505, {{"BANDES", "144;432"}, {"FMults", "1"}}, {}},
        {"fewer letters than modes", 506, {{"LLETRES", "S"}}, {}},
        {"fewer mode factors than modes", 507, {{"FACTORS MULTIPLICADORS MODES", "1"}}, {}},
        {"no QSOs per multiplier", 508, {{"QSOS PER MULTIPLICADOR", QVariant()}}, {}},
        {"band too big for its field", 512, {{"BANDES", "144;2147483648"}}, {}},
        {"QSOs per multiplier too big for their field", 513, {{"QSOS PER MULTIPLICADOR", "0;99999999999;0"}}, {}},
        {"month that does not exist", 509, {{"MES", 13}}, {}},
        {"fifth weekend missing", 510, {{"MES", 2}, {"CAP DE SETMANA", 5}}, {}},
        {"special station without callsign", 511, {}, {"XQ1AA", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Code 4242 has to stay missing, since the case is about a template that isn't there.
        if (c.codi != 4242)
            addTemplate(c.codi, c.fields);
        // Stations are tied to a template by its code. In the case that uses them the first
        // callsign is good and the second blank, so one bad station is enough to refuse the
        // contest.
        for (const QString& call : c.specials)
            templates().exec("INSERT INTO [Estacions especials] ([NUM CONTEST], [INDICATIU]) VALUES (?, ?)",
                             {c.codi, call});
        const CreationResult r = creation().create(c.codi, kToday, QStringList{"Ana", "", "", "", ""});
        EXPECT_FALSE(r.ok());
        // A refusal carries two texts, and both must be filled in.
        EXPECT_FALSE(r.error[0].isEmpty());
        EXPECT_FALSE(r.error[1].isEmpty());
        for (const QString& t : kContestTables)
            EXPECT_EQ(rows(t), 0) << t.toStdString();
        EXPECT_EQ(state().ModeConcurs, "MODIF");
        EXPECT_EQ(state().ConcursActual, 77);
        EXPECT_EQ(state().LlistaActual, 78);
    }
}

// Lets the insert into one table at a time fail inside the database and expects the rows already
// written to the others to be gone, along with any change to the current contest.
TEST_F(ContestCreationTest, DatabaseFailureRollsTheContestBack)
{
    struct Case {
        const char* table;  // the insert that fails
    };
    const std::vector<Case> cases = {{"Llistes"}, {"Periodes"}, {"Modes per concurs"}, {"Estacions especials"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        contest().exec(QString("CREATE TRIGGER [boom] BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                           .arg(bracket(c.table)));
        // Template 10 has a special station as well as a list, modes and parts, so it writes to
        // all four tables and the trigger fires in each case.
        EXPECT_THROW(creation().create(10, kToday, std::nullopt), DbError);
        // Dropped before the next round, which creates a trigger of the same name.
        contest().exec("DROP TRIGGER [boom]");
        for (const QString& t : kContestTables)
            EXPECT_EQ(rows(t), 0) << t.toStdString();
        EXPECT_EQ(state().ConcursActual, 77);
    }
    // The database is usable afterwards.
    EXPECT_TRUE(creation().create(10, kToday, std::nullopt).ok());
    // Exactly one row: the four failed tries before it left none.
    EXPECT_EQ(rows("Dades generals"), 1);
}

// readDefaultHolder() tells a missing file from an empty one: no file gives no holder, an empty
// file a holder of five empty lines. Shorter files are filled up to five lines and longer ones cut
// after the fifth; empty lines in between keep their place.
TEST_F(ContestCreationTest, HolderFromDefaultTxt)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;  // nothing: no file
        std::optional<QStringList> holder;
    };
    // Without a byte-order mark the bytes are read in the Windows code page, so 0x92 is an
    // apostrophe and 0x80 the euro sign. The UTF-16 case states its length of 18 because the bytes
    // contain zeros, which would end a plain C string early. Its literal is split before the A,
    // which would otherwise be read as another hex digit.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, std::nullopt},
        {"five lines", QByteArray("Ana\r\nMayor 1\r\n08001 Barcelona\r\nEspaña\r\nana@example.org\r\n"),
         QStringList{"Ana", "Mayor 1", "08001 Barcelona", "España", "ana@example.org"}},
        {"two lines", QByteArray("Ana\r\nMayor 1\r\n"), QStringList{"Ana", "Mayor 1", "", "", ""}},
        {"last line without end", QByteArray("Ana\r\nMayor 1"), QStringList{"Ana", "Mayor 1", "", "", ""}},
        {"empty middle lines", QByteArray("Ana\r\n\r\n\r\nEspaña\r\n"), QStringList{"Ana", "", "", "España", ""}},
        {"seven lines", QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n"), QStringList{"a", "b", "c", "d", "e"}},
        {"Unix line ends", QByteArray("Ana\nMayor 1\n"), QStringList{"Ana", "Mayor 1", "", "", ""}},
        {"Latin-1 from an older version", QByteArray("Jos\xe9\r\nPla\xe7\x61\r\n"),
         QStringList{"José", "Plaça", "", "", ""}},
        {"the Windows code page's own letters", QByteArray("Ll\x92Hospitalet \x96 \x80\r\n"),
         QStringList{QString::fromUtf8("Ll’Hospitalet – €"), "", "", "", ""}},
        {"UTF-8 after a byte-order mark", QByteArray("\xEF\xBB\xBFJos\xC3\xA9\r\nMayor 1\r\n"),
         QStringList{"José", "Mayor 1", "", "", ""}},
        {"UTF-16 as Notepad saves it", QByteArray("\xFF\xFE" "A\0n\0a\0\r\0\n\0\xE9\0\r\0\n\0", 18),
         QStringList{"Ana", "é", "", "", ""}},
        {"empty file", QByteArray(), QStringList{"", "", "", "", ""}},
    };
    const QString path = folder.file("Default.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case, without which "no file" would depend on the order
        // of the cases.
        QFile::remove(path);
        if (c.file) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.file);
        }
        const std::optional<QStringList> holder = readDefaultHolder(path);
        // Both must agree on whether there is a holder before either is dereferenced; the case
        // without a file ends here.
        ASSERT_EQ(holder.has_value(), c.holder.has_value());
        if (!holder)
            continue;
        EXPECT_EQ(*holder, *c.holder);
        const CreationResult r = creation().create(3, kToday, holder);
        ASSERT_TRUE(r.ok());
        const QSqlRecord row =
            contest().select("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {r.contest.numContest}).first();
        const QStringList fields = {"NOM", "DIRECCIO", "POBLACIO", "PAIS", "E-MAIL"};
        for (int i = 0; i < 5; ++i) {
            // Lines left empty are stored as empty text, not as Null, so "given but blank" can be
            // told from "no holder given".
            EXPECT_FALSE(row.value(fields.at(i)).isNull()) << fields.at(i).toStdString();
            EXPECT_EQ(row.value(fields.at(i)).toString(), c.holder->at(i)) << fields.at(i).toStdString();
        }
    }
}

// Default.txt of another station's folder may be anything: a pipe, a
// device, a folder, a file far larger than a holder's lines. The holder is
// then offered empty, at once and in bounded memory.
TEST_F(ContestCreationTest, DefaultTxtThatIsNoHoldersFileOffersAnEmptyHolder)
{
    const QString path = folder.file("Default.txt");
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        SCOPED_TRACE(c.name);
        // What the previous case left may be a file-like thing or a folder, and each of these two
        // calls deals with one of them.
        QFile::remove(path);
        QDir(path).removeRecursively();
        test::placeNotAFile(path, c.kind);
        // Starts after the case is in place, so that only the reading counts towards the growth.
        const test::PeakMemory memory;
        // The result is a holder with five empty lines, as for an empty file, and not the missing
        // holder of a missing file.
        EXPECT_EQ(readDefaultHolder(path), std::optional<QStringList>(QStringList{"", "", "", "", ""}));
        EXPECT_LT(memory.growthMb(), 16);
    }
    // Clears away what the last case left at this path before the test ends.
    QFile::remove(path);
    QDir(path).removeRecursively();
}

// Needs neither databases nor a window: the answer depends on the template code and the year
// alone. The dates stand on both sides of the turn from 2004 to 2005, and template 11 shows that
// the year by itself is not enough.
TEST(ContestCreationRules, QslWarningOnlyIn2004)
{
    struct Case {
        int codi;
        QDate today;
        bool warns;
    };
    const std::vector<Case> cases = {
        {21, QDate(2004, 4, 1), true},
        {21, QDate(2004, 12, 31), true},
        {21, QDate(2005, 1, 1), false},
        {21, QDate(2027, 4, 1), false},
        {11, QDate(2004, 4, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codi);
        EXPECT_EQ(ContestCreation::warnsNoFm(c.codi, c.today), c.warns);
    }
}

// The selector, driven through its controls inside the main window.
class NewContestWindowTest : public ContestCreationTest {
protected:
    void SetUp() override
    {
        // The base comes first, so the marker values are in state() before any window exists.
        // Registering has to precede open(), which asks the main window for the selector by its
        // name "SelPre".
        ContestCreationTest::SetUp();
        registerNewContestWindow();
        main_.resize(1000, 760);
        main_.show();
    }

    NewContestWindow* open()
    {
        auto* w = qobject_cast<NewContestWindow*>(main_.showWindow("SelPre"));
        // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a
        // value. Tests that go on to use the pointer can assert it themselves.
        EXPECT_NE(w, nullptr);
        QApplication::processEvents();
        return w;
    }
    static QListWidget* list(QWidget* w) { return w->findChild<QListWidget*>("DBList1"); }
    static QComboBox* groups(QWidget* w) { return w->findChild<QComboBox*>("DBCombo1"); }
    static QPushButton* ok(QWidget* w) { return w->findChild<QPushButton*>("Command3"); }
    static QStringList shown(QWidget* w)
    {
        QStringList names;
        for (int i = 0; i < list(w)->count(); ++i)
            names << list(w)->item(i)->text();
        return names;
    }
    // The next to last argument is the set of buttons down at the time of the event. On a release
    // the left one is already up, so it is none, while press and double click still hold it.
    static void mouse(QWidget* target, QEvent::Type type, const QPoint& at)
    {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    // Events go to the viewport, since an item view gets its mouse input there and
    // visualItemRect() is in its coordinates. A double click is sent the way Qt delivers one:
    // press, release, double click, release.
    static void clickTemplate(QWidget* w, int row, bool twice = false)
    {
        QListWidget* l = list(w);
        const QPoint at = l->visualItemRect(l->item(row)).center();
        mouse(l->viewport(), QEvent::MouseButtonPress, at);
        mouse(l->viewport(), QEvent::MouseButtonRelease, at);
        if (twice) {
            mouse(l->viewport(), QEvent::MouseButtonDblClick, at);
            mouse(l->viewport(), QEvent::MouseButtonRelease, at);
        }
        QApplication::processEvents();
    }
    // sendEvent() hands the key straight to the target whether or not it has the focus, so tests
    // about the focus have to check it themselves.
    static void key(QWidget* target, int k, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }
    // States the order the selector must use: month, weekend, then code. The optional condition
    // ends in a space because ORDER BY is glued on right behind it.
    QStringList visibleNames(int group, bool without99) const
    {
        QStringList names;
        for (const QSqlRecord& r : templates().select(
                 QString("SELECT [DENOMINACIO] FROM [Predefinits] WHERE [CODI GRUP] = ? AND [Visible] <> 0 %1"
                         "ORDER BY [MES], [CAP DE SETMANA], [CODI]")
                     .arg(without99 ? "AND [CODI] <> 99 " : ""),
                 {group}))
            names << r.value(0).toString();
        return names;
    }

    // Declared before the main window and so destroyed after it; a message shown while the windows
    // go down still has its sink.
    RecordingMessageSink messages;
    MainWindow main_;
};

// Hidden rows are added before the window opens: a group with [Ordre] 0 must not be offered, nor a
// template with [Visible] 0 in a group that is.
TEST_F(NewContestWindowTest, OpensWithGroupsAndTemplatesOfTheFirstGroup)
{
    templates().exec("INSERT INTO [Grups concursos] VALUES (90, 'Oculto', 0)");
    addTemplate(600, {{"CODI GRUP", 90}});
    addTemplate(601, {{"CODI GRUP", 1}, {"Visible", 0}, {"DENOMINACIO", "Invisible"}});
    NewContestWindow* w = open();
    ASSERT_NE(w, nullptr);

    QStringList expectedGroups;
    for (const QSqlRecord& r :
         templates().select("SELECT [denominacio] FROM [Grups concursos] WHERE [Ordre] <> 0 ORDER BY [Ordre]"))
        expectedGroups << r.value(0).toString();
    QStringList groupNames;
    for (int i = 0; i < groups(w)->count(); ++i)
        groupNames << groups(w)->itemText(i);
    EXPECT_EQ(groupNames, expectedGroups);
    EXPECT_FALSE(groupNames.contains("Oculto"));
    EXPECT_EQ(groups(w)->currentText(), expectedGroups.first());

    // On opening, template 99 is part of the list. That holds only until a group is chosen, so the
    // argument here is false and true in the test of group changes.
    EXPECT_EQ(shown(w), visibleNames(1, false));
    EXPECT_TRUE(shown(w).contains("Actividad libre (puntos por QSO)"));
    EXPECT_FALSE(shown(w).contains("Invisible"));
    EXPECT_EQ(w->windowTitle(), "Concurso nuevo");
    // Nothing is picked yet, so there is nothing to confirm. While the selector is open the main
    // toolbar is off and the background hidden.
    EXPECT_FALSE(ok(w)->isEnabled());
    EXPECT_FALSE(main_.mainToolBar()->isEnabled());
    EXPECT_FALSE(main_.background()->isVisible());
}

// Only "Label2" has a row in the caption table, so "Label1" shows that a control without one keeps
// its Spanish text.
TEST_F(NewContestWindowTest, CatalanCaptionsFromTheTable)
{
    kx::test::emptyCaptionTable();
    state().Idioma = 1;
    Database::open("Extres.mdb")
        .exec("INSERT OR REPLACE INTO [Retols] VALUES (1, 'SelPre', 'Label2', -1, '0', 'CAPTION', 'Tipus de concurs', 1)");
    NewContestWindow* w = open();
    EXPECT_EQ(w->findChild<QLabel*>("Label2")->text(), "Tipus de concurs");
    EXPECT_EQ(w->findChild<QLabel*>("Label1")->text(), "Seleccione concurso");
}

// Going down and up again returns to the first group, yet its list now lacks template 99. The
// group change by itself does not enable "Ok" as long as no template was picked.
TEST_F(NewContestWindowTest, ChoosingAGroupLeavesTemplate99Out)
{
    NewContestWindow* w = open();
    key(groups(w), Qt::Key_Down);
    EXPECT_EQ(shown(w), visibleNames(2, true));
    key(groups(w), Qt::Key_Up);
    EXPECT_EQ(shown(w), visibleNames(1, true));
    EXPECT_FALSE(shown(w).contains("Actividad libre (puntos por QSO)"));
    EXPECT_FALSE(ok(w)->isEnabled());
}

// Once a template has been picked, "Ok" stays enabled through a change of group, and the choice
// moves to the first template of the new group. The contest must come from that one and not from
// the row clicked earlier.
TEST_F(NewContestWindowTest, OkAfterAGroupChangeTakesTheNewGroupsFirstTemplate)
{
    NewContestWindow* w = open();
    clickTemplate(w, 2);
    EXPECT_TRUE(ok(w)->isEnabled());
    key(groups(w), Qt::Key_Down);
    EXPECT_TRUE(ok(w)->isEnabled());
    // scalar() gives the first row, so the order in this query has to be the one the list uses.
    const int first = templates()
                          .scalar("SELECT [CODI] FROM [Predefinits] WHERE [CODI GRUP] = 2 AND [Visible] <> 0 "
                                  "AND [CODI] <> 99 ORDER BY [MES], [CAP DE SETMANA], [CODI]")
                          .toInt();
    EXPECT_EQ(w->chosenTemplate(), first);
    ok(w)->click();
    QApplication::processEvents();
    EXPECT_EQ(contest().scalar("SELECT [CODI PREDEFINIT] FROM [Dades generals]").toInt(), first);
}

TEST_F(NewContestWindowTest, DoubleClickCreatesTheContestAndCloses)
{
    NewContestWindow* w = open();
    const int row = 3;
    // Read before the double click, which closes the window and takes the list with it.
    const QString name = list(w)->item(row)->text();
    clickTemplate(w, row, true);
    EXPECT_EQ(main_.openWindow("SelPre"), nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_EQ(rows("Dades generals"), 1);
    // The window works with the current date, so the year can't be the fixed one of the other
    // tests.
    EXPECT_EQ(contest().scalar("SELECT [DENOMINACIO] FROM [Dades generals]").toString(),
              name + " " + QString::number(QDate::currentDate().year()));
    EXPECT_EQ(state().ModeConcurs, "ALTA");
    EXPECT_EQ(state().ConcursActual, contest().scalar("SELECT [NUM CONTEST] FROM [Dades generals]").toInt());
    // After a contest is made the toolbar is back in use, but the background stays hidden.
    EXPECT_TRUE(main_.mainToolBar()->isEnabled());
    EXPECT_FALSE(main_.background()->isVisible());
}

// A template is picked first, so this shows that the choice alone writes nothing and that leaving
// drops it.
TEST_F(NewContestWindowTest, SalirWritesNothing)
{
    NewContestWindow* w = open();
    clickTemplate(w, 0);
    w->findChild<QPushButton*>("Command5")->click();
    QApplication::processEvents();
    EXPECT_EQ(main_.openWindow("SelPre"), nullptr);
    EXPECT_TRUE(main_.mainToolBar()->isEnabled());
    for (const QString& t : kContestTables)
        EXPECT_EQ(rows(t), 0) << t.toStdString();
    EXPECT_EQ(state().ModeConcurs, "MODIF");
}

// The list opens with its cursor on the first template, not shown as picked
// while "Ok" is off; from there the keys alone make the contest.
TEST_F(NewContestWindowTest, TheKeysAloneMakeTheContest)
{
    // The row is the one the keys should end on: Enter takes the current row 0, Down moves to row
    // 1 first. Space picks the current row, which enables "Ok", so that Enter on the button can
    // work.
    const struct {
        const char* keys;
        std::function<void(QWidget*)> press;
        int row;
    } cases[] = {
        {"Enter in the list", [](QWidget* w) { key(list(w), Qt::Key_Return); }, 0},
        {"Down, then Enter in the list", [](QWidget* w) { key(list(w), Qt::Key_Down); key(list(w), Qt::Key_Enter); }, 1},
        {"Space in the list, then Enter on Ok",
         [](QWidget* w) {
             key(list(w), Qt::Key_Space, " ");
             ok(w)->setFocus();
             key(ok(w), Qt::Key_Return);
         },
         0},
    };
    // The cases share one database, so the expected number of contests rises from 1 to 3.
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        NewContestWindow* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(list(w)->hasFocus());
        EXPECT_EQ(list(w)->currentRow(), 0);
        // Current and selected are kept apart: the cursor is on the first row, yet no row is
        // selected and "Ok" is off.
        EXPECT_TRUE(list(w)->selectedItems().isEmpty());
        EXPECT_FALSE(ok(w)->isEnabled());
        // Looked up before the keys are pressed, because they close the window the name is read
        // from.
        const int codi = templates()
                             .scalar("SELECT [CODI] FROM [Predefinits] WHERE [DENOMINACIO] = ? AND [CODI GRUP] = 1",
                                     {list(w)->item(c.row)->text()})
                             .toInt();
        c.press(w);
        QApplication::processEvents();
        EXPECT_EQ(main_.openWindow("SelPre"), nullptr);
        ASSERT_EQ(rows("Dades generals"), ++made);
        EXPECT_EQ(contest().scalar("SELECT [CODI PREDEFINIT] FROM [Dades generals] WHERE [NUM CONTEST] = ?",
                                   {state().ConcursActual})
                      .toInt(),
                  codi);
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Sent to the list and with a template picked, the key still leaves without making a contest and
// gives the toolbar back.
TEST_F(NewContestWindowTest, EscIsSalir)
{
    NewContestWindow* w = open();
    clickTemplate(w, 2);
    key(list(w), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(main_.openWindow("SelPre"), nullptr);
    EXPECT_TRUE(main_.mainToolBar()->isEnabled());
    EXPECT_EQ(rows("Dades generals"), 0);
}

TEST_F(NewContestWindowTest, RefusedTemplateIsReportedAndTheSelectorStays)
{
    // A single letter is too few for the template's modes, so create() refuses it. It is changed
    // before the window opens.
    templates().exec("UPDATE [Predefinits] SET [LLETRES] = 'S' WHERE [CODI] = 99");
    NewContestWindow* w = open();
    // Before any click the selector already holds its first template, 99. The click on row 0 is
    // still needed, as "Ok" is disabled until then.
    ASSERT_EQ(w->chosenTemplate(), 99);
    clickTemplate(w, 0);
    ok(w)->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().box.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(messages.shown.first().box.text.contains("Actividad libre"));
    // The very same window is still open, so another template can be chosen after the message.
    EXPECT_EQ(main_.openWindow("SelPre"), w);
    EXPECT_EQ(rows("Dades generals"), 0);
}

TEST_F(NewContestWindowTest, GroupWithoutTemplatesLeavesOkDisabled)
{
    // An [Ordre] of 99 puts the group at the end, where the repeated Down below stops.
    templates().exec("INSERT INTO [Grups concursos] VALUES (91, 'Vacio', 99)");
    NewContestWindow* w = open();
    clickTemplate(w, 0);
    groups(w)->setFocus();
    // Reaching the last of n groups takes n - 1 steps; the one press too many has nowhere to go.
    for (int i = 0; i < groups(w)->count(); ++i)
        key(groups(w), Qt::Key_Down);
    EXPECT_EQ(groups(w)->currentText(), "Vacio");
    EXPECT_EQ(list(w)->count(), 0);
    EXPECT_FALSE(ok(w)->isEnabled());
    // 0 means that no template is chosen: the one clicked in the first group does not outlive the
    // change to an empty group.
    EXPECT_EQ(w->chosenTemplate(), 0);
}

TEST_F(NewContestWindowTest, MainWindowNewContestCommandsOpenTheSelector)
{
    for (const char* how : {"menu", "toolbar"}) {
        SCOPED_TRACE(how);
        if (QString(how) == "menu")
            main_.menuItem("M_Nuevo")->trigger();
        else
            MainWindow::button(main_.mainToolBar(), "NOU")->trigger();
        QApplication::processEvents();
        QWidget* w = main_.openWindow("SelPre");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        // Closes the selector so that the toolbar round has to open one itself and can't find that
        // of the menu.
        MainWindow::closeChild(w);
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace kx
