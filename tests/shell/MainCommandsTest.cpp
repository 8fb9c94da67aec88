#include "shell/MainCommands.h"

#include "results/Driving.h"
#include "schema/Database.h"
#include "shell/CrashRecovery.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "support/ContestBuilder.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <ostream>

namespace kx {
namespace {

using test::ContestBuilder;
using test::List;
using test::Qso;

const QString kNotAvailable = QStringLiteral("Esta función aún no está disponible en Kestrelog.");

// Stands in for a window of another subsystem; counts its closings.
class Stand : public QWidget {
public:
    // Static because the windows are made by a factory inside the main window and the tests hold
    // no typed pointer to them. The fixture's constructor sets it back to zero.
    static inline int closings = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closings;
        e->accept();
    }
};

class MainCommandsTest : public ::testing::Test {
protected:
    MainCommandsTest()
    {
        // Taken before startUp(), after which the working directory is the program folder; the
        // destructor puts it back.
        cwd_ = QDir::currentPath();
        main_.startUp();
        installMainCommands(main_);
        installShutdown(main_);
        main_.resize(1000, 760);
        main_.show();
        // Start-up's own offer runs first, on a folder without a marker.
        QElapsedTimer started;
        // At least 30 ms pass in event rounds of up to 10 ms each, so that work start-up has
        // queued is done before the test body looks at messages or windows.
        started.start();
        while (started.elapsed() < 30)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Set after startUp(), which writes both fields itself from what it finds in the folder.
        state().Idioma = 0;
        state().DatesPresents = true;
        Stand::closings = 0;
    }
    ~MainCommandsTest() override
    {
        // The reset test's askers capture its local variables by reference, and those are gone by
        // now, so the asker is dropped before closing windows can run any more code.
        setTextAsker({});
        main_.mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QDir::setCurrent(cwd_);
    }

    static void registerStand(const QString& name)
    {
        // The factory runs later than this call, so it holds the name by value. Each run gives a
        // new Stand that carries the name as its object name.
        MainWindow::registerWindow(name, [name] {
            auto* w = new Stand;
            w->setObjectName(name);
            return w;
        });
    }
    QAction* toolbarButton(const char* key) const { return MainWindow::button(main_.mainToolBar(), key); }
    QAction* item(const char* name) const { return main_.menuItem(QString::fromLatin1(name)); }
    static void mouse(QWidget* target, QEvent::Type type)
    {
        // The event goes straight to the target through sendEvent(), so its handler has finished
        // on return. A release reports no button held, since the left button is already up by
        // then; the other types report it as held.
        const QPoint at = target->rect().center();
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    static void click(QWidget* target)
    {
        mouse(target, QEvent::MouseButtonPress);
        mouse(target, QEvent::MouseButtonRelease);
    }
    // Sends press, release, double click and release, the order in which Qt reports a double
    // click. The target therefore sees a full single click first.
    static void doubleClick(QWidget* target)
    {
        click(target);
        mouse(target, QEvent::MouseButtonDblClick);
        mouse(target, QEvent::MouseButtonRelease);
    }
    // Reads the database and not state().Idioma, so a switch that changed only the running program
    // would not pass.
    int storedLanguage() const
    {
        return Database::open("Extres.mdb").scalar("SELECT [quinidioma] FROM [Quin Idioma]").toInt();
    }

    test::ProgramFolderFixture folder;
    QString cwd_;
    RecordingMessageSink messages;
    // Declared last, so it is built after the program folder and the message sink and destroyed
    // before them.
    MainWindow main_;
};

// Several triggers share a window, so the "not available" step runs only for the first of them:
// NOU registers SelPre, and M_Nuevo later finds it there. A name that an earlier test registered
// skips that step too.
TEST_F(MainCommandsTest, ToolbarAndFileMenuReachTheirWindows)
{
    struct Case {
        const char* trigger;  // a toolbar key, or a File menu item "M_..."
        const char* window;
        // Depends on the trigger and not on the window: IMPORTAR on the toolbar disables the bar,
        // while M_Importar opens the same Import window and leaves it enabled.
        bool toolbarDisabled;
    };
    const std::vector<Case> cases = {
        {"NOU", "SelPre", false},           {"OBRIR", "SelContest", false},
        {"ESBORRAR", "BorraContest", false}, {"IMPORTAR", "Import", true},
        {"INFORMES", "ResuIndic", false},   {"COMPARA", "SelCompara", false},
        {"CORRECT", "SelCorrector", false}, {"M_Nuevo", "SelPre", false},
        {"M_Abrir", "SelContest", false},   {"M_Borrar", "BorraContest", false},
        {"M_Importar", "Import", false},    {"M_Compara", "SelCompara", false},
        {"M_Detect", "SelCorrector", false}, {"M_Optimizar", "Optimi", false},
        {"M_CopiaSeg", "CopiaSeg", false},  {"M_Juntar", "Juntar", false},
        {"M_Archi", "Indics", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        const QString name = QString::fromLatin1(c.window);
        const bool menu = QByteArray(c.trigger).startsWith("M_");
        QAction* a = menu ? item(c.trigger) : toolbarButton(c.trigger);
        ASSERT_NE(a, nullptr);

        // Before its subsystem registers the window: said, and nothing else.
        if (!MainWindow::hasWindow(name)) {
            messages.shown.clear();
            a->trigger();
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown.at(0).box.text, kNotAvailable);
            // Holds for IMPORTAR as well: with no window to open, the bar must not end up
            // disabled.
            EXPECT_TRUE(main_.mainToolBar()->isEnabled());
            registerStand(name);
        }
        messages.shown.clear();
        a->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(messages.shown.isEmpty());
        QWidget* w = main_.openWindow(name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(!main_.mainToolBar()->isEnabled(), c.toolbarDisabled);
        // Put back by hand, or the bar IMPORTAR disables would still be disabled for INFORMES, the
        // next case. The window is closed for a like reason, as later cases open the same names
        // again.
        main_.mainToolBar()->setEnabled(true);
        MainWindow::closeChild(w);
        QApplication::processEvents();
    }
}

// The first press expects that no command is registered under ConnexioXarxa yet. Once one is, the
// toolbar button and the menu item both run it, and the message count stays at one.
TEST_F(MainCommandsTest, NetworkConnectionIsACommand)
{
    toolbarButton("XARXA")->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, kNotAvailable);
    int runs = 0;
    registerCommand("ConnexioXarxa", [&runs] { ++runs; });
    toolbarButton("XARXA")->trigger();
    item("M_OtroKestrelog")->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(messages.shown.size(), 1);
    // The counting command refers to a local variable, so one that captures nothing takes its
    // place before the test returns.
    registerCommand("ConnexioXarxa", [] {});
}

TEST_F(MainCommandsTest, SalirClosesTheProgram)
{
    for (const char* how : {"SALIR", "M_Salir"}) {
        SCOPED_TRACE(how);
        // Both ways of leaving hide the window, so it is shown again for each; otherwise the
        // second check would pass without the command doing anything.
        main_.show();
        QApplication::processEvents();
        if (QByteArray(how).startsWith("M_"))
            item(how)->trigger();
        else
            toolbarButton(how)->trigger();
        EXPECT_FALSE(main_.isVisible());
    }
}

// Records each keyed button of a toolbar as it is pressed: its key, with
// "+" or "-" for the state a two-state button is left in.
void recordPresses(QToolBar* toolbar, QStringList& pressed)
{
    for (QAction* a : toolbar->actions()) {
        const QString key = a->objectName();
        if (!key.isEmpty())
            QObject::connect(a, &QAction::triggered, toolbar, [&pressed, a, key] {
                // QAction changes its checked state before it emits triggered, so isChecked() is
                // already the new state: TACLOG pressed while off is recorded as "TACLOG+". The
                // list is held by reference and must outlive the presses.
                pressed << (a->isCheckable() ? key + (a->isChecked() ? "+" : "-") : key);
            });
    }
}

TEST_F(MainCommandsTest, LogMenuPressesTheLogToolbar)
{
    QStringList pressed;
    recordPresses(main_.logToolBar(), pressed);
    struct Case {
        const char* item;
        QString seen;
    };
    // The order counts. M_TACL turns TACLOG on and then off, while M_AnularQSO is seen as
    // "ANULAR+" both times, so that button does not alternate.
    const std::vector<Case> cases = {
        {"M_BorrarQSO", "BORRAR"}, {"M_AnularQSO", "ANULAR+"}, {"M_AnularQSO", "ANULAR+"},
        {"M_Info", "INFO"},        {"M_Buscar", "BUSCAR"},      {"M_Rumbo", "RUMBO"},
        {"M_ImpreQSOs", "IMPRE"},  {"M_Mapas", "MAPA"},         {"M_Estadis", "ESTADIS"},
        {"M_Grafic", "GRAFICA"},   {"M_TACL", "TACLOG+"},       {"M_TACL", "TACLOG-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        pressed.clear();
        item(c.item)->trigger();
        EXPECT_EQ(pressed, QStringList{c.seen});
    }
    // After an even number of presses the menu item and its button are both off, which shows that
    // they stay in step.
    EXPECT_FALSE(item("M_TACL")->isChecked());
    EXPECT_FALSE(MainWindow::button(main_.logToolBar(), "TACLOG")->isChecked());
}

// The main, log and map toolbars each have a SALIR button. The recorder listens to the map toolbar
// alone, so "SALIR" for M_CerrarMapa shows that the right one was pressed.
TEST_F(MainCommandsTest, MapMenuPressesTheMapToolbar)
{
    QStringList pressed;
    recordPresses(main_.mapToolBar(), pressed);
    struct Case {
        const char* item;
        QString seen;
        bool checked;
    };
    const std::vector<Case> cases = {
        {"M_GridsGrans", "GRIDGRAN+", true}, {"M_GridsGrans", "GRIDGRAN-", false},
        {"M_GridsPetits", "GRIDPETIT+", true}, {"M_LletresGrid", "LLETRA+", true},
        {"M_ZoomG", "ZOOMG", false},         {"M_ZoomP", "ZOOMP", false},
        {"M_ImpreMap", "IMPRIMIR", false},   {"M_CerrarMapa", "SALIR", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        pressed.clear();
        item(c.item)->trigger();
        EXPECT_EQ(pressed, QStringList{c.seen});
        EXPECT_EQ(item(c.item)->isChecked(), c.checked);
    }
}

TEST_F(MainCommandsTest, SalirDelLogClosesTheLogWindow)
{
    registerStand("LogQSOs");
    ASSERT_NE(main_.showWindow("LogQSOs"), nullptr);
    item("M_Sal_Log")->trigger();
    // Carries out pending deleteLater() requests now, since a plain processEvents() may leave them
    // waiting. The window is then really gone when openWindow() is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Stand::closings, 1);
    EXPECT_EQ(main_.openWindow("LogQSOs"), nullptr);
}

TEST_F(MainCommandsTest, ArrowPanelsSlideTheLogsPanel)
{
    registerStand("LogQSOs");
    QLabel* down = main_.statusPanel("AVALL");
    // No log window: nothing opens.
    down->setEnabled(true);
    click(down);
    EXPECT_EQ(main_.openWindow("LogQSOs"), nullptr);

    QWidget* log = main_.showWindow("LogQSOs");
    auto* panel = new QWidget(log);
    panel->setObjectName("Picture10");
    panel->setGeometry(0, 30, 200, 100);
    struct Case {
        const char* key;
        QPoint at;
    };
    // Each click starts where the last one left the panel, so the order matters. AVALL takes y
    // from 30 to -133, ESQUERRA takes x from 0 to -213, then AMUNT and DRETA bring y and x back.
    const std::vector<Case> cases = {
        {"AVALL", {0, -133}}, {"ESQUERRA", {-213, -133}}, {"AMUNT", {-213, 30}}, {"DRETA", {0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QLabel* p = main_.statusPanel(QString::fromLatin1(c.key));
        // The arrow panels start disabled, and a disabled one ignores the click.
        p->setEnabled(true);
        click(p);
        EXPECT_EQ(panel->pos(), c.at);
    }
    // A disabled panel does nothing.
    down->setEnabled(false);
    click(down);
    EXPECT_EQ(panel->pos(), QPoint(0, 30));
}

TEST_F(MainCommandsTest, LanguageSwitchStoresTheChoiceAndEndsTheProgram)
{
    registerStand("LogQSOs");
    // A marker made by hand. That it is gone at the end shows that the switch went through the
    // closing steps and did not merely hide the window.
    QFile marker(folder.file("Ultim.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_EQ(storedLanguage(), 0);

    // The stored language again: nothing at all.
    item("M_Castellano")->trigger();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(main_.isVisible());
    EXPECT_TRUE(item("M_Castellano")->isChecked());
    EXPECT_FALSE(item("M_Catala")->isChecked());

    // With a log open: no closing question, the log closes with its own
    // steps, the program ends and the marker goes.
    main_.showWindow("LogQSOs");
    item("M_Catala")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(storedLanguage(), 1);
    // Exactly one message: the notice to restart, with no question about closing the log. It is in
    // Catalan although the program was running in Spanish.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, "Ha de reiniciar Kestrelog per a que surti en català");
    EXPECT_EQ(messages.shown.at(0).box.title, "¡Atenció!");
    EXPECT_EQ(messages.shown.at(0).box.icon, MsgIcon::Information);
    EXPECT_EQ(Stand::closings, 1);
    EXPECT_FALSE(main_.isVisible());
    EXPECT_FALSE(QFile::exists(folder.file("Ultim.txt")));
    EXPECT_TRUE(item("M_Catala")->isChecked());
    EXPECT_FALSE(item("M_Castellano")->isChecked());

    // And back, in Spanish whatever the language on screen.
    main_.show();
    messages.shown.clear();
    item("M_Castellano")->trigger();
    EXPECT_EQ(storedLanguage(), 0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.at(0).box.text, "Debe reiniciar Kestrelog para que aparezca en castellano");
    EXPECT_EQ(messages.shown.at(0).box.title, "¡Atención!");
    EXPECT_FALSE(main_.isVisible());
}

// The switch's message, in the language just chosen, has that language's
// button too, whatever language the program started in.
TEST_F(MainCommandsTest, TheSwitchMessagesButtonSpeaksTheNewLanguage)
{
    // The order matters, as choosing the stored language does nothing: the first case stores
    // Catalan, which makes M_Castellano a real change in the second.
    const struct {
        const char* item;
        int before;
        const char* button;
    } cases[] = {{"M_Catala", 0, "D'acord"}, {"M_Castellano", 1, "Aceptar"}};
    // With no recording sink the real QMessageBox opens, and only that has a button whose text can
    // be read.
    setMessageSink(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(loadQtTranslations(c.before));
        main_.show();
        QString button;
        // Queued before the trigger because the box blocks inside it. The timer fires in the box's
        // own event loop, reads the first button without its mnemonic mark and presses Return to
        // let the trigger go on. If no box is found, the text stays empty and the comparison
        // fails.
        QTimer::singleShot(10, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                button = box->buttons().value(0)->text().remove('&');
                test::pressKey(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            }
        });
        item(c.item)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(button, QString::fromUtf8(c.button));
    }
    setMessageSink(&messages);
    loadQtTranslations(0);
}

TEST_F(MainCommandsTest, ResetAsksTheWordThenConfirmation)
{
    struct Case {
        const char* name;
        std::optional<QString> word;
        MsgAnswer confirm;
        bool empties;
        // Counts the boxes shown: none for a wrong word, one for a question answered No, and two
        // when Yes is followed by the notice that the database was emptied.
        int messages;
    };
    const std::vector<Case> cases = {
        {"cancelled", std::nullopt, MsgAnswer::Yes, false, 0},
        {"lower case", QStringLiteral("plomek"), MsgAnswer::Yes, false, 0},
        {"more than the word", QStringLiteral("PLOMEK "), MsgAnswer::Yes, false, 0},
        {"the word, then No", QStringLiteral("PLOMEK"), MsgAnswer::No, false, 1},
        {"the word, then Yes", QStringLiteral("PLOMEK"), MsgAnswer::Yes, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every table checked below gets a row first, since an empty one would look like a
        // successful reset. Cases that do not empty the database leave their rows behind, hence OR
        // IGNORE for COMODIN.
        ContestBuilder b;
        b.qso(b.list());
        const Database db = b.db();
        db.exec("INSERT OR IGNORE INTO [COMODIN] VALUES ('X')");
        db.exec("INSERT INTO [INTERNET] VALUES ('u', 'p')");
        messages.shown.clear();
        messages.answers = {c.confirm};
        state().DatesPresents = true;
        QStringList asked;
        setTextAsker([&](QWidget*, const QString& prompt, const QString& title) {
            asked << prompt << title;
            return c.word;
        });
        doubleClick(main_.statusPanel("NUM"));
        // One prompt and one title, so the word was asked once; a wrong word is not asked for
        // again.
        EXPECT_EQ(asked, (QStringList{"Clave", "Clave"}));
        ASSERT_EQ(messages.shown.size(), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(messages.shown.at(0).box.defaultButton, MsgAnswer::No);
        }
        if (c.messages > 1) {
            EXPECT_EQ(messages.shown.at(1).box.text, "Se ha vaciado toda la base de datos.");
        }
        for (const char* table : {"Dades generals", "Llistes", "QSO", "Periodes", "COMODIN", "INTERNET", "Dates"}) {
            SCOPED_TRACE(table);
            const int rows = db.scalar(QStringLiteral("SELECT count(*) FROM [%1]").arg(table)).toInt();
            EXPECT_EQ(rows == 0, c.empties);
        }
        EXPECT_EQ(state().DatesPresents, !c.empties);
        // Emptying took the Dates row too. One with a null DIF goes back, the same row start-up
        // gives a folder that has none.
        if (c.empties)
            db.exec("INSERT INTO [Dates] ([DIF]) VALUES (NULL)");
    }
    // Another panel's double click asks nothing.
    bool asked = false;
    setTextAsker([&](QWidget*, const QString&, const QString&) {
        asked = true;
        return std::optional<QString>();
    });
    doubleClick(main_.statusPanel(8));
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace kx
