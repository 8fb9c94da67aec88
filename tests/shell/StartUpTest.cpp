/*
 * Checks what start-up makes of a program folder. The rule tests call single functions with plain
 * values: version text, band tables and clock. The others lay out a temporary folder, change its
 * databases or files, mostly run MainWindow::startUp() on it, and then compare the tables, the
 * subfolders, the shared program state and the window itself. The databases are the link between
 * the steps: a test edits them before the start and reads them again afterwards.
 */
#include "schema/Database.h"
#include "schema/OutsideFiles.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "support/ContestBuilder.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlRecord>
#include <QToolBar>

#include <gtest/gtest.h>

#include <ostream>

namespace kx {
namespace {

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cwd_ = QDir::currentPath();
        // Several values are the opposite of what a start must leave, so a field that start-up
        // failed to write shows up: GravarRetols and DatesPresents go from false to true,
        // CridaActiva from true to false, and FactorLlista from 0 to 1.
        ProgramState& s = state();
        s.Idioma = 0;
        s.UsuariXarxa.clear();
        s.GravarRetols = false;
        s.DatesPresents = false;
        s.CridaActiva = true;
        s.FactorLlista = 0.0f;
        s.TaulaBandesADIF.clear();
        s.TaulaBandesEDI.clear();
    }
    // Start-up makes the program folder the working directory, and that folder goes away with the
    // fixture.
    void TearDown() override { QDir::setCurrent(cwd_); }

    Database contest() const { return Database::open(QStringLiteral("Contest.mdb")); }
    Database extres() const { return Database::open(QStringLiteral("Extres.mdb")); }
    void touch(const QString& name) const
    {
        QFile f(folder.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }

    test::ProgramFolderFixture folder;
    QString cwd_;
};

TEST(StartUpRules, VersionTextAndCaption)
{
    struct Case {
        ProgramVersion version;
        QString text;
        QString caption;
    };
    // The minor number is written without padding, so {2, 5} gives "2.5" and not "2.05". A major
    // number of 0 replaces the version in the caption with the beta wording, though versionText()
    // still gives "0.9".
    const std::vector<Case> cases = {
        {{2, 17}, "2.17", "Kestrelog de XQ9KZV. Ver. 2.17"},
        {{2, 5}, "2.5", "Kestrelog de XQ9KZV. Ver. 2.5"},
        {{3, 0}, "3.0", "Kestrelog de XQ9KZV. Ver. 3.0"},
        {{0, 9}, "0.9", "Kestrelog de XQ9KZV. Versión BETA - PRUEBAS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(startup::versionText(c.version), c.text);
        EXPECT_EQ(startup::mainCaption(c.version), c.caption);
    }
}

// A damaged database is told in the interface language, with the file,
// the folder and what to do.
TEST(StartUpRules, ADamagedDatabaseIsToldInTheInterfaceLanguage)
{
    // Only the phrase for a backup copy is looked for, so the advice is checked in each language
    // while the rest of the wording stays free to change.
    const struct {
        int idioma;
        const char* words;
    } cases[] = {{0, "copia de seguridad"}, {1, "còpia de seguretat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idioma);
        const QString text = startup::damagedDatabasesText({"Contest.mdb"}, "/home/k/kx", c.idioma);
        EXPECT_TRUE(text.contains("Contest.mdb")) << text.toStdString();
        EXPECT_TRUE(text.contains("/home/k/kx")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.words))) << text.toStdString();
    }
}

TEST(StartUpRules, BandTables)
{
    ProgramState s;
    startup::buildBandTables(s);
    ASSERT_EQ(s.TaulaBandesADIF.size(), 14);
    ASSERT_EQ(s.TaulaBandesEDI.size(), 14);
    struct Case {
        QString mhz;
        QString adif;
        QString edi;
    };
    // The lookup compares text and not numbers or ranges: "1296" is found, while "1300", "144.0"
    // and an empty frequency give an empty name.
    const std::vector<Case> cases = {
        {"50", "6M", "50 MHz"},     {"902", "30CM", "902 Mhz"},   {"1296", "23CM", "1.3 GHz"},
        {"10000", "3CM", "10 GHz"}, {"76000", "4MM", "76 GHz"},   {"1300", "", ""},
        {"144.0", "", ""},          {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz.toStdString());
        EXPECT_EQ(startup::bandName(s.TaulaBandesADIF, c.mhz), c.adif);
        EXPECT_EQ(startup::bandName(s.TaulaBandesEDI, c.mhz), c.edi);
    }
    EXPECT_EQ(s.TaulaBandesADIF.first().first, "50");
    EXPECT_EQ(s.TaulaBandesEDI.last().first, "76000");
}

TEST(StartUpRules, ClockTextsFollowTheOffset)
{
    struct Case {
        QDateTime now;
        QVariant offsetDays;
        QString date;
        QString time;
    };
    const QDateTime evening(QDate(2027, 3, 6), QTime(18, 5, 30));
    const QDateTime pastMidnight(QDate(2027, 3, 1), QTime(0, 30));
    // The offset is in days and is subtracted: 1/24 turns 18:05 into 17:05, and 00:30 on 1 March
    // into 23:30 on 28 February. A negative offset moves the clock forward, and a null one counts
    // as zero. Seconds are dropped, so 18:05:30 shows as 18:05.
    const std::vector<Case> cases = {
        {evening, QVariant(), "06/03/27", "18:05"},
        {evening, 0.0, "06/03/27", "18:05"},
        {evening, 1.0 / 24, "06/03/27", "17:05"},
        {pastMidnight, 1.0 / 24, "28/02/27", "23:30"},
        {pastMidnight, -1.0 / 24, "01/03/27", "01:30"},
        {evening, 2.0, "04/03/27", "18:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString() + " " + c.offsetDays.toString().toStdString());
        const startup::ClockTexts t = startup::clockTexts(c.now, c.offsetDays);
        EXPECT_EQ(t.date, c.date);
        EXPECT_EQ(t.time, c.time);
    }
}

TEST_F(StartUpTest, WindowStartsWithItsTablesFoldersAndCaption)
{
    // Each statement takes away something that start-up has to supply: the Dates row, the current
    // version, the address book and the serial holds.
    contest().exec("DELETE FROM [Dates]");
    contest().exec("UPDATE [Versio] SET [VERSIO] = '1.04'");
    contest().exec("DROP TABLE [Indicatius]");
    contest().exec("DROP TABLE [SerialHolds]");

    MainWindow w;
    w.startUp();

    EXPECT_EQ(w.objectName(), "Menu");
    EXPECT_EQ(w.windowTitle(), "Kestrelog de XQ9KZV. Ver. 2.17");
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(folder.path()).canonicalPath());
    for (const char* sub : {"Export", "Temp", "Web", "MP3", "VoiceKeyer"})
        EXPECT_TRUE(QFileInfo(folder.file(sub)).isDir()) << sub;
    // The version is written over the old row; a second row beside it would fail here.
    EXPECT_EQ(contest().scalar("SELECT COUNT(*) FROM [Versio]").toInt(), 1);
    EXPECT_EQ(contest().scalar("SELECT [VERSIO] FROM [Versio]").toString(), "2.17");
    EXPECT_EQ(contest().scalar("SELECT COUNT(*) FROM [Dates]").toInt(), 1);
    // The row that start-up adds has a null DIF, which the clock reads as no offset.
    EXPECT_TRUE(contest().scalar("SELECT [DIF] FROM [Dates]").isNull());
    ASSERT_TRUE(contest().hasTable("Indicatius"));
    EXPECT_EQ(contest().fields("Indicatius"),
              QStringList({"Indicatiu", "Nom", "Direccio", "CodiPostal", "Poblacio", "Provincia", "Pais", "email"}));
    EXPECT_EQ(contest().primaryKey("Indicatius"), QStringList{"Indicatiu"});
    contest().exec("INSERT INTO [Indicatius] ([Indicatiu], [Nom], [email]) VALUES ('XQ1AA', '', '')");
    // The stations' serial holds, as the shipped schema makes them: another
    // station joining checks the folder against it.
    ASSERT_TRUE(contest().hasTable("SerialHolds"));
    EXPECT_EQ(contest().fields("SerialHolds"), QStringList({"ID LLISTA", "Usuari", "NUM QSO"}));
    EXPECT_NO_THROW(checkOutsideFile(contest(), ExpectedSchema::of(DatabaseKind::Contest), false));

    const ProgramState& s = state();
    EXPECT_EQ(s.UsuariXarxa, "Local");
    EXPECT_EQ(s.Idioma, 0);
    EXPECT_TRUE(s.GravarRetols);
    EXPECT_TRUE(s.DatesPresents);
    EXPECT_FALSE(s.CridaActiva);
    EXPECT_FLOAT_EQ(s.FactorLlista, 1.0f);
    EXPECT_EQ(s.TaulaBandesADIF.size(), 14);
    EXPECT_EQ(s.TaulaBandesEDI.size(), 14);

    // The clock was shown once.
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d\\d$").match(w.statusPanel(8)->text()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d$").match(w.statusPanel(9)->text()).hasMatch());
}

namespace {

// Every row of every table of a database, table by table, each row as one
// line of its values.
QMap<QString, QStringList> everyRow(const Database& db)
{
    // A table gets an entry only when it has a row, so an empty table and an absent one look the
    // same to a comparison. Views are left out, as they would repeat the rows of their tables.
    QMap<QString, QStringList> out;
    for (const QString& table : db.tables()) {
        if (db.isView(table))
            continue;
        // Ordered by rowid so that two readings of unchanged tables give the same lines in the
        // same order.
        for (const QSqlRecord& r : db.select("SELECT * FROM " + bracket(table) + " ORDER BY rowid")) {
            QStringList values;
            // A null gets a text of its own, or a value that changed from null to empty text would
            // go unnoticed.
            for (int i = 0; i < r.count(); ++i)
                values << (r.isNull(i) ? QStringLiteral("(null)") : r.value(i).toString());
            out[table] << values.join('|');
        }
    }
    return out;
}

// The indexes of a database by name, each with its text.
QMap<QString, QString> indexesOf(const Database& db)
{
    // SQLite keeps no text for the indexes it makes by itself for primary keys and unique columns,
    // so those are passed over. The IF NOT EXISTS clause is cut out so that an index made with it
    // equals the same index made without.
    QMap<QString, QString> out;
    for (const QSqlRecord& r :
         db.select("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
        out[r.value(0).toString()] = r.value(1).toString().replace("IF NOT EXISTS ", "");
    return out;
}

}  // namespace

// A folder an earlier build made, with its contest and logs: the program
// brings it to today's shape as it starts, without a step by the user, and
// every row stays as it was.
TEST_F(StartUpTest, AFolderOfAnEarlierBuildGetsTodaysShapeAndKeepsEveryRow)
{
    QMap<QString, QString> contestIndexes, extresIndexes;
    // The fixture's folder has today's shape at this point, so its indexes serve as the pattern
    // for the upgraded folder.
    contestIndexes = indexesOf(contest());
    extresIndexes = indexesOf(extres());
    // The connections are closed before the folder is laid out anew, so that the calls below open
    // the new files and not the ones they replace.
    Database::closeAll();
    test::layOutEarlierBuild(folder.path());
    // Makes sure that the folder really lacks something of today's shape; otherwise the upgrade
    // would have nothing to do and the test would prove nothing.
    ASSERT_FALSE(contest().hasTable("SerialHolds"));
    ASSERT_NE(indexesOf(contest()), contestIndexes);

    // The rows vary on purpose, with two lists, two modes, an annulled QSO and a duplicate, so
    // that a flag or link lost in the upgrade shows as a changed line.
    test::ContestBuilder c(contest());
    c.mode("SSB", "S").mode("CW", "C");
    const int first = c.list(test::List().title("144"));
    const int second = c.list(test::List().band(432).title("432"));
    c.qso(first, test::Qso().call("EA3AAA").locator("JN11CK"));
    c.qso(first, test::Qso().call("F5XYZ").locator("JN03AA").annulled());
    c.qso(first, test::Qso().call("EA3AAA").locator("JN11CK").duplicate());
    c.qso(second, test::Qso().call("G4ABC").locator("IO91AA").mode("CW"));
    extres().exec("UPDATE [Quin Idioma] SET [quinidioma] = 1");
    extres().exec("INSERT INTO [Fitxers so] VALUES (3, '/home/op/cq.wav', 2.5, '', 0, 1, 4)");
    // Read after the last insert and before the start, as these rows are what the upgraded folder
    // is held against.
    const QMap<QString, QStringList> contestRows = everyRow(contest());
    QMap<QString, QStringList> extresRows = everyRow(extres());

    MainWindow w;
    w.startUp();

    EXPECT_EQ(indexesOf(contest()), contestIndexes);
    EXPECT_EQ(indexesOf(extres()), extresIndexes);
    EXPECT_TRUE(contest().hasTable("SerialHolds"));
    EXPECT_NO_THROW(checkOutsideFile(contest(), ExpectedSchema::of(DatabaseKind::Contest), false));
    QMap<QString, QStringList> contestAfter = everyRow(contest());
    // take() also removes the table from the map. The tables that came with the upgrade are taken
    // out one after another, so that what remains can be compared with the old rows as a whole.
    EXPECT_EQ(contestAfter.take("SerialHolds"), QStringList());
    // QSOs written by a build that records no changes: the change record
    // taken on says only that every station reads the whole list again.
    for (const QString& change : contestAfter.take("QSO canvis"))
        EXPECT_TRUE(change.endsWith("|0")) << change.toStdString();
    // The lists' figures are new to the folder: counted from its QSOs, not carried.
    contestAfter.remove(QStringLiteral("ListFigures"));
    contestAfter.remove(QStringLiteral("ListValues"));
    // Strict for every other table: a changed, lost or added row fails. A further new table would
    // go unnoticed only while it is empty.
    EXPECT_EQ(contestAfter, contestRows);
    // Captions are recorded as the windows show them; nothing else changes.
    QMap<QString, QStringList> extresAfter = everyRow(extres());
    // Taken out of both sides, since the start may add caption rows to a table that already had
    // some.
    extresAfter.remove("Retols");
    extresRows.remove("Retols");
    EXPECT_EQ(extresAfter, extresRows);
}

TEST_F(StartUpTest, SecondStartKeepsRowsAndAddressBook)
{
    contest().exec("UPDATE [Dates] SET [DIF] = 0.5");
    contest().exec("INSERT INTO [Indicatius] ([Indicatiu], [Nom]) VALUES ('XQ1AA', 'Ana')");
    // Each window goes out of scope before the next is made, so the second start meets a folder
    // the first has already been through. An insert without a check for existing rows would show
    // up as a count above one.
    for (int run = 0; run < 2; ++run) {
        MainWindow w;
        w.startUp();
    }
    EXPECT_EQ(contest().scalar("SELECT COUNT(*) FROM [Dates]").toInt(), 1);
    // Start-up adds a Dates row only when there is none, so an offset the user has set survives.
    EXPECT_DOUBLE_EQ(contest().scalar("SELECT [DIF] FROM [Dates]").toDouble(), 0.5);
    EXPECT_EQ(contest().scalar("SELECT COUNT(*) FROM [Versio]").toInt(), 1);
    EXPECT_EQ(contest().scalar("SELECT [Nom] FROM [Indicatius] WHERE [Indicatiu] = 'XQ1AA'").toString(), "Ana");
}

TEST_F(StartUpTest, VersionStampInEveryStateOfTheTable)
{
    struct Case {
        const char* name;
        QStringList stored;
    };
    // The outcome is the same in each case: one row with the program's own version. Nothing is
    // compared, so a stored 9.99 goes down to 2.17.
    const std::vector<Case> cases = {
        {"empty table gets its row", {}},
        {"old value overwritten", {"1.04"}},
        {"newer value overwritten too", {"9.99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left its stamp here, so the table is emptied before the stored values go
        // in.
        contest().exec("DELETE FROM [Versio]");
        for (const QString& v : c.stored)
            contest().exec("INSERT INTO [Versio] ([VERSIO]) VALUES (?)", {v});
        startup::stampVersion(contest(), kProgramVersion);
        EXPECT_EQ(contest().scalar("SELECT COUNT(*) FROM [Versio]").toInt(), 1);
        EXPECT_EQ(contest().scalar("SELECT [VERSIO] FROM [Versio]").toString(), "2.17");
    }
}

TEST_F(StartUpTest, AddressBookFoundInAnyCase)
{
    contest().exec("DROP TABLE [Indicatius]");
    // SQLite matches table names without regard to case, so this is the address book already and
    // must not be made again.
    contest().exec("CREATE TABLE [INDICATIUS] ([Indicatiu] TEXT PRIMARY KEY, [Nom] TEXT)");
    contest().exec("INSERT INTO [INDICATIUS] VALUES ('XQ1AA', 'Ana')");
    startup::ensureAddressBook(contest());
    EXPECT_EQ(contest().scalar("SELECT [Nom] FROM [indicatius]").toString(), "Ana");
    // Still the two columns made above and not the eight of a new address book, so the table was
    // neither replaced nor extended.
    EXPECT_EQ(contest().fields("Indicatius"), QStringList({"Indicatiu", "Nom"}));
}

TEST_F(StartUpTest, SubFoldersAndRogerBeeps)
{
    struct Case {
        const char* name;
        QStringList existing;  // folders there before
        QStringList sounds;    // sound files beside the program
        QStringList made;
        QStringList copied;    // sounds found in VoiceKeyer afterwards
    };
    const QStringList all = {"Export", "Temp", "Web", "MP3", "VoiceKeyer"};
    // The sounds go with the making of VoiceKeyer: where that folder already exists, nothing is
    // copied into it. Names match in any case, so an "export" folder counts as Export and is not
    // reported as made, and "rogerbeep.WAV" is copied under the name RogerBeep.wav.
    const std::vector<Case> cases = {
        {"fresh folder, both sounds", {}, {"RogerBeep.wav", "RogerBeepK.wav"}, all,
         {"RogerBeep.wav", "RogerBeepK.wav"}},
        {"fresh folder, one sound", {}, {"RogerBeepK.wav"}, all, {"RogerBeepK.wav"}},
        {"fresh folder, no sounds", {}, {}, all, {}},
        {"sound names in another case", {}, {"rogerbeep.WAV"}, all, {"RogerBeep.wav"}},
        {"VoiceKeyer already there", {"VoiceKeyer"}, {"RogerBeep.wav", "RogerBeepK.wav"},
         {"Export", "Temp", "Web", "MP3"}, {}},
        {"folders in another case count", {"export", "mp3"}, {}, {"Temp", "Web", "VoiceKeyer"}, {}},
        {"everything there", all, {"RogerBeep.wav"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since folders and sounds of an earlier one would change the
        // result. makeSubFolders() takes no path and works in the program folder, which is now
        // this one.
        test::ProgramFolderFixture fresh;
        const QDir dir(fresh.path());
        for (const QString& f : c.existing)
            ASSERT_TRUE(dir.mkdir(f));
        for (const QString& s : c.sounds) {
            QFile f(fresh.file(s));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("RIFF");
        }
        // The result lists just the folders made by this call, so it is empty when all were there.
        EXPECT_EQ(startup::makeSubFolders(), c.made);
        // Looked up through fileIn() because a folder may be there under another case, as "export"
        // is.
        for (const QString& f : all)
            EXPECT_TRUE(QFileInfo(ProgramFolder::fileIn(fresh.path(), f)).isDir()) << f.toStdString();
        const QStringList inKeyer =
            QDir(ProgramFolder::fileIn(fresh.path(), "VoiceKeyer")).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(inKeyer, c.copied);
    }
}

TEST_F(StartUpTest, LanguageSetsChecksAndLogCaption)
{
    // With the caption table empty, the single row added below is the one translation on offer,
    // whatever captions the folder came with.
    kx::test::emptyCaptionTable();
    struct Case {
        int stored;
        int idioma;
        bool castellano;
        bool catala;
        QString text1;
        QString nuevo;
    };
    const std::vector<Case> cases = {
        {0, 0, true, false, "Cambio de log / banda", "Nuevo concurso"},
        {1, 1, false, true, "Canvi de log / banda", "Concurs nou"},
    };
    // A Catalan caption for M_Nuevo and for nothing else. The second case must show it, while the
    // first has to keep the Spanish text of the design.
    extres().exec("INSERT OR REPLACE INTO [Retols] VALUES (1, 'Menu', 'M_Nuevo', -1, '0', 'CAPTION', 'Concurs nou', 1)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        extres().exec("UPDATE [Quin Idioma] SET [quinidioma] = ?", {c.stored});
        // The stored language is read by startUp(), so each case needs a new window.
        MainWindow w;
        w.startUp();
        EXPECT_EQ(state().Idioma, c.idioma);
        EXPECT_EQ(w.menuItem("M_Castellano")->isChecked(), c.castellano);
        EXPECT_EQ(w.menuItem("M_Catala")->isChecked(), c.catala);
        EXPECT_EQ(w.logCaption()->text(), c.text1);
        EXPECT_EQ(w.menuItem("M_Nuevo")->text(), c.nuevo);
        // M_Salir has no caption row, so start-up records the text on screen under the language in
        // use. That is "Salir" for Catalan too, as there was no translation to show.
        EXPECT_EQ(extres()
                      .scalar("SELECT [RETOL] FROM [Retols] WHERE [IDIOMA] = ? AND [FORMULARI] = 'Menu' "
                              "AND [CONTROL] = 'M_Salir'",
                              {c.idioma})
                      .toString(),
                  "Salir");
    }
}

TEST_F(StartUpTest, BackgroundShownOnlyWithItsPicture)
{
    // Without the picture first: the file stays in the folder once it is saved.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present) {
            QImage img(64, 48, QImage::Format_RGB32);
            img.fill(Qt::darkBlue);
            ASSERT_TRUE(img.save(folder.file("KXFondo.jpg"), "JPG"));
        }
        MainWindow w;
        w.resize(800, 600);
        w.startUp();
        // A widget counts as visible only when its window is shown, so the check has to come after
        // this.
        w.show();
        EXPECT_EQ(w.background()->isVisible(), present);
    }
}

// The background picture sits a third of the way across the screen and a
// fifth of the way down it, also in a window smaller than the picture.
TEST_F(StartUpTest, TheBackgroundPictureSitsByTheScreen)
{
    QImage img(584, 349, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    ASSERT_TRUE(img.save(folder.file("KXFondo.jpg"), "JPG"));
    for (const QSize size : {QSize(640, 400), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        MainWindow w;
        w.resize(size);
        w.startUp();
        w.show();
        test::settle();
        const QSize screen = w.screen()->geometry().size();
        // The window's size plays no part, and the picture keeps its own 584 by 349. On a screen
        // of 1920 by 1080 its corner is at (445, 146), from 1336 / 3 and 731 / 5 in whole numbers.
        EXPECT_EQ(w.backgroundImage()->geometry(),
                  QRect((screen.width() - 584) / 3, (screen.height() - 349) / 5, 584, 349));
    }
}

TEST_F(StartUpTest, MainWindowAsDesigned)
{
    MainWindow w;
    w.startUp();
    w.show();

    // The log and map menus belong to windows that are not open yet, so they start hidden, as do
    // their toolbars below.
    const std::vector<std::pair<const char*, bool>> menus = {
        {"M_Archivo", true}, {"M_Log", false}, {"M_Mapa", false}, {"M_Idioma", true}};
    for (const auto& [name, visible] : menus) {
        SCOPED_TRACE(name);
        ASSERT_NE(w.menu(name), nullptr);
        EXPECT_EQ(w.menuItem(name)->isVisible(), visible);
    }
    EXPECT_EQ(w.menuItem("M_Nuevo")->text(), "Nuevo concurso");
    EXPECT_EQ(w.menuItem("M_Sal_Log")->text(), "Salir del log");
    EXPECT_EQ(w.menuItem("M_CerrarMapa")->text(), "Cerrar mapa");

    struct Bar {
        QToolBar* bar;
        QStringList keys;
        bool visible;
    };
    // The order of the keys is checked as well as their presence. SALIR stands on all three bars,
    // so a button is always looked up on a given toolbar.
    const std::vector<Bar> bars = {
        {w.mainToolBar(),
         {"NOU", "OBRIR", "XARXA", "ESBORRAR", "IMPORTAR", "INFORMES", "COMPARA", "CORRECT", "SALIR"},
         true},
        {w.logToolBar(),
         {"BORRAR", "ANULAR", "INFO", "BUSCAR", "RUMBO", "IMPRE", "QSL", "MAPA", "ESTADIS", "GRAFICA", "TACLOG",
          "SALIR"},
         false},
        {w.mapToolBar(),
         {"GRIDGRAN", "GRIDPETIT", "LLETRA", "ZOOMG", "ZOOMP", "IMPRIMIR", "EUROPA", "SPAIN", "SALIR"},
         false},
    };
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.bar->objectName().toStdString());
        QStringList keys;
        for (QAction* a : b.bar->actions()) {
            // Separators and actions without a name are no keyed buttons and would upset the
            // comparison.
            if (!a->isSeparator() && !a->objectName().isEmpty())
                keys << a->objectName();
        }
        EXPECT_EQ(keys, b.keys);
        EXPECT_EQ(b.bar->isVisible(), b.visible);
        for (const QString& k : b.keys)
            EXPECT_FALSE(MainWindow::button(b.bar, k)->icon().isNull()) << k.toStdString();
    }
    EXPECT_EQ(MainWindow::button(w.mainToolBar(), "NOU")->toolTip(), "Concurso nuevo");
    EXPECT_EQ(MainWindow::button(w.logToolBar(), "SALIR")->toolTip(), "Salir");

    struct Panel {
        int position;
        QString key;
        QString text;
        bool enabled;
    };
    // The four arrows start disabled, as there is no log for them to slide. Position 6 has no key
    // and can be reached by number alone.
    const std::vector<Panel> panels = {
        {2, "AMUNT", "^", false}, {3, "AVALL", "v", false},   {4, "DRETA", "<", false},
        {5, "ESQUERRA", ">", false}, {6, "", "MAYÚS", true}, {7, "NUM", "NÚM", true},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.position);
        EXPECT_EQ(w.statusPanel(p.position)->text(), p.text);
        EXPECT_EQ(w.statusPanel(p.position)->isEnabled(), p.enabled);
        if (!p.key.isEmpty()) {
            // Both lookups have to give the same label, as commands use the key and other code the
            // position.
            EXPECT_EQ(w.statusPanel(p.key), w.statusPanel(p.position));
        }
    }
    // A position without a panel gives a null pointer, so callers have to check a number they are
    // not sure of.
    EXPECT_EQ(w.statusPanel(10), nullptr);
}

}  // namespace
}  // namespace kx
