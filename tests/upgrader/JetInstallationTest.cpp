#include "upgrader/JetInstallations.h"
#include "upgrader/OldDatabases.h"

#include "schema/JetFile.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "support/ChildProcess.h"
#include "support/JetDamage.h"
#include "support/TempFolder.h"
#include "upgrader/Installation.h"
#include "upgrader/JetInstallation.h"
#include "upgrader/Releases.h"
#include "upgrader/Upgrade.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>

namespace kx::test {
namespace {

using namespace kx::upgrade;

class QuietView : public UpgradeView {
public:
    void heading(const QString&) override {}
    void detail(const QString&) override {}
    void progressShown(int) override {}
    void progress(int) override {}
};

const QDateTime kNow(QDate(2026, 12, 12), QTime(21, 30, 5));

const JetTable& tableNamed(const QList<JetTable>& tables, const QString& name)
{
    for (const JetTable& t : tables) {
        if (t.name == name)
            return t;
    }
    throw std::runtime_error("no table " + name.toStdString());
}

QString carryReport(const RecordingMessageSink& sink)
{
    for (const auto& s : sink.shown) {
        if (s.box.title == QStringLiteral("Traspaso de las bases de datos Jet"))
            return s.box.text;
    }
    return {};
}

// Every release the upgrader knows, in both Jet versions: each table, row
// and field of the Jet databases is found again in the SQLite ones after the
// release steps, but for what the steps themselves write. A test for each
// Jet version and release, to run side by side.
class EveryKnownVersion : public ::testing::TestWithParam<std::tuple<JetVersion, QString>> {};

TEST_P(EveryKnownVersion, IsCarriedFieldByField)
{
    const auto& [jet, version] = GetParam();
    ProgramFolderFixture folder;
    ReleaseFolder release;
    JetOldInstallation inst(version, jet);
    const QByteArray jetContest = readBytes(inst.file("Contest.mdb"));
    const QByteArray jetExtres = readBytes(inst.file("Extres.mdb"));
    EXPECT_EQ(recordedVersion(inst.path()), version);
    EXPECT_EQ(findInstallation({release.path(), inst.path()}, release.path()), inst.path());

    RecordingMessageSink sink;
    QuietView view;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);

    // The new program beside the old one; the Jet files stay as they were beside the new ones.
    EXPECT_EQ(fileText(inst.file("kestrelog")), "new program");
    EXPECT_EQ(fileText(inst.file("Kestrelog.exe")), "old Windows program");
    EXPECT_EQ(readBytes(inst.file("Contest.jet.mdb")), jetContest);
    EXPECT_EQ(readBytes(inst.file("Extres.jet.mdb")), jetExtres);
    EXPECT_TRUE(QFileInfo::exists(inst.file("Predefinidos.jet.mdb")));
    EXPECT_FALSE(jet::isJetFile(inst.file("Contest.mdb")));

    const OldShape shape = shapeOf(version);
    const QList<ReleaseStep> steps = stepsFor(version);
    const bool countriesFilled = std::any_of(steps.cbegin(), steps.cend(),
                                             [](const ReleaseStep& s) { return s.work == StepWork::Countries; });
    {
        const Database db = Database::openFile(inst.file("Contest.mdb"));
        for (const JetTable& t : inst.contestTables()) {
            if (t.name == "INTERNET" || t.name == "Consultes")
                continue;
            SCOPED_TRACE(t.name.toStdString());
            QStringList skip;
            if (countriesFilled)
                skip << "DXCC";
            QHash<QString, QVariant> fixed;
            if (t.name == "Versio")
                fixed.insert("VERSIO", "2.17");
            expectSameRows(db, t, skip, fixed);
        }
        // Fields a release added come with the value its step gives them.
        if (!shape.listFactor) {
            EXPECT_EQ(db.scalar("SELECT count(*) FROM [Llistes] WHERE [FactorMultiplicador] IS NOT 1").toInt(), 0);
        }
        if (!shape.labelSlots) {
            EXPECT_EQ(db.scalar("SELECT count(*) FROM [Contingut Etiqueta Usuari] WHERE [NumQSO] IS NOT 1").toInt(), 0);
        }
        if (countriesFilled) {
            EXPECT_EQ(db.scalar("SELECT [DXCC] FROM [QSO] WHERE [INDICATIU] = 'EA1ABC' LIMIT 1").toString(), "EA");
        }
        EXPECT_EQ(db.scalar("SELECT count(*) FROM [INTERNET]").toInt(), 0);
        EXPECT_EQ(db.scalar("PRAGMA foreign_key_check").toString(), QString());
        EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    }
    {
        const Database extres = Database::openFile(inst.file("Extres.mdb"));
        for (const char* name : {"Usuaris", "Fitxers so", "Quin Idioma"}) {
            SCOPED_TRACE(name);
            expectSameRows(extres, tableNamed(inst.extresTables(), QString::fromLatin1(name)));
        }
        // Reference data is the release's.
        EXPECT_EQ(extres.scalar("SELECT count(*) FROM [DXCC] WHERE [PREFIX] = 'Q9Q'").toInt(), 0);
        EXPECT_GT(extres.scalar("SELECT count(*) FROM [DXCC]").toInt(), 0);
    }
    const QString report = carryReport(sink);
    EXPECT_TRUE(report.contains(QStringLiteral("QSO: %1 de %1 filas").arg(tableNamed(inst.contestTables(), "QSO").rows.size())))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Consultes: 0 de 1 filas")) << report.toStdString();
    EXPECT_TRUE(report.contains("INTERNET")) << report.toStdString();
    EXPECT_FALSE(report.contains("secret")) << report.toStdString();
    EXPECT_EQ(fileText(inst.file("Traspaso Jet.txt")).trimmed(), report.trimmed());
    Database::closeAll();
}

std::string jetAndVersion(const ::testing::TestParamInfo<std::tuple<JetVersion, QString>>& info)
{
    const QString jet = std::get<0>(info.param) == JetVersion::Jet3 ? QStringLiteral("Jet3_") : QStringLiteral("Jet4_");
    return QString(jet + std::get<1>(info.param)).replace(u'.', u'_').toStdString();
}

INSTANTIATE_TEST_SUITE_P(JetInstallation, EveryKnownVersion,
                         ::testing::Combine(::testing::Values(JetVersion::Jet3, JetVersion::Jet4),
                                            ::testing::ValuesIn(knownVersions())),
                         jetAndVersion);

// A folder already carried is upgraded as any SQLite installation: the Jet
// files are not read again and nothing is carried twice.
TEST(JetInstallation, AFolderAlreadyCarriedIsNotCarriedAgain)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    JetOldInstallation inst("2.12", JetVersion::Jet4);
    QuietView view;
    {
        RecordingMessageSink sink;
        ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);
    }
    Database::closeAll();
    const int qsos = Database::openFile(inst.file("Contest.mdb")).scalar("SELECT count(*) FROM [QSO]").toInt();
    Database::closeAll();
    RecordingMessageSink sink;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow.addDays(1)}, view, nullptr), UpgradeEnd::Finished);
    EXPECT_EQ(carryReport(sink), QString());
    EXPECT_EQ(Database::openFile(inst.file("Contest.mdb")).scalar("SELECT count(*) FROM [QSO]").toInt(), qsos);
    EXPECT_EQ(QDir(inst.path()).entryList({"*.jet*"}, QDir::Files),
              (QStringList{"Contest.jet.mdb", "Extres.jet.mdb", "Predefinidos.jet.mdb"}));
    Database::closeAll();
}

// A carry stopped half way leaves its new file under a name of its own,
// never as the logging database: the next run still finds the Jet file,
// carries every row and leaves no part behind.
TEST(JetInstallation, AHalfCarriedFileIsNeverTakenAsDone)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    JetOldInstallation inst("2.12", JetVersion::Jet4);
    const QByteArray jetContest = readBytes(inst.file("Contest.mdb"));
    const QString part = QDir(inst.path()).filePath("Contest.mdb.part");
    {
        const Database half = Database::create(part);
        half.exec("CREATE TABLE [QSO] ([ID] INTEGER PRIMARY KEY)");
        half.exec("INSERT INTO [QSO] VALUES (1)");
    }
    Database::closeAll();
    EXPECT_TRUE(hasJetContest(inst.path()));
    EXPECT_FALSE(jetCarryPending(inst.path()));
    QuietView view;
    RecordingMessageSink sink;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(readBytes(inst.file("Contest.jet.mdb")), jetContest);
    const Database db = Database::openFile(inst.file("Contest.mdb"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO]").toInt(), tableNamed(inst.contestTables(), "QSO").rows.size());
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    Database::closeAll();
}

// A run that stops at a failing step after the carry loses nothing: the next
// one goes on from the last step recorded and still brings the user's rows
// of the reference database.
TEST(JetInstallation, ARunStoppedAfterTheCarryIsCompletedByTheNext)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    JetOldInstallation inst("2.3", JetVersion::Jet3);
    const QString shipped = release.file("Extres.mdb");
    const QByteArray good = readBytes(shipped);
    {
        // Step 2.4b looks countries up in the release's reference database.
        QFile broken(shipped);
        broken.open(QIODevice::WriteOnly);
        broken.write("not a database");
    }
    QuietView view;
    {
        RecordingMessageSink sink;
        EXPECT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Failed);
        EXPECT_EQ(carryReport(sink), QString());
    }
    Database::closeAll();
    EXPECT_FALSE(jet::isJetFile(inst.file("Contest.mdb")));
    EXPECT_EQ(recordedVersion(inst.path()), "2.3");
    EXPECT_FALSE(QFileInfo::exists(inst.file("Traspaso Jet.txt")));
    Database::closeAll();
    {
        QFile fixed(shipped);
        fixed.open(QIODevice::WriteOnly);
        fixed.write(good);
    }
    RecordingMessageSink sink;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow.addDays(1)}, view, nullptr), UpgradeEnd::Finished);
    EXPECT_TRUE(carryReport(sink).contains("Usuaris: 3 de 3 filas")) << carryReport(sink).toStdString();
    const Database extres = Database::openFile(inst.file("Extres.mdb"));
    expectSameRows(extres, tableNamed(inst.extresTables(), "Usuaris"));
    const Database db = Database::openFile(inst.file("Contest.mdb"));
    expectSameRows(db, tableNamed(inst.contestTables(), "Llistes"), {"FactorMultiplicador"});
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [QSO]").toInt(), tableNamed(inst.contestTables(), "QSO").rows.size());
    Database::closeAll();
}

// ---------------------------------------------------------------------------
// A carry killed at any of its file steps: the next run ends with the same
// databases, kept Jet files and report as a carry never stopped.

const char* const kStopFolder = "KX_CARRY_FOLDER";
const char* const kStopRelease = "KX_CARRY_RELEASE";
const char* const kStopStep = "KX_CARRY_STOP";

// The child: upgrades the installation and dies by SIGKILL after the step named.
KX_CHILD(::testing::Test, StoppedCarry)
{
    ProgramFolderFixture folder;
    RecordingMessageSink sink;
    QuietView view;
    UpgradePlan plan{qEnvironmentVariable(kStopFolder), qEnvironmentVariable(kStopRelease), kNow, {}};
    const int stopAt = qEnvironmentVariableIntValue(kStopStep);
    plan.carryStep = [&](CarryStep step) {
        if (int(step) == stopAt)
            std::raise(SIGKILL);
    };
    runUpgrade(plan, view, nullptr);
    ADD_FAILURE() << "the run never reached step " << stopAt;
}

// Every table of the two databases the carry writes, row by row.
QMap<QString, QList<QVariantMap>> carriedRows(const QString& installation)
{
    QMap<QString, QList<QVariantMap>> out;
    for (const char* name : {"Contest.mdb", "Extres.mdb"}) {
        const Database db = Database::openFile(ProgramFolder::fileIn(installation, QString::fromLatin1(name)));
        for (const QString& t : db.tables())
            out.insert(QString::fromLatin1(name) + '/' + t, rowsOf(db, t));
    }
    // The file's count of commits when the lists' figures were last kept
    // counts the commits of a carry resumed too: not carried content.
    out[QStringLiteral("Contest.mdb/ListFigures")].removeIf(
        [](const QVariantMap& r) { return r.value(QStringLiteral("ID LLISTA")).toInt() == 0; });
    Database::closeAll();
    return out;
}

// Every file of the folder, hidden ones too.
QStringList folderFiles(const QString& installation)
{
    return QDir(installation).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The files a carry leaves, but for what any later run adds (the program's
// copy, dated copies of Contest.mdb).
QStringList carriedFiles(const QString& installation)
{
    static const QRegularExpression laterCopies(QStringLiteral("^(Kestrelog\\.bak|Contest\\.\\d{8}-\\d{6}(-\\d+)?\\.mdb)$"));
    QStringList files = folderFiles(installation);
    files.removeIf([](const QString& f) { return laterCopies.match(f).hasMatch(); });
    return files;
}

// What an earlier carry left in a folder the Windows files are copied into
// again: its kept Jet files under the usual names, of other rows than the
// files brought now, and its report unless the user removed it.
QHash<QString, QByteArray> leaveAnEarlierCarry(const QString& installation, bool withReport)
{
    QList<JetTable> extres = jetExtresTables();
    for (QVariantList& row : extres[0].rows)
        row[columnIndexOf(extres[0], "Usuari")] = row[columnIndexOf(extres[0], "Usuari")].toString() + "-antes";
    const QDir dir(installation);
    writeCheckedJetFile(dir.filePath("Contest.jet.mdb"), JetVersion::Jet3, jetContestTables("2.3", 1, 1, 2));
    writeCheckedJetFile(dir.filePath("Extres.jet.mdb"), JetVersion::Jet3, extres);
    writeCheckedJetFile(dir.filePath("Predefinidos.jet.mdb"), JetVersion::Jet3,
                        {JetTable{"Grups concursos", {{"NOM", JetType::Text, 50}}, {{QStringLiteral("Anterior")}}}});
    if (withReport) {
        QFile report(dir.filePath(CarryReportName));
        report.open(QIODevice::WriteOnly);
        report.write("Traspaso anterior\n");
    }
    QHash<QString, QByteArray> kept;
    for (const char* name : {"Contest.jet.mdb", "Extres.jet.mdb", "Predefinidos.jet.mdb"})
        kept.insert(QString::fromLatin1(name), readBytes(dir.filePath(QString::fromLatin1(name))));
    return kept;
}

// Every Jet file kept in the folder, by name.
QHash<QString, QByteArray> keptJetFiles(const QString& installation)
{
    QHash<QString, QByteArray> out;
    for (const QString& f : QDir(installation).entryList({"*.jet*"}, QDir::Files))
        out.insert(f, readBytes(QDir(installation).filePath(f)));
    return out;
}

// The folders a carry may be stopped in: a test for each, to run side by side.
struct CarriedFolder {
    const char* test;  // the name of its test
    const char* folder;
    bool earlierCarry;  // the usual names of the kept files taken
    bool earlierReport;
    bool upperCase;     // copied from Windows as "CONTEST.MDB"
    const char* numbered;  // the name the Jet files brought now are kept under
};
const CarriedFolder kCarriedFolders[] = {
    {"InAFolderCarriedOnce", "a folder carried once", false, false, false, ""},
    {"WhereAnEarlierCarryTookTheNames", "the names taken by an earlier carry", true, true, false, "-2"},
    {"WhereAnEarlierCarryTookTheNamesAndItsReportWasRemoved", "the names taken, the earlier report removed", true,
     false, false, "-2"},
    {"InAWindowsCopyInUpperCase", "a Windows copy in upper case", false, false, true, ""}};

class ACarryStopped : public ::testing::TestWithParam<CarriedFolder> {};

TEST_P(ACarryStopped, AtAnyStepIsFinishedByTheNextRun)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    QuietView view;
    // 2.3 runs every kind of step, the country fill over the carried QSOs included.
    const QString version = QStringLiteral("2.3");
    // The rows of a carry never stopped, from a folder with nothing of an earlier one.
    QMap<QString, QList<QVariantMap>> whole;
    {
        JetOldInstallation inst(version, JetVersion::Jet3);
        RecordingMessageSink sink;
        ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow, {}}, view, nullptr), UpgradeEnd::Finished);
        Database::closeAll();
        whole = carriedRows(inst.path());
    }
    const auto spell = [](const QString& name, bool upper) { return upper ? name.toUpper() : name; };
    const auto bring = [&](const JetOldInstallation& inst, bool upper) {
        for (const char* name : {"Contest.mdb", "Extres.mdb", "Predefinidos.mdb"})
            QFile::rename(inst.file(QString::fromLatin1(name)), inst.file(spell(QString::fromLatin1(name), upper)));
    };
    // Past the report the carry is whole as the run left it: a run after it
    // is a second upgrade, which brings the release's Extres.mdb again.
    const struct {
        CarryStep stop;
        const char* where;
        bool wholeAlready;
    } cases[] = {
        {CarryStep::PartBegun, "before the new file is whole", false},
        {CarryStep::PartWhole, "new file whole, nothing moved", false},
        {CarryStep::AsideNamed, "names to move aside written", false},
        {CarryStep::ContestKept, "Contest.mdb moved aside", false},
        {CarryStep::ExtresKept, "between the moves", false},
        {CarryStep::TemplatesKept, "after the moves", false},
        {CarryStep::ReportBegun, "report begun, before the rename", false},
        {CarryStep::ContestInPlace, "after the rename", false},
        {CarryStep::StepsDone, "release steps run", false},
        {CarryStep::ExtresCarried, "Extres.mdb rows carried, no report", false},
        {CarryStep::ReportWritten, "report written", true},
    };
    const CarriedFolder& kind = GetParam();
    // What a carry never stopped leaves in such a folder.
    QString wholeReport;
    QStringList wholeFiles, wholeFolder;
    QHash<QString, QByteArray> wholeKept;
    {
        JetOldInstallation inst(version, JetVersion::Jet3);
        bring(inst, kind.upperCase);
        QHash<QString, QByteArray> expectedKept = kind.earlierCarry ? leaveAnEarlierCarry(inst.path(), kind.earlierReport)
                                                                    : QHash<QString, QByteArray>();
        for (const char* name : {"Contest", "Extres", "Predefinidos"}) {
            const QString base = spell(QString::fromLatin1(name), kind.upperCase);
            expectedKept.insert(QStringLiteral("%1.jet%2.%3").arg(base, kind.numbered, spell("mdb", kind.upperCase)),
                                readBytes(inst.file(base + '.' + spell("mdb", kind.upperCase))));
        }
        RecordingMessageSink sink;
        ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow, {}}, view, nullptr), UpgradeEnd::Finished)
            << (sink.shown.isEmpty() ? std::string() : sink.shown.last().box.text.toStdString());
        Database::closeAll();
        const auto rows = carriedRows(inst.path());
        ASSERT_EQ(rows.keys(), whole.keys());
        for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(rows.value(it.key()), it.value());
        }
        wholeReport = fileText(inst.file(CarryReportName));
        wholeFiles = carriedFiles(inst.path());
        wholeFolder = folderFiles(inst.path());
        wholeKept = keptJetFiles(inst.path());
        EXPECT_EQ(wholeKept, expectedKept);
    }
    ASSERT_TRUE(wholeReport.contains("QSO: ")) << wholeReport.toStdString();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        JetOldInstallation inst(version, JetVersion::Jet3);
        bring(inst, kind.upperCase);
        if (kind.earlierCarry)
            leaveAnEarlierCarry(inst.path(), kind.earlierReport);
        const auto expectCarriedAsWhole = [&] {
            EXPECT_EQ(keptJetFiles(inst.path()), wholeKept);
            EXPECT_EQ(fileText(inst.file(CarryReportName)), wholeReport);
            const auto rows = carriedRows(inst.path());
            EXPECT_EQ(rows.keys(), whole.keys());
            for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
                SCOPED_TRACE(it.key().toStdString());
                EXPECT_EQ(rows.value(it.key()), it.value());
            }
        };

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kStopFolder), inst.path());
        env.insert(QString::fromLatin1(kStopRelease), release.path());
        env.insert(QString::fromLatin1(kStopStep), QString::number(int(c.stop)));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessChannelMode(QProcess::MergedChannels);
        startChild(child, QStringLiteral("StoppedCarry"), env);
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::CrashExit) {
            ADD_FAILURE() << "the run was not stopped there: " << child.readAll().toStdString();
            continue;
        }
        if (c.wholeAlready)
            expectCarriedAsWhole();

        // What the upgrader's window shows before anything is changed.
        const QString shown = recordedVersion(inst.path());
        EXPECT_TRUE(shown == version || shown == targetVersion()) << shown.toStdString();
        Database::closeAll();
        RecordingMessageSink sink;
        const UpgradeEnd end = runUpgrade({inst.path(), release.path(), kNow.addDays(1), {}}, view, nullptr);
        Database::closeAll();
        if (end != UpgradeEnd::Finished) {
            ADD_FAILURE() << "the next run did not finish: "
                          << (sink.shown.isEmpty() ? std::string() : sink.shown.last().box.text.toStdString());
            continue;
        }
        EXPECT_EQ(carriedFiles(inst.path()), wholeFiles);
        if (!c.wholeAlready) {
            // Finishing the carry adds no copy the carry never stopped leaves.
            EXPECT_EQ(folderFiles(inst.path()), wholeFolder);
            expectCarriedAsWhole();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(JetInstallation, ACarryStopped, ::testing::ValuesIn(kCarriedFolders),
                         [](const auto& info) { return std::string(info.param.test); });
// A table another tool added to the logging database, whatever its columns
// and even where it cannot be read, is named in the report and left in the
// Jet file kept aside: the rest is carried.
TEST(JetInstallation, ATableTheProgramLacksNeverStopsTheCarry)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        JetOldInstallation inst("2.12", v);
        QList<JetTable> tables = inst.contestTables();
        tables << JetTable{"users",
                           {{"level", JetType::Byte}, {"code", JetType::Text, 4, true}, {"name", JetType::Text, 30}},
                           {{7, "AB", "Pere"}, {255, QVariant(), "Anna"}}};
        // Last of the file's tables: its definition, counting rows it has not.
        tables << JetTable{"broken", {{"n", JetType::Long}}, {{1}}};
        writeCheckedJetFile(inst.file("Contest.mdb"), v, tables);
        {
            QFile f(inst.file("Contest.mdb"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            const int page = jetPageSize(v);
            qint64 tdef = -1;
            for (qint64 at = 0; at + page <= bytes.size(); at += page) {
                if (bytes.at(at) == 0x02)
                    tdef = at;
            }
            ASSERT_GT(tdef, 0);
            qToLittleEndian<quint32>(1000, bytes.data() + tdef + (v == JetVersion::Jet4 ? 16 : 12));
            f.seek(0);
            f.write(bytes);
        }
        const QByteArray jetContest = readBytes(inst.file("Contest.mdb"));
        QuietView view;
        RecordingMessageSink sink;
        ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished)
            << (sink.shown.isEmpty() ? std::string() : sink.shown.last().box.text.toStdString());
        const QString report = carryReport(sink);
        EXPECT_TRUE(report.contains("users: 0 de 2 filas\n    Kestrelog no tiene esta tabla: no se traspasa"))
            << report.toStdString();
        EXPECT_TRUE(report.contains("broken: 0 de 1000 filas")) << report.toStdString();
        EXPECT_EQ(readBytes(inst.file("Contest.jet.mdb")), jetContest);
        const Database db = Database::openFile(inst.file("Contest.mdb"));
        expectSameRows(db, tableNamed(tables, "QSO"), {"DXCC"});
        Database::closeAll();
    }
}

// The upgrade of `inst` ends refused, its message naming Contest.mdb and
// saying `reason`, and no file of the installation changed.
void expectRefusedUnchanged(const JetOldInstallation& inst, const ReleaseFolder& release, const char* reason)
{
    QHash<QString, QByteArray> before;
    for (const QString& f : QDir(inst.path()).entryList(QDir::Files))
        before.insert(f, readBytes(inst.file(f)));
    QuietView view;
    RecordingMessageSink sink;
    EXPECT_NE(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);
    Database::closeAll();
    ASSERT_FALSE(sink.shown.isEmpty());
    const QString said = sink.shown.last().box.text;
    EXPECT_TRUE(said.contains("Contest.mdb") && said.contains(QString::fromUtf8(reason))) << said.toStdString();
    QHash<QString, QByteArray> after;
    for (const QString& f : QDir(inst.path()).entryList(QDir::Files))
        after.insert(f, readBytes(inst.file(f)));
    EXPECT_EQ(after, before);
    EXPECT_EQ(QDir(inst.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"VoiceKeyer"});
}

// A logging database whose log cannot be found, or whose catalog lost some
// of its objects, is refused with the file named: it is never carried as an
// empty one, and nothing of the installation changes.
TEST(JetInstallation, ALogThatCannotBeReadWholeIsNeverCarriedAsEmpty)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    const struct {
        const char* what;
        bool withoutQso;
        bool catalogShort;
        const char* said;
    } cases[] = {{"a log without its QSO table", true, false, "QSO"},
                 {"a catalog short of an object", false, true, "catálogo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JetOldInstallation inst("2.12", JetVersion::Jet4);
        QList<JetTable> tables = inst.contestTables();
        if (c.withoutQso)
            tables.removeIf([](const JetTable& t) { return t.name == "QSO"; });
        writeCheckedJetFile(inst.file("Contest.mdb"), JetVersion::Jet4, tables);
        if (c.catalogShort) {
            // The catalog's definition counts one object more than it holds.
            QFile f(inst.file("Contest.mdb"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(2 * jetPageSize(JetVersion::Jet4) + 16);
            QByteArray count = f.read(4);
            qToLittleEndian<quint32>(qFromLittleEndian<quint32>(count.constData()) + 1, count.data());
            f.seek(2 * jetPageSize(JetVersion::Jet4) + 16);
            f.write(count);
        }
        expectRefusedUnchanged(inst, release, c.said);
    }
}

// Damage from outside refuses the whole logging database at once, the file
// and the damage named, as the transfer import refuses it: nothing of it is
// carried and nothing of the installation changes.
TEST(JetInstallation, ADamagedLogIsRefusedNamedAndNothingIsCarried)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        JetOldInstallation inst("2.12", v);
        QList<JetTable> tables = inst.contestTables();
        for (JetTable& t : tables) {
            if (t.name == "Dades generals")
                withLongTexts(t, 0, QStringLiteral("COMENTARIS"), QStringLiteral("COMENTARIS FULL RESUM"), v);
        }
        for (const JetDamage& d : jetDamages()) {
            SCOPED_TRACE(std::string(d.name) + (v == JetVersion::Jet3 ? " Jet 3" : " Jet 4"));
            writeCheckedJetFile(inst.file("Contest.mdb"), v, tables);
            damageJetFile(inst.file("Contest.mdb"), v, d);
            expectRefusedUnchanged(inst, release, d.reason);
        }
    }
}

// Every file under a folder, its subfolders' included.
QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// A carry killed while its scratch copy of the Jet file is in use leaves that
// copy; the next run clears it, wherever the temporary folder is.
TEST(JetInstallation, AKilledCarrysScratchCopyIsClearedByTheNextRun)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    QTemporaryDir temp;
    JetOldInstallation inst("2.12", JetVersion::Jet4);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kStopFolder), inst.path());
    env.insert(QString::fromLatin1(kStopRelease), release.path());
    env.insert(QString::fromLatin1(kStopStep), QString::number(int(CarryStep::PartBegun)));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    startChild(child, QStringLiteral("StoppedCarry"), env);
    ASSERT_TRUE(child.waitForFinished(120000) && child.exitStatus() == QProcess::CrashExit) << child.readAll().toStdString();
    const auto scratchCopies = [&] {
        QStringList copies;
        for (const QString& f : filesUnder(temp.path()) + filesUnder(inst.path())) {
            if (QFileInfo(f).fileName() == "contest.sqlite")
                copies << f;
        }
        return copies;
    };
    ASSERT_FALSE(scratchCopies().isEmpty());
    QuietView view;
    RecordingMessageSink sink;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow}, view, nullptr), UpgradeEnd::Finished);
    Database::closeAll();
    EXPECT_EQ(scratchCopies(), QStringList());
    EXPECT_EQ(QDir(inst.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"VoiceKeyer"});
}

// A carry of a release that wrote down no names, stopped between setting the
// Jet files aside and putting its new Contest.mdb in place, in a folder an
// earlier carry had left its kept files and report in: its Jet Contest.mdb
// is kept under a numbered name. The next run finds it, starts that carry
// over and ends as a carry never stopped.
TEST(JetInstallation, ACarryStoppedUnderANumberedNameIsFinishedByTheNextRun)
{
    ProgramFolderFixture folder;
    ReleaseFolder release;
    QuietView view;
    QMap<QString, QList<QVariantMap>> whole;
    {
        JetOldInstallation inst("2.12", JetVersion::Jet3);
        RecordingMessageSink sink;
        ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow, {}}, view, nullptr), UpgradeEnd::Finished);
        Database::closeAll();
        whole = carriedRows(inst.path());
    }
    JetOldInstallation inst("2.12", JetVersion::Jet3);
    const QHash<QString, QByteArray> earlier = leaveAnEarlierCarry(inst.path(), true);
    const QByteArray brought = readBytes(inst.file("Contest.mdb"));
    // The stopped run's state: its whole new file, its Jet Contest.mdb set aside.
    ASSERT_TRUE(QFile::copy(inst.file("Predefinidos.mdb"), QDir(inst.path()).filePath("Contest.mdb.part")));
    ASSERT_TRUE(QFile::rename(inst.file("Contest.mdb"), QDir(inst.path()).filePath("Contest.jet-2.mdb")));
    EXPECT_TRUE(jetCarryPending(inst.path()));
    EXPECT_EQ(recordedVersion(inst.path()), "2.12");
    Database::closeAll();
    RecordingMessageSink sink;
    ASSERT_EQ(runUpgrade({inst.path(), release.path(), kNow.addDays(1), {}}, view, nullptr), UpgradeEnd::Finished)
        << (sink.shown.isEmpty() ? std::string() : sink.shown.last().box.text.toStdString());
    Database::closeAll();
    const auto rows = carriedRows(inst.path());
    EXPECT_EQ(rows.keys(), whole.keys());
    for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(rows.value(it.key()), it.value());
    }
    EXPECT_EQ(readBytes(inst.file("Contest.jet-2.mdb")), brought);
    EXPECT_EQ(readBytes(inst.file("Contest.jet.mdb")), earlier.value("Contest.jet.mdb"));
    EXPECT_EQ(readBytes(inst.file("Extres.jet.mdb")), earlier.value("Extres.jet.mdb"));
    EXPECT_FALSE(QFileInfo::exists(QDir(inst.path()).filePath("Contest.mdb.part")));
}

}  // namespace
}  // namespace kx::test
