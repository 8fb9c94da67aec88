/*
 * Builds the search form, turns its controls into a SearchCriteria and passes the result on to the
 * log window. The controls follow each other through signals and one event filter: entering a
 * criterion's text box ticks the radio button beside it, leaving it upper-cases or checks the
 * text, and date boxes and calendars mirror each other. search() then goes from criteria() through
 * buildSearch() to the program-wide selection, closes the form and opens the log window. closing_
 * silences the filter and blocks a second search or leave, while searched_ tells closeEvent()
 * whether the main toolbar stays disabled.
 */
#include "results/SearchWindow.h"

#include "log/LogWindow.h"
#include "results/Selection.h"
#include "shell/Formats.h"
#include "shell/KeySender.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/WindowRoutines.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kx {

const QString SearchWindow::Name = QStringLiteral("ResuIndic");

namespace {

// The number is the band in MHz and is kept as item data, so 2.3 GHz carries 2300. criteria()
// finds it again through the exact text of the entry.
const struct {
    const char* entry;
    qint64 mhz;
} kBands[] = {{"50 MHz", 50},     {"70 MHz", 70},       {"144 MHz", 144},     {"432 MHz", 432},
              {"1296 MHz", 1296}, {"2.3 GHz", 2300},    {"5.7 GHz", 5700},    {"10 GHz", 10000},
              {"24 GHz", 24000},  {"47 GHz", 47000},    {"76 GHz", 76000}};

const QString kModes = QStringLiteral("SELECT [MODE] FROM [Modes] ORDER BY [MODE]");

}  // namespace

// build() must come first, since the dates below go into controls it creates. Opening the form
// also drops the current contest and disables the toolbar, which closeEvent() gives back unless a
// search was made.
SearchWindow::SearchWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Resúmenes, listados. Criterios de selección"));
    build();
    resize(738, 455);
    CentrarForm(this);

    ProgramState& s = state();
    s.ConcursActual = 0;
    if (MainWindow* m = MainWindow::instance()) {
        m->background()->hide();
        m->mainToolBar()->setEnabled(false);
    }
    const QDate today = QDate::currentDate();
    const QDate newYear(today.year(), 1, 1);
    dia1_->setSelectedDate(newYear);
    text_[4]->setText(formatDate(newYear));
    dia2_->setSelectedDate(today);
    // Set directly because a new calendar already has today selected, so selecting it again emits
    // no selectionChanged and the box would stay empty.
    text_[7]->setText(formatDate(today));
    applyWindowTexts(this);
}

// The indexes of text_ and option_ are the numbers in the object names, so slot 0 of both arrays
// stays null. The unrestricted choices, each preset, are options 1, 4, 5, 8, 9, 12 and 13.
void SearchWindow::build()
{
    auto* top = new QVBoxLayout(this);
    auto* label1 = new QLabel(QStringLiteral("Seleccionar los QSOs según los siguentes parámetros:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAlignment(Qt::AlignCenter);
    label1->setStyleSheet(QStringLiteral("QLabel { color: #0000FF; background: #FFFFFF; font-weight: bold; }"));
    top->addWidget(label1);

    // A maxLength of 0 leaves the line edit's own limit in place. Installing the filter here is
    // what lets eventFilter() see focus and keys for each box.
    const auto box = [this](int n, QWidget* parent, int maxLength = 0) {
        text_[n] = new QLineEdit(parent);
        text_[n]->setObjectName(QStringLiteral("Text%1").arg(n));
        if (maxLength > 0)
            text_[n]->setMaxLength(maxLength);
        text_[n]->installEventFilter(this);
        return text_[n];
    };
    // Radio buttons exclude each other only among those with the same parent, so both choices of a
    // pair need their frame as parent; given the window instead, the pairs would all form one
    // group.
    const auto option = [this](int n, const QString& caption, QWidget* parent, bool preset = false) {
        option_[n] = new QRadioButton(caption, parent);
        option_[n]->setObjectName(QStringLiteral("Option%1").arg(n));
        option_[n]->setChecked(preset);
        return option_[n];
    };
    const auto frame = [](int n, const QString& caption, QWidget* parent) {
        auto* f = new QGroupBox(caption, parent);
        f->setObjectName(QStringLiteral("Frame%1").arg(n));
        return f;
    };

    // Dates.
    auto* dates = new QHBoxLayout;
    const auto dateColumn = [&](int label, const QString& caption, const QString& calendar, int textBox) {
        auto* column = new QVBoxLayout;
        auto* l = new QLabel(caption, this);
        l->setObjectName(QStringLiteral("Label%1").arg(label));
        column->addWidget(l);
        auto* cal = new QCalendarWidget(this);
        cal->setObjectName(calendar);
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        cal->setLocale(state().Idioma == 0 ? QLocale(QLocale::Spanish, QLocale::Spain)
                                           : QLocale(QLocale::Catalan, QLocale::Spain));
        column->addWidget(cal);
        column->addWidget(box(textBox, this));
        dates->addLayout(column);
        return cal;
    };
    dia1_ = dateColumn(4, QStringLiteral("Desde el día..."), QStringLiteral("Dia1"), 4);
    dia2_ = dateColumn(5, QStringLiteral("Hasta el día..."), QStringLiteral("Dia2"), 7);
    // Both signals are needed: a click on the day already selected emits clicked but no
    // selectionChanged, and it must still replace whatever was typed in the box. selectionChanged
    // covers moves made with the keyboard.
    connect(dia1_, &QCalendarWidget::clicked, this, [this](QDate d) { text_[4]->setText(formatDate(d)); });
    connect(dia1_, &QCalendarWidget::selectionChanged, this,
            [this] { text_[4]->setText(formatDate(dia1_->selectedDate())); });
    connect(dia2_, &QCalendarWidget::clicked, this, [this](QDate d) { text_[7]->setText(formatDate(d)); });
    connect(dia2_, &QCalendarWidget::selectionChanged, this,
            [this] { text_[7]->setText(formatDate(dia2_->selectedDate())); });

    auto* buttons = new QVBoxLayout;
    command2_ = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-ok")), QStringLiteral("OK"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    command1_ = new QPushButton(QIcon::fromTheme(QStringLiteral("application-exit")), QStringLiteral("Salir"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    for (QPushButton* b : {command2_, command1_}) {
        b->setMinimumHeight(40);
        b->installEventFilter(this);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    dates->addLayout(buttons);
    top->addLayout(dates);
    connect(command2_, &QPushButton::clicked, this, &SearchWindow::search);
    connect(command1_, &QPushButton::clicked, this, &SearchWindow::leave);
    onEscape(this, [this] { leave(); });

    auto* criteria = new QGridLayout;
    // The correspondent.
    QGroupBox* frame9 = frame(9, QStringLiteral("Parámetros del corresponsal"), this);
    auto* frame9Layout = new QHBoxLayout(frame9);
    QGroupBox* frame2 = frame(2, QStringLiteral("Indicativo corresponsal"), frame9);
    auto* f2 = new QVBoxLayout(frame2);
    f2->addWidget(option(1, QStringLiteral("Todos los indicativos"), frame2, true));
    f2->addWidget(option(2, QStringLiteral("Un indicativo (o una parte)"), frame2));
    f2->addWidget(box(1, frame2));
    frame9Layout->addWidget(frame2);
    QGroupBox* frame4 = frame(4, QStringLiteral("QTH del corresponsal"), frame9);
    auto* f4 = new QVBoxLayout(frame4);
    f4->addWidget(option(5, QStringLiteral("Cualquier QTH"), frame4, true));
    f4->addWidget(option(6, QStringLiteral("Este QTH locator (4 letras)"), frame4));
    f4->addWidget(box(3, frame4, 4));
    frame9Layout->addWidget(frame4);
    criteria->addWidget(frame9, 0, 0);

    // The own station.
    QGroupBox* frame5 = frame(5, QStringLiteral("Parámetros propios"), this);
    auto* frame5Layout = new QHBoxLayout(frame5);
    QGroupBox* frame3 = frame(3, QStringLiteral("Mi QTH"), frame5);
    auto* f3 = new QVBoxLayout(frame3);
    f3->addWidget(option(4, QStringLiteral("Cualquier QTH"), frame3, true));
    f3->addWidget(option(3, QStringLiteral("Este QTH locator (4 ó 6 letras)"), frame3));
    f3->addWidget(box(2, frame3, 6));
    frame5Layout->addWidget(frame3);
    QGroupBox* frame7 = frame(7, QStringLiteral("Mi indicativo"), frame5);
    auto* f7 = new QVBoxLayout(frame7);
    f7->addWidget(option(12, QStringLiteral("Todos los indicativos usados en concurso"), frame7, true));
    f7->addWidget(option(11, QStringLiteral("Indicativo (sin /P ni /M)"), frame7));
    f7->addWidget(box(6, frame7));
    frame5Layout->addWidget(frame7);
    criteria->addWidget(frame5, 0, 1);

    // Band, mode and distance.
    auto* lower = new QHBoxLayout;
    QGroupBox* frame1 = frame(1, QStringLiteral("Banda"), this);
    auto* f1 = new QVBoxLayout(frame1);
    f1->addWidget(option(13, QStringLiteral("Todas"), frame1, true));
    auto* bandLine = new QHBoxLayout;
    bandLine->addWidget(option(14, QString(), frame1));
    dbCombo2_ = new QComboBox(frame1);
    dbCombo2_->setObjectName(QStringLiteral("DBCombo2"));
    dbCombo2_->setEditable(true);
    for (const auto& b : kBands)
        dbCombo2_->addItem(QString::fromLatin1(b.entry), b.mhz);
    // The first item added to an empty combo box becomes current; without this reset the form
    // would open with 50 MHz showing.
    dbCombo2_->setCurrentIndex(-1);
    dbCombo2_->setEditText(QString());
    bandLine->addWidget(dbCombo2_, 1);
    f1->addLayout(bandLine);
    lower->addWidget(frame1);

    QGroupBox* frame8 = frame(8, QStringLiteral("Modo transmisión"), this);
    auto* f8 = new QVBoxLayout(frame8);
    f8->addWidget(option(9, QStringLiteral("Todos"), frame8, true));
    auto* modeLine = new QHBoxLayout;
    modeLine->addWidget(option(10, QString(), frame8));
    dbCombo1_ = new QComboBox(frame8);
    dbCombo1_->setObjectName(QStringLiteral("DBCombo1"));
    // A database failure is reported and the form opens all the same, with no modes to choose from
    // but the other criteria usable.
    try {
        for (const QSqlRecord& r : Database::open(QStringLiteral("Contest.mdb")).select(kModes))
            if (!r.value(0).toString().isEmpty())
                dbCombo1_->addItem(r.value(0).toString());
    } catch (const DbError& e) {
        sayAsIs(MainWindow::instance(), MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    dbCombo1_->setCurrentIndex(-1);
    modeLine->addWidget(dbCombo1_, 1);
    f8->addLayout(modeLine);
    lower->addWidget(frame8);

    QGroupBox* frame6 = frame(6, QStringLiteral("QRB"), this);
    auto* f6 = new QVBoxLayout(frame6);
    f6->addWidget(option(8, QStringLiteral("Cualquier QRB"), frame6, true));
    auto* qrbLine = new QHBoxLayout;
    qrbLine->addWidget(option(7, QStringLiteral("Mayor que"), frame6));
    qrbLine->addWidget(box(5, frame6, 4));
    auto* label3 = new QLabel(QStringLiteral("Kms."), frame6);
    label3->setObjectName(QStringLiteral("Label3"));
    qrbLine->addWidget(label3);
    f6->addLayout(qrbLine);
    lower->addWidget(frame6);
    criteria->addLayout(lower, 1, 0, 1, 2);
    top->addLayout(criteria);

    // activated comes only from the user's choice, so resetting the combo boxes in code does not
    // tick the buttons.
    connect(dbCombo1_, &QComboBox::activated, this, [this] { option_[10]->setChecked(true); });
    connect(dbCombo2_, &QComboBox::activated, this, [this] { option_[14]->setChecked(true); });
    // setChecked() emits no clicked, so a button ticked by eventFilter() runs none of these
    // handlers. They answer the user's own click, here by emptying the box that no longer counts.
    connect(option_[1], &QRadioButton::clicked, this, [this] { text_[1]->clear(); });
    connect(option_[2], &QRadioButton::clicked, this, [this] {
        text_[1]->setEnabled(true);
        text_[1]->setFocus();
    });
    connect(option_[5], &QRadioButton::clicked, this, [this] { text_[3]->setEnabled(false); });
    connect(option_[6], &QRadioButton::clicked, this, [this] {
        text_[3]->setEnabled(true);
        text_[3]->setFocus();
    });
    connect(option_[8], &QRadioButton::clicked, this, [this] { text_[5]->clear(); });
    connect(option_[12], &QRadioButton::clicked, this, [this] { text_[6]->clear(); });
    connect(option_[13], &QRadioButton::clicked, this, [this] {
        dbCombo2_->setCurrentIndex(-1);
        dbCombo2_->setEditText(QString());
    });

    // text_[4] and text_[7] must stay neighbours in this order, because Enter in a date box is
    // sent on as Tab or Shift+Tab. Tab focus on command1_ or command2_ triggers the button, so
    // their place in the chain matters too.
    const QList<QWidget*> order = {dia1_,      dia2_,      command1_,  command2_,  dbCombo1_, option_[9],
                                   option_[10], text_[5],  option_[8], option_[7], option_[13], option_[14],
                                   option_[12], option_[11], text_[6], option_[4], option_[3], text_[2],
                                   text_[3],   option_[5], option_[6], text_[1],   option_[1], option_[2],
                                   dbCombo2_,  text_[4],   text_[7]};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// True means the value cannot be used. Locators are checked by length alone: JN01 and JN01AB pass
// in text_[2], JN01A does not, and text_[3] takes only four characters or none. Dates must parse,
// and the remaining boxes accept anything.
bool SearchWindow::boxRefused(QLineEdit* box) const
{
    const qsizetype n = box->text().size();
    // An empty box names no locator and is no criterion.
    if (box == text_[2])
        return n != 0 && n != 4 && n != 6;
    if (box == text_[3])
        return n != 0 && n != 4;
    if (box == text_[4] || box == text_[7])
        return !parseDate(box->text()).isValid();
    return false;
}

// The focus is still moving when a FocusOut arrives, and a setFocus() at that moment could be
// undone by the change in progress, so it waits for the event loop. With the box as context, the
// call is dropped if the box is destroyed first.
void SearchWindow::keepFocus(QWidget* box)
{
    QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
}

// An unreadable date brings the focus back without a message. A readable one is rewritten by
// formatDate() and shown in the calendar.
void SearchWindow::dateBoxLeft(QLineEdit* box, QCalendarWidget* calendar)
{
    const QDate d = parseDate(box->text());
    if (!d.isValid()) {
        keepFocus(box);
        return;
    }
    box->setText(formatDate(d));
    // Without the blocker, moving the calendar would emit selectionChanged, whose handler writes
    // the date back into the box being left.
    const QSignalBlocker quiet(calendar);
    calendar->setSelectedDate(d);
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the form moves the focus too; without this test it could raise a locator message or
    // pull the focus back into a window on its way out.
    if (closing_)
        return QWidget::eventFilter(watched, event);
    // Entering a box chooses its option, so typing a value is enough to make it count: text_[1]
    // ticks option 2, text_[2] option 3, text_[3] option 6, text_[5] option 7 and text_[6] option
    // 11.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == text_[1])
            option_[2]->setChecked(true);
        else if (watched == text_[2])
            option_[3]->setChecked(true);
        else if (watched == text_[3])
            option_[6]->setChecked(true);
        else if (watched == text_[5])
            option_[7]->setChecked(true);
        else if (watched == text_[6])
            option_[11]->setChecked(true);
        else if (watched == text_[4] || watched == text_[7])
            selectAllOnceFocused(static_cast<QLineEdit*>(watched), static_cast<QFocusEvent*>(event)->reason());
        // Both buttons act as soon as the keyboard brings the focus to them.
        else if ((watched == command1_ || watched == command2_)
                 && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
            // Queued so that the focus change ends before the form closes. A mouse click arrives
            // with another focus reason and goes through clicked instead; should two requests
            // still meet, closing_ stops the second.
            QTimer::singleShot(0, this, watched == command1_ ? &SearchWindow::leave : &SearchWindow::search);
        }
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to a message box or another window is no leaving.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QWidget::eventFilter(watched, event);
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (box == text_[1] || box == text_[3] || box == text_[6] || box == text_[2])
            box->setText(box->text().toUpper());
        if (box == text_[2] && boxRefused(box)) {
            beep();
            say(this, MsgIcon::Exclamation, QStringLiteral("QTH erróneo"), QStringLiteral("QTH erroni"),
                QStringLiteral("Error"), QStringLiteral("Error"));
            keepFocus(box);
        } else if (box == text_[3] && boxRefused(box)) {
            beep();
            say(this, MsgIcon::Exclamation, QStringLiteral("Debe entre un QTH de 4 letras (JN01 por ejemplo)"),
                QStringLiteral("Ha d'entrar un QTH de 4 lletres (JN01 per exemple)"), QStringLiteral("Error"),
                QStringLiteral("Error"));
            keepFocus(box);
        } else if (box == text_[4]) {
            dateBoxLeft(box, dia1_);
        } else if (box == text_[7]) {
            dateBoxLeft(box, dia2_);
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter moves between the two dates, forward from text_[4] and back from text_[7].
        // Returning true keeps the key from the line edit.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == text_[4] || watched == text_[7])) {
            EnviarTecles(watched == text_[4] ? QStringLiteral("{TAB}") : QStringLiteral("+{TAB}"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The dates always count; each other field is filled only when its option is ticked, so text left
// beside an unticked option does not enter the criteria. The distance is passed on as typed.
SearchCriteria SearchWindow::criteria() const
{
    SearchCriteria c;
    c.first = parseDate(text_[4]->text());
    c.last = parseDate(text_[7]->text());
    if (option_[11]->isChecked())
        c.ownCall = text_[6]->text().toUpper();
    if (option_[3]->isChecked())
        c.ownLocator = text_[2]->text().toUpper();
    if (option_[2]->isChecked())
        c.callPart = text_[1]->text().toUpper();
    if (option_[6]->isChecked())
        c.square = text_[3]->text().toUpper();
    if (option_[14]->isChecked()) {
        c.bandText = dbCombo2_->currentText();
        // Only an entry of the list has a band value; other text names no band.
        const int entry = dbCombo2_->findText(c.bandText);
        // findText() compares the whole text and its case: 144 MHz gives 144, while 144 alone
        // finds nothing and leaves only bandText set.
        if (entry >= 0)
            c.bandMhz = dbCombo2_->itemData(entry).toLongLong();
    }
    if (option_[10]->isChecked())
        c.mode = dbCombo1_->currentText();
    if (option_[7]->isChecked())
        c.minDistance = text_[5]->text();
    return c;
}

// The order matters. The selection is stored before the log window opens, because that window
// works on it; searched_ is set before closeChild(), because closeEvent() tests it to decide about
// the toolbar. No member is used once the form has been closed.
void SearchWindow::search()
{
    if (closing_)
        return;
    for (QLineEdit* box : {text_[2], text_[3], text_[4], text_[7]})
        if (boxRefused(box))
            return;
    const SearchResult result = buildSearch(criteria());
    selection::selectSearch(state(), result.filter, result.description, text_[2]->text().toUpper());
    searched_ = true;
    closing_ = true;
    MainWindow::closeChild(this);
    openLogWindow();
}

void SearchWindow::leave()
{
    if (closing_)
        return;
    closing_ = true;
    MainWindow::closeChild(this);
}

// Sets closing_ itself because a close request can also reach the form without leave() or
// search(), for instance from its window frame.
void SearchWindow::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    // The log window opened on the result gives the toolbar back when it closes.
    if (!searched_)
        if (MainWindow* m = MainWindow::instance())
            m->mainToolBar()->setEnabled(true);
    QWidget::closeEvent(event);
}

void registerSearchWindow()
{
    MainWindow::registerWindow(SearchWindow::Name, []() -> QWidget* { return new SearchWindow; });
}

}  // namespace kx
