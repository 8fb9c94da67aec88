/*
 * Turns the log window into a read-only list of the QSOs picked by the filter in the shared
 * program state. Consulta() first has wellFormed() scan the condition's text, then cuts down the
 * main window's menus and log toolbar, and last loads the grid with the search's SQL and bound
 * values. Without a main window instance only the log window changes.
 */
#include "log/SearchView.h"

#include "log/LogSession.h"
#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolBar>

namespace kx::searchview {

namespace {

void hideWidgetAction(QToolBar* bar, QWidget* w)
{
    // A toolbar shows an added widget through its action, so the action is what must be hidden.
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == w)
            a->setVisible(false);
}

void takeMainWindow(MainWindow& m)
{
    m.mainToolBar()->hide();
    m.logToolBar()->show();
    if (QMenu* file = m.menu(QStringLiteral("M_Archivo")))
        file->menuAction()->setEnabled(false);
    if (QMenu* log = m.menu(QStringLiteral("M_Log"))) {
        log->menuAction()->setEnabled(true);
        log->menuAction()->setVisible(true);
    }
    // Nothing of a search result may be deleted, annulled or charted by list.
    for (const char* item : {"M_BorrarQSO", "M_AnularQSO", "M_Grafic"})
        if (QAction* a = m.menuItem(QString::fromLatin1(item)))
            a->setEnabled(false);
    hideWidgetAction(m.logToolBar(), m.logChooser());
    hideWidgetAction(m.logToolBar(), m.logCaption());
    for (const char* key : {"BORRAR", "ANULAR", "GRAFICA", "TACLOG"})
        if (QAction* a = MainWindow::button(m.logToolBar(), QString::fromLatin1(key)))
            a->setVisible(false);
    if (QAction* qsl = MainWindow::button(m.logToolBar(), QStringLiteral("QSL")))
        qsl->setVisible(true);
}

}  // namespace

bool wellFormed(const QsoFilter& filter)
{
    qsizetype marks = 0;
    bool quoted = false;
    QChar previous;
    for (const QChar c : filter.where) {
        // A doubled quote flips the state twice and leaves it as it was: in 'a''b?' the ? stays
        // quoted and is not counted.
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == u';' || (previous == u'-' && c == u'-') || (previous == u'/' && c == u'*'))
                return false;
            if (c == u'?')
                ++marks;
        }
        // Updated inside quotes too: in 'a-'- the last dash follows the closing quote, so the two
        // dashes do not count as a comment.
        previous = c;
    }
    return !quoted && marks == filter.params.size();
}

void Consulta(LogWindow& log)
{
    const QsoFilter& filter = state().FiltreQSOs;
    // Checked before any widget is touched, so a malformed filter leaves both windows as they
    // were.
    if (!wellFormed(filter))
        throw DbError(QStringLiteral("The selection of QSOs is not well formed: %1").arg(filter.where));
    if (MainWindow* m = MainWindow::instance())
        takeMainWindow(*m);
    if (auto* frame2 = log.findChild<QGroupBox*>(QStringLiteral("Frame2")))
        frame2->hide();
    QsoGridModel* qsos = log.qsos();
    qsos->setSource(Database::open(QStringLiteral("Contest.mdb")), LogSession::searchSql(filter), filter.params, true);
    log.grid()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (qsos->rowCount() > 0)
        log.grid()->setCurrentIndex(qsos->index(0, 0));
}

}  // namespace kx::searchview
