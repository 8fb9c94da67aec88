/*
 * Shows a modal table of the QSOs made with one callsign. The registered opener takes the callsign
 * and ID from the log window's current row, and the constructor fills the table from them. Enter
 * in the callsign box goes through list() again with the same ID left out. A DbError from such a
 * search is shown in a message, while one raised during construction passes to whoever opened the
 * dialog.
 */
#include "results/EarlierQsosWindow.h"

#include "log/LogWindow.h"
#include "log/QsoGridModel.h"
#include "results/EarlierQsos.h"
#include "results/QsoTable.h"
#include "shell/Callsigns.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/WindowRoutines.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace kx {

const QString EarlierQsosWindow::Name = QStringLiteral("Info");

namespace {

// The same list makes the table and fills it, so headings and fields stay in step. A column given
// without a kind uses the default one.
const QList<QsoColumn>& columns()
{
    static const QList<QsoColumn> c = {
        {QStringLiteral("Fecha"), QStringLiteral("DATA"), QsoColumn::Date},
        {QStringLiteral("Hora"), QStringLiteral("HORA"), QsoColumn::Time},
        {QStringLiteral("Banda"), QStringLiteral("BANDA")},
        {QStringLiteral("Modo"), QStringLiteral("MODE")},
        {QStringLiteral("QTH Locator"), QStringLiteral("QTH LOCATOR")},
    };
    return c;
}

}  // namespace

EarlierQsosWindow::EarlierQsosWindow(const QString& indicatiuNet, const QVariant& currentId, QWidget* parent)
    : QDialog(parent), currentId_(currentId)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Información"));
    setModal(true);
    resize(480, 320);
    auto* top = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    auto* label1 = new QLabel(QStringLiteral("Otros QSOs con"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    line->addWidget(label1);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    // The filter sees the box's keys and focus changes before the box does.
    text1_->installEventFilter(this);
    line->addWidget(text1_, 1);
    top->addLayout(line);
    qsos_ = makeQsoTable(columns(), this);
    dbGrid1_ = makeQsoGrid(QStringLiteral("DBGrid1"), qsos_, this);
    top->addWidget(dbGrid1_, 1);

    list(indicatiuNet);
    applyWindowTexts(this);
    text1_->setText(indicatiuNet);
}

void EarlierQsosWindow::list(const QString& indicatiuNet)
{
    // A row without a callsign (the new row) has no earlier QSOs.
    if (indicatiuNet.isEmpty()) {
        // Only the rows go; the columns and their headings stay for the next search.
        qsos_->removeRows(0, qsos_->rowCount());
        return;
    }
    // The ID left out remains that of the opening QSO, whatever callsign is typed later.
    const EarlierQsosQuery q = earlierQsos(indicatiuNet, currentId_);
    fillQsoTable(qsos_, columns(), Database::open(QStringLiteral("Contest.mdb")), q.sql, q.params);
}

bool EarlierQsosWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The box keeps the text as typed; the search uses the stored form.
                try {
                    list(IndicatiuNet(text1_->text(), true));
                } catch (const DbError& e) {
                    sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
                }
                // Enter is used up even when the search failed, so neither the box nor the dialog
                // acts on it as well.
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            selectAllOnceFocused(text1_, static_cast<QFocusEvent*>(event)->reason());
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the box only changes the text to capitals; the table waits for Enter.
            text1_->setText(text1_->text().toUpper());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void registerEarlierQsosWindow()
{
    registerDialog(EarlierQsosWindow::Name, [](QWidget* owner) {
        QString call;
        QVariant id;
        MainWindow* m = MainWindow::instance();
        if (auto* log = m ? qobject_cast<LogWindow*>(m->openWindow(LogWindow::Name)) : nullptr) {
            const int row = log->currentRow();
            // A row outside the stored QSOs leaves the callsign empty and the ID null, and the
            // dialog then opens with an empty table. The same happens when there is no main window
            // or no log.
            if (row >= 0 && row < log->qsos()->count()) {
                call = log->qsos()->text(row, QStringLiteral("INDICATIU NET"));
                id = log->qsos()->value(row, QStringLiteral("ID"));
            }
        }
        EarlierQsosWindow window(call, id, owner);
        window.exec();
    });
}

}  // namespace kx
