/*
 * Handles the clicks of two check boxes of the log window, looked up by object name; a missing box
 * is skipped. install() connects their clicked signals, which Qt emits after the tick has changed,
 * so the handlers read the new state. Ticking the first box may click the second from code, which
 * then runs historyClicked() too.
 */
#include "log/RealTime.h"

#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>

namespace kx::realtime {

namespace {

// The template group of the contests logged in local Spanish time.
constexpr int kLocalTimeGroup = 6;

QCheckBox* box(const LogWindow& log, const char* name)
{
    return log.findChild<QCheckBox*>(QString::fromLatin1(name));
}

}  // namespace

void install(LogWindow& log)
{
    if (QCheckBox* check1 = box(log, "Check1"))
        QObject::connect(check1, &QCheckBox::clicked, &log, [&log] { realTimeClicked(log); });
    if (QCheckBox* check4 = box(log, "Check4"))
        QObject::connect(check4, &QCheckBox::clicked, &log, [&log] { historyClicked(log); });
}

void realTimeClicked(LogWindow& log)
{
    QCheckBox* check1 = box(log, "Check1");
    if (check1 && check1->isChecked()) {
        // Stays empty without a session or after a DbError; an empty optional never equals 6, so
        // no notice is shown and the clock still opens.
        std::optional<int> group;
        try {
            if (log.session())
                group = log.session()->templateGroup();
        } catch (const DbError&) {
            // No template known: no notice.
        }
        if (group == kLocalTimeGroup)
            say(&log, MsgIcon::Information, QStringLiteral("En este concurso el horario es EA y no UTC"),
                QStringLiteral("En aquest concurs l'horari és EA i no UTC"), QStringLiteral("¡Atención!"),
                QStringLiteral("Atenció!"));
        runDialog(QString::fromLatin1(ClockWindow), MainWindow::instance());
        QCheckBox* check4 = box(log, "Check4");
        // click() emits clicked as an operator's click does; setChecked() would change the tick
        // without running historyClicked().
        if (check4 && !check4->isChecked())
            check4->click();
    }
    log.grid()->setFocus();
}

void historyClicked(LogWindow& log)
{
    QCheckBox* check4 = box(log, "Check4");
    if (check4 && !check4->isChecked())
        for (int n : {32, 31, 30})
            log.label(n)->clear();
}

}  // namespace kx::realtime
