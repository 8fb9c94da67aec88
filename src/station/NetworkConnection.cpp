/*
 * Moves the program onto the databases in another station's folder, and registers the command that
 * does so along with the chat panel. The checks come first, and each can end the attempt while the
 * old folder is still in use. ProgramFolder::connectTo() then makes the switch, which is undone if
 * the databases there fail to open or to be completed. The clock, current directory, network user
 * name and window title change after that, when nothing turns back any more.
 */
#include "station/NetworkConnection.h"

#include "log/LogWindow.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "shell/WindowRoutines.h"
#include "station/ChatPanel.h"
#include "station/NetworkFolder.h"
#include "tools/ProgramClock.h"

#include <QDir>
#include <QTabWidget>

namespace kx {

namespace network {

namespace {

QString askName(QWidget* owner)
{
    // The program's own input box makes room for its whole title.
    const bool es = state().Idioma == 0;
    // Idioma 0 means Spanish, and other values get the Catalan text. A missing answer becomes an
    // empty string, which the caller's loop treats as no name.
    return askText(owner, es ? QStringLiteral("Usuario para red Kestrelog") : QStringLiteral("Usuari per xarxa Kestrelog"),
                   es ? QStringLiteral("Identificación de red") : QStringLiteral("Identificació de xarxa"))
        .value_or(QString());
}

const QString kTitleEs = QStringLiteral("Atención");
const QString kTitleCa = QStringLiteral("Atenció!");

}  // namespace

void connectToStation(QWidget* owner)
{
    ProgramState& s = state();
    const QString folder = TriarCarpeta(ProgramFolder::path());
    // No folder chosen ends the command without a message.
    if (folder.isEmpty())
        return;

    FolderCheck check;
    try {
        check = checkFolder(folder);
    } catch (const DbError& e) {
        // The database's message has one wording, so it serves for both languages.
        refuse(owner, e.message(), e.message());
        return;
    }
    if (check.verdict == FolderVerdict::NotHere) {
        beep();
        say(owner, MsgIcon::Exclamation, QStringLiteral("En esta ubicación no está Kestrelog o no está completo"),
            QStringLiteral("En aquesta ubicació no hi ha  Kestrelog o bé no està complert"), kTitleEs, kTitleCa);
        return;
    }
    if (check.verdict == FolderVerdict::NoVersion) {
        refuse(owner, QStringLiteral("Contest.mdb: la tabla Versio está vacía"),
               QStringLiteral("Contest.mdb: la taula Versio és buida"));
        return;
    }
    if (check.verdict == FolderVerdict::TooOld) {
        say(owner, MsgIcon::Exclamation, QStringLiteral("El Kestrelog remoto no admite conexiones de red. Debe actualizarse"),
            QStringLiteral("El Kestrelog remot no admet connexions de xarxa. Cal actualitzar-lo"), kTitleEs, kTitleCa);
        return;
    }
    // SQLite keeps several stations apart only where the share carries locks.
    const QString refusal = lockRefusal(folder, s.Idioma);
    // The refusal is already written in the operator's language, hence sayAsIs() and a title
    // chosen here; empty text means the folder is accepted.
    if (!refusal.isEmpty()) {
        beep();
        sayAsIs(owner, MsgIcon::Exclamation, refusal, s.Idioma == 0 ? kTitleEs : kTitleCa);
        return;
    }
    const QString local = startup::versionText(kProgramVersion);
    // A program of an earlier release may record this one's version: it is
    // told by the serial holds its folder lacks, or a station there lacks,
    // once, in the same notice.
    if (check.remoteVersion != local || check.withoutSerialHolds || check.peerWithoutSerialHolds) {
        // Both languages are built side by side and say() receives the pair, so a line added to
        // one needs its match in the other.
        QString es, ca;
        if (check.remoteVersion != local) {
            es = QStringLiteral("Este Kestrelog es versión ") + local
                 + QStringLiteral(" mientras que el Kestrelog remoto es versión ") + check.remoteVersion + s.SaltLinia
                 + QStringLiteral("Puede haber problemas de funcionamiento");
            ca = QStringLiteral("Aquest Kestrelog és versió ") + local
                 + QStringLiteral(" mentres que el Kestrelog remot és versió ") + check.remoteVersion + s.SaltLinia
                 + QStringLiteral("Poden haver-hi problemes de funcionament");
        }
        // The line break goes in only when there is text before it. With equal versions the serial
        // number line therefore stands alone, without an empty line above it.
        const auto add = [&s](QString& text, const QString& line) {
            text += (text.isEmpty() ? QString() : s.SaltLinia) + line;
        };
        // The folder's own lack comes before that of a station connected to it, so at most one of
        // the two lines is shown.
        if (check.withoutSerialHolds) {
            add(es, QStringLiteral("El Kestrelog remoto no reserva los números de serie: el número que se muestra "
                                   "puede cambiar al guardar el QSO"));
            add(ca, QStringLiteral("El Kestrelog remot no reserva els números de sèrie: el número que es mostra "
                                   "pot canviar en desar el QSO"));
        } else if (check.peerWithoutSerialHolds) {
            add(es, QStringLiteral("Una estación conectada a esta carpeta no reserva los números de serie: el número "
                                   "que se muestra puede cambiar al guardar el QSO"));
            add(ca, QStringLiteral("Una estació connectada a aquesta carpeta no reserva els números de sèrie: el número "
                                   "que es mostra pot canviar en desar el QSO"));
        }
        beep();
        say(owner, MsgIcon::Information, es, ca, kTitleEs, kTitleCa);
    }
    // The offset is read before the switch but applied after the databases have opened, so a
    // failed connection leaves the program's clock as it was. It is empty when the server's time
    // could not be read.
    const std::optional<qint64> clock = serverClockOffset(folder);

    // connectTo() returns the folder used until now; the catch block below needs it to go back.
    const QString before = ProgramFolder::connectTo(folder);
    MainWindow* w = MainWindow::instance();
    try {
        // A folder of an earlier release takes what this one needs, as it
        // would were this station started there.
        const Database extres = Database::open(QStringLiteral("Extres.mdb"));
        startup::completeDatabases(Database::open(QStringLiteral("Contest.mdb")), extres);
        Schema::addShippedTranslations(extres);
        if (w) {
            // The main window holds a recordset from the earlier folder, so it is given one opened
            // after the switch. This is the last step of the try block: an error before it leaves
            // the window with its old recordset, which matches the folder gone back to.
            Recordset lists = Database::open(QStringLiteral("Contest.mdb")).table(QStringLiteral("Llistes"));
            lists.setIndex(QStringLiteral("PrimaryKey"));
            w->lists() = lists;
        }
    } catch (const DbError& e) {
        ProgramFolder::connectTo(before);
        refuse(owner, e.message(), e.message());
        return;
    }
    // The computer's clock is the system's to set; the program's own clock
    // follows the server instead.
    if (clock)
        ProgramClock::setServerCorrection(*clock);
    // File names relative to the current directory now resolve in the remote folder. This waits
    // until the databases are in order, because the catch block does not restore the directory.
    QDir::setCurrent(folder);

    QString name;
    // A name is required: cancelling or leaving it empty brings the question up again. The
    // connection is already made by now, so there is no way back from here.
    while (name.isEmpty())
        name = askName(owner);
    s.UsuariXarxa = name;

    // The operator is told either way, since a clock that was not corrected may differ from the
    // other station's.
    if (clock)
        say(owner, MsgIcon::Information, QStringLiteral("Su reloj se ha sincronizado con el reloj del ordenador remoto"),
            QStringLiteral("El seu rellotge s'ha sincronitzat amb el rellotge de l'ordinador remot"),
            QStringLiteral("Reloj sincronizado"), QStringLiteral("Rellotge sincronitzat"));
    else
        say(owner, MsgIcon::Exclamation,
            QStringLiteral("No se ha podido leer la hora del ordenador remoto: su reloj no ha cambiado"),
            QStringLiteral("No s'ha pogut llegir l'hora de l'ordinador remot: el seu rellotge no ha canviat"),
            kTitleEs, kTitleCa);
    say(owner, MsgIcon::Information, QStringLiteral("Se ha conectado con el Kestrelog remoto"),
        QStringLiteral("S'ha connectat amb el Kestrelog remot"), kTitleEs, kTitleCa);
    // The command can run without a main window; then there is no title to change.
    if (w)
        w->setWindowTitle(startup::connectedCaption(folder, s.Idioma));
}

}  // namespace network

void registerNetwork()
{
    // A second call would otherwise add the log window extension again, and with it a second chat
    // panel in each log.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The main window is looked up when the command runs, so it need not exist at registration.
    registerCommand(QStringLiteral("ConnexioXarxa"), [] { network::connectToStation(MainWindow::instance()); });
    // The panel is given the log's fourth tab page, index 3, so this number must follow any change
    // in the order of the tabs.
    LogWindow::addExtension([](LogWindow& log) { new ChatPanel(log, log.tabs()->widget(3)); });
}

}  // namespace kx
