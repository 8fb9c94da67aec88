/*
 * Tests the upgrade from the choice of steps up to whole runs. The first tests call the step list
 * and the schema functions directly; the later ones build a ReleaseFolder and an OldInstallation,
 * call runUpgrade on both paths with a fixed time, and then read back the files, the database, the
 * message boxes and what the view was told. A database is closed with closeFile before the upgrade
 * runs on it and opened again afterwards. Version numbers come in two kinds: the label a step
 * shows in its heading and the version it records when it ends.
 */
#include "upgrader/OldDatabases.h"

#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "support/TempFolder.h"
#include "upgrader/Releases.h"
#include "upgrader/SchemaSteps.h"
#include "upgrader/Upgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

using namespace kx::upgrade;

// Stands in for the upgrade's window and keeps what it is told. A heading "Actualizando a versión
// 2.5" sets the current step to its last word, and a later detail "Copiando Extres.mdb" is then
// kept as "2.5: Extres.mdb". The total starts at -1, so a bar that was not shown differs from one
// with a total of 0.
class NoView : public UpgradeView {
public:
    QStringList headings;
    QStringList details;
    int barTotal = -1;
    int lastProgress = 0;
    QStringList copies;  // "step: file" for each "Copiando" line, the step "" before the first
    void heading(const QString& t) override
    {
        headings << t;
        if (t.startsWith("Actualizando a versión "))
            step_ = t.section(' ', -1);
    }
    void detail(const QString& t) override
    {
        details << t;
        // The 9 is the length of "Copiando " with its space, so the two must change together.
        if (t.startsWith("Copiando "))
            copies << step_ + ": " + t.mid(9);
    }
    void progressShown(int total) override { barTotal = total; }
    void progress(int done) override { lastProgress = done; }

private:
    QString step_;
};

// A fixed time makes the name of the database's dated copy predictable: 20261212-213005.
const QDateTime kNow(QDate(2026, 12, 12), QTime(21, 30, 5));

// Reads the finished steps back from the message boxes, in the order shown: the last word of each
// "Fin actualización" text is the version the step recorded. Boxes with other titles, such as
// errors, are passed over.
QStringList stepEnds(const RecordingMessageSink& sink)
{
    QStringList out;
    for (const auto& s : sink.shown) {
        if (s.box.title == QStringLiteral("Fin actualización"))
            out << s.box.text.section(' ', -1);
    }
    return out;
}

QString versionOf(const OldInstallation& inst)
{
    const Database db = inst.db();
    const QString v = db.scalar("SELECT [VERSIO] FROM [Versio]").toString();
    Database::closeFile(inst.contestFile());
    return v;
}

// Column 1 of SQLite's table_info is the field's name and column 4 its default as SQL text, so a
// numeric default of 1 reads "1". The name is compared with its case, so the caller gives it as
// the table spells it. "(no field)" keeps a missing field apart from one without a default, which
// gives an empty text.
QString defaultOf(const Database& db, const QString& table, const QString& field)
{
    for (const QSqlRecord& r : db.select("PRAGMA table_info(" + bracket(table) + ")"))
        if (r.value(1).toString() == field)
            return r.value(4).toString();
    return "(no field)";
}

TEST(Releases, StepsFollowTheRecordedVersion)
{
    // The first step does not follow from comparing numbers: "2.11" begins with the step 2.11
    // itself, while "2.11.2" begins with 2.12 and "2.4" with 2.4b. "2.17" repeats its own step, so
    // the same release can be installed again. "2.4B" and " 2.4" give no steps, as a version must
    // match in case and spaces.
    const struct {
        const char* recorded;
        QStringList labels;
    } cases[] = {
        {"2.0", {"2.3", "2.4b", "2.5", "2.6", "2.7", "2.8", "2.9", "2.10", "2.11", "2.12", "2.13", "2.14", "2.15",
                 "2.16", "2.17"}},
        {"2.4", {"2.4b", "2.5", "2.6", "2.7", "2.8", "2.9", "2.10", "2.11", "2.12", "2.13", "2.14", "2.15", "2.16",
                 "2.17"}},
        {"2.4b", {"2.5", "2.6", "2.7", "2.8", "2.9", "2.10", "2.11", "2.12", "2.13", "2.14", "2.15", "2.16", "2.17"}},
        {"2.11", {"2.11", "2.12", "2.13", "2.14", "2.15", "2.16", "2.17"}},
        {"2.11.2", {"2.12", "2.13", "2.14", "2.15", "2.16", "2.17"}},
        {"2.17", {"2.17"}},
        {"2.18", {}},
        {"2.4B", {}},
        {" 2.4", {}},
        {"1.03", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        QStringList labels;
        for (const ReleaseStep& s : stepsFor(QString::fromLatin1(c.recorded)))
            labels << s.label;
        EXPECT_EQ(labels, c.labels);
    }
    // A step's label and the version it records may differ, which is why the tests compare
    // headings with labels and end messages with recorded versions.
    EXPECT_EQ(releaseSteps().at(1).recorded, "2.4");
    // Both "1.03" and "2.18" have no steps; isRefused is what tells a release too old from an
    // unknown one.
    EXPECT_TRUE(isRefused("1.03"));
    EXPECT_FALSE(isRefused("2.0"));
}

// Covers the places where a callsign's country can be misread: a prefix before the stroke decides
// (DL/EA3XYZ is DL), a digit after it does not (EA3XYZ/5 stays EA), and the islands and African
// districts are told from the mainland (EB8CD is EA8, EA1ABC is EA). An empty or blank callsign
// gives an empty country.
TEST(SchemaSteps, CountryOfACallsign)
{
    ProgramFolderFixture folder;
    const Database extres = Database::open("Extres.mdb");
    const struct {
        QString call;
        QString country;
    } cases[] = {
        {"EA6AB", "EA6"},     {"EB8CD", "EA8"},     {"EA9EF", "EA9"},  {"EA1ABC", "EA"},  {"F6ABC", "F"},
        {"F6ABC/P", "F"},     {"F6ABC/P1", "F"},    {"F6ABC/P0", "F"}, {"DL/EA3XYZ", "DL"}, {"EA3XYZ/5", "EA"},
        {"G4ABC", "G"},       {"", ""},             {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        EXPECT_EQ(QuinDXCC(c.call, extres), c.country);
    }
    // The portable mark with a district digit keeps the callsign's country,
    // where the shared lookup alone would read "P1" as a prefix.
    EXPECT_EQ(QuinDXCC("F6ABC/P1", extres), QuinDXCC("F6ABC/P", extres));
}

// The text holds four semicolons but two statements: those between BEGIN and END belong to the
// trigger. Comments before the first statement and after the last one must not come out as
// statements or as part of their start.
TEST(SchemaSteps, SplitsTheSchemaIntoStatements)
{
    const QStringList s = splitStatements("-- a table\nCREATE TABLE a (x);\n\nCREATE TRIGGER t AFTER INSERT ON a\n"
                                          "BEGIN\n  UPDATE a SET x = 1;\n  DELETE FROM a;\nEND;\n-- tail\n");
    // Stops here on a wrong count, since the at() calls below need both entries.
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s.at(0).startsWith("CREATE TABLE a"));
    EXPECT_TRUE(s.at(1).startsWith("CREATE TRIGGER t"));
    EXPECT_TRUE(s.at(1).contains("DELETE FROM a;"));
}

// SQLite compares field and table names without regard to case, so adding DXCC beside an existing
// dxcc would fail. Version 2.3 is used because its shape lacks all three parts, which the test
// then adds itself in another case and with values of its own.
TEST(SchemaSteps, PresentFieldsAndTablesInAnyCaseAreNotAddedAgain)
{
    ProgramFolderFixture folder;
    OldInstallation inst("2.3");
    const Database db = inst.db();
    const Database extres = Database::open("Extres.mdb");
    db.exec("ALTER TABLE [QSO] ADD COLUMN [dxcc] TEXT");
    db.exec("ALTER TABLE [Llistes] ADD COLUMN [factormultiplicador] REAL DEFAULT 3");
    db.exec("UPDATE [Llistes] SET [factormultiplicador] = 4");
    db.exec("CREATE TABLE [INDICATIUS] ([Call] TEXT)");

    int started = 0;
    db.transaction([&] {
        addCountries(db, extres, [&] { ++started; }, {});
        addListFactor(db);
        addAddressBook(db);
    });
    // A country field that is already there is still filled: the fill starts once and EA6AB gets
    // EA6 in place of the empty value.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(db.fields("QSO").filter("dxcc", Qt::CaseInsensitive), QStringList({"dxcc"}));
    EXPECT_EQ(db.scalar("SELECT [DXCC] FROM [QSO] WHERE [INDICATIU] = 'EA6AB'").toString(), "EA6");
    // The 4 set above must survive, neither falling back to the field's default of 3 nor to the 1
    // the upgrade gives a new factor.
    EXPECT_EQ(rowsOf(db, "Llistes", {"factormultiplicador"}).first().value("factormultiplicador").toDouble(), 4.0);
    // The existing table stays as it is with its one field; it is not widened to the eight fields
    // of a new address book.
    EXPECT_EQ(db.fields("INDICATIUS"), QStringList({"Call"}));
    Database::closeFile(inst.contestFile());
}

// With no QSOs the field is still added, but neither callback is called, so no progress bar
// appears for an empty log.
TEST(SchemaSteps, AnEmptyLogAddsTheCountryFieldWithoutAFill)
{
    ProgramFolderFixture folder;
    OldInstallation inst("2.3");
    const Database db = inst.db();
    db.exec("DELETE FROM [QSO]");
    int started = 0;
    int progressed = 0;
    addCountries(db, Database::open("Extres.mdb"), [&] { ++started; }, [&](int, int) { ++progressed; });
    EXPECT_TRUE(hasField(db, "QSO", "DXCC"));
    EXPECT_EQ(started, 0);
    EXPECT_EQ(progressed, 0);
    Database::closeFile(inst.contestFile());
}

// Each version a database may record is brought up to today's release,
// field by field.
TEST(Upgrade, EveryVersionBoundaryReachesTheRelease)
{
    ProgramFolderFixture folder;
    // The versions lie on both sides of the shape's changes, such as 2.3 and 2.4, 2.9 and 2.10, or
    // 2.11.2 and 2.12, and include the release itself.
    const QStringList versions = {"2.0", "2.3", "2.4", "2.4b", "2.9", "2.10", "2.11", "2.11.2", "2.12", "2.16", "2.17"};
    for (const QString& version : versions) {
        SCOPED_TRACE(version.toStdString());
        ReleaseFolder release;
        OldInstallation inst(version);
        const OldShape shape = shapeOf(version);
        QList<QVariantMap> qsosBefore;
        QList<QVariantMap> listsBefore;
        QList<QVariantMap> labelsBefore;
        {
            const Database db = inst.db();
            QStringList qsoFields = db.fields("QSO");
            // The upgrade may write the country and the list factor, so both are left out of the
            // comparison and checked on their own further down. Removing a name the older shape
            // does not have changes nothing.
            qsoFields.removeAll("DXCC");
            qsosBefore = rowsOf(db, "QSO", qsoFields);
            QStringList listFields = db.fields("Llistes");
            listFields.removeAll("FactorMultiplicador");
            listsBefore = rowsOf(db, "Llistes", listFields);
            labelsBefore = rowsOf(db, "Contingut Etiqueta Usuari", {"CODI ETIQUETA", "RETOL", "CAMP", "X", "Y"});
            Database::closeFile(inst.contestFile());
        }

        // The sink is not handed to runUpgrade, so it has to exist before the call to catch the
        // boxes.
        RecordingMessageSink sink;
        NoView view;
        const UpgradeEnd end = runUpgrade({inst.path(), release.path(), kNow}, view, nullptr);
        ASSERT_EQ(end, UpgradeEnd::Finished);

        QStringList expected;
        for (const ReleaseStep& s : stepsFor(version))
            expected << s.recorded;
        EXPECT_EQ(stepEnds(sink), expected);
        ASSERT_FALSE(sink.shown.isEmpty());
        EXPECT_EQ(sink.shown.last().box.title, "Novedades de esta versión");
        EXPECT_TRUE(sink.shown.last().box.text.contains("Nueva estación oficial XQ5DTW"));

        // Program file replaced, the old one kept with the old database beside it.
        EXPECT_EQ(fileText(inst.file("kestrelog")), "new program");
        EXPECT_EQ(fileText(inst.file("Kestrelog.bak")), "old program");
        const QString kept = inst.file("Contest.20261212-213005.mdb");
        ASSERT_TRUE(QFileInfo::exists(kept));
        // The kept copy still records the old version, so it was taken before the first step wrote
        // to the database.
        EXPECT_EQ(Database::openFile(kept).scalar("SELECT [VERSIO] FROM [Versio]").toString(), version);
        Database::closeFile(kept);
        EXPECT_EQ(readBytes(inst.file("Extres.mdb")), readBytes(release.file("Extres.mdb")));
        EXPECT_EQ(readBytes(inst.file("Predefinidos.mdb")), readBytes(release.file("Predefinidos.mdb")));
        // The roger beeps come with the step 2.3, which runs for databases at 2.0 and 2.3.
        // Stop.wav comes with 2.4b, the step that also fills the countries, so a database at 2.4
        // gets that sound without the beeps.
        EXPECT_EQ(QFileInfo::exists(inst.file("VoiceKeyer/RogerBeep.wav")), version == "2.0" || version == "2.3");
        const bool fillsCountries = version == "2.0" || version == "2.3" || version == "2.4";
        EXPECT_EQ(QFileInfo::exists(inst.file("Stop.wav")), fillsCountries);

        const Database db = inst.db();
        EXPECT_EQ(db.scalar("SELECT [VERSIO] FROM [Versio]").toString(), "2.17");
        // SQLite answers with the single row "ok" when it finds the file consistent, and with its
        // findings otherwise.
        EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");

        // Nothing else of a QSO, a list or a label changed.
        QStringList qsoFields = db.fields("QSO");
        qsoFields.removeAll("DXCC");
        EXPECT_EQ(rowsOf(db, "QSO", qsoFields), qsosBefore);
        QStringList listFields = db.fields("Llistes");
        listFields.removeAll("FactorMultiplicador");
        EXPECT_EQ(rowsOf(db, "Llistes", listFields), listsBefore);
        EXPECT_EQ(rowsOf(db, "Contingut Etiqueta Usuari", {"CODI ETIQUETA", "RETOL", "CAMP", "X", "Y"}), labelsBefore);

        // Countries: written again by 2.4b, untouched after it.
        QStringList countries;
        for (const QVariantMap& r : rowsOf(db, "QSO", {"DXCC"}))
            countries << r.value("DXCC").toString();

        if (fillsCountries) {
            EXPECT_EQ(countries, QStringList({"EA6", "EA8", "EA9", "EA", "F", "F", "F", "DL", "EA", "", "G"}));
            // The bar counts the whole log, including the QSO without a callsign.
            EXPECT_EQ(view.barTotal, 11);
            EXPECT_EQ(view.lastProgress, 11);
            EXPECT_TRUE(view.details.contains("Asignando a cada QSO su pais del DXCC"));
        } else {
            EXPECT_EQ(countries, QStringList(11, "??"));
            // The -1 left from the start shows that no bar was opened when there were no countries
            // to fill.
            EXPECT_EQ(view.barTotal, -1);
        }

        // List factor: 1 in every list when added, kept when it was there.
        QList<double> factors;
        for (const QVariantMap& r : rowsOf(db, "Llistes", {"FactorMultiplicador"}))
            factors << r.value("FactorMultiplicador").toDouble();
        // Where the old shape had no factor, the second list's 2.0 went with the dropped field, so
        // both lists read 1. From 2.10 on the 2.0 is still there and must not be overwritten.
        EXPECT_EQ(factors, shape.listFactor ? QList<double>({1.0, 2.0}) : QList<double>({1.0, 1.0}));
        EXPECT_EQ(defaultOf(db, "Llistes", "FactorMultiplicador"), "1");

        // Label slots: 1 in every row, 1 by default.
        for (const char* t : {"Etiqueta Usuari", "Etiquetes Predefinides"}) {
            // IS NOT also counts a null as different from 1, where <> would pass over it.
            EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM [%1] WHERE [NumQSOs] IS NOT 1").arg(t)).toInt(), 0) << t;
            EXPECT_EQ(defaultOf(db, t, "NumQSOs"), "1") << t;
        }
        for (const char* t : {"Contingut Etiqueta Usuari", "Contingut Etiquetes Predefinides"}) {
            EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM [%1] WHERE [NumQSO] IS NOT 1").arg(t)).toInt(), 0) << t;
            EXPECT_EQ(defaultOf(db, t, "NumQSO"), "1") << t;
        }

        // Address book with its eight fields and its key.
        EXPECT_EQ(db.fields("Indicatius"), QStringList({"Indicatiu", "Nom", "Direccio", "CodiPostal", "Poblacio",
                                                        "Provincia", "Pais", "email"}));
        EXPECT_EQ(db.primaryKey("Indicatius"), QStringList({"Indicatiu"}));

        // The stations' serial holds, one number per station and list, each given once.
        EXPECT_EQ(db.fields("SerialHolds"), QStringList({"ID LLISTA", "Usuari", "NUM QSO"}));
        EXPECT_EQ(db.primaryKey("SerialHolds"), QStringList({"ID LLISTA", "Usuari"}));

        // Today's indexes and saved queries: the log view writes the country through.
        for (const char* index : {"QSO.ix_list_scoring", "QSO.ix_list_distance", "QSO.ix_list_time",
                                  "QSO.ix_list_serial", "QSO.ix_list_sent", "QSO.ix_list_credited",
                                  "QSO.ix_list_country", "SerialHolds.ix_number"})
            EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                                {QString::fromLatin1(index)})
                          .toInt(),
                      1)
                << index;
        const int list = rowsOf(db, "Llistes", {"ID LLISTA"}).first().value("ID LLISTA").toInt();
        // SQLite refuses an insert into a view that has no INSTEAD OF trigger, and the old
        // installation's LLIBRE has none. The insert therefore succeeds only if the upgrade
        // replaced that view with today's.
        db.exec("INSERT INTO [LLIBRE] ([ID LLISTA], [INDICATIU], [DXCC]) VALUES (?, 'OE1ABC', 'OE')", {list});
        EXPECT_EQ(db.scalar("SELECT [DXCC] FROM [QSO] WHERE [INDICATIU] = 'OE1ABC'").toString(), "OE");
        EXPECT_EQ(db.select("SELECT * FROM [DADES ETIQUETA]").size(), 11);
        Database::closeFile(inst.contestFile());
    }
}

TEST(Upgrade, EachStepReplacesItsOwnFiles)
{
    ProgramFolderFixture folder;
    const QStringList both = {"Predefinidos.mdb", "Extres.mdb"};
    // Pairs each label with each file, files innermost: {"2.17"} with both gives "2.17:
    // Predefinidos.mdb" and then "2.17: Extres.mdb".
    const auto steps = [&](const QStringList& labels, const QStringList& files) {
        QStringList out;
        for (const QString& label : labels)
            for (const QString& file : files)
                out << label + ": " + file;
        return out;
    };
    const struct {
        const char* version;
        QStringList copies;
    } cases[] = {
        {"2.0", QStringList{": kestrelog"} + steps({"2.3"}, both + QStringList{"RogerBeep.WAV", "RogerBeepK.WAV"})
                    + steps({"2.4b"}, both + QStringList{"Stop.WAV"}) + steps({"2.5", "2.6", "2.7", "2.8"}, both)
                    + steps({"2.9"}, {"Predefinidos.mdb"}) + steps({"2.10", "2.11", "2.12"}, both)
                    + steps({"2.13"}, {"Predefinidos.mdb"}) + steps({"2.14", "2.15", "2.16", "2.17"}, both)},
        {"2.8", QStringList{": kestrelog"} + steps({"2.8"}, both) + steps({"2.9"}, {"Predefinidos.mdb"}) + steps({"2.10", "2.11", "2.12"}, both)
                    + steps({"2.13"}, {"Predefinidos.mdb"}) + steps({"2.14", "2.15", "2.16", "2.17"}, both)},
        {"2.17", QStringList{": kestrelog"} + steps({"2.17"}, both)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ReleaseFolder release;
        OldInstallation inst(c.version);
        RecordingMessageSink sink;
        NoView view;
        ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);
        EXPECT_EQ(view.copies, c.copies);
        Database::closeFile(inst.contestFile());
    }
}

// A database at 2.10 lacks the label slots, so the test adds one itself, with another case,
// another default (2) and another value (3). The upgrade must keep the value and change just the
// default.
TEST(Upgrade, LabelSlotsKeepTheirValuesAndTakeDefaultOne)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    OldInstallation inst("2.10");
    {
        const Database db = inst.db();
        db.exec("ALTER TABLE [Etiqueta Usuari] ADD COLUMN [numqsos] INTEGER DEFAULT 2");
        db.exec("UPDATE [Etiqueta Usuari] SET [numqsos] = 3");
        Database::closeFile(inst.contestFile());
    }
    RecordingMessageSink sink;
    NoView view;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);
    const Database db = inst.db();
    EXPECT_EQ(db.scalar("SELECT [NumQSOs] FROM [Etiqueta Usuari]").toInt(), 3);
    // The field keeps the spelling it was created with, and defaultOf needs that spelling.
    EXPECT_EQ(defaultOf(db, "Etiqueta Usuari", "numqsos"), "1");
    EXPECT_EQ(db.scalar("SELECT [NumQSOs] FROM [Etiquetes Predefinides]").toInt(), 1);
    // A new row without the field shows that the changed default takes effect, beyond how
    // table_info reports it.
    db.exec("INSERT INTO [Etiqueta Usuari] ([CODI]) VALUES (9)");
    EXPECT_EQ(db.scalar("SELECT [NumQSOs] FROM [Etiqueta Usuari] WHERE [CODI] = 9").toInt(), 1);
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    Database::closeFile(inst.contestFile());
}

// Each step stands or falls as a whole: the steps before the failing one stay recorded, and the
// steps after it do not run. Starting from 2.4b, six steps finish, and the seventh, 2.11, stops
// the upgrade.
TEST(Upgrade, AFailingStepLeavesTheLastGoodVersion)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    OldInstallation inst("2.4b");
    {
        // A label table lost: step 2.11 cannot add its field.
        const Database db = inst.db();
        db.exec("DROP TABLE [Contingut Etiquetes Predefinides]");
        Database::closeFile(inst.contestFile());
    }
    RecordingMessageSink sink;
    NoView view;
    EXPECT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Failed);
    EXPECT_EQ(stepEnds(sink), QStringList({"2.5", "2.6", "2.7", "2.8", "2.9", "2.10"}));
    ASSERT_FALSE(sink.shown.isEmpty());
    EXPECT_EQ(sink.shown.last().box.title, "Error");
    EXPECT_TRUE(sink.shown.last().box.text.contains("versión 2.11")) << sink.shown.last().box.text.toStdString();
    EXPECT_TRUE(sink.shown.last().box.text.contains("queda en versión 2.10"));

    const Database db = inst.db();
    EXPECT_EQ(db.scalar("SELECT [VERSIO] FROM [Versio]").toString(), "2.10");
    // The list factor came with 2.10, which finished, so it must outlast the failure of the next
    // step.
    EXPECT_TRUE(hasField(db, "Llistes", "FactorMultiplicador"));
    // The failed step's own changes went back with it.
    EXPECT_FALSE(hasField(db, "Etiqueta Usuari", "NumQSOs"));
    // The address book belongs to 2.12, a step the upgrade must not reach.
    EXPECT_FALSE(db.hasTable("Indicatius"));
    Database::closeFile(inst.contestFile());
}

// Two ways of declining: versions below 2.0 are Refused, others without steps are NotKnown and
// named in the message, an empty one as "sin número". The version has to be judged before anything
// is copied, so one box appears and the program, the reference data and the database's bytes stay
// as they were.
TEST(Upgrade, FirstReleasesAndUnknownVersionsAreToldAndTouchNothing)
{
    ProgramFolderFixture folder;
    const QString refused = "Esta actualización es para versiones 2.0 o superiores. Contacte con " + SupportAddress;
    const QString unknown = " no es ninguna de las que esta actualización sabe llevar a la versión 2.17. No se ha "
                            "cambiado nada. Contacte con " + SupportAddress;
    const struct {
        const char* version;
        UpgradeEnd end;
        QString text;
    } cases[] = {{"1.03", UpgradeEnd::Refused, refused},
                 {"0.0", UpgradeEnd::Refused, refused},
                 {"2.18", UpgradeEnd::NotKnown, "La versión instalada (\"2.18\")" + unknown},
                 {"2.4B", UpgradeEnd::NotKnown, "La versión instalada (\"2.4B\")" + unknown},
                 {"", UpgradeEnd::NotKnown, "La versión instalada (sin número)" + unknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ReleaseFolder release;
        OldInstallation inst(c.version);
        // Taken after the constructor closed the file and before the upgrade opens it, so that a
        // single changed byte shows.
        const QByteArray before = readBytes(inst.contestFile());
        RecordingMessageSink sink;
        NoView view;
        EXPECT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), c.end);
        ASSERT_EQ(sink.shown.size(), 1);
        EXPECT_EQ(sink.shown.first().box.title, QString::fromUtf8("Atención"));
        EXPECT_EQ(sink.shown.first().box.text, c.text);
        EXPECT_EQ(sink.shown.first().box.icon, MsgIcon::Exclamation);
        EXPECT_EQ(fileText(inst.file("kestrelog")), "old program");
        EXPECT_EQ(QDir(inst.path()).entryList({"*.bak"}), QStringList());
        EXPECT_EQ(readBytes(inst.contestFile()), before);
        EXPECT_EQ(fileText(inst.file("Extres.mdb")), "old reference data");
    }
}

// A shipped file missing from the release does not stop the upgrade: each step that wants it shows
// its own error, then still records its version. The installed copy of that file stays in place.
TEST(Upgrade, MissingShippedFilesAreToldAndTheVersionsStillRecorded)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    QFile::remove(release.file("Predefinidos.mdb"));
    OldInstallation inst("2.14");
    RecordingMessageSink sink;
    NoView view;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);
    int missing = 0;
    for (const auto& s : sink.shown) {
        if (s.box.title == "Error") {
            EXPECT_EQ(s.box.text, "No se encuentra Predefinidos.Mdb. Ponte en contacto a través de " + SupportAddress);
            EXPECT_TRUE(s.beeped);
            ++missing;
        }
    }
    EXPECT_EQ(missing, 4);  // 2.14 to 2.17
    EXPECT_EQ(stepEnds(sink), QStringList({"2.14", "2.15", "2.16", "2.17"}));
    EXPECT_EQ(fileText(inst.file("Predefinidos.mdb")), "old templates");
    EXPECT_EQ(versionOf(inst), "2.17");
}

// The program file's copy has one name, replaced at each upgrade; the
// database's dated copies all stay.
TEST(Upgrade, TheProgramIsKeptAsKestrelogBakAndEarlierDatabaseCopiesStay)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    OldInstallation inst("2.16");
    // The second name is just what kNow produces, so the new dated copy meets one already there.
    for (const char* name : {"Kestrelog.bak", "Contest.20261212-213005.mdb"}) {
        QFile old(inst.file(QString::fromLatin1(name)));
        old.open(QIODevice::WriteOnly);
        old.write("an earlier copy");
    }
    RecordingMessageSink sink;
    NoView view;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);
    EXPECT_EQ(QDir(inst.path()).entryList({"*.bak"}, QDir::Files), QStringList{"Kestrelog.bak"});
    EXPECT_EQ(fileText(inst.file("Kestrelog.bak")), "old program");
    EXPECT_EQ(fileText(inst.file("Contest.20261212-213005.mdb")), "an earlier copy");
    // With the dated name taken, the new copy gets "-2" before its extension, and the earlier one
    // keeps its text.
    EXPECT_TRUE(QFileInfo::exists(inst.file("Contest.20261212-213005-2.mdb")));
}

}  // namespace
}  // namespace kx::test
