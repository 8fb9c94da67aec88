/*
 * Shows the operator what was changed in a contest's definition and has the stored QSOs
 * recalculated before the window can be left. finishDefinition completes the wizard, copies the
 * resulting changes into its list and, if there are any, opens ChangeListWindow modally. The
 * button there passes the change codes to ChangeList::apply, whose progress calls drive the bar.
 * The flags running_ and applied_ tie the handlers together: they block a second run and hold the
 * window open until the work is done.
 */
#include "contest/ChangeListWindow.h"

#include "contest/WizardFinish.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kx {

namespace {

const char kHeading[] = "De este concurso ha modificado los siguientes conceptos:";

QLabel* label(const QString& name, const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

}  // namespace

ChangeListWindow::ChangeListWindow(int numContest, QList<ChangeItem> items, QWidget* parent)
    : QDialog(parent), numContest_(numContest), items_(std::move(items))
{
    setObjectName(QStringLiteral("QuinsCanvis"));
    setWindowTitle(QStringLiteral("Cambios realizados al concurso"));
    setModal(true);
    auto* v = new QVBoxLayout(this);

    auto* frame1 = new QFrame;
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setFrameShape(QFrame::StyledPanel);
    auto* top = new QHBoxLayout(frame1);
    auto* image1 = label(QStringLiteral("Image1"), QString());
    image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* label4 = label(QStringLiteral("Label4"), QString::fromUtf8("¡ATENCION!"));
    QFont bold = label4->font();
    bold.setBold(true);
    label4->setFont(bold);
    top->addWidget(image1);
    top->addWidget(label4, 1);
    v->addWidget(frame1);

    v->addWidget(label(QStringLiteral("Label1"), QString::fromLatin1(kHeading)));
    // A hidden member 0 of the array Label3; the visible lines are numbered from 1.
    auto* model = label(QStringLiteral("Label3_0"), QString::fromLatin1(kHeading));
    setArrayMember(model, QStringLiteral("Label3"), 0);
    model->hide();
    v->addWidget(model);
    // The layout is placed now and filled last, so the lines appear under the heading although
    // they are created after everything else.
    auto* lines = new QVBoxLayout;
    v->addLayout(lines);

    v->addWidget(label(QStringLiteral("Label2"), QStringLiteral("Estas modificaciones implican que el concurso se recalcule.")));
    progressBar1_ = new QProgressBar;
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setValue(0);
    v->addWidget(progressBar1_);
    command3_ = new QPushButton(QStringLiteral("Ok"));
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command3_);
    v->addLayout(buttons);
    connect(command3_, &QPushButton::clicked, this, &ChangeListWindow::Command3_Click);
    enterPressesButtons(this);

    applyWindowTexts(this);
    // The lines are added after the captions are applied: as members of the
    // array Label3 they would otherwise all get the heading's translation.
    for (int i = 0; i < items_.size(); ++i) {
        auto* line = label(QStringLiteral("Label3_%1").arg(i + 1), QStringLiteral("*  ") + items_.at(i).text);
        setArrayMember(line, QStringLiteral("Label3"), i + 1);
        lines->addWidget(line);
    }
}

void ChangeListWindow::progress(int done, int total)
{
    // The maximum goes first because QProgressBar ignores a value outside its range: with the
    // initial maximum of 100, a value of 120 out of 250 would be lost.
    progressBar1_->setMaximum(total);
    progressBar1_->setValue(done);
    // The work runs inside the click handler, so the bar repaints only if events are processed
    // here. Clicks and close requests can arrive too, which is why the handlers check running_ and
    // applied_.
    QCoreApplication::processEvents();
}

void ChangeListWindow::Command3_Click()
{
    if (running_ || applied_)
        return;
    QList<int> codes;
    for (const ChangeItem& item : std::as_const(items_))
        codes << item.code;
    running_ = true;
    command3_->setEnabled(false);
    ChangeOutcome outcome;
    try {
        // Opening the database is inside the try as well, so a failure there also gives the button
        // back.
        outcome = ChangeList(Database::open(QStringLiteral("Contest.mdb")), numContest_, codes)
                      .apply([this](int done, int total) { progress(done, total); });
    } catch (const DbError& e) {
        // Nothing was changed: the button stays for another try.
        running_ = false;
        command3_->setEnabled(true);
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        return;
    }
    running_ = false;
    // Another recount held the lock and nothing was done; the window stays open, without a
    // message, for another try.
    if (!outcome.applied) {
        command3_->setEnabled(true);
        return;
    }
    // Set before the messages appear, so from here on a further click does nothing and closing is
    // allowed.
    applied_ = true;
    reportChangesApplied(this, outcome);
    accept();
}

void ChangeListWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer delays the click until control is back in the event loop, so the run, which
    // ends in accept(), does not start inside the show event.
    if (ChangeListAutoApply::active())
        QTimer::singleShot(0, command3_, &QPushButton::click);
}

// Refuses to close until the changes are applied, because the definition is already saved and the
// stored QSOs do not match it yet.
void ChangeListWindow::closeEvent(QCloseEvent* event)
{
    if (applied_)
        event->accept();
    else
        event->ignore();
}

// Escape reaches a dialog through reject() and not through closeEvent, so the same rule is needed
// here.
void ChangeListWindow::reject()
{
    if (applied_)
        QDialog::reject();
}

// A count and not a flag, so that these objects can nest: when the inner of two ends, the depth
// falls from 2 to 1 and the outer one still holds.
ChangeListAutoApply::ChangeListAutoApply()
{
    ++depth_;
}

ChangeListAutoApply::~ChangeListAutoApply()
{
    --depth_;
}

void finishDefinition(QWidget* wizard, QListWidget* list1, const Database& db, int numContest, bool isNew,
                      const DefinitionSnapshot& before)
{
    QList<ChangeItem> items;
    try {
        items = WizardFinish(db, numContest, isNew, before).finish(state().Idioma);
    } catch (const DbError& e) {
        // On failure the wizard's list keeps its earlier lines, as it is cleared only after
        // finish() has succeeded.
        sayAsIs(wizard, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        return;
    }
    list1->clear();
    for (const ChangeItem& item : items) {
        auto* line = new QListWidgetItem(item.text, list1);
        // The code travels with the line as user data, so it can be read back without parsing the
        // text.
        line->setData(Qt::UserRole, item.code);
    }
    if (items.isEmpty())
        return;
    ChangeListWindow window(numContest, items, wizard);
    // Blocks until the window is left; the result is not needed, since it can be left only once
    // the changes are applied.
    window.exec();
}

}  // namespace kx
