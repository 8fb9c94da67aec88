// Opens every window the program registers, in Spanish and in Catalan, as
// the program does (a program folder laid out on first start, main()'s own
// registrations), and checks each one at its designed size and maximised:
// every caption has a text in the other language, and no text is wider than
// the room it has. A picture of each window is left in the folder named by
// KX_SHOTS, else in "shots" beside the test program.
//
// A window registered in main() joins the walk by itself. One that needs
// more than the walk's contest and open list before it opens gets a line in
// `preparations`; one opened only from inside another window gets a line in
// `innerWindows`.
#include "contest/WizardFixtures.h"
#include "log/LogWindow.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/ShippedFiles.h"
#include "shell/Application.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "support/TempFolder.h"
#include "support/WindowCheck.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

int kestrelogMain(int argc, char** argv);

namespace kx {
namespace {

const QString kLanguage[] = {QStringLiteral("es"), QStringLiteral("ca")};
const QSize kMainSize(1440, 1000);

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString shotFolder()
{
    const QString named = qEnvironmentVariable("KX_SHOTS");
    return named.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shots")) : named;
}

bool hasLetter(const QString& text)
{
    for (QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

// The program's state for one language: its folder laid out as on a first
// start, the main window started, a contest with two lists and QSOs.
struct Walk {
    int language = 0;
    test::ProgramFolderFixture folder;
    RecordingMessageSink messages;
    std::unique_ptr<MainWindow> main;
    test::RichContest contest;
    // Texts of the Spanish walk by window and key, to tell a text left in Spanish.
    QHash<QString, QString>* spanish = nullptr;
    QStringList failures;

    explicit Walk(int idioma, QHash<QString, QString>* spanishTexts) : language(idioma), spanish(spanishTexts)
    {
        ShippedFiles::layOut(folder.path());
        Database::open(QStringLiteral("Extres.mdb"))
            .exec(QStringLiteral("UPDATE [Quin Idioma] SET [quinidioma] = ?"), {idioma});
        main = std::make_unique<MainWindow>();
        main->startUp();
        main->resize(kMainSize);
        main->show();
        contest = test::buildRichContest(999);
        state().ConcursActual = contest.contest;
        state().LlistaActual = contest.list144;
        settle();
    }
    ~Walk()
    {
        main->mdiArea()->closeAllSubWindows();
        settle();
        main.reset();
        settle();
        state().Idioma = 0;
    }

    static QString key(const QString& form, const WindowText& t)
    {
        return form + QLatin1Char('|') + t.control + QLatin1Char('|') + t.column + QLatin1Char('|') + t.property;
    }

    // The window's captions against the other language's rows.
    void checkCaptions(QWidget* w, const QString& form)
    {
        const Database extres = Database::open(QStringLiteral("Extres.mdb"));
        for (const WindowText& t : windowTexts(w)) {
            if (!hasLetter(t.shown))
                continue;
            const QList<QSqlRecord> rows = extres.select(
                QStringLiteral("SELECT [RETOL], [traduir] FROM [Retols] WHERE [IDIOMA] = 1 AND [FORMULARI] = ? "
                               "AND [CONTROL] = ? AND [COLUMNA] = ? AND [PROPIETAT] = ? AND [INDEX] = -1"),
                {form, t.control, t.column, t.property});
            const QString where = QStringLiteral("%1.%2[%3].%4 '%5'").arg(form, t.control, t.column, t.property, t.shown);
            if (language == 0) {
                spanish->insert(key(form, t), t.shown);
                if (rows.isEmpty())
                    failures << QStringLiteral("no Catalan text for ") + where;
                continue;
            }
            if (rows.isEmpty()) {
                failures << QStringLiteral("no Catalan text for ") + where;
                continue;
            }
            // An unflagged row marks a text shown as it stands (data, names).
            const QString catalan = rows.first().value(0).toString();
            const auto es = spanish->constFind(key(form, t));
            if (rows.first().value(1).toInt() != 0 && es != spanish->constEnd() && *es == t.shown && catalan != t.shown)
                failures << QStringLiteral("left in Spanish (Catalan '%1') ").arg(catalan) + where;
        }
    }

    // Every tab page of the window in turn, then the first again.
    void forEachPage(QWidget* w, const std::function<void(const QString&)>& look)
    {
        look(QString());
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(w))
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == was || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                    continue;
                tabs->setCurrentIndex(i);
                settle();
                look(QStringLiteral("-%1%2").arg(tabs->objectName()).arg(i));
            }
            tabs->setCurrentIndex(was);
            settle();
        }
    }

    void checkFit(QWidget* w, const QString& form, const QString& size)
    {
        forEachPage(w, [&](const QString& page) {
            for (const QString& c : test::clippedTexts(w))
                failures << QStringLiteral("%1 %2%3: %4").arg(form, size, page, c);
            test::saveShot(w, shotFolder(), QStringLiteral("%1-%2-%3%4").arg(form, kLanguage[language], size, page));
        });
    }

    // A window at its designed size and maximised.
    void look(QWidget* w, const QString& form)
    {
        settle();
        checkCaptions(w, form);
        checkFit(w, form, QStringLiteral("designed"));
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showMaximized();
        else
            w->resize(kMainSize.expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
        settle();
        checkFit(w, form, QStringLiteral("maximised"));
    }

    void noMessages(const QString& form)
    {
        for (const RecordingMessageSink::Shown& m : messages.shown)
            failures << QStringLiteral("%1 said: %2").arg(form, m.box.text);
        messages.shown.clear();
    }
};

// What a window needs before it opens, beyond the walk's contest and list.
const QHash<QString, std::function<void(Walk&)>> preparations = {
    {QStringLiteral("DGen"), [](Walk&) { state().ModeConcurs = QStringLiteral("MODIF"); }},
};

// Windows opened from inside other windows: how to open one, by its name.
const QHash<QString, std::function<QWidget*(Walk&)>> innerWindows = {};

class WindowWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setRegistrationsOnly(true);
        char name[] = "kestrelog";
        char* argv[] = {name, nullptr};
        kestrelogMain(1, argv);
        setRegistrationsOnly(false);
        QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    }
    QHash<QString, QString> spanish;
};

TEST_F(WindowWalk, EveryWindowInBothLanguages)
{
    ASSERT_FALSE(MainWindow::windowNames().isEmpty());
    for (int language : {0, 1}) {
        SCOPED_TRACE(kLanguage[language].toStdString());
        Walk walk(language, &spanish);
        walk.noMessages(QStringLiteral("Menu"));
        walk.checkCaptions(walk.main.get(), QStringLiteral("Menu"));
        walk.checkFit(walk.main.get(), QStringLiteral("Menu"), QStringLiteral("designed"));

        for (const QString& name : MainWindow::windowNames()) {
            if (const auto prepare = preparations.constFind(name); prepare != preparations.constEnd())
                (*prepare)(walk);
            QWidget* w = walk.main->showWindow(name);
            walk.noMessages(name);
            if (!w) {
                walk.failures << name + QStringLiteral(" did not open");
                continue;
            }
            walk.look(w, w->objectName());
            MainWindow::closeChild(w);
            settle();
            walk.messages.shown.clear();  // closing may ask
            state().ModeConcurs = QStringLiteral("FINAL");
        }

        for (const QString& name : dialogNames()) {
            if (const auto prepare = preparations.constFind(name); prepare != preparations.constEnd())
                (*prepare)(walk);
            bool seen = false;
            // The dialog runs modally: look at it from inside its own loop.
            std::function<void(int)> whenShown = [&](int tries) {
                QWidget* d = QApplication::activeModalWidget();
                if (!d) {
                    if (tries > 0)
                        QTimer::singleShot(10, [&, tries] { whenShown(tries - 1); });
                    return;
                }
                seen = true;
                walk.look(d, d->objectName());
                if (auto* dialog = qobject_cast<QDialog*>(d))
                    dialog->reject();
                else
                    d->close();
            };
            QTimer::singleShot(0, [&] { whenShown(50); });
            runDialog(name, walk.main.get());
            settle();
            walk.noMessages(name);
            if (!seen)
                walk.failures << name + QStringLiteral(" did not open");
        }

        for (auto it = innerWindows.constBegin(); it != innerWindows.constEnd(); ++it) {
            QWidget* w = it.value()(walk);
            if (!w) {
                walk.failures << it.key() + QStringLiteral(" did not open");
                continue;
            }
            walk.look(w, w->objectName());
            MainWindow::closeChild(w);
            settle();
        }

        for (const QString& f : walk.failures)
            ADD_FAILURE() << f.toStdString();
    }
}

}  // namespace
}  // namespace kx
