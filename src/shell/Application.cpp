#include "shell/Application.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"
#include "schema/ShippedFiles.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/ProgramStyle.h"
#include "shell/StartUp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

namespace kx {

namespace {
bool g_registrationsOnly = false;
}  // namespace

void setRegistrationsOnly(bool on)
{
    g_registrationsOnly = on;
}

bool startProgram(MainWindow& window)
{
    const QString folder = ProgramFolder::ownPath();
    // A second run would take the first one's crash marker for a crash, and
    // its operator's presence and serial for its own: it touches nothing.
    if (!startup::takeProgramFolder(folder)) {
        ProgramState& s = state();
        try {
            if (ProgramFolder::exists(Schema::fileName(DatabaseKind::Extres)))
                s.Idioma = startup::readLanguage(Database::open(Schema::fileName(DatabaseKind::Extres)));
        } catch (const DbError&) {
        }
        const QString title = QStringLiteral("Kestrelog");
        beep();
        say(nullptr, MsgIcon::Exclamation, startup::secondRunText(folder, 0), startup::secondRunText(folder, 1),
            title, title);
        return false;
    }
    try {
        Schema::layOut(ProgramFolder::path());
        if (const QStringList damaged = Schema::damaged(ProgramFolder::path()); !damaged.isEmpty()) {
            const int idioma = damaged.contains(Schema::fileName(DatabaseKind::Extres))
                ? 0
                : startup::readLanguage(Database::open(Schema::fileName(DatabaseKind::Extres)));
            QMessageBox::critical(nullptr, QStringLiteral("Kestrelog"),
                                  startup::damagedDatabasesText(damaged, ProgramFolder::path(), idioma));
            return false;
        }
        ShippedFiles::layOut(ProgramFolder::path());
        // A folder an earlier build made keeps its Extres.mdb: it takes the
        // translations shipped since.
        Schema::addShippedTranslations(Database::open(Schema::fileName(DatabaseKind::Extres)));
        window.startUp();
    } catch (const DbError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Kestrelog"), e.message());
        return false;
    }
    return true;
}

int runKestrelog(int argc, char** argv)
{
    if (g_registrationsOnly)
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelog"));
    useProgramStyle();
    // Toolbar pictures come from the Tango theme when the desktop's own
    // theme lacks them.
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("network-wireless")));
    MainWindow window;
    if (!startProgram(window))
        return 1;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}

}  // namespace kx
