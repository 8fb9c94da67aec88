#include "shell/CrashRecovery.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>

#include <limits>
#include <optional>
#include <utility>

namespace kx {

namespace {

const QString kMarker = QStringLiteral("Ultim.txt");
const QString kGuardName = QStringLiteral("kxShutdownGuard");
const QString kForgetOperator = QStringLiteral("DELETE FROM [Usuaris] WHERE [Usuari] = ?");
const QString kForgetUnread = QStringLiteral("DELETE FROM [Chat] WHERE [UsuariDestinatari] = ?");

std::function<KeptTyping()>& keptTypingReader()
{
    static std::function<KeptTyping()> reader;
    return reader;
}

// What the recovery question tells of the typed lines that will come back.
std::pair<QString, QString> keptTypingSaid()
{
    const KeptTyping kept = keptTypingReader() ? keptTypingReader()() : KeptTyping{};
    std::pair<QString, QString> said;
    const QString calls =
        kept.calls.isEmpty() ? QString() : QStringLiteral(" (") + kept.calls.join(QStringLiteral(", ")) + u')';
    if (kept.lines == 1)
        said = {QStringLiteral("Se ha conservado 1 línea tecleada y aún no guardada%1: volverá como línea "
                               "pendiente al abrir su log.\n\n")
                    .arg(calls),
                QStringLiteral("S'ha conservat 1 línia teclejada i encara no desada%1: tornarà com a línia "
                               "pendent en obrir el seu log.\n\n")
                    .arg(calls)};
    else if (kept.lines > 1)
        said = {QStringLiteral("Se han conservado %1 líneas tecleadas y aún no guardadas%2: volverán como líneas "
                               "pendientes al abrir su log.\n\n")
                    .arg(kept.lines)
                    .arg(calls),
                QStringLiteral("S'han conservat %1 línies teclejades i encara no desades%2: tornaran com a línies "
                               "pendents en obrir el seu log.\n\n")
                    .arg(kept.lines)
                    .arg(calls)};
    for (const QString& line : kept.cut) {
        said.first += QStringLiteral("La línea «%1» quedó cortada, sin su Intro: volverá sin enviar, para "
                                     "completarla.\n\n")
                          .arg(line);
        said.second += QStringLiteral("La línia «%1» va quedar tallada, sense el seu Intro: tornarà sense enviar, "
                                      "per completar-la.\n\n")
                           .arg(line);
    }
    // One sentence in each language for one of them, another for several.
    const auto tell = [&said](int count, const QString& oneEs, const QString& manyEs, const QString& oneCa,
                              const QString& manyCa) {
        if (count == 1) {
            said.first += oneEs;
            said.second += oneCa;
        } else if (count > 1) {
            said.first += manyEs.arg(count);
            said.second += manyCa.arg(count);
        }
    };
    if (kept.gridKeys > 0 || !kept.gridCalls.isEmpty()) {
        const QString calls = kept.gridCalls.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" (") + kept.gridCalls.join(QStringLiteral(", ")) + u')';
        said.first += QStringLiteral("Se ha conservado lo tecleado en la tabla mientras otro puesto escribía en el "
                                     "log%1, %2 teclas aún sin hacer: se hará al abrir su log.\n\n")
                          .arg(calls)
                          .arg(kept.gridKeys);
        said.second += QStringLiteral("S'ha conservat el que es va teclejar a la taula mentre un altre lloc escrivia "
                                      "al log%1, %2 tecles encara per fer: es farà en obrir el seu log.\n\n")
                           .arg(calls)
                           .arg(kept.gridKeys);
    }
    tell(kept.corrections,
         QStringLiteral("Se ha conservado 1 corrección de un QSO anterior: se hará al abrir su log.\n\n"),
         QStringLiteral("Se han conservado %1 correcciones de QSO anteriores: se harán al abrir su log.\n\n"),
         QStringLiteral("S'ha conservat 1 correcció d'un QSO anterior: es farà en obrir el seu log.\n\n"),
         QStringLiteral("S'han conservat %1 correccions de QSO anteriors: es faran en obrir el seu log.\n\n"));
    tell(kept.commands,
         QStringLiteral("Se ha conservado 1 orden de borrar o anular un QSO, tecleada y aún sin hacer: se dará "
                        "de nuevo al abrir su log.\n\n"),
         QStringLiteral("Se han conservado %1 órdenes de borrar o anular un QSO, tecleadas y aún sin hacer: se "
                        "darán de nuevo al abrir su log.\n\n"),
         QStringLiteral("S'ha conservat 1 ordre d'esborrar o anul·lar un QSO, teclejada i encara no feta: es "
                        "tornarà a donar en obrir el seu log.\n\n"),
         QStringLiteral("S'han conservat %1 ordres d'esborrar o anul·lar un QSO, teclejades i encara no fetes: "
                        "es tornaran a donar en obrir el seu log.\n\n"));
    tell(kept.modes,
         QStringLiteral("Se ha conservado 1 cambio de modo (F7) de un QSO, tecleado y aún sin hacer: se hará al "
                        "abrir su log.\n\n"),
         QStringLiteral("Se han conservado %1 cambios de modo (F7) de QSO, tecleados y aún sin hacer: se harán al "
                        "abrir su log.\n\n"),
         QStringLiteral("S'ha conservat 1 canvi de mode (F7) d'un QSO, teclejat i encara no fet: es farà en obrir "
                        "el seu log.\n\n"),
         QStringLiteral("S'han conservat %1 canvis de mode (F7) de QSO, teclejats i encara no fets: es faran en "
                        "obrir el seu log.\n\n"));
    return said;
}

// The marker of this station's own log, in its own folder even while it
// logs into another station's.
QString marker()
{
    return ProgramFolder::fileIn(ProgramFolder::ownPath(), kMarker);
}

// Watches the main window's close: the question, the children's closing and
// the marker's removal, whatever asked for the close.
class ShutdownGuard : public QObject {
public:
    explicit ShutdownGuard(RecoveryHost& w) : QObject(w.hostWidget()), w_(w) { setObjectName(kGuardName); }

    bool skipQuestion = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != w_.hostWidget() || event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        if (!mayClose() || !closeChildren()) {
            skipQuestion = false;
            event->ignore();
            return true;
        }
        QFile::remove(marker());
        return false;
    }

private:
    bool mayClose() const
    {
        if (skipQuestion || w_.mdiArea()->subWindowList().isEmpty())
            return true;
        beep();
        return say(w_.hostWidget(), MsgIcon::Question,
                   QStringLiteral("Tiene pantallas por cerrar. Si no las cierra correctamente puede perder "
                                  "información.\n\n¿Desea salir de Kestrelog?"),
                   QStringLiteral("Té pantalles per tancar. Si no les tanca correctament pot perdre informació."
                                  "\n\nVol sortir del Kestrelog?"),
                   QStringLiteral("¿Salir?"), QStringLiteral("Sortir?"), MsgButtons::YesNo, MsgAnswer::No)
               == MsgAnswer::Yes;
    }

    // Each window runs its own closing steps; one that refuses keeps the
    // program open, with the windows closed so far gone.
    bool closeChildren() const
    {
        QList<QPointer<QMdiSubWindow>> open;
        for (QMdiSubWindow* sub : w_.mdiArea()->subWindowList())
            open.append(sub);
        for (const QPointer<QMdiSubWindow>& sub : open) {
            if (sub && !sub->close())
                return false;
        }
        return true;
    }

    RecoveryHost& w_;
};

ShutdownGuard* guardOf(RecoveryHost& w)
{
    // Not a Q_OBJECT class: found by its name, not its type.
    return static_cast<ShutdownGuard*>(
        w.hostWidget()->findChild<QObject*>(kGuardName, Qt::FindDirectChildrenOnly));
}

// The other station's folder a joined station's marker names, and the
// station's network name there: its second and third lines.
struct JoinedFolder {
    QString folder, usuari;
};
// The marker's first four lines as they stand, a missing one empty.
QList<QByteArray> markerLines()
{
    QList<QByteArray> lines;
    QFile f(marker());
    if (f.open(QIODevice::ReadOnly))
        while (lines.size() < 4 && !f.atEnd())
            lines << f.readLine();
    lines.resize(4);
    return lines;
}

std::optional<JoinedFolder> joinedFolder(const QList<QByteArray>& lines)
{
    const QString folder = QString::fromUtf8(lines[1]).trimmed();
    const QString usuari = QString::fromUtf8(lines[2]).remove(u'\r').remove(u'\n');
    if (folder.isEmpty() || usuari.isEmpty())
        return std::nullopt;
    return JoinedFolder{folder, usuari};
}

// Whether the marker's fourth line says the log was in quick entry.
bool markedInQuickEntry(const QList<QByteArray>& lines)
{
    return lines[3].trimmed() == kCrashMarkerQuickEntry;
}

// The presence a killed run left behind: its row of Usuaris in the folder
// it logged into, and the messages that wait for it there, as a station
// judged gone loses them. The station starting again knows that run dead,
// so the others need not wait for the row to age out before they stop
// counting it and what it held. A folder out of reach or busy keeps the row
// until it ages out, as before.
void forgetKilledRun(const std::optional<JoinedFolder>& joined)
{
    const QString usuari = joined ? joined->usuari : state().UsuariXarxa;
    if (joined && !QFile::exists(ProgramFolder::fileIn(joined->folder, QStringLiteral("Extres.mdb"))))
        return;
    // Another station's file is opened as the joined one, with its checks.
    const QString before = joined ? ProgramFolder::connectTo(joined->folder) : QString();
    const auto back = qScopeGuard([&] {
        if (joined)
            ProgramFolder::connectTo(before);
    });
    try {
        const Database db = Database::open(QStringLiteral("Extres.mdb"));
        db.transaction([&] {
            db.exec(kForgetOperator, {usuari});
            db.exec(kForgetUnread, {usuari});
        });
    } catch (const DbError&) {
    }
}

// Goes back to the folder a joined station logged into, as joined: its
// lists are those the marker's number names. False, and nothing changed,
// when the folder is not there any more.
bool rejoin(RecoveryHost& w, const JoinedFolder& joined)
{
    if (!QFile::exists(ProgramFolder::fileIn(joined.folder, QStringLiteral("Contest.mdb"))))
        return false;
    const QString before = ProgramFolder::connectTo(joined.folder);
    try {
        Recordset lists = Database::open(QStringLiteral("Contest.mdb")).table(QStringLiteral("Llistes"));
        lists.setIndex(QStringLiteral("PrimaryKey"));
        w.lists() = lists;
    } catch (const DbError&) {
        ProgramFolder::connectTo(before);
        throw;
    }
    QDir::setCurrent(joined.folder);
    ProgramState& s = state();
    s.UsuariXarxa = joined.usuari;
    w.hostWidget()->setWindowTitle(startup::connectedCaption(joined.folder, s.Idioma));
    return true;
}

}  // namespace

void setKeptTypingReader(std::function<KeptTyping()> reader)
{
    keptTypingReader() = std::move(reader);
}

namespace {

// The list the marker's first line names, 0 for none.
int listOf(const QList<QByteArray>& lines)
{
    const QString line = QString::fromLatin1(lines[0]).trimmed();
    qsizetype end = 0;
    while (end < line.size() && line.at(end).isDigit())
        ++end;
    bool ok = false;
    const qint64 id = line.left(end).toLongLong(&ok);
    // A number no list can have names none.
    return ok && id <= std::numeric_limits<int>::max() ? int(id) : 0;
}

}  // namespace

int crashMarkerList()
{
    return listOf(markerLines());
}

void offerCrashRecovery(RecoveryHost& w)
{
    ProgramState& s = state();
    s.recoveredInQuickEntry = false;
    if (!QFile::exists(marker())) {
        s.LlistaRecuperada = 0;
        return;
    }
    const QList<QByteArray> lines = markerLines();
    forgetKilledRun(joinedFolder(lines));
    const QString title = QStringLiteral("Continuar...");
    const auto [keptEs, keptCa] = keptTypingSaid();
    if (!ask(w.hostWidget(),
             QStringLiteral("Kestrelog se ha 'colgado' en su última ejecución.\n\n") + keptEs
                 + QStringLiteral("¿Desea continuar en el mismo punto donde estaba antes?"),
             QStringLiteral("Kestrelog s'ha 'penjat' en la darrera execució.\n\n") + keptCa
                 + QStringLiteral("Vol continuar en el mateix punt on estava abans?"),
             title, title))
        return;

    const bool backgroundShown = w.background()->isVisible();
    w.background()->hide();
    w.mainToolBar()->setEnabled(false);
    s.LlistaRecuperada = listOf(lines);
    s.recoveredInQuickEntry = markedInQuickEntry(lines);
    const std::optional<JoinedFolder> joined = joinedFolder(lines);
    QFile::remove(marker());

    bool found = false;
    try {
        // A list of another station's folder is looked for there alone.
        Recordset& lists = w.lists();
        found = s.LlistaRecuperada > 0 && (!joined || rejoin(w, *joined))
                && lists.seek(QStringLiteral("="), {s.LlistaRecuperada});
        if (found) {
            s.ConcursActual = int(lists.integer(QStringLiteral("NUM CONTEST")));
            s.LlistaActual = int(lists.integer(QStringLiteral("ID LLISTA")));
            s.ModeConcurs = QStringLiteral("MODIF");
        }
    } catch (const DbError& e) {
        sayAsIs(w.hostWidget(), MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    if (found && w.openContestHub())
        return;
    // Nothing to go back to: the main window is given back as it was, and no
    // later hub takes the id for a pending recovery.
    s.LlistaRecuperada = 0;
    s.recoveredInQuickEntry = false;
    w.mainToolBar()->setEnabled(true);
    w.background()->setVisible(backgroundShown);
}

void scheduleCrashRecovery(RecoveryHost& w)
{
    // A named one-shot timer, so that whoever waits on start-up can tell
    // when the offer has been made.
    QWidget* host = w.hostWidget();
    auto* timer = host->findChild<QTimer*>(QStringLiteral("Timer1"), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(host);
        timer->setObjectName(QStringLiteral("Timer1"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, host, [&w] { offerCrashRecovery(w); });
    }
    timer->start(10);
}

void installShutdown(RecoveryHost& w)
{
    if (guardOf(w))
        return;
    w.hostWidget()->installEventFilter(new ShutdownGuard(w));
}

bool endProgram(RecoveryHost& w)
{
    installShutdown(w);
    guardOf(w)->skipQuestion = true;
    return w.hostWidget()->close();
}

}  // namespace kx
