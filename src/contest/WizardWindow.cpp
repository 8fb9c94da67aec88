/*
 * Runs the window of the contest wizard, from opening it on the current contest to storing or
 * undoing the changes. openWizard builds the window through makeWizard, whose load() reads the
 * contest, fills the tabs, applies the template's rules and takes a snapshot. The user then moves
 * with next() and previous(), which check a tab before going forward, until finish() stores the
 * values or abandon() puts back what was there. eventFilter turns focus and key events into the
 * checks and writes of the individual boxes. Three flags steer this: loading_ and closing_ silence
 * the focus handling, and specialEditing_ holds the wizard back while a station is pending.
 */
#include "contest/WizardWindow.h"

#include "contest/ChangeListWindow.h"
#include "contest/WizardGrid.h"
#include "shell/KeySender.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace kx {

namespace {

// Exclamation doubles as the fallback, so the function returns an icon for values outside the
// three cases too.
MsgIcon iconOf(WizardMessage::Icon icon)
{
    switch (icon) {
    case WizardMessage::Icon::Question:
        return MsgIcon::Question;
    case WizardMessage::Icon::Information:
        return MsgIcon::Information;
    case WizardMessage::Icon::Exclamation:
        break;
    }
    return MsgIcon::Exclamation;
}

// "Text2(5)" names member 5 of array Text2.
QObject* findControl(const QObject* root, const QString& name)
{
    // Splits the name at the bracket. For "Text2(5)" open is 5 and the size 8, so the array is
    // "Text2" and the index is the 8 - 5 - 2 = 1 character after the bracket, "5". A name without
    // brackets is searched for among the children at every depth.
    const qsizetype open = name.indexOf('(');
    if (open > 0 && name.endsWith(')'))
        return arrayMember(root, name.left(open), name.mid(open + 1, name.size() - open - 2).toInt());
    return root->findChild<QObject*>(name);
}

}  // namespace

WizardWindow::WizardWindow(QWidget* parent) : QWidget(parent)
{
    // openWizard looks for an open wizard under this name, so the two must stay the same.
    setObjectName(QStringLiteral("DGen"));
    setWindowTitle(QStringLiteral("Datos generales"));
    // Closing the window also deletes it, so whoever opened it must not delete it again.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    // The order of the tabs fixes their numbers, which checkTab, next() and moveToTab rely on: 0
    // general data, 1 lists, 4 special stations, 5 comments.
    tabs_->addTab(buildGeneralTab(), QStringLiteral("Datos generales"));
    tabs_->addTab(buildListsTab(), QStringLiteral("Log / Bandas"));
    tabs_->addTab(buildScoringTab(), QStringLiteral("Sistema puntuación"));
    tabs_->addTab(buildMultipliersTab(), QStringLiteral("Multiplicadores"));
    tabs_->addTab(buildSpecialsTab(), QStringLiteral("Estaciones especiales"));
    tabs_->addTab(buildCommentsTab(), QStringLiteral("Comentarios"));
    // Connected after the tabs are in, because adding the first one already changes the current
    // index.
    connect(tabs_, &QTabWidget::currentChanged, this, &WizardWindow::tabClicked);
    // Both mode grids show the same rows.
    connect(factorsModel_, &WizardGridModel::written, qsosPerMultiModel_,
            [this] { qsosPerMultiModel_->setSource(&data_->modes()); });
    connect(qsosPerMultiModel_, &WizardGridModel::written, factorsModel_,
            [this] { factorsModel_->setSource(&data_->modes()); });
    v->addWidget(tabs_);
    // Esc is "Cancelar", with its abandon question.
    onEscape(this, [this] { MainWindow::closeChild(this); });
    // The change list the finish hands to the list of changes; never shown.
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->hide();
    resize(940, 560);
}

WizardWindow::~WizardWindow() = default;

// Gives nullptr when no widget has the name. Most callers use the result at once, so a name passed
// here must match one given to a control.
QWidget* WizardWindow::control(const QString& name) const
{
    return qobject_cast<QWidget*>(findControl(this, name));
}

// Both languages are handed over and say() picks the text; the beep comes before the box opens, as
// the box waits for the user.
void WizardWindow::tell(const WizardMessage& m)
{
    if (m.beep)
        beep();
    say(this, iconOf(m.icon), m.es, m.ca, m.titleEs, m.titleCa);
}

// Anything other than Yes counts as a refusal, and No is passed along with the buttons as the
// preset answer.
bool WizardWindow::ask(const WizardMessage& m)
{
    if (m.beep)
        beep();
    return say(this, iconOf(m.icon), m.es, m.ca, m.titleEs, m.titleCa, MsgButtons::YesNo, MsgAnswer::No)
        == MsgAnswer::Yes;
}

// Rules only take controls away and never enable one. Names without a control are skipped, so a
// rule may mention something this window lacks.
void WizardWindow::applyRules(const ControlRules& rules)
{
    for (const QString& name : rules.disabled)
        if (QWidget* w = control(name))
            w->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void WizardWindow::load()
{
    // Order matters throughout: the contest row gives codi_, codi_ gives the template, and the
    // template feeds the tabs and the rules. A DbError is not caught here but passes to
    // makeWizard, which discards the window.
    ProgramState& s = state();
    valorAnterior_.clear();
    // Setting values and selecting options during the load must not look like the user entering or
    // leaving boxes; eventFilter ignores focus changes until the flag falls.
    loading_ = true;
    finalitzarDemanat_ = false;
    isNew_ = s.ModeConcurs == QLatin1String("ALTA");
    enableMainToolbar(false);
    // Set before the tab changes, as in moveToTab, so that tabClicked accepts the move.
    pasActual_ = 0;
    tabs_->setCurrentIndex(0);

    data_ = std::make_unique<WizardData>(s.ConcursActual);
    const QSqlRecord contest = data_->contestRow();
    codi_ = contest.value(QStringLiteral("CODI PREDEFINIT")).toInt();
    // The caption is translated alone; the contest's name follows it in either language.
    setWindowTitle(QStringLiteral("Datos generales"));
    template_ = data_->templateRow(codi_);

    loadGeneral(contest);
    loadLists();
    loadScoring(contest);
    loadMultipliers(contest);
    // Worked out from the contest's stored values, not from the controls, and applied once the
    // tabs are filled so that loading cannot undo it.
    rules_ = templateRules({codi_, contest.value(QStringLiteral("TIPUS DE CONTROLS")).toInt(),
                            contest.value(QStringLiteral("METODE PUNTUACIO")).toInt(),
                            contest.value(QStringLiteral("TIPUS PUNTUACIO TOTAL")).toInt(),
                            contest.value(QStringLiteral("TIPUS MULTIPLICADORS")).toInt(),
                            contest.value(QStringLiteral("REPETIR MULTIPLICADORS")).toInt(),
                            contest.value(QStringLiteral("REPETIR MULTIPLICADORS PER MODE")).toInt()});
    applyRules(rules_);
    if (rules_.partLocatorColumn) {
        auto* grid = control<QTableView>(QStringLiteral("DBGrid1"));
        // Column 4 of the parts grid holds the locator, shown where the parts have their own.
        grid->setColumnHidden(4, false);
        grid->setColumnWidth(4, 67);
    }
    for (int i : {5, 6, 7}) {
        auto* t = arrayMember<QLineEdit>(this, QStringLiteral("Text2"), i);
        t->setReadOnly(rules_.stationFieldsReadOnly);
        if (rules_.stationFieldsReadOnly)
            t->setCursor(Qt::ForbiddenCursor);
    }
    // Grey text alone marks the label as inactive; FentEspecial and NovaEspecial switch the same
    // colour.
    if (rules_.label12Grey)
        control(QStringLiteral("Label12"))->setStyleSheet(QStringLiteral("color: rgb(128,128,128)"));
    fillSpecialList();
    showSpecial();
    // The whole definition as it stands, to put back on abandon and to tell
    // the finish what changed. A new contest has nothing to put back.
    snapshot_ = isNew_ ? DefinitionSnapshot() : DefinitionSnapshot::take(data_->db(), data_->contest());
    // Lowered before the focus is placed below, so that entering the first box is handled like a
    // normal entry.
    loading_ = false;

    // An existing contest has been through the steps already, so the buttons are opened and the
    // focus goes to one of them. Otherwise the user starts in the first box.
    if (s.ModeConcurs == QLatin1String("MODIF")) {
        for (const char* name : {"Command5", "Command12", "Command16", "Command20", "Command24"})
            control(QString::fromLatin1(name))->setEnabled(true);
        control(QStringLiteral("Command6"))->setFocus();
    } else {
        arrayMember<QLineEdit>(this, QStringLiteral("Text2"), 0)->setFocus();
    }
    if (s.GravarRetols)
        RegistrarRetols(this);
    if (s.Idioma != 0)
        TraduirFormulari(this);
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + contest.value(QStringLiteral("DENOMINACIO")).toString());
}

// Fills the first tab, the comments and the operators grid from the contest row. Members 5, 6 and
// 7 of Text2 are missing from the table because they come from the parts further down.
void WizardWindow::loadGeneral(const QSqlRecord& contest)
{
    const struct {
        int index;
        const char* field;
    } bound[] = {{0, "DENOMINACIO"}, {1, "NOM"}, {2, "DIRECCIO"}, {3, "POBLACIO"}, {4, "PAIS"}, {8, "E-MAIL"}};
    for (const auto& b : bound)
        arrayMember<QLineEdit>(this, QStringLiteral("Text2"), b.index)
            ->setText(contest.value(QString::fromLatin1(b.field)).toString());
    control<QLineEdit>(QStringLiteral("Text9"))->setText(contest.value(QStringLiteral("MATRICULA")).toString());
    control<QLineEdit>(QStringLiteral("Text30"))->setText(contest.value(QStringLiteral("PERIODES")).toString());
    control<QCheckBox>(QStringLiteral("Check3"))->setChecked(contest.value(QStringLiteral("REPETIR QSOS")).toInt() != 0);
    control<QPlainTextEdit>(QStringLiteral("Text10"))->setPlainText(contest.value(QStringLiteral("COMENTARIS")).toString());
    control<QPlainTextEdit>(QStringLiteral("Text11"))
        ->setPlainText(contest.value(QStringLiteral("COMENTARIS FULL RESUM")).toString());

    auto* combo3 = control<QComboBox>(QStringLiteral("Combo3"));
    combo3->clear();
    combo3->addItems(template_.categories);
    const QString category = contest.value(QStringLiteral("CATEGORIA")).toString();
    // The placeholder is ordinary text in the box, so leaveCategory, checkGeneral and
    // definitionValues read it like a category.
    combo3->setEditText(category.isEmpty() ? QStringLiteral("<Seleccionar>") : category);

    // Choosing "Número correlativo" or "No se pasan controles" empties the
    // matrícula box, also when the loading chooses them.
    const int controls = contest.value(QStringLiteral("TIPUS DE CONTROLS")).toInt();
    const char* options[] = {"Option15", "Option16", "Option17"};
    // The stored type counts from 1: type 2 checks options[1], Option16. A value outside 1 to 3
    // leaves the selection alone.
    if (controls >= 1 && controls <= 3)
        control<QRadioButton>(QString::fromLatin1(options[controls - 1]))->setChecked(true);
    if (controls == 2) {
        control(QStringLiteral("Image1"))->show();
        control(QStringLiteral("Label21"))->show();
    }

    // The station's place is that of the first part, except where every part has its own.
    for (int i : {5, 6, 7})
        arrayMember<QLineEdit>(this, QStringLiteral("Text2"), i)->clear();
    const QList<QSqlRecord> parts = data_->contestParts();
    if (codi_ != 1 && !parts.isEmpty()) {
        const QSqlRecord& first = parts.first();
        const struct {
            int index;
            const char* field;
        } place[] = {{5, "QTH LOCATOR"}, {6, "NOM QTH"}, {7, "ALTITUD"}};
        for (const auto& p : place)
            arrayMember<QLineEdit>(this, QStringLiteral("Text2"), p.index)
                ->setText(first.value(QString::fromLatin1(p.field)).toString());
    }

    // New operator rows receive the contest's number here, as the grid itself does not know it.
    // The check refuses nothing and only puts column 1 in upper case.
    data_->operators().requery();
    operatorsModel_->setSource(&data_->operators());
    operatorsModel_->onNewRow = [this](Recordset& rs) { rs.setValue(QStringLiteral("NUM CONTEST"), data_->contest()); };
    operatorsModel_->check = [](int column, const QString& typed) -> std::optional<QVariant> {
        return column == 1 ? QVariant(typed.toUpper()) : QVariant(typed);
    };
}

// Fills the scoring method, its number, the two mode grids and the final score type. Only the
// number belonging to the stored method is shown; with method 1 Text20 gets PUNTS/KM and Text5 is
// left empty.
void WizardWindow::loadScoring(const QSqlRecord& contest)
{
    auto* text20 = control<QLineEdit>(QStringLiteral("Text20"));
    auto* text5 = control<QLineEdit>(QStringLiteral("Text5"));
    const int method = contest.value(QStringLiteral("METODE PUNTUACIO")).toInt();
    {
        // Selecting the stored method is not a choice by the user, so the three buttons stay
        // silent inside this block. The blockers end with it, and later choices signal again.
        const QSignalBlocker b1(control(QStringLiteral("Option1"))), b2(control(QStringLiteral("Option2"))),
            b3(control(QStringLiteral("Option3")));
        if (method >= 1 && method <= 3)
            control<QRadioButton>(QStringLiteral("Option%1").arg(method))->setChecked(true);
    }
    switch (method) {
    case 1:
        text20->setText(numberText(contest.value(QStringLiteral("PUNTS/KM"))));
        text5->clear();
        break;
    case 2:
        text5->setText(numberText(contest.value(QStringLiteral("PUNTS/QSO"))));
        text20->clear();
        break;
    case 3:
        text20->clear();
        text5->clear();
        break;
    default:
        break;
    }

    data_->modes().requery();
    // Both models stand on the same modes recordset, so they get the same handling of new rows and
    // the same check. Only column 2 must be a number; the others are taken as typed.
    for (WizardGridModel* m : {factorsModel_, qsosPerMultiModel_}) {
        m->setSource(&data_->modes());
        m->onNewRow = [this](Recordset& rs) { rs.setValue(QStringLiteral("NUM CONTEST"), data_->contest()); };
        // A number that is not a number brings the old one back, silently.
        m->check = [](int column, const QString& typed) -> std::optional<QVariant> {
            if (column != 2)
                return QVariant(typed);
            const std::optional<double> v = numericValue(typed);
            if (!v)
                return std::nullopt;
            return QVariant(*v);
        };
    }
    factorsModel_->setHeaderData(2, Qt::Horizontal, QStringLiteral("Los QSOs valdrán su valor 'normal' multiplicado por..."),
                                 Qt::DisplayRole);

    const int total = contest.value(QStringLiteral("TIPUS PUNTUACIO TOTAL")).toInt();
    const char* totals[] = {"Option4", "Option18", "Option19"};
    // The totals count from 1 as well: 3 selects Option19, and a value outside the range selects
    // nothing.
    if (total >= 1 && total <= 3)
        control<QRadioButton>(QString::fromLatin1(totals[total - 1]))->setChecked(true);
}

// Turns stored numbers into option names by adding an offset: kind 3 selects Option7 and repeat 2
// selects Option10. Out-of-range values leave these two groups alone, while the choice per mode
// falls to Option12 for everything but 1. definitionValues makes the way back.
void WizardWindow::loadMultipliers(const QSqlRecord& contest)
{
    const int kind = contest.value(QStringLiteral("TIPUS MULTIPLICADORS")).toInt();
    if (kind >= 1 && kind <= 4)
        control<QRadioButton>(QStringLiteral("Option%1").arg(4 + kind))->setChecked(true);
    const int repeat = contest.value(QStringLiteral("REPETIR MULTIPLICADORS")).toInt();
    if (repeat == 1 || repeat == 2)
        control<QRadioButton>(QStringLiteral("Option%1").arg(8 + repeat))->setChecked(true);
    const int perMode = contest.value(QStringLiteral("REPETIR MULTIPLICADORS PER MODE")).toInt();
    control<QRadioButton>(perMode == 1 ? QStringLiteral("Option11") : QStringLiteral("Option12"))->setChecked(true);
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------

void WizardWindow::moveToTab(int k)
{
    // pasActual_ has to change first. setCurrentIndex calls tabClicked at once, and that would
    // return to the old tab if the new one were not recorded yet.
    pasActual_ = k;
    tabs_->setCurrentIndex(k);
}

// Puts a tab clicked by the user back to the current one. The call below triggers this method
// again, this time with index equal to pasActual_, so it ends there. While the form is being
// translated the tabs may change freely.
void WizardWindow::tabClicked(int index)
{
    // Only the wizard's own buttons change tab.
    if (state().TraduintForm || index == pasActual_)
        return;
    tabs_->setCurrentIndex(pasActual_);
}

// Only the general data and the lists have checks of their own; a pending special station is dealt
// with in next().
bool WizardWindow::checkTab(int k)
{
    switch (k) {
    case 0:
        return checkGeneral();
    case 1:
        return checkListsTab();
    default:
        return true;
    }
}

// Leaves tab k, from 0 to 4, if its check passes. Once finishing has been requested no tab is
// shown: the method calls itself with the next number, so each tab is checked in turn, and after
// tab 4 it calls finish(). The first tab that fails ends the chain.
void WizardWindow::next(int k)
{
    // A pending special station is written or dropped before the tab is left.
    if (k == 4 && specialEditing_) {
        // acceptSpecial lowers specialEditing_ only when the station was written. If it is still
        // up, the entry was refused and the user must stay on it.
        acceptSpecial();
        if (specialEditing_)
            return;
    }
    if (!checkTab(k))
        return;
    if (finalitzarDemanat_) {
        if (k == 4)
            finish();
        else
            next(k + 1);
        return;
    }
    moveToTab(k + 1);
    if (state().ModeConcurs == QLatin1String("MODIF")) {
        // One button per tab reached: leaving tab 0 puts the focus on Command11, leaving tab 4 on
        // Command25. The array has five entries, which also limits k.
        static const char* forward[] = {"Command11", "Command15", "Command19", "Command23", "Command25"};
        control(QString::fromLatin1(forward[k]))->setFocus();
    }
}

// Going back checks nothing. k must be at least 1.
void WizardWindow::previous(int k)
{
    moveToTab(k - 1);
}

// Finishes from wherever the user is, but starts the checks at tab 0, so earlier tabs are examined
// again before anything is stored.
void WizardWindow::finishRequested()
{
    finalitzarDemanat_ = true;
    next(0);
}

// ---------------------------------------------------------------------------
// Finishing and abandoning
// ---------------------------------------------------------------------------

DefinitionValues WizardWindow::definitionValues() const
{
    const auto text2 = [this](int i) { return arrayMember<QLineEdit>(this, QStringLiteral("Text2"), i)->text(); };
    // Gives the place, counted from 1, of the checked option, or 0 if none is. With Option18
    // checked, the list Option4, Option18, Option19 gives 2. The names must keep the order used by
    // loadGeneral, loadScoring and loadMultipliers, or a stored choice would come back as another
    // one.
    const auto chosen = [this](std::initializer_list<const char*> options) {
        int n = 0;
        for (const char* o : options) {
            ++n;
            if (control<QRadioButton>(QString::fromLatin1(o))->isChecked())
                return n;
        }
        return 0;
    };
    DefinitionValues v;
    v.denominacio = text2(0);
    v.nom = text2(1);
    v.direccio = text2(2);
    v.poblacio = text2(3);
    v.pais = text2(4);
    v.email = text2(8);
    v.matricula = control<QLineEdit>(QStringLiteral("Text9"))->text();
    // The number of parts is cut to a whole number here, whereas validatePartCount rounds.
    v.periodes = int(leadingNumber(control<QLineEdit>(QStringLiteral("Text30"))->text()));
    v.repetirQsos = control<QCheckBox>(QStringLiteral("Check3"))->isChecked();
    v.comentaris = control<QPlainTextEdit>(QStringLiteral("Text10"))->toPlainText();
    v.comentarisFullResum = control<QPlainTextEdit>(QStringLiteral("Text11"))->toPlainText();
    v.categoria = control<QComboBox>(QStringLiteral("Combo3"))->currentText();
    v.tipusControls = chosen({"Option15", "Option16", "Option17"});
    v.metode = chosen({"Option1", "Option2", "Option3"});
    v.puntsKm = leadingNumber(control<QLineEdit>(QStringLiteral("Text20"))->text());
    v.puntsQso = leadingNumber(control<QLineEdit>(QStringLiteral("Text5"))->text());
    v.puntuacioTotal = chosen({"Option4", "Option18", "Option19"});
    v.multis = chosen({"Option5", "Option6", "Option7", "Option8"});
    v.repetirMultis = chosen({"Option9", "Option10"});
    v.repetirMultisMode = chosen({"Option11", "Option12"});
    v.place = stationPlace();
    return v;
}

// Stores the definition and closes the wizard. If a pending station is refused or the database
// fails, it returns with the window open and ModeConcurs unchanged, so the user can correct and
// try again.
void WizardWindow::finish()
{
    if (specialEditing_) {
        acceptSpecial();
        if (specialEditing_)
            return;
    }
    try {
        data_->store(definitionValues(), codi_);
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        return;
    }
    // The mode and finished_ are set before the window closes because closeEvent asks abandon(),
    // which then lets it go without a question and without undoing what was just stored.
    state().ModeConcurs = QStringLiteral("FINAL");
    finished_ = true;
    closing_ = true;
    // Here, with the definition stored and the wizard still open, the finish
    // goes on: "Default.txt" for a new contest, the changes since snapshot_
    // into list1_ and the list of changes of an edited contest; the contest
    // hub opens once the wizard has gone.
    finishDefinition(this, list1_, data_->db(), data_->contest(), isNew_, snapshot_);
    enableMainToolbar(true);
    MainWindow::closeChild(this);
    openContestHub();
}

// Returns true when the window may close. If the user confirms, a new contest is deleted and an
// edited one is restored from the snapshot taken by load(). A database error in doing so is
// reported, and the window closes all the same.
bool WizardWindow::abandon()
{
    if (finished_ || state().ModeConcurs == QLatin1String("FINAL"))
        return true;
    if (!ask(abandonQuestion()))
        return false;
    // Raised as soon as the answer is known, so focus changes during the undoing do not write
    // boxes back to the database.
    closing_ = true;
    enableMainToolbar(true);
    // Without data_ there is no contest to delete or restore.
    if (!data_)
        return true;
    try {
        if (isNew_)
            data_->deleteContest();
        else
            snapshot_.restore(data_->db());
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    return true;
}

// Centres the window the first time it appears; later shows leave it where the user has put it.
void WizardWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!centred_)
        centreWhenShown(this);
    centred_ = true;
}

// Every way of closing passes here, so the question in abandon() cannot be skipped; a refusal
// keeps the window open.
void WizardWindow::closeEvent(QCloseEvent* event)
{
    if (abandon()) {
        // Boxes that lose the focus as the window goes are not being left by the user.
        closing_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

// Returns true when rows were removed. False lets eventFilter pass the Delete key on to the grid.
bool WizardWindow::deleteGridRows(QTableView* grid)
{
    // Rows chosen whole (on their selectors) go, as in a bound grid; Delete in a cell is the cell's.
    QList<int> rows;
    for (const QModelIndex& i : grid->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty())
        return false;
    // Removed from the bottom up so that the remaining numbers stay valid. With rows 2 and 5
    // chosen, taking 2 first would turn row 5 into row 4 and the wrong one would go next.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        grid->model()->removeRows(row, 1);
    return true;
}

// ---------------------------------------------------------------------------
// Keyboard and focus
// ---------------------------------------------------------------------------

bool WizardWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Members of an array share one name, so the name picks the rule and index tells which member
    // it is, as with Text1 and Text2.
    const QString name = controlName(watched);
    const int index = arrayIndex(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete && name.startsWith(QLatin1String("DBGrid")))
            return deleteGridRows(qobject_cast<QTableView*>(watched));
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            break;
        // Enter applies the number of parts at once and keeps the focus in the box, so the new
        // rows can be seen before going on.
        if (name == QLatin1String("Text30")) {
            validatePartCount();
            return true;
        }
        if (name == QLatin1String("Text1") || name == QLatin1String("Text2") || name == QLatin1String("Combo2")) {
            // Enter acts as Tab: the focus moves on, and the focus-out case below does the
            // checking and writing.
            EnviarTecles(QStringLiteral("{TAB}"));
            return true;
        }
        break;
    }
    case QEvent::FocusIn: {
        if (loading_)
            break;
        // Entering the box of a scoring method also chooses that method, so the number typed
        // always belongs to the selected option. The test avoids selecting it again.
        if (name == QLatin1String("Text20") && !control<QRadioButton>(QStringLiteral("Option1"))->isChecked())
            control<QRadioButton>(QStringLiteral("Option1"))->setChecked(true);
        if (name == QLatin1String("Text5") && !control<QRadioButton>(QStringLiteral("Option2"))->isChecked())
            control<QRadioButton>(QStringLiteral("Option2"))->setChecked(true);
        // Entering Text9 selects the matching exchange, unless the template's rules have disabled
        // that option.
        if (name == QLatin1String("Text9") && control(QStringLiteral("Option16"))->isEnabled())
            control<QRadioButton>(QStringLiteral("Option16"))->setChecked(true);
        if (name == QLatin1String("Text1"))
            enterPanelBox(index);
        if (name == QLatin1String("Text30") || name == QLatin1String("Text20") || name == QLatin1String("Text5")
            || name == QLatin1String("Text2")) {
            selectAllOnceFocused(qobject_cast<QLineEdit*>(watched), static_cast<QFocusEvent*>(event)->reason());
        }
        break;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing the focus to a message box or another window is not leaving the box.
        if (loading_ || closing_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (name == QLatin1String("Text2")) {
            if (!validateGeneralBox(index)) {
                auto* w = qobject_cast<QWidget*>(watched);
                // The focus is still on its way to another control here, so it is fetched back
                // once that move is complete. Passing w as context cancels the call if the box is
                // deleted before then.
                QTimer::singleShot(0, w, [w] { w->setFocus(); });
            } else {
                leaveGeneralBox(index);
            }
        } else if (name == QLatin1String("Text30")) {
            if (!validatePartCount()) {
                auto* w = qobject_cast<QWidget*>(watched);
                QTimer::singleShot(0, w, [w] { w->setFocus(); });
            }
        } else if (name == QLatin1String("Text1")) {
            leavePanelBox(index);
        } else if (name == QLatin1String("Combo2")) {
            leaveMode();
        } else if (name == QLatin1String("Combo3")) {
            leaveCategory();
        } else if (name == QLatin1String("Text9")) {
            leaveMatricula();
        } else if (name == QLatin1String("Text6")) {
            // Text6 is only put in upper case here; acceptSpecial checks it when the entry is
            // accepted.
            auto* t = qobject_cast<QLineEdit*>(watched);
            t->setText(t->text().toUpper());
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

void enableMainToolbar(bool enabled)
{
    // Does nothing when there is no main window or it has no toolbar, so callers need not test for
    // either.
    if (MainWindow* m = MainWindow::instance())
        if (QToolBar* bar = m->mainToolBar())
            bar->setEnabled(enabled);
}

void centreWhenShown(QWidget* w)
{
    // Placed once the frame around it has its size.
    QTimer::singleShot(0, w, [w] { CentrarForm(w); });
}

// Keeps to a single wizard: if one is open it is brought up as it stands, without loading again.
// Returns nullptr when the contest could not be loaded.
WizardWindow* openWizard()
{
    MainWindow* m = MainWindow::instance();
    if (m && MainWindow::hasWindow(QStringLiteral("DGen")))
        return qobject_cast<WizardWindow*>(m->showWindow(QStringLiteral("DGen")));
    WizardWindow* w = makeWizard();
    if (w)
        w->show();
    return w;
}

// Returns a loaded window that is not shown yet, or nullptr after reporting a database error.
// Loading before showing means a failure never flashes a half-filled wizard.
WizardWindow* makeWizard()
{
    auto* w = new WizardWindow;
    try {
        w->load();
    } catch (const DbError& e) {
        // A contest that cannot be read opens no wizard.
        delete w;
        // load() disabled the toolbar before it read anything, and with no wizard left nothing
        // else would enable it again.
        enableMainToolbar(true);
        sayAsIs(nullptr, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
        return nullptr;
    }
    return w;
}

}  // namespace kx
