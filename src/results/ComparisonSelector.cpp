/*
 * Lets the user pick contests from a list and hands their numbers to the comparison window. The
 * constructor builds the widgets, closes two other windows and fills the list; each sort button
 * fills it again in another order. Ok, Enter and a double click all end in confirm(), which checks
 * the count, writes the numbers to the shared program state, closes the selector and opens the
 * comparison.
 */
#include "results/ComparisonSelector.h"

#include "contest/ContestSelector.h"
#include "contest/WizardWindow.h"
#include "shell/Formats.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace kx {

const QString ComparisonSelector::Name = QStringLiteral("SelCompara");

namespace {

constexpr int kNameWidth = 60;
constexpr int kMin = 2;
constexpr int kMax = 4;

// The name in a column of 60 characters (a longer one in full) and the date.
QString selectorLine(const ContestEntry& e)
{
    return formatText(e.denominacio, QStringLiteral("!") + QString(kNameWidth, QLatin1Char('@')))
        + formatDate(e.data);
}

}  // namespace

ComparisonSelector::ComparisonSelector(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Selección de concursos a comparar"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* outer = new QVBoxLayout(this);
    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    outer->addWidget(frame1);
    auto* g = new QGridLayout(frame1);

    auto* label1 = new QLabel(QStringLiteral("Seleccione concursos a comparar (mínimo 2, máximo 4)"), frame1);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setStyleSheet(QStringLiteral("QLabel { color: #0000FF; background: #FFFFFF; font-weight: bold; }"));
    g->addWidget(label1, 0, 0, 1, 2);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Widths are reckoned in characters of the list's fixed font so that the heads stay over their
    // columns: at 8 pixels a character the name button is 60 * 8 + 6 = 486 wide.
    const int charWidth = QFontMetrics(fixed).horizontalAdvance(QLatin1Char('M'));
    auto* command1 = new QPushButton(QStringLiteral("Nombre del concurso"), frame1);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setToolTip(QStringLiteral("\"Click\" para ordenar por nombre"));
    auto* command2 = new QPushButton(QStringLiteral("Fecha"), frame1);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setToolTip(QStringLiteral("\"Click\" para ordenar por fecha"));
    // The buttons head the list's two columns.
    command1->setFixedWidth(charWidth * kNameWidth + 6);
    command2->setMinimumWidth(charWidth * 9);
    auto* heads = new QHBoxLayout;
    heads->setSpacing(0);
    heads->addWidget(command1);
    heads->addWidget(command2, 1);
    g->addLayout(heads, 1, 0);

    list_ = new QListWidget(frame1);
    list_->setObjectName(QStringLiteral("List1"));
    list_->setFont(fixed);
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->installEventFilter(this);
    list_->setMinimumWidth(charWidth * (kNameWidth + 9) + 30);
    list_->setMinimumHeight(QFontMetrics(fixed).height() * 14);
    g->addWidget(list_, 2, 0);

    command3_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Ok"), frame1);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setEnabled(false);
    auto* command5 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Salir"), frame1);
    command5->setObjectName(QStringLiteral("Command5"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(command3_);
    buttons->addStretch();
    buttons->addWidget(command5);
    g->addLayout(buttons, 2, 1);

    // keepWhenEmpty is true for both sort buttons: if the new reading finds no contests, the lines
    // already shown stay.
    connect(command1, &QPushButton::clicked, this,
            [this] { fill(static_cast<int>(clickSortByName(nameDirection_)), true); });
    connect(command2, &QPushButton::clicked, this,
            [this] { fill(static_cast<int>(clickSortByDate(dateDirection_)), true); });
    connect(list_, &QListWidget::itemSelectionChanged, this, &ComparisonSelector::updateOk);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        if (list_->currentItem() && !list_->currentItem()->text().isEmpty())
            confirm();
    });
    connect(command3_, &QPushButton::clicked, this, &ComparisonSelector::confirm);
    connect(command5, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    onEscape(this, [command5] { command5->click(); });

    if (MainWindow* m = MainWindow::instance()) {
        m->background()->hide();
        enableMainToolbar(false);
        // Closing the new-contest selector enables the toolbar again.
        m->closeWindow(QStringLiteral("SelPre"));
        m->closeWindow(QStringLiteral("BorraContest"));
    }
    fill(static_cast<int>(ContestOrder::NewestFirst), false);
    applyWindowTexts(this);
    opensOnList(list_);
}

// Fills the list anew in the given order. The selection is lost with the old items, so a sort
// after picking means picking again, and updateOk() then turns Ok off.
void ComparisonSelector::fill(int order, bool keepWhenEmpty)
{
    const QList<ContestEntry> entries =
        listContests(Database::open(QStringLiteral("Contest.mdb")), static_cast<ContestOrder>(order));
    if (entries.isEmpty() && keepWhenEmpty)
        return;
    list_->clear();
    for (const ContestEntry& e : entries) {
        auto* item = new QListWidgetItem(selectorLine(e), list_);
        // confirm() reads the contest number back from here, not from the text.
        item->setData(Qt::UserRole, e.numContest);
    }
    updateOk();
}

int ComparisonSelector::selectedCount() const
{
    return static_cast<int>(list_->selectedItems().size());
}

// Tests only the lower bound: with five contests selected Ok stays enabled and confirm() refuses
// them with a message.
void ComparisonSelector::updateOk()
{
    command3_->setEnabled(selectedCount() >= kMin);
}

// A refusal leaves the selector open and the selection as it was, so the user can correct it;
// nothing is written to the program state until both bounds hold.
void ComparisonSelector::confirm()
{
    const int chosen = selectedCount();
    if (chosen > kMax) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("Como máximo se pueden seleccionar 4 concursos"),
            QStringLiteral("Com a màxim es poden seleccionar 4 concursos"), QStringLiteral("Atención"),
            QStringLiteral("Atenció!"));
        return;
    }
    // Enter and a double click confirm whatever is selected: a comparison
    // needs two contests at least.
    if (chosen < kMin) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("Seleccione concursos a comparar (mínimo 2, máximo 4)"),
            QStringLiteral("Seleccioni concursos a comparar (mínim 2, màxim 4)"), QStringLiteral("Atención"),
            QStringLiteral("Atenció!"));
        return;
    }
    // Goes by row instead of selectedItems(), whose order is not tied to the rows. With contests
    // 12, 7 and 9 listed and the first and last selected, the result is "12*9".
    QStringList numbers;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected())
            numbers << QString::number(list_->item(i)->data(Qt::UserRole).toInt());
    // Must be written before the comparison window is shown: its constructor reads this text,
    // splits it at each "*" and empties it.
    state().ConcursosComparats = numbers.join(QLatin1Char('*'));
    // The selector is deleted on closing, so nothing after this point uses its members.
    MainWindow::closeChild(this);
    showNamedWindow(QStringLiteral("Compara"));
}

void ComparisonSelector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing centres the window; a later one leaves it where the user put it.
    if (!centred_)
        centreWhenShown(this);
    centred_ = true;
}

void ComparisonSelector::closeEvent(QCloseEvent* event)
{
    // Done here rather than in the buttons, so that each way of closing the window gives the
    // toolbar back.
    enableMainToolbar(true);
    event->accept();
}

bool ComparisonSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (list_->currentItem() && !list_->currentItem()->text().isEmpty())
                confirm();
            // Enter is consumed even when nothing was confirmed, so the list does not see the key.
            // Other keys go on to it, which keeps moving and selecting by keyboard.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kx
