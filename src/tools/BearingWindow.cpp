/*
 * Shows a modal dialog that computes the bearing between two locators typed or prepared
 * beforehand. An event filter on both boxes handles Enter, upper-cases the text on leaving and
 * checks it when the user moves on to the other box or the compute button. The bearing itself
 * comes from bearingText, reached through compute, which runs on opening, on the button and on
 * Enter in the second box. The tab order and the focus reasons are part of the logic: changing
 * either alters when boxes are checked and when Enter computes.
 */
#include "tools/BearingWindow.h"

#include "shell/KeySender.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace kx {

const QString BearingWindow::Name = QStringLiteral("Rumbo");

BearingWindow::BearingWindow(const BearingStart& start, QWidget* parent) : QDialog(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Rumbo entre dos QTHs"));
    setModal(true);

    auto* g = new QGridLayout(this);
    const QString captions[] = {QStringLiteral("QTH orígen (4 ó 6 dígitos)"), QStringLiteral("QTH destino (4 ó 6 dígitos)")};
    for (int i = 0; i < 2; ++i) {
        auto* caption = new QLabel(captions[i], this);
        caption->setObjectName(i == 0 ? QStringLiteral("Label1") : QStringLiteral("Label2"));
        g->addWidget(caption, i, 0);
        text1_[i] = new QLineEdit(this);
        setArrayMember(text1_[i], QStringLiteral("Text1"), i);
        text1_[i]->setMaxLength(8);
        // eventFilter sees the box's keys and focus changes before the box does. textEdited
        // reports only the user's own edits, so setText in the constructor and the upper-casing on
        // leaving do not clear the bearing.
        text1_[i]->installEventFilter(this);
        // A bearing stands only beside the locators it was computed for.
        connect(text1_[i], &QLineEdit::textEdited, this, [this] { label4_->clear(); });
        g->addWidget(text1_[i], i, 1);
    }
    auto* label3 = new QLabel(QStringLiteral("Rumbo"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    g->addWidget(label3, 2, 0);
    label4_ = new QLabel(this);
    label4_->setObjectName(QStringLiteral("Label4"));
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    bold.setPointSize(14);
    label4_->setFont(bold);
    g->addWidget(label4_, 2, 1);

    command1_ = new QPushButton(
        QIcon::fromTheme(QStringLiteral("accessories-calculator"), style()->standardIcon(QStyle::SP_DialogApplyButton)),
        QString(), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setToolTip(QStringLiteral("Calcular rumbo"));
    auto* command5 = new QPushButton(
        QIcon::fromTheme(QStringLiteral("system-log-out"), style()->standardIcon(QStyle::SP_DialogCloseButton)),
        QString(), this);
    command5->setObjectName(QStringLiteral("Command5"));
    command5->setToolTip(QStringLiteral("Salir"));
    for (QPushButton* b : {command1_, command5}) {
        // Keeps the dialog from choosing one of these as the button that Enter presses; Enter in a
        // box belongs to eventFilter.
        b->setAutoDefault(false);
        b->setIconSize(QSize(32, 32));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1_);
    buttons->addWidget(command5);
    g->addLayout(buttons, 3, 0, 1, 2);
    setTabOrder(text1_[0], text1_[1]);
    // Enter in the second box sends a Tab and computes only if the focus then lies on this button,
    // so the button must follow that box directly.
    setTabOrder(text1_[1], command1_);
    setTabOrder(command1_, command5);
    enterPressesButtons(this);

    connect(command1_, &QPushButton::clicked, this, &BearingWindow::compute);
    connect(command5, &QPushButton::clicked, this, &QDialog::reject);

    text1_[0]->setText(start.own);
    text1_[1]->setText(start.worked);
    applyWindowTexts(this);
    // With only one locator known the window opens with an empty result and waits for the other.
    if (!start.own.isEmpty() && !start.worked.isEmpty())
        compute();
}

void BearingWindow::compute()
{
    const QString origin = text1_[0]->text();
    const QString destination = text1_[1]->text();
    if (origin.isEmpty() || destination.isEmpty())
        return;
    // A box refused on the way to this button keeps what the label shows.
    if (const std::optional<QString> shown = bearingText(origin, destination)) {
        label4_->setText(*shown);
        // Draws the new bearing at once instead of waiting for the event loop.
        label4_->repaint();
    }
}

bool BearingWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || (box != text1_[0] && box != text1_[1]))
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter moves on as Tab does; once past the second box, the
            // operator has both locators in: it computes.
            EnviarTecles(QStringLiteral("{TAB}"), true);
            // The Tab must already have been handled here. Leaving the box runs the FocusOut
            // branch, which puts the focus back when it refuses the text, so focus on the button
            // means that the second box was accepted.
            if (box == text1_[1] && QApplication::focusWidget() == command1_)
                compute();
            // Handled here, so neither the box nor the dialog acts on the same Enter.
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        selectAllOnceFocused(box, static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::FocusOut: {
        // Runs on every loss of focus, whatever its reason, and before the check below, which
        // therefore sees upper-case text.
        box->setText(box->text().toUpper());
        // Only a move made by the user to the other box or to the compute
        // button checks the box; "Salir", Escape and our own moves do not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        // Qt has already moved the focus when FocusOut arrives, so this is the widget gaining it.
        // It is null when the focus leaves the program, and then nothing is checked.
        QWidget* next = QApplication::focusWidget();
        const bool validates = next == text1_[0] || next == text1_[1] || next == command1_;
        if (byUser && validates) {
            if (const std::optional<LocatorRefusal> no = checkBearingLocator(box->text())) {
                refuse(this, no->es, no->ca);
                // Returning the focus makes the other widget lose it in turn. OtherFocusReason is
                // not among the user's reasons above, so that second FocusOut checks nothing and
                // cannot start another refusal.
                box->setFocus(Qt::OtherFocusReason);
            }
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void registerBearingWindow()
{
    registerDialog(BearingWindow::Name, [](QWidget* owner) {
        // The prepared locators are taken on each opening, so they serve once. Without an owner
        // the main window becomes the parent; exec returns when the dialog closes, and the window
        // is destroyed right after.
        BearingWindow window(takeBearingStart(), owner ? owner : MainWindow::instance());
        window.exec();
    });
}

}  // namespace kx
