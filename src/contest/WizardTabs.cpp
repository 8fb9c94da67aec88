// Behaviour of the wizard's tabs: general data, lists and parts, scoring,
// multipliers and special stations.
#include "contest/WizardGrid.h"
#include "contest/WizardWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace kx {

namespace {
// The array member must exist, because its pointer is used at once.
QString text(const WizardWindow* w, const QString& array, int index)
{
    return arrayMember<QLineEdit>(w, array, index)->text();
}
}  // namespace

// ---------------------------------------------------------------------------
// General data
// ---------------------------------------------------------------------------

bool WizardWindow::checkGeneral()
{
    // Gathers the tab's boxes into one GeneralData and leaves the verdict to checkGeneralData,
    // then acts on it in order: notice, clearing of Text9, error, locator, warning. An error alone
    // keeps the tab from passing; a notice or a warning is shown and the method can still return
    // true.
    GeneralData d;
    d.codi = codi_;
    d.name = text(this, QStringLiteral("Text2"), 0);
    d.holderName = text(this, QStringLiteral("Text2"), 1);
    d.address = text(this, QStringLiteral("Text2"), 2);
    d.town = text(this, QStringLiteral("Text2"), 3);
    d.locator = text(this, QStringLiteral("Text2"), 5);
    // With codi_ 1 the locators belong to the parts and loadGeneral leaves the station boxes
    // empty, so the number and locator of each part go into the check as well.
    if (codi_ == 1) {
        // The parts the grid stands on: those of the list in the panel, or all of them.
        QList<QSqlRecord> parts;
        if (data_->partsList() != 0) {
            Recordset rs = data_->parts();
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                parts << rs.record();
        } else {
            parts = data_->contestParts();
        }
        for (const QSqlRecord& p : parts)
            d.partLocators.append({p.value(QStringLiteral("NUM PERIODE")).toInt(),
                                   p.value(QStringLiteral("QTH LOCATOR")).toString()});
    }
    d.category = control<QComboBox>(QStringLiteral("Combo3"))->currentText();
    d.exchangeMatricula = control<QRadioButton>(QStringLiteral("Option16"))->isChecked();
    d.matricula = control<QLineEdit>(QStringLiteral("Text9"))->text();
    // The three captions go along as they stand on screen, so they are in the language the form is
    // shown in.
    d.nameLabel = control<QLabel>(QStringLiteral("Label13"))->text();
    d.addressLabel = control<QLabel>(QStringLiteral("Label14"))->text();
    d.townLabel = control<QLabel>(QStringLiteral("Label15"))->text();

    const GeneralCheck r = checkGeneralData(d);
    if (r.notice)
        tell(*r.notice);
    if (r.clearMatricula)
        control<QLineEdit>(QStringLiteral("Text9"))->clear();
    // r.focus is a name that control() understands, plain or in the "Text2(5)" form. When it is
    // empty the message is shown and the focus stays where it is.
    if (r.error) {
        tell(*r.error);
        if (!r.focus.isEmpty())
            control(r.focus)->setFocus();
        return false;
    }
    // The locator returned by the check replaces the typed one once there is no error.
    // stationPlace reads it from this box later, so this is the text that gets stored.
    arrayMember<QLineEdit>(this, QStringLiteral("Text2"), 5)->setText(r.locator);
    if (r.warning)
        tell(*r.warning);
    return true;
}

// Called when a Text2 box loses the focus; false makes eventFilter send the focus back to it. Only
// members 5 and 7 can be refused, the rest pass as typed.
bool WizardWindow::validateGeneralBox(int i)
{
    auto* box = arrayMember<QLineEdit>(this, QStringLiteral("Text2"), i);
    if (i == 5) {
        QString locator = box->text();
        const std::optional<WizardMessage> refused = checkLocatorBox(locator);
        // The box is refreshed before the verdict is looked at, so it shows the same text whether
        // the locator is accepted or refused.
        box->setText(locator);
        if (refused) {
            tell(*refused);
            return false;
        }
    } else if (i == 7 && !numericValue(box->text())) {
        // Text that is no number becomes "0" and the box is still refused, so the user comes back
        // to it and sees the replacement before moving on.
        box->setText(QStringLiteral("0"));
        return false;
    }
    return true;
}

// Runs after validateGeneralBox has accepted the box, so the upper-casing never touches a refused
// locator.
void WizardWindow::leaveGeneralBox(int i)
{
    if (i == 5) {
        auto* box = arrayMember<QLineEdit>(this, QStringLiteral("Text2"), 5);
        box->setText(box->text().toUpper());
    }
}

// The category, together with the template's group and final score type, can fix how the final
// score is reckoned. The fixed option becomes the one enabled choice of the three and is selected.
void WizardWindow::leaveCategory()
{
    const FinalScoreChoice c = finalScoreByCategory(
        template_.codiGrup, control<QComboBox>(QStringLiteral("Combo3"))->currentText(), template_.tipusPuntuacioFinal);
    // 0 means the category decides nothing; the options then keep their state, including what an
    // earlier category enabled or disabled.
    if (c.chosen == 0)
        return;
    const char* options[] = {"Option4", "Option18", "Option19"};
    // chosen counts from 1 and the array from 0. With chosen 2, Option18 is enabled and checked
    // while Option4 and Option19 are disabled.
    for (int i = 0; i < 3; ++i)
        control(QString::fromLatin1(options[i]))->setEnabled(i == c.chosen - 1);
    control<QRadioButton>(QString::fromLatin1(options[c.chosen - 1]))->setChecked(true);
}

// The code is put in upper case for every contest, but it is looked up only when codi_ is 10. An
// outdated code is replaced by its current one after a message; an unknown code brings a warning
// and stays in the box.
void WizardWindow::leaveMatricula()
{
    auto* text9 = control<QLineEdit>(QStringLiteral("Text9"));
    text9->setText(text9->text().toUpper());
    if (codi_ != 10)
        return;
    const QString code = text9->text();
    if (const std::optional<QString> current = data_->currentMatricula(code)) {
        say(this, MsgIcon::Information,
            "'" + code + QStringLiteral("' es una matrícula antigua. La matrícula actual es '") + *current + "'",
            "'" + code + QStringLiteral("' és una matrícula antiga. La matrícula actual és '") + *current + "'",
            QStringLiteral("Matricula antigua"), QStringLiteral("Matrícula antiga"));
        text9->setText(*current);
        return;
    }
    if (!data_->matriculaKnown(code)) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("Matrícula incorrecta"), QStringLiteral("Matrícula errónia"),
            QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"));
    }
}

// Kind 2 is the choice that uses Text9, so the user is taken there; the other kinds empty it.
// While loading_ is set the focus is left alone, since load() places it itself at the end.
void WizardWindow::exchangeChosen(int kind)
{
    auto* text9 = control<QLineEdit>(QStringLiteral("Text9"));
    if (kind == 2) {
        if (!loading_)
            text9->setFocus();
    } else {
        text9->clear();
    }
}

// ---------------------------------------------------------------------------
// Lists and parts
// ---------------------------------------------------------------------------

void WizardWindow::loadLists()
{
    // Rebuilds one row of controls per list. The controls of the previous load go first, or
    // arrayMember could find two with the same name and index. Index 0 is not deleted, as its
    // Command29 supplies the caption for the new buttons.
    auto* rows = static_cast<QGridLayout*>(listRows_->layout());
    for (int i = 1; i <= listCount_; ++i)
        for (const char* array : {"Shape1", "Check1", "Label4", "Label5", "Command29"})
            delete arrayMember(this, QString::fromLatin1(array), i);
    data_->reloadLists();
    Recordset& lists = data_->lists();
    listCount_ = lists.count();
    int i = 0;
    // i counts the lists from 1 in recordset order, and that number is the row used everywhere
    // else: as index of the arrays, as the panel's row and as the argument of listRecord. Changing
    // the order of this walk without the others would tie controls to the wrong list.
    for (lists.moveFirst(); !lists.eof(); lists.moveNext()) {
        ++i;
        auto* shape = new QLabel(QStringLiteral("►"));
        setArrayMember(shape, QStringLiteral("Shape1"), i);
        shape->hide();
        auto* check = new QCheckBox(bandText(lists.integer(QStringLiteral("BANDA"))));
        setArrayMember(check, QStringLiteral("Check1"), i);
        check->setChecked(lists.flag(QStringLiteral("ACTIVA")));
        const QString mode = lists.text(QStringLiteral("MODE"));
        auto* modeLabel = new QLabel(mode.isEmpty() ? QStringLiteral("<Todos>") : mode);
        setArrayMember(modeLabel, QStringLiteral("Label4"), i);
        auto* call = new QLabel(lists.text(QStringLiteral("INDICATIU")));
        setArrayMember(call, QStringLiteral("Label5"), i);
        auto* modify = new QPushButton(arrayMember<QPushButton>(this, QStringLiteral("Command29"), 0)->text());
        setArrayMember(modify, QStringLiteral("Command29"), i);
        modify->setAutoDefault(false);
        rows->addWidget(shape, i + 1, 0);
        rows->addWidget(check, i + 1, 1);
        rows->addWidget(modeLabel, i + 1, 2);
        rows->addWidget(call, i + 1, 3);
        rows->addWidget(modify, i + 1, 4);
        // clicked comes from the user alone, not from setChecked. openList and listTicked can
        // therefore set the box themselves without listTicked running again. The row is captured
        // by value, since i goes on changing.
        connect(check, &QCheckBox::clicked, this, [this, i](bool ticked) { listTicked(i, ticked); });
        connect(modify, &QPushButton::clicked, this, [this, i] { openList(i); });
    }
    partsModel_->check = [this](int column, const QString& typed) { return checkPartCell(column, typed); };
}

// The hidden state of the panel is the text of Label24, the number of the list it shows. Text that
// is no number gives 0, which is why callers test for row < 1.
int WizardWindow::panelRow() const
{
    return control<QLabel>(QStringLiteral("Label24"))->text().toInt();
}

// Locator, name and altitude of the station from Text2 members 5, 6 and 7, the ones loadGeneral
// fills from the first part.
StationPlace WizardWindow::stationPlace() const
{
    return {text(this, QStringLiteral("Text2"), 5), text(this, QStringLiteral("Text2"), 6),
            leadingNumber(text(this, QStringLiteral("Text2"), 7))};
}

// Must run before Label24 changes. Moving the focus raises the focus-out that eventFilter turns
// into leavePanelBox or leaveMode, and both write to the list that panelRow names. With the new
// number already there, the old list's boxes would be written over the new list.
void WizardWindow::leavePanelFor(int row)
{
    // The panel's boxes are left (and their list written) before another list takes the panel.
    if (QWidget* f = focusWidget(); f && control(QStringLiteral("Frame3"))->isAncestorOf(f))
        arrayMember<QWidget>(this, QStringLiteral("Check1"), row)->setFocus();
}

// Puts one list in the panel: marks its row, ticks it, copies its fields into the boxes and
// attaches its parts to the grid. It serves both the modify button and a fresh tick, so the list
// may have been inactive until now.
void WizardWindow::openList(int row)
{
    leavePanelFor(row);
    control<QLabel>(QStringLiteral("Label24"))->setText(QString::number(row));
    for (int i = 1; i <= listCount_; ++i)
        arrayMember<QWidget>(this, QStringLiteral("Shape1"), i)->setVisible(i == row);
    arrayMember<QCheckBox>(this, QStringLiteral("Check1"), row)->setChecked(true);
    const QSqlRecord list = data_->listRecord(row);
    const qint64 id = list.value(QStringLiteral("ID LLISTA")).toLongLong();
    state().LlistaActual = int(id);
    const char* fields[] = {"INDICATIU", "TX/RX", "ANTENA"};
    for (int i = 0; i < 3; ++i) {
        auto* box = arrayMember<QLineEdit>(this, QStringLiteral("Text1"), i);
        // Filling the boxes is not typing, so their signals are held back for each assignment.
        const QSignalBlocker quiet(box);
        box->setText(list.value(QString::fromLatin1(fields[i])).toString());
    }
    control<QLabel>(QStringLiteral("Combo1"))->setText(arrayMember<QCheckBox>(this, QStringLiteral("Check1"), row)->text());
    control<QComboBox>(QStringLiteral("Combo2"))
        ->setEditText(arrayMember<QLabel>(this, QStringLiteral("Label4"), row)->text());
    // The parts are opened for this list before the model gets its source; from here on
    // partsList() is what checkGeneral and validatePartCount go by.
    data_->openParts(id);
    partsModel_->setSource(&data_->parts());
    control(QStringLiteral("Frame3"))->show();
    // The list's callsign is there to be typed over, not onto.
    auto* call = arrayMember<QLineEdit>(this, QStringLiteral("Text1"), 0);
    // The focus goes first because entering an empty callsign box makes enterPanelBox fill in the
    // previous callsign. Selecting afterwards covers that text too, so the first key typed
    // replaces it.
    call->setFocus();
    call->selectAll();
}

// Ticking opens the list in the panel; unticking deactivates it. When the list already holds QSOs
// the user is asked first, and a refusal puts the tick back with nothing written.
void WizardWindow::listTicked(int row, bool ticked)
{
    leavePanelFor(row);
    control<QLabel>(QStringLiteral("Label24"))->setText(QString::number(row));
    if (ticked) {
        if (!loading_)
            openList(row);
        return;
    }
    const qint64 id = data_->listRecord(row).value(QStringLiteral("ID LLISTA")).toLongLong();
    const int qsos = data_->qsoCount(id);
    if (qsos > 0 && !ask(deactivateListQuestion(qsos))) {
        arrayMember<QCheckBox>(this, QStringLiteral("Check1"), row)->setChecked(true);
        return;
    }
    data_->deactivateList(row, codi_);
    // The panel is hidden because its list is no longer active, and hiding it also makes
    // leavePanelBox and leaveMode return without writing.
    control(QStringLiteral("Frame3"))->hide();
    if (codi_ != 6)
        arrayMember<QLabel>(this, QStringLiteral("Label4"), row)->setText(QStringLiteral("<Todos>"));
    arrayMember<QLabel>(this, QStringLiteral("Label5"), row)->clear();
}

// Offers the last callsign entered when a list has none yet. If a callsign was left in list 1,
// opening a blank list 2 shows the same one, ready to be accepted or typed over.
void WizardWindow::enterPanelBox(int i)
{
    auto* call = arrayMember<QLineEdit>(this, QStringLiteral("Text1"), 0);
    if (i == 0 && call->text().isEmpty())
        call->setText(valorAnterior_);
}

// Writes the whole panel, whichever of its boxes is left: callsign, both other fields and the
// title made from callsign, band and mode. It does nothing when no list is in the panel.
void WizardWindow::leavePanelBox(int i)
{
    const int row = panelRow();
    if (row < 1 || !control(QStringLiteral("Frame3"))->isVisible())
        return;
    auto* call = arrayMember<QLineEdit>(this, QStringLiteral("Text1"), 0);
    QString callsign = call->text();
    if (i == 0)
        callsign = cleanCallsign(callsign, false).toUpper();
    callsign = cleanCallsign(callsign, false);
    call->setText(callsign);
    // Kept for enterPanelBox, which proposes it to the next list that has no callsign.
    valorAnterior_ = callsign;
    const qint64 band = data_->listRecord(row).value(QStringLiteral("BANDA")).toLongLong();
    const QString mode = control<QComboBox>(QStringLiteral("Combo2"))->currentText();
    data_->writeList(row, callsign, text(this, QStringLiteral("Text1"), 1), text(this, QStringLiteral("Text1"), 2),
                     listTitleFromBox(callsign, band, mode));
    arrayMember<QLabel>(this, QStringLiteral("Label5"), row)->setText(callsign);
}

// Stores the mode of the list in the panel and renews its title, which contains the mode. Callsign
// and band for the title come from the stored record, not from the boxes.
void WizardWindow::leaveMode()
{
    const int row = panelRow();
    if (row < 1 || !control(QStringLiteral("Frame3"))->isVisible())
        return;
    auto* box = control<QComboBox>(QStringLiteral("Combo2"));
    auto* shown = arrayMember<QLabel>(this, QStringLiteral("Label4"), row);
    // Only the box's own modes are taken; anything else typed puts the list's mode back.
    const int known = box->findText(box->currentText().trimmed(), Qt::MatchFixedString);
    if (known < 0) {
        beep();
        box->setEditText(shown->text());
        return;
    }
    // MatchFixedString ignores case, so the spelling is taken from the box's own item: "cw" typed
    // against an item "CW" is stored as "CW".
    const QString mode = box->itemText(known);
    box->setEditText(mode);
    const QSqlRecord list = data_->listRecord(row);
    const QString title = listTitleFromCombo(list.value(QStringLiteral("INDICATIU")).toString(),
                                             list.value(QStringLiteral("BANDA")).toLongLong(), mode);
    // "<Todos>" is how the box says "all modes"; the list stores no mode then.
    data_->writeListMode(row, mode == QLatin1String("<Todos>") ? QVariant() : QVariant(mode), title);
    shown->setText(mode);
}

// Accepts a number from 1 upwards and rounds it after the test: 2.5 gives 3 parts, while 0.7 is
// refused although it would round to 1. If no list has its parts open, the number is checked and
// nothing is changed.
bool WizardWindow::validatePartCount()
{
    const std::optional<double> n = numericValue(control<QLineEdit>(QStringLiteral("Text30"))->text());
    if (!n || *n < 1)
        return false;
    if (data_->partsList() != 0) {
        data_->setPartCount(qRound(*n), stationPlace());
        // The set of parts has just changed, so the grid is given its source again.
        partsModel_->setSource(&data_->parts());
    }
    return true;
}

// Turns the text typed in a parts cell into the value to store, or returns nullopt to refuse it.
// Columns 0 and 2 hold dates, 1 and 3 times, and what remains is the locator. Dates and times are
// normalised before they are parsed, and a bad one only beeps, whereas a bad locator brings a
// message.
std::optional<QVariant> WizardWindow::checkPartCell(int column, const QString& typed)
{
    if (column == 0 || column == 2) {
        const QDate d = gridDate(normaliseDateCell(typed));
        if (!d.isValid()) {
            beep();
            return std::nullopt;
        }
        return QVariant(d);
    }
    if (column == 1 || column == 3) {
        const QTime t = gridTime(normaliseTimeCell(typed));
        if (!t.isValid()) {
            beep();
            return std::nullopt;
        }
        return QVariant(t);
    }
    QString locator = typed;
    if (!locatorOk(locator)) {
        tell(locatorGridMessage());
        return std::nullopt;
    }
    return QVariant(locator);
}

// Pairs each list record with its row of controls and hands the lot to checkLists. The active flag
// and callsign come from the database, band and mode from what the row shows, so i must count in
// the same order as loadLists.
bool WizardWindow::checkListsTab()
{
    QList<ListRowState> rows;
    Recordset lists = data_->lists();
    int i = 0;
    for (lists.moveFirst(); !lists.eof(); lists.moveNext()) {
        ++i;
        rows.append({lists.flag(QStringLiteral("ACTIVA")), lists.text(QStringLiteral("INDICATIU")),
                     arrayMember<QCheckBox>(this, QStringLiteral("Check1"), i)->text(),
                     arrayMember<QLabel>(this, QStringLiteral("Label4"), i)->text()});
    }
    if (const std::optional<WizardMessage> refused = checkLists(rows)) {
        tell(*refused);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Scoring and multipliers
// ---------------------------------------------------------------------------

void WizardWindow::methodChosen(int method)
{
    // Method 1 uses Text20, method 2 uses Text5 and method 3 uses neither. The unused box gets
    // "0", and the used one starts at "1" if it was empty: choosing 1 with both empty leaves
    // Text20 at "1" and Text5 at "0". A value already there is kept.
    auto* text20 = control<QLineEdit>(QStringLiteral("Text20"));
    auto* text5 = control<QLineEdit>(QStringLiteral("Text5"));
    QLineEdit* own = method == 1 ? text20 : text5;
    QLineEdit* other = method == 1 ? text5 : text20;
    if (method == 3) {
        text20->clear();
        text5->clear();
        return;
    }
    other->setText(QStringLiteral("0"));
    if (own->text().isEmpty()) {
        own->setText(QStringLiteral("1"));
        own->setFocus();
    }
}

// The choices about repeating multipliers make sense for some kinds only; repetitionFramesEnabled
// decides, and the two frames and their four options follow together. Their selection is left as
// it was.
void WizardWindow::multiplierKindChosen(int kind)
{
    const bool enabled = repetitionFramesEnabled(kind);
    for (const char* name : {"Frame14", "Frame15", "Option9", "Option10", "Option11", "Option12"})
        control(QString::fromLatin1(name))->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Special stations
// ---------------------------------------------------------------------------

void WizardWindow::NovaEspecial()
{
    // Resting state of the tab: the entry fields are disabled and both editing flags are down.
    // acceptSpecial and deleteSpecial end here, and next() and finish() read specialEditing_ to
    // learn whether an entry is still pending.
    specialEditing_ = false;
    specialIsNew_ = false;
    for (const char* name : {"Command1", "Command22", "Command24"})
        control(QString::fromLatin1(name))->setEnabled(true);
    for (const char* name :
         {"Command2", "Command3", "Command4", "Frame16", "Check4", "Option13", "Option14", "Text6", "Text7", "Text8"})
        control(QString::fromLatin1(name))->setEnabled(false);
    control(QStringLiteral("Label12"))->setStyleSheet(QStringLiteral("color: rgb(128,128,128)"));
}

// Counterpart of NovaEspecial: opens the entry fields and disables the buttons that must wait
// until the entry is accepted or dropped. It leaves specialIsNew_ alone, so the caller has to set
// it.
void WizardWindow::FentEspecial()
{
    specialEditing_ = true;
    for (const char* name : {"Command1", "Command2", "Command22", "Command24"})
        control(QString::fromLatin1(name))->setEnabled(false);
    for (const char* name : {"Command3", "Command4", "Frame16", "Check4", "Option13", "Option14", "Text6", "Text7", "Text8"})
        control(QString::fromLatin1(name))->setEnabled(true);
    control(QStringLiteral("Label12"))->setStyleSheet(QStringLiteral("color: black"));
}

// One item per record in recordset order. chooseSpecial and editSpecial pass the item's row
// straight to moveTo, so no record may be skipped here.
void WizardWindow::fillSpecialList()
{
    auto* list = control<QListWidget>(QStringLiteral("DBList1"));
    list->clear();
    Recordset rs = data_->specials();
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        list->addItem(rs.text(QStringLiteral("INDICATIU")));
}

// Shows the record the specials stand on. With no records, or a position before the first or past
// the last, the fields are blanked instead of being read.
void WizardWindow::showSpecial()
{
    Recordset& rs = data_->specials();
    const bool current = !rs.isEmpty() && rs.position() >= 0 && rs.position() < rs.count();
    control<QLineEdit>(QStringLiteral("Text6"))->setText(current ? rs.text(QStringLiteral("INDICATIU")) : QString());
    control<QCheckBox>(QStringLiteral("Check4"))->setChecked(current && rs.flag(QStringLiteral("ES MULTIPLICADOR")));
    control<QLineEdit>(QStringLiteral("Text7"))->setText(current ? numberText(rs.value(QStringLiteral("PUNTS"))) : QString());
    control<QLineEdit>(QStringLiteral("Text8"))
        ->setText(current ? numberText(rs.value(QStringLiteral("FACTOR MULTIPLICADOR"))) : QString());
}

// Points and factor exclude each other: fixed points give 1 and 0, a factor gives 0 and 1.
// Whatever stood in the two boxes is overwritten.
void WizardWindow::specialOptionChosen(bool fixedPoints)
{
    control<QLineEdit>(QStringLiteral("Text7"))->setText(fixedPoints ? QStringLiteral("1") : QStringLiteral("0"));
    control<QLineEdit>(QStringLiteral("Text8"))->setText(fixedPoints ? QStringLiteral("0") : QStringLiteral("1"));
}

// The fields are enabled first, since a disabled box cannot take the focus. Nothing is added to
// the recordset yet; acceptSpecial does that, so a dropped entry leaves no record behind.
void WizardWindow::addSpecial()
{
    FentEspecial();
    specialIsNew_ = true;
    control<QLineEdit>(QStringLiteral("Text6"))->clear();
    control<QCheckBox>(QStringLiteral("Check4"))->setChecked(codi_ == 6);
    control<QRadioButton>(QStringLiteral("Option14"))->setChecked(true);
    // Called directly because Option14 may already be checked, and then setChecked changes nothing
    // and sends no signal.
    specialOptionChosen(false);
    control(QStringLiteral("Text6"))->setFocus();
}

void WizardWindow::chooseSpecial(int row)
{
    // While a station is being entered the list only shows.
    auto* list = control<QListWidget>(QStringLiteral("DBList1"));
    if (specialEditing_ || row < 0 || list->item(row)->text().isEmpty())
        return;
    data_->specials().moveTo(row);
    showSpecial();
    // Command2 becomes available with a station chosen, but only where Command1 is available too.
    control(QStringLiteral("Command2"))->setEnabled(control(QStringLiteral("Command1"))->isEnabled());
}

// Opens the chosen station for changes. It is refused while another entry is pending, which would
// otherwise be lost, and where Command1 is disabled.
void WizardWindow::editSpecial(int row)
{
    auto* list = control<QListWidget>(QStringLiteral("DBList1"));
    if (specialEditing_ || row < 0 || list->item(row)->text().isEmpty() || !control(QStringLiteral("Command1"))->isEnabled())
        return;
    data_->specials().moveTo(row);
    showSpecial();
    FentEspecial();
    specialIsNew_ = false;
    control(QStringLiteral("Text6"))->setFocus();
}

// Checks the entry and writes it. On refusal or a database error it returns with specialEditing_
// still set, the fields open and their text kept; next() and finish() take that flag as the sign
// of failure.
void WizardWindow::acceptSpecial()
{
    SpecialStationEntry e;
    e.callsign = control<QLineEdit>(QStringLiteral("Text6"))->text().trimmed().toUpper();
    control<QLineEdit>(QStringLiteral("Text6"))->setText(e.callsign);
    e.multiplier = control<QCheckBox>(QStringLiteral("Check4"))->isChecked();
    e.fixedPoints = control<QRadioButton>(QStringLiteral("Option13"))->isChecked();
    e.factor = control<QRadioButton>(QStringLiteral("Option14"))->isChecked();
    Recordset& rs = data_->specials();
    QStringList others;
    // Collects the callsigns to compare with. An edited station must not clash with itself: with
    // three records and position 1, rows 0 and 2 are taken, while for a new one all three are. The
    // walk uses a second Recordset because rs has to stay on the record being edited.
    for (int i = 0; i < rs.count(); ++i) {
        Recordset r = rs;
        r.moveTo(i);
        if (specialIsNew_ || i != rs.position())
            others << r.text(QStringLiteral("INDICATIU"));
    }
    if (const std::optional<WizardMessage> refused = checkSpecialStation(e, others)) {
        tell(*refused);
        return;
    }
    try {
        if (specialIsNew_)
            rs.addNew();
        else
            rs.edit();
        rs.setValue(QStringLiteral("NUM CONTEST"), data_->contest());
        rs.setValue(QStringLiteral("INDICATIU"), e.callsign);
        rs.setValue(QStringLiteral("ES MULTIPLICADOR"), e.multiplier);
        // Points are stored as a whole number, so 2.5 becomes 3; the factor below keeps its
        // decimals.
        rs.setValue(QStringLiteral("PUNTS"), qRound64(leadingNumber(control<QLineEdit>(QStringLiteral("Text7"))->text())));
        rs.setValue(QStringLiteral("FACTOR MULTIPLICADOR"), leadingNumber(control<QLineEdit>(QStringLiteral("Text8"))->text()));
        rs.update();
    } catch (const DbError& err) {
        // The half-made record is dropped, so the next attempt can start again with addNew or
        // edit.
        rs.cancelUpdate();
        beep();
        say(this, MsgIcon::Exclamation, err.message(), err.message(), QStringLiteral("Error"), QStringLiteral("Error"));
        return;
    }
    // Reload first, then the list, then the resting state: the list and the fields must be filled
    // from the records as they now stand.
    data_->reloadSpecials();
    fillSpecialList();
    NovaEspecial();
    showSpecial();
}

// Also drops a new entry that has not been accepted. In that case no record exists for it, and the
// one the recordset stands on is another station that must stay, so nothing is removed and the tab
// just returns to rest.
void WizardWindow::deleteSpecial()
{
    if (!ask(deleteSpecialQuestion()))
        return;
    Recordset& rs = data_->specials();
    if (!(specialEditing_ && specialIsNew_) && rs.position() >= 0 && rs.position() < rs.count())
        rs.remove();
    data_->reloadSpecials();
    fillSpecialList();
    NovaEspecial();
    showSpecial();
}

}  // namespace kx
