#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace kx {

class MainWindow;

// The contest hub's window name.
inline const QString ContestHubName = QStringLiteral("SELLLISTA");

// Shows the contest hub on `ConcursActual` without a modal loop, with the
// main toolbar disabled until the hub closes: what the definition wizard's
// finish and the crash recovery do. A hub open already loads afresh (the
// contest, or its active lists, may have changed meanwhile). Returns the hub, or nullptr (the
// toolbar enabled again) when it cannot open.
QWidget* openContestHub(QWidget* mainWindow = nullptr);

// Windows of other subsystems are reached by the name they register with
// the main window (MainWindow::registerWindow). Until a subsystem has
// registered its window, its commands say that it is not available yet.
QWidget* showNamedWindow(const QString& name);

// Modal dialogs ("Impresos", "Estadis"...) and plain commands
// ("ConnexioXarxa") registered the same way by the subsystems that own them.
using DialogRunner = std::function<void(QWidget* owner)>;
void registerDialog(const QString& name, DialogRunner run);
bool hasDialog(const QString& name);
// The registered dialog names, sorted.
QStringList dialogNames();
// Runs the dialog modally; false, after saying so, when none is registered.
bool runDialog(const QString& name, QWidget* owner = nullptr);
void registerCommand(const QString& name, std::function<void()> run);
bool runCommand(const QString& name);

// "Not available yet", in the interface language.
void sayNotAvailable(QWidget* parent);

// The main window's commands, one function each: its main toolbar, the
// File menu and the windows they open.
namespace commands {
void showNewContest();       // SelPre
void showOpenContest();      // SelContest
void showDeleteContest();    // BorraContest
// The import chooser; from the main toolbar it also disables the toolbar,
// which the chooser enables again when it closes.
void showImport(bool fromToolbar);  // Import
void showComparison();       // SelCompara
void showSearch();           // ResuIndic
void showLogChecker();       // SelCorrector
void showCompaction();       // Optimi
void showBackup();           // CopiaSeg
void showTransferJoin();     // Juntar
void showAddressBook();      // Indics
void showAbout();            // Acerca
void connectToOtherStation();  // ConnexioXarxa
}  // namespace commands

// A Log menu item presses the log toolbar's button of `key` as a click
// would; `pressed` first puts a two-state button in that state.
void pressLogButton(MainWindow& w, const QString& key, std::optional<bool> pressed = std::nullopt);

// The hidden Map menu repeats the map toolbar: its first five items click
// the button of `key` (a two-state one changing state) and take its check
// mark from it; "Imprimir mapa" and "Cerrar mapa" click IMPRIMIR and SALIR.
void pressMapButton(MainWindow& w, const QString& key);

// The arrow panels of the status bar ("AMUNT", "AVALL", "DRETA",
// "ESQUERRA") slide the open log window's panel `Picture10`.
void slideLogPanel(MainWindow& w, const QString& key);

// The Idioma menu: stores `idioma` (0 Spanish, 1 Catalan) in `Quin Idioma`
// for the next start, says so in the chosen language, and ends the program
// through the usual closing of its windows (the log writes its open row and
// removes its crash marker), without the closing question. Choosing the
// stored language does nothing.
void switchLanguage(MainWindow& w, int idioma);

// The hidden command behind a double click on the status panel "NUM": the
// word "PLOMEK", then a confirmation, empties the logging database.
void resetDatabase(MainWindow& w);

// The input box: the answer, or nothing when cancelled. A test installs an
// answer of its own; an empty function puts the input box back. Returns the
// asker installed before.
using TextAsker = std::function<std::optional<QString>(QWidget* parent, const QString& prompt, const QString& title)>;
TextAsker setTextAsker(TextAsker asker);
std::optional<QString> askText(QWidget* parent, const QString& prompt, const QString& title);

// Connects every main toolbar button, File, Log and Idioma menu item and
// status panel of the window to its command. Once per window.
void installMainCommands(MainWindow& w);

}  // namespace kx
