/*
 * Lets the operator correct the program clock by typing the right time and date. On opening it
 * reads the stored offset, applies it to the computer's clock and fills both boxes; that offset
 * and that moment are kept until "Ok". storeOffset then parses the boxes, works out the offset to
 * store from the kept values and a fresh reading of the computer's clock, and closes. The
 * computer's clock itself is only read.
 */
#include "tools/ClockOffsetWindow.h"

#include "shell/Formats.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "tools/ProgramClock.h"

#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kx {

const QString ClockOffsetWindow::Name = QStringLiteral("HoraUTC");

namespace {

Database contestDb()
{
    return Database::open(QStringLiteral("Contest.mdb"));
}

}  // namespace

// An empty function, the default, selects the real computer clock. The test reads the parameter
// before it is moved into the member of nearly the same name.
ClockOffsetWindow::ClockOffsetWindow(QWidget* parent, std::function<QDateTime()> computerClock)
    : QDialog(parent), computerClock_(computerClock ? std::move(computerClock) : &ProgramClock::computerNow)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Hora"));
    setModal(true);
    // The boxes must exist before showClock fills them.
    build();
    showClock();
    applyWindowTexts(this);
}

void ClockOffsetWindow::build()
{
    setFixedSize(236, 132);
    QFont big;
    big.setPointSize(14);
    big.setBold(true);

    auto* label1 = new QLabel(QStringLiteral("Introduzca hora"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(12, 12, 120, 20);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(12, 34, 90, 30);
    text1_->setFont(big);
    text1_->setAlignment(Qt::AlignCenter);

    auto* label2 = new QLabel(QStringLiteral("Introduzca fecha"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(120, 12, 110, 20);
    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(120, 34, 104, 30);
    text2_->setFont(big);
    text2_->setAlignment(Qt::AlignCenter);

    command3_ = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-ok")), QStringLiteral("Ok"), this);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setGeometry(68, 80, 100, 40);
    // Enter in either box presses this button.
    command3_->setDefault(true);
    connect(command3_, &QPushButton::clicked, this, [this] {
        try {
            // A database error is reported here and does not travel on into Qt's signal handling.
            // As accept has not run by then, the window stays open with what was typed.
            storeOffset();
        } catch (const DbError& e) {
            sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        }
    });

    setTabOrder(text1_, text2_);
    setTabOrder(text2_, command3_);
    text1_->installEventFilter(this);
    text2_->installEventFilter(this);
}

void ClockOffsetWindow::showClock()
{
    try {
        // On an error read_ stays empty, which stands for no known offset.
        read_ = ProgramClock::offset(contestDb());
    } catch (const DbError&) {
        // Without the logging database the computer's clock is shown.
    }
    // Both values are members because storeOffset needs them again, to tell boxes left as shown
    // from boxes retyped.
    shown_ = ProgramClock::at(computerClock_(), read_);
    text1_->setText(formatTime(shown_.time()));
    text2_->setText(formatDate(shown_.date()));
}

bool ClockOffsetWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a box rewrites what it holds in the box's own form; text that
    // is no time or date stays as typed for "Ok" to refuse.
    if (event->type() == QEvent::FocusOut) {
        if (watched == text1_) {
            const QTime t = parseTime(text1_->text());
            if (t.isValid())
                text1_->setText(formatTime(t));
        } else if (watched == text2_) {
            const QDate d = parseDate(text2_->text());
            if (d.isValid())
                text2_->setText(formatDate(d));
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ClockOffsetWindow::storeOffset()
{
    // Parsed again instead of relying on eventFilter: Enter presses "Ok" without the box losing
    // focus, so its text may still be as typed.
    const QTime time = parseTime(text1_->text());
    if (!time.isValid()) {
        refuse(this, QStringLiteral("Introduzca una hora correcta"), QStringLiteral("Introdeixi una hora correcta"));
        return false;
    }
    const QDate date = parseDate(text2_->text());
    if (!date.isValid()) {
        refuse(this, QStringLiteral("Introduzca una fecha correcta"), QStringLiteral("Introdeixi una data correcta"));
        return false;
    }
    // The computer's clock is read anew, since the window may have stood open for a while: 12:05
    // typed when the computer says 12:00 is five minutes apart, whatever it said on opening.
    ProgramClock::setOffset(contestDb(), ProgramClock::offsetToStore(read_, shown_, computerClock_(), date, time));
    // Comes after storing, so an exception from the database leaves the window open.
    accept();
    return true;
}

void registerClockOffsetWindow()
{
    registerDialog(ClockOffsetWindow::Name, [](QWidget* owner) {
        // The window lives only for this call, so each opening reads the stored offset afresh.
        ClockOffsetWindow window(owner);
        window.exec();
    });
}

}  // namespace kx
