/*
 * Carries out what the main window's menus, toolbars and status bar ask for. installMainCommands
 * ties the actions to their handlers, and most of these open a window by name through
 * showNamedWindow. Dialogs and plain commands are instead looked up in two tables that other code
 * fills by name; a name nobody provides ends in the "not available" message. Items of the log and
 * map menus press the matching toolbar button, so the work itself stays with the button. Changing
 * the language and emptying the database write to the databases here, under a guard that shows a
 * DbError as a message.
 */
#include "shell/MainCommands.h"

#include "schema/Database.h"
#include "shell/CrashRecovery.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolBar>

namespace kx {

namespace {

const QString kLogWindow = QStringLiteral("LogQSOs");
// slideLogPanel gives its positions in twips and divides by this to get pixels.
constexpr int kTwipsPerPixel = 15;

// Being local to the function, the table is built on first use, so even a registration made during
// static initialisation finds it ready.
QHash<QString, DialogRunner>& dialogs()
{
    static QHash<QString, DialogRunner> d;
    return d;
}

QHash<QString, std::function<void()>>& plainCommands()
{
    static QHash<QString, std::function<void()>> c;
    return c;
}

// Cancelling gives nullopt, while accepting an empty field gives an empty string; callers can tell
// the two apart.
std::optional<QString> inputBox(QWidget* parent, const QString& prompt, const QString& title)
{
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    roomForTitle(&box);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

TextAsker& currentAsker()
{
    static TextAsker asker;
    return asker;
}

// The statements of the hidden reset, in their order. Deleting the
// contests takes their lists, parts, QSOs, modes, special stations and
// other operators with them.
const char* const kResetStatements[] = {
    "DELETE FROM [COMODIN]",
    "DELETE FROM [DADES GENERALS]",
    "DELETE FROM [INTERNET]",
    "DELETE FROM [DATES]",
};

}  // namespace

// The main toolbar is switched off before the hub is shown, and on again on the paths where no hub
// appears, or the operator would be left with a dead toolbar. A null or foreign mainWindow falls
// back on the program's single instance.
QWidget* openContestHub(QWidget* mainWindow)
{
    auto* w = qobject_cast<MainWindow*>(mainWindow);
    if (!w)
        w = MainWindow::instance();
    if (!w)
        return nullptr;
    if (!MainWindow::hasWindow(ContestHubName)) {
        sayNotAvailable(w);
        w->mainToolBar()->setEnabled(true);
        return nullptr;
    }
    w->mainToolBar()->setEnabled(false);
    // Has to be asked before showWindow, after which the hub would count as open in any case. The
    // answer decides whether "reopen" is invoked: a newly opened hub has nothing stale to reload.
    const bool wasOpen = w->openWindow(ContestHubName) != nullptr;
    QWidget* hub = w->showWindow(ContestHubName);
    if (!hub)
        w->mainToolBar()->setEnabled(true);
    else if (wasOpen)
        // Brought forward, it would keep what it loaded before: the contest
        // or its lists may have changed since.
        QMetaObject::invokeMethod(hub, "reopen");
    return hub;
}

// Null means that no window came up, either for want of a main window or because the name is
// unknown. showImport relies on this before it switches the toolbar off.
QWidget* showNamedWindow(const QString& name)
{
    MainWindow* w = MainWindow::instance();
    if (!w)
        return nullptr;
    if (!MainWindow::hasWindow(name)) {
        sayNotAvailable(w);
        return nullptr;
    }
    return w->showWindow(name);
}

void registerDialog(const QString& name, DialogRunner run)
{
    // A second registration under the same name replaces the first.
    dialogs().insert(name, std::move(run));
}

bool hasDialog(const QString& name)
{
    return dialogs().contains(name);
}

QStringList dialogNames()
{
    QStringList names = dialogs().keys();
    // The hash gives its keys in no fixed order; sorting makes the list the same from run to run.
    names.sort();
    return names;
}

// True says only that a runner was found and called, not what the user answered in the dialog.
// Without an owner the main window serves as one.
bool runDialog(const QString& name, QWidget* owner)
{
    if (!owner)
        owner = MainWindow::instance();
    const auto it = dialogs().constFind(name);
    if (it == dialogs().constEnd()) {
        sayNotAvailable(owner);
        return false;
    }
    (*it)(owner);
    return true;
}

void registerCommand(const QString& name, std::function<void()> run)
{
    plainCommands().insert(name, std::move(run));
}

bool runCommand(const QString& name)
{
    const auto it = plainCommands().constFind(name);
    if (it == plainCommands().constEnd()) {
        sayNotAvailable(MainWindow::instance());
        return false;
    }
    (*it)();
    return true;
}

void sayNotAvailable(QWidget* parent)
{
    say(parent, MsgIcon::Information, QStringLiteral("Esta función aún no está disponible en Kestrelog."),
        QStringLiteral("Aquesta funció encara no està disponible al Kestrelog."), QStringLiteral("Kestrelog"),
        QStringLiteral("Kestrelog"));
}

namespace commands {

void showNewContest()
{
    showNamedWindow(QStringLiteral("SelPre"));
}

void showOpenContest()
{
    showNamedWindow(QStringLiteral("SelContest"));
}

void showDeleteContest()
{
    showNamedWindow(QStringLiteral("BorraContest"));
}

void showImport(bool fromToolbar)
{
    // Only a chooser that opened can enable the toolbar again.
    if (showNamedWindow(QStringLiteral("Import")) && fromToolbar && MainWindow::instance())
        MainWindow::instance()->mainToolBar()->setEnabled(false);
}

void showComparison()
{
    showNamedWindow(QStringLiteral("SelCompara"));
}

void showSearch()
{
    showNamedWindow(QStringLiteral("ResuIndic"));
}

void showLogChecker()
{
    showNamedWindow(QStringLiteral("SelCorrector"));
}

void showCompaction()
{
    showNamedWindow(QStringLiteral("Optimi"));
}

void showBackup()
{
    showNamedWindow(QStringLiteral("CopiaSeg"));
}

void showTransferJoin()
{
    showNamedWindow(QStringLiteral("Juntar"));
}

void showAddressBook()
{
    showNamedWindow(QStringLiteral("Indics"));
}

void showAbout()
{
    showNamedWindow(QStringLiteral("Acerca"));
}

// Unlike its neighbours this goes through the command table, so it says "not available" until
// something registers ConnexioXarxa.
void connectToOtherStation()
{
    runCommand(QStringLiteral("ConnexioXarxa"));
}

}  // namespace commands

// Without `pressed` this is a plain click. With it, a checkable button ends in the wanted state
// and its handler still runs, even if the button was in that state already: for true it is first
// set to false quietly, then trigger() flips it to true and reports the click.
void pressLogButton(MainWindow& w, const QString& key, std::optional<bool> pressed)
{
    QAction* a = MainWindow::button(w.logToolBar(), key);
    if (!a)
        return;
    if (pressed && a->isCheckable()) {
        // The click below flips the button into the wanted state; setting the
        // state before it is not itself a click.
        const QSignalBlocker quiet(a);
        a->setChecked(!*pressed);
    }
    a->trigger();
}

void pressMapButton(MainWindow& w, const QString& key)
{
    if (QAction* a = MainWindow::button(w.mapToolBar(), key))
        a->trigger();
}

// Does nothing when the status panel is missing or disabled, or when the log window or its
// Picture10 cannot be found.
void slideLogPanel(MainWindow& w, const QString& key)
{
    const QLabel* panel = w.statusPanel(key);
    if (!panel || !panel->isEnabled())
        return;
    QWidget* log = w.openWindow(kLogWindow);
    QWidget* slide = log ? log->findChild<QWidget*>(QStringLiteral("Picture10")) : nullptr;
    if (!slide)
        return;
    // Each key sets one fixed position on one axis and leaves the other alone, so a repeated click
    // moves nothing further. The division drops the fraction: -2000 / 15 gives -133, 450 / 15
    // gives 30 and -3200 / 15 gives -213.
    if (key == QLatin1String("AVALL"))
        slide->move(slide->x(), -2000 / kTwipsPerPixel);
    else if (key == QLatin1String("AMUNT"))
        slide->move(slide->x(), 450 / kTwipsPerPixel);
    else if (key == QLatin1String("ESQUERRA"))
        slide->move(-3200 / kTwipsPerPixel, slide->y());
    else if (key == QLatin1String("DRETA"))
        slide->move(0, slide->y());
}

// Stores the choice, sets the menu marks, tells the user to restart and ends the program. The
// database comes first, so a DbError leaves through the caller's guard before the marks are set or
// anything is closed. Choosing the language already stored only puts the marks right.
void switchLanguage(MainWindow& w, int idioma)
{
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    const QVariant stored = extres.scalar(QStringLiteral("SELECT [quinidioma] FROM [Quin Idioma]"));
    // A missing value counts as a change, so the first choice is written whichever language it is.
    const bool changes = stored.isNull() || stored.toInt() != idioma;
    if (changes) {
        // A null can come from an empty table or from a row holding null. Only the count tells
        // them apart: with no row an UPDATE would touch nothing, so one is inserted; otherwise the
        // existing row is updated.
        if (stored.isNull() && extres.scalar(QStringLiteral("SELECT count(*) FROM [Quin Idioma]")).toInt() == 0)
            extres.exec(QStringLiteral("INSERT INTO [Quin Idioma] ([quinidioma]) VALUES (?)"), {idioma});
        else
            extres.exec(QStringLiteral("UPDATE [Quin Idioma] SET [quinidioma] = ?"), {idioma});
    }
    // The marks tell the stored choice; a click on a checked item would clear it.
    w.menuItem(QStringLiteral("M_Castellano"))->setChecked(idioma == 0 || (!changes && stored.toInt() == 0));
    w.menuItem(QStringLiteral("M_Catala"))->setChecked(idioma == 1 || (!changes && stored.toInt() == 1));
    if (!changes)
        return;
    // In the language just chosen, whatever the one on screen, its button too.
    loadQtTranslations(idioma);
    if (idioma == 0)
        sayAsIs(&w, MsgIcon::Information, QStringLiteral("Debe reiniciar Kestrelog para que aparezca en castellano"),
                QStringLiteral("¡Atención!"));
    else
        sayAsIs(&w, MsgIcon::Information, QStringLiteral("Ha de reiniciar Kestrelog per a que surti en català"),
                QStringLiteral("¡Atenció!"));
    endProgram(w);
}

// Nothing is deleted until the typed word matches exactly, letter case included, and the question
// after it is confirmed. Cancelling and a wrong word both end it without a message.
void resetDatabase(MainWindow& w)
{
    const std::optional<QString> word = askText(&w, QStringLiteral("Clave"), QStringLiteral("Clave"));
    if (!word || *word != QLatin1String("PLOMEK"))
        return;
    if (!ask(&w,
             QStringLiteral("Se borrarán todos los concursos, sus listas y sus QSOs.\n\n¿Desea vaciar toda la base "
                            "de datos?"),
             QStringLiteral("S'esborraran tots els concursos, les seves llistes i els seus QSOs.\n\nVol buidar tota "
                            "la base de dades?"),
             QStringLiteral("¿Vaciar?"), QStringLiteral("Buidar?"), MsgAnswer::No))
        return;
    const Database contest = Database::open(QStringLiteral("Contest.mdb"));
    contest.transaction([&] {
        for (const char* sql : kResetStatements)
            contest.exec(QString::fromLatin1(sql));
    });
    sayAsIs(&w, MsgIcon::None, QStringLiteral("Se ha vaciado toda la base de datos."), QStringLiteral("Kestrelog"));
    // Comes after the deletions, so a DbError thrown out of the transaction skips both the message
    // and this change.
    state().DatesPresents = false;
}

// Returns the asker in force before, so that the caller can put it back. An empty one restores the
// input box.
TextAsker setTextAsker(TextAsker asker)
{
    TextAsker before = currentAsker();
    currentAsker() = std::move(asker);
    return before;
}

// An installed asker answers in place of the modal box, with the same meaning of nullopt for a
// cancelled question.
std::optional<QString> askText(QWidget* parent, const QString& prompt, const QString& title)
{
    if (currentAsker())
        return currentAsker()(parent, prompt, title);
    return inputBox(parent, prompt, title);
}

void installMainCommands(MainWindow& w)
{
    // A second round of connections would run every handler twice per click, so the window itself
    // carries the mark that it is done.
    if (w.property("kxCommands").toBool())
        return;
    w.setProperty("kxCommands", true);
    MainWindow* m = &w;
    // A name the window lacks is passed over silently. The window is the context of the
    // connection, so the handler, which may hold m, is dropped together with it. The wrapper does
    // not pass on the checked flag of triggered.
    const auto onItem = [m](const char* name, std::function<void()> run) {
        if (QAction* a = m->menuItem(QString::fromLatin1(name)))
            QObject::connect(a, &QAction::triggered, m, [run = std::move(run)] { run(); });
    };
    const auto onButton = [m](const char* key, std::function<void()> run) {
        if (QAction* a = MainWindow::button(m->mainToolBar(), QString::fromLatin1(key)))
            QObject::connect(a, &QAction::triggered, m, [run = std::move(run)] { run(); });
    };
    // Reporting a database that cannot be reached beats ending the program
    // from inside an event handler.
    const auto guarded = [m](std::function<void()> run) {
        // Wraps without running: the language items hand the result to onItem, while the double
        // click below adds its own () to run it at once. Exceptions other than DbError pass
        // through.
        return [m, run = std::move(run)] {
            try {
                run();
            } catch (const DbError& e) {
                sayAsIs(m, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
            }
        };
    };

    // Main toolbar.
    onButton("SALIR", [m] { m->close(); });
    onButton("COMPARA", commands::showComparison);
    onButton("NOU", commands::showNewContest);
    onButton("ESBORRAR", commands::showDeleteContest);
    onButton("OBRIR", commands::showOpenContest);
    // Only this way in switches the main toolbar off; the menu item passes false and leaves it as
    // it is.
    onButton("IMPORTAR", [] { commands::showImport(true); });
    onButton("INFORMES", commands::showSearch);
    onButton("CORRECT", commands::showLogChecker);
    onButton("XARXA", commands::connectToOtherStation);

    // File menu.
    onItem("M_Nuevo", commands::showNewContest);
    onItem("M_Abrir", commands::showOpenContest);
    onItem("M_OtroKestrelog", commands::connectToOtherStation);
    onItem("M_Borrar", commands::showDeleteContest);
    onItem("M_Importar", [] { commands::showImport(false); });
    onItem("M_Compara", commands::showComparison);
    onItem("M_Detect", commands::showLogChecker);
    onItem("M_Optimizar", commands::showCompaction);
    onItem("M_CopiaSeg", commands::showBackup);
    onItem("M_Juntar", commands::showTransferJoin);
    onItem("M_Archi", commands::showAddressBook);
    onItem("M_Acerca", commands::showAbout);
    onItem("M_Salir", [m] { m->close(); });

    // Log menu: the log toolbar's buttons.
    const struct {
        const char* item;
        const char* key;
    } logItems[] = {{"M_BorrarQSO", "BORRAR"}, {"M_Info", "INFO"},       {"M_Buscar", "BUSCAR"},
                    {"M_Rumbo", "RUMBO"},      {"M_ImpreQSOs", "IMPRE"}, {"M_Mapas", "MAPA"},
                    {"M_Estadis", "ESTADIS"},  {"M_Grafic", "GRAFICA"}};
    for (const auto& li : logItems) {
        const QString key = QString::fromLatin1(li.key);
        // The key is captured by value, because the loop's variables are long gone when a click
        // arrives.
        onItem(li.item, [m, key] { pressLogButton(*m, key); });
    }
    // Always asks to annul, even for a QSO annulled already.
    onItem("M_AnularQSO", [m] { pressLogButton(*m, QStringLiteral("ANULAR"), true); });
    // Connected directly because it needs the checked flag that onItem drops. Passing the item's
    // new state makes the button follow it, where a bare click could leave the two opposite for
    // good.
    if (QAction* tac = m->menuItem(QStringLiteral("M_TACL")))
        QObject::connect(tac, &QAction::triggered, m,
                         [m](bool checked) { pressLogButton(*m, QStringLiteral("TACLOG"), checked); });
    onItem("M_Sal_Log", [m] { m->closeWindow(kLogWindow); });

    // Map menu, never shown: the map toolbar's buttons.
    const struct {
        const char* item;
        const char* key;
    } mapItems[] = {{"M_GridsGrans", "GRIDGRAN"}, {"M_GridsPetits", "GRIDPETIT"}, {"M_LletresGrid", "LLETRA"},
                    {"M_ZoomG", "ZOOMG"},         {"M_ZoomP", "ZOOMP"},         {"M_ImpreMap", "IMPRIMIR"},
                    {"M_CerrarMapa", "SALIR"}};
    for (const auto& mi : mapItems) {
        const QString key = QString::fromLatin1(mi.key);
        QAction* menuAction = m->menuItem(QString::fromLatin1(mi.item));
        // The click has already flipped the menu item, and the button flips by itself, so the item
        // then copies the button's state in case they differed. setChecked does not emit
        // triggered, so this starts no second round. menuAction cannot be null here, since onItem
        // connects only when the same lookup succeeds.
        onItem(mi.item, [m, key, menuAction] {
            pressMapButton(*m, key);
            if (const QAction* b = MainWindow::button(m->mapToolBar(), key); b && menuAction->isCheckable())
                menuAction->setChecked(b->isChecked());
        });
    }

    // Idioma menu.
    onItem("M_Castellano", guarded([m] { switchLanguage(*m, 0); }));
    onItem("M_Catala", guarded([m] { switchLanguage(*m, 1); }));

    // Status bar.
    QObject::connect(m, &MainWindow::statusPanelClicked, m, [m](const QString& key) { slideLogPanel(*m, key); });
    // guarded is captured by copy, as the local one ends with this function. Only the NUM panel
    // reacts to a double click, and it leads to the reset.
    QObject::connect(m, &MainWindow::statusPanelDoubleClicked, m, [m, guarded](const QString& key) {
        if (key == QLatin1String("NUM"))
            guarded([m] { resetDatabase(*m); })();
    });
}

}  // namespace kx
