// Pictures of the contest hub for each results display, in both languages,
// for a person to look at. Runs only when KX_SHOTS names a folder, under a
// real X server:
//   KX_SHOTS=/tmp/shots KX_RETOLS=<captions.csv> QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/test_results --gtest_filter='HubShots*'
#include "contest/ContestCreation.h"
#include "results/ContestHub.h"
#include "schema/Csv.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMdiArea>
#include <QProcess>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace kx {
namespace {

// Runs pending events, for up to 10 ms a round. Deferred deletions are sent by hand, because
// processEvents() leaves out those posted while no event loop is running, and closed windows would
// linger.
void settle()
{
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ImageMagick's import takes the whole screen here, not one window, so everything must be painted
// first; execute() waits until it has finished.
void shoot(const QString& name)
{
    settle();
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       QDir(qEnvironmentVariable("KX_SHOTS")).filePath(name)});
}

// KX_RETOLS may name several files, parted by colons. Unset, it gives none, and a file that cannot
// be opened is passed over.
void loadCaptions()
{
    for (const QString& file : qEnvironmentVariable("KX_RETOLS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QVariantList> rows = parseCsv(QString::fromUtf8(f.readAll()));
        const Database extres = Database::open(QStringLiteral("Extres.mdb"));
        // Row 0 is skipped as the heading. Each other row needs eight fields, one for each
        // placeholder, and replaces a row already stored under the same key.
        for (qsizetype i = 1; i < rows.size(); ++i)
            extres.exec(QStringLiteral("INSERT OR REPLACE INTO [Retols] VALUES (?,?,?,?,?,?,?,?)"), rows.at(i));
    }
}

// A contest made from a template, its lists given totals as a log would
// have stored them.
int contestFrom(int codi)
{
    const Database contest = Database::open(QStringLiteral("Contest.mdb"));
    const CreationResult made = ContestCreation(contest, Database::open(QStringLiteral("Predefinidos.mdb")))
                                    .create(codi, QDate(2026, 3, 1), std::nullopt);
    EXPECT_TRUE(made.ok());
    const int n = made.contest.numContest;
    // Joining NULL to text gives NULL in SQL, so without coalesce a list with no mode would lose
    // its whole title.
    contest.exec(QStringLiteral("UPDATE [Llistes] SET [ACTIVA] = 1, [INDICATIU] = 'EA3KX', [INDICATIU NET] = 'EA3KX', "
                                "[TITOL DE LA LLISTA] = 'EA3KX ' || [BANDA] || ' MHz ' || coalesce([MODE], '') "
                                "WHERE [NUM CONTEST] = ?"),
                 {n});
    int i = 0;
    for (const QSqlRecord& r :
         contest.select(QStringLiteral("SELECT [ID LLISTA], [MODE] FROM [Llistes] WHERE [NUM CONTEST] = ?"), {n})) {
        ++i;
        // The totals differ from list to list. The first, i = 1, gets 48 QSOs, 1801 points and 7
        // multipliers, 12607 in all; its second total halves the points to 900 and takes 5
        // multipliers, giving 4500.
        const qint64 qsos = 37 * i + 11, points = 1234 * i + 567, mults = 3 * i + 4;
        contest.exec(QStringLiteral("UPDATE [Llistes] SET [QSOS] = ?, [SUMAPUNTS] = ?, [MULTIPLICADORS] = ?, "
                                    "[PUNTUACIO FINAL] = ?, [QSOS2] = ?, [SUMAPUNTS2] = ?, [MULTIPLICADORS2] = ?, "
                                    "[PUNTUACIO FINAL2] = ? WHERE [ID LLISTA] = ?"),
                     {qsos, points, mults, points * mults, qsos, points / 2, 5, points / 2 * 5, r.value(0)});
    }
    return n;
}

// Saves ten pictures, five templates in each of two languages, with names like hub-12-ca.png. How
// the hubs look is not asserted.
TEST(HubShots, EveryDisplayInBothLanguages)
{
    if (qEnvironmentVariableIsEmpty("KX_SHOTS"))
        GTEST_SKIP() << "KX_SHOTS not set";
    QDir().mkpath(qEnvironmentVariable("KX_SHOTS"));
    registerContestHub();
    // As the program does: toolbar pictures from Tango where the desktop lacks them.
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    // Each language gets a program folder of its own, and its captions and language are stored
    // before startUp(), so the main window starts with them in place.
    for (int language : {0, 1}) {
        test::ProgramFolderFixture folder;
        RecordingMessageSink sink;
        loadCaptions();
        Database::open(QStringLiteral("Extres.mdb"))
            .exec(QStringLiteral("UPDATE [Quin Idioma] SET [quinidioma] = ?"), {language});
        MainWindow main;
        main.startUp();
        main.setGeometry(0, 0, 1280, 1000);
        main.show();
        // Template 12 with a contest total as well: its rule becomes 2.
        for (int codi : {1, 12, 93, 39, 10}) {
            state().ConcursActual = contestFrom(codi);
            if (codi == 12)
                Database::open(QStringLiteral("Contest.mdb"))
                    .exec(QStringLiteral("UPDATE [Dades generals] SET [TIPUS PUNTUACIO TOTAL] = 2 "
                                         "WHERE [NUM CONTEST] = ?"),
                          {state().ConcursActual});
            QWidget* hub = openContestHub(&main);
            ASSERT_NE(hub, nullptr);
            shoot(QStringLiteral("hub-%1-%2.png").arg(codi).arg(language == 0 ? "es" : "ca"));
            // Closes the hub and lets its deletion run before the next contest is made, so that no
            // picture shows the previous one.
            main.mdiArea()->closeAllSubWindows();
            settle();
        }
        // state() outlives this pass, so the language goes back to 0 for whatever test runs next.
        state().Idioma = 0;
    }
}

}  // namespace
}  // namespace kx
