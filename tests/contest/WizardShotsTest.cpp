// Pictures of the wizard's tabs and the selectors in both languages, for a
// person to look at. Runs only when KX_SHOTS names a folder, under a real X
// server:
//   KX_SHOTS=/tmp/shots KX_RETOLS=<captions.csv> QT_QPA_PLATFORM=xcb
//   xvfb-run -s "-screen 0 1280x800x24" tests/test_contest --gtest_filter='WizardShots*'
#include "contest/ContestCreation.h"
#include "contest/ContestSelectorWindow.h"
#include "contest/WizardFixtures.h"
#include "contest/WizardWindow.h"
#include "schema/Csv.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::test;

namespace {

// Runs up to 50 turns of at most 10 ms each, about half a second at the longest, so that layouts,
// focus changes and painting are done before a picture is taken or a button pressed.
void settle()
{
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Grabs the whole X root window with ImageMagick's import and waits for it to end, so the screen
// can't change under the picture. This is why the windows are moved to a fixed place near the
// corner.
void shoot(const QString& name)
{
    settle();
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QDir(qEnvironmentVariable("KX_SHOTS")).filePath(name)});
}

// Without KX_RETOLS the file can't be opened, and the captions already in Extres.mdb stay.
// Otherwise row 0 is passed over as the heading, and each later row must bring the eight values
// that the statement binds.
void loadCaptions()
{
    QFile f(qEnvironmentVariable("KX_RETOLS"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QList<QVariantList> rows = parseCsv(QString::fromUtf8(f.readAll()));
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    for (qsizetype i = 1; i < rows.size(); ++i)
        extres.exec(QStringLiteral("INSERT OR REPLACE INTO [Retols] VALUES (?,?,?,?,?,?,?,?)"), rows.at(i));
}

TEST(WizardShots, EveryTabInBothLanguages)
{
    if (qEnvironmentVariableIsEmpty("KX_SHOTS"))
        GTEST_SKIP() << "KX_SHOTS not set";
    QDir().mkpath(qEnvironmentVariable("KX_SHOTS"));
    // Each language gets a fresh folder, so captions and contests from the first pass do not reach
    // the second. Captions and language are in place before a window is made.
    for (int language : {0, 1}) {
        ProgramFolderFixture folder;
        RecordingMessageSink sink;
        loadCaptions();
        state().Idioma = language;
        const RichContest rc = buildRichContest(999);
        state().ConcursActual = rc.contest;
        state().ModeConcurs = QStringLiteral("MODIF");
        auto* w = new WizardWindow;
        w->load();
        w->show();
        w->move(10, 10);
        const QString prefix = QStringLiteral("wizard-%1-tab").arg(language == 0 ? "es" : "ca");
        // Moves the focus first, so that the field being left runs its own check before the button
        // acts. A name that is not found is passed over.
        const auto press = [w](const char* name) {
            if (auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(name))) {
                b->setFocus();
                settle();
                b->click();
            }
        };
        shoot(prefix + "0.png");
        // The rich contest's first part has no locator, and without this one Command6 would stay
        // on the first tab.
        arrayMember<QLineEdit>(w, QStringLiteral("Text2"), 5)->setText(QStringLiteral("JN01AA"));
        press("Command6");
        arrayMember<QAbstractButton>(w, QStringLiteral("Command29"), 1)->click();
        shoot(prefix + "1.png");
        press("Command11");
        shoot(prefix + "2.png");
        press("Command15");
        shoot(prefix + "3.png");
        press("Command19");
        press("Command1");
        shoot(prefix + "4.png");
        // The answer must be waiting before Command4, which can ask whether to delete the station.
        // The form opened by Command1 has to be left before Command23 can lead on to the last tab.
        sink.answers = {MsgAnswer::Yes};
        press("Command4");
        press("Command23");
        shoot(prefix + "5.png");
        // In "FINAL" mode the window closes without asking whether to abandon the contest.
        state().ModeConcurs = QStringLiteral("FINAL");
        w->close();
        settle();

        // A matrícula contest (the hint beside its box) and one with a locator per part.
        for (int codi : {10, 1}) {
            const Database contest = Database::open(QStringLiteral("Contest.mdb"));
            ContestCreation(contest, Database::open(QStringLiteral("Predefinidos.mdb")))
                .create(codi, QDate(2026, 5, 1), std::nullopt);
            // There is no WHERE, so the rich contest is changed as well. Its pictures are already
            // taken by then.
            contest.exec(QStringLiteral("UPDATE [Periodes] SET [QTH LOCATOR] = 'JN11CK'"));
            contest.exec(QStringLiteral("UPDATE [Dades generals] SET [CATEGORIA] = 'PORTABLE'"));
            state().ModeConcurs = QStringLiteral("MODIF");
            auto* t = new WizardWindow;
            t->load();
            t->show();
            t->move(10, 10);
            // Code 1 keeps a locator per part, which shows in the parts grid, so the picture needs
            // the second tab with a list open. Code 10 is taken on the first tab.
            if (codi == 1) {
                t->findChild<QAbstractButton*>(QStringLiteral("Command6"))->click();
                arrayMember<QAbstractButton>(t, QStringLiteral("Command29"), 1)->click();
            }
            shoot(QStringLiteral("code%1-%2.png").arg(codi).arg(language == 0 ? "es" : "ca"));
            state().ModeConcurs = QStringLiteral("FINAL");
            t->close();
            settle();
        }

        for (auto kind : {ContestSelectorWindow::Kind::Open, ContestSelectorWindow::Kind::Delete}) {
            auto* s = new ContestSelectorWindow(kind);
            s->show();
            s->move(10, 10);
            shoot(QStringLiteral("%1-%2.png").arg(s->objectName(), language == 0 ? "es" : "ca"));
            s->close();
            settle();
        }
        // The language is global state and would otherwise carry over to tests run later in the
        // same program.
        state().Idioma = 0;
    }
}

}  // namespace
