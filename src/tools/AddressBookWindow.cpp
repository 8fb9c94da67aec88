/*
 * Edits the address book one callsign at a time. Enter in the callsign box runs lookUp(), which
 * fills and shows the address panel; save() and remove() then act on that callsign and return to
 * the empty callsign box through backToCallsign(). current_ holds the callsign looked up and is
 * empty between records, which turns both actions off. isNew_ tells whether the book lacked a
 * record for it.
 */
#include "tools/AddressBookWindow.h"

#include "shell/KeySender.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"
#include "tools/AddressBook.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kx {

const QString AddressBookWindow::Name = QStringLiteral("Indics");

namespace {

// Opened afresh for each operation. The callers do this inside their try blocks, so a failure to
// open is reported like a failed query.
Database contestDb()
{
    return Database::open(QStringLiteral("Contest.mdb"));
}

// Labels count from 1 and boxes from 0: index 2 gives Label3 and member 2 of Text1. The length
// limit set here keeps typed text within the field's size.
QLineEdit* addBox(QFormLayout* form, QWidget* parent, int index, const QString& caption, int size)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(index + 1));
    auto* box = new QLineEdit(parent);
    setArrayMember(box, QStringLiteral("Text1"), index);
    box->setFont(QFont(QStringLiteral("Verdana")));
    box->setMaxLength(size);
    form->addRow(label, box);
    return box;
}

}  // namespace

AddressBookWindow::AddressBookWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Archivo indicativos"));
    setProperty(OwnWindowProperty, true);
    if (MainWindow* m = MainWindow::instance())
        m->background()->hide();

    auto* v = new QVBoxLayout(this);
    auto* picture1 = new QWidget(this);
    picture1->setObjectName(QStringLiteral("Picture1"));
    auto* top = new QFormLayout(picture1);
    callsign_ = addBox(top, picture1, 0, QStringLiteral("Indicativo"), addressbook::CallsignSize);
    // The window sees the Enter key of its boxes through eventFilter().
    callsign_->installEventFilter(this);
    v->addWidget(picture1);

    picture2_ = new QWidget(this);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    auto* form = new QFormLayout(picture2_);
    const QString captions[] = {QStringLiteral("Nombre"),    QStringLiteral("Dirección"), QStringLiteral("Código Postal"),
                                QStringLiteral("Población"), QStringLiteral("Provincia"), QStringLiteral("País"),
                                QStringLiteral("e-mail")};
    // Captions, sizes and boxes share the order of addressbook::fields(). Box numbers start at 2,
    // so the seven fields take 2 to 8 and number 1 is unused.
    for (int i = 0; i < 7; ++i) {
        QLineEdit* box = addBox(form, picture2_, i + 2, captions[i], addressbook::fieldSizes().at(i));
        box->setMinimumWidth(320);
        box->installEventFilter(this);
        address_.append(box);
    }
    auto* command3 = new QPushButton(
        QIcon::fromTheme(QStringLiteral("document-save"), style()->standardIcon(QStyle::SP_DialogSaveButton)), QString(),
        picture2_);
    command3->setObjectName(QStringLiteral("Command3"));
    auto* command1 = new QPushButton(
        QIcon::fromTheme(QStringLiteral("edit-delete"), style()->standardIcon(QStyle::SP_TrashIcon)), QString(),
        picture2_);
    command1->setObjectName(QStringLiteral("Command1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {command3, command1}) {
        b->setIconSize(QSize(32, 32));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    form->addRow(buttons);
    // The window opens with the address's room, so a look-up shows the
    // address in place rather than growing the window off its centre.
    QSizePolicy keepRoom = picture2_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    picture2_->setSizePolicy(keepRoom);
    picture2_->hide();
    v->addWidget(picture2_);
    v->addStretch();

    // Enter moves on by sending a Tab, so this chain also sets where Enter leads: through the
    // fields, then to the save button and the delete button.
    for (int i = 0; i + 1 < address_.size(); ++i)
        setTabOrder(address_.at(i), address_.at(i + 1));
    setTabOrder(address_.last(), command3);
    setTabOrder(command3, command1);
    connect(command3, &QPushButton::clicked, this, &AddressBookWindow::save);
    connect(command1, &QPushButton::clicked, this, &AddressBookWindow::remove);
    callsign_->setFocus();
    // It has no "Salir": Esc closes it as its frame does, a record not yet saved left unwritten.
    onEscape(this, [this] { close(); });
}

// Turns a box number into its widget: 0 is the callsign, 2 to 8 are the address fields, and 1 or a
// number out of range gives null.
QLineEdit* AddressBookWindow::box(int index) const
{
    if (index == 0)
        return callsign_;
    return index >= 2 && index - 2 < address_.size() ? address_.at(index - 2) : nullptr;
}

void AddressBookWindow::lookUp()
{
    // " xq1ab " becomes "XQ1AB", both in the box and as the key, so that one station is not filed
    // under several spellings.
    const QString call = callsign_->text().trimmed().toUpper();
    callsign_->setText(call);
    // The callsign is the record's key: there is nothing to look up without one.
    if (call.isEmpty())
        return;
    try {
        const std::optional<QStringList> found = addressbook::find(contestDb(), call);
        // State changes only after the query has succeeded; an error leaves the previous record
        // and its fields as they were.
        isNew_ = !found;
        current_ = call;
        // A callsign not in the book gets blank fields, which also wipes the address of the one
        // shown before.
        for (int i = 0; i < address_.size(); ++i)
            address_.at(i)->setText(found ? found->at(i) : QString());
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        return;
    }
    picture2_->show();
    address_.first()->setFocus();
}

// Writes under current_, not the text now in the callsign box, so editing that box after a look-up
// does not move the address to another callsign. On an error the panel stays open with what was
// typed.
void AddressBookWindow::save()
{
    if (current_.isEmpty())
        return;
    QStringList values;
    for (const QLineEdit* b : address_)
        values.append(b->text());
    try {
        addressbook::save(contestDb(), current_, values);
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        return;
    }
    backToCallsign();
}

void AddressBookWindow::remove()
{
    if (current_.isEmpty())
        return;
    // The question and its title are each given in Spanish and in Catalan.
    if (!ask(this, QStringLiteral("Quieres borrar a ") + current_ + QStringLiteral("?"),
             QStringLiteral("Vols esborrar a ") + current_ + QStringLiteral("?"), QStringLiteral("Borrar indicativo"),
             QStringLiteral("Esborrar indicatiu"), MsgAnswer::No))
        return;
    // A callsign that was never stored has nothing to delete; the typed address is just dropped.
    if (!isNew_) {
        try {
            addressbook::remove(contestDb(), current_);
        } catch (const DbError& e) {
            sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
            return;
        }
    }
    backToCallsign();
}

void AddressBookWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centred on the first show only, so a window the user has moved stays put when shown again.
    if (centred_)
        return;
    centred_ = true;
    // Placed once its frame has its size.
    QTimer::singleShot(0, this, [this] { CentrarForm(this); });
}

void AddressBookWindow::backToCallsign()
{
    // With no current callsign, save() and remove() return at once until the next look-up.
    current_.clear();
    isNew_ = false;
    picture2_->hide();
    callsign_->clear();
    callsign_->setFocus();
}

// Enter looks up in the callsign box and moves to the next control in an address box. Both cases
// return true, so the key goes no further; other keys and other widgets get the default handling.
bool AddressBookWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (watched == callsign_)
                lookUp();
            else if (address_.contains(qobject_cast<QLineEdit*>(watched)))
                EnviarTecles(QStringLiteral("{TAB}"));
            else
                return QWidget::eventFilter(watched, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the main window the name and a way to build the window; each call of the factory makes a
// new one.
void registerAddressBookWindow()
{
    MainWindow::registerWindow(AddressBookWindow::Name, [] { return new AddressBookWindow; });
}

}  // namespace kx
