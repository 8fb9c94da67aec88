/*
 * Lets the user design a plain-text log on screen, redraws a sample as the choices change, and
 * writes the chosen lists to disk. The widgets hold the user's choices, and readLayout() copies
 * them into layout_ before each preview or export. The order of the fields is the exception:
 * moveField() changes it in layout_ and on screen together. Rows are matched by index alone, so
 * lists_ must stay in step with list2_, and layout_ with list1_ and list3_. build() has to run
 * before load(), which fills the widgets and then lets previews through by setting loaded_.
 */
#include "exchange/TextExportWindow.h"

#include "exchange/ExportMail.h"
#include "exchange/ExportWindows.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kx {

const QString TextExportWindow::Name = QStringLiteral("ExportASCII");

namespace {

// Returns a reference to one process-wide function, so that setSaveFileAsker() can assign through
// it. As a local static it is constructed on the first call, whichever caller comes first.
SaveFileAsker& saveFileAsker()
{
    static SaveFileAsker asker;
    return asker;
}

// An installed asker answers in place of the dialog, so nothing opens on screen. Otherwise the
// dialog runs modally, and a cancelled or empty choice comes back as an empty string, which
// exportFiles() takes as "skip this list".
QString askSaveFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    if (saveFileAsker())
        return saveFileAsker()(parent, title, folder, filter);
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added only when the typed name has no suffix: "LOG" becomes "LOG.TXT", while "LOG.DAT" stays
    // as it is.
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    // The dialog returns the name of an existing file without asking about it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                    : QString();
}

QListWidget* tickList(QWidget* parent, const char* name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Appends a row that the user can tick and highlight but neither edit nor drag. The item joins the
// list as it is constructed, so setting its flags and check state can already emit itemChanged;
// load() keeps loaded_ false meanwhile.
void addTickRow(QListWidget* list, const QString& caption, bool ticked)
{
    auto* item = new QListWidgetItem(caption, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// A row the list does not have counts as unticked, so callers may loop over their own sizes
// without checking the widget's.
bool isTicked(const QListWidget* list, int row)
{
    return list->item(row) && list->item(row)->checkState() == Qt::Checked;
}

}  // namespace

// Copies the old function out before the new one replaces it, so that the caller can put it back
// later.
SaveFileAsker setSaveFileAsker(SaveFileAsker asker)
{
    SaveFileAsker before = saveFileAsker();
    saveFileAsker() = std::move(asker);
    return before;
}

TextExportWindow::TextExportWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Exportar a fichero ASCII"));
    setModal(true);
    build();
    load();
}

void TextExportWindow::build()
{
    resize(860, 620);
    auto* v = new QVBoxLayout(this);

    auto* kind = new QHBoxLayout;
    auto* label1 = new QLabel(QString::fromUtf8("Tipo de exportación:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    option6_ = new QRadioButton(QStringLiteral("Campos de longitud fija"), this);
    option6_->setObjectName(QStringLiteral("Option6"));
    option7_ = new QRadioButton(QStringLiteral("Campos separados por"), this);
    option7_->setObjectName(QStringLiteral("Option7"));
    // Each pair in a group of its own: siblings would otherwise uncheck each other.
    auto* kindGroup = new QButtonGroup(this);
    kindGroup->addButton(option6_);
    kindGroup->addButton(option7_);
    // Checked before its toggled signal is connected, so the handler does not run here; text2_ is
    // therefore disabled by hand below to match.
    option6_->setChecked(true);
    text2_ = new QLineEdit(QStringLiteral(";"), this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setMaximumWidth(60);
    text2_->setEnabled(false);
    kind->addWidget(label1);
    kind->addWidget(option6_);
    kind->addWidget(option7_);
    kind->addWidget(text2_);
    kind->addStretch();
    v->addLayout(kind);

    auto* grid = new QGridLayout;
    const auto heading = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    grid->addWidget(heading("Label2", QStringLiteral("Listas a exportar")), 0, 0);
    grid->addWidget(heading("Label3", QStringLiteral("Campos a exportar :")), 0, 1);
    grid->addWidget(heading("Label4", QStringLiteral("Incluir también:")), 0, 3);
    list2_ = tickList(this, "List2");
    list1_ = tickList(this, "List1");
    list3_ = tickList(this, "List3");
    grid->addWidget(list2_, 1, 0);
    grid->addWidget(list1_, 1, 1);
    auto* moves = new QVBoxLayout;
    auto* command1 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
    command1->setObjectName(QStringLiteral("Command1"));
    auto* command2 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
    command2->setObjectName(QStringLiteral("Command2"));
    moves->addStretch();
    moves->addWidget(command1);
    moves->addWidget(command2);
    moves->addStretch();
    grid->addLayout(moves, 1, 2);
    grid->addWidget(list3_, 1, 3);
    auto* note = heading("Label6", QString::fromUtf8("Se generará un fichero diferente por cada lista"));
    note->setWordWrap(true);
    grid->addWidget(note, 2, 0);

    auto* formats = new QVBoxLayout;
    auto* frame1 = patternFrame("Frame1", QStringLiteral("Formato de fecha"), "Option1", TextDatePatterns, dateOptions_);
    auto* frame2 = patternFrame("Frame2", QStringLiteral("Formato de hora"), "Option2", TextTimePatterns, timeOptions_);
    auto* command3 = new QPushButton(QStringLiteral("Exportar"), this);
    command3->setObjectName(QStringLiteral("Command3"));
    auto* command5 = new QPushButton(QStringLiteral("Salir"), this);
    command5->setObjectName(QStringLiteral("Command5"));
    formats->addWidget(frame1);
    formats->addWidget(frame2);
    formats->addStretch();
    formats->addWidget(command3);
    formats->addWidget(command5);
    // Starts at row 0, column 4 and spans three rows, so the formats and buttons stand beside the
    // headings, the lists and the note.
    grid->addLayout(formats, 0, 4, 3, 1);
    v->addLayout(grid, 2);

    label5_ = new QLabel(this);
    label5_->setObjectName(QStringLiteral("Label5"));
    v->addWidget(label5_);
    list4_ = new QListWidget(this);
    list4_->setObjectName(QStringLiteral("List4"));
    // A fixed-pitch font makes the columns of fixed-width fields line up in the preview.
    list4_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(list4_, 2);

    // Neither mail choice affects the text, so no preview hangs on them; exportFiles() reads both
    // once the files are written.
    const MailChoice mail = addMailChoice(this, v, "Label7", "Option3", "Option4");
    check2_ = mail.send;
    option4_ = mail.html;

    // One connection covers both radio buttons: they share an exclusive group, so option6_ toggles
    // whenever option7_ does. The separator can be edited only while option7_ is chosen.
    connect(option6_, &QRadioButton::toggled, this, [this](bool on) {
        text2_->setEnabled(!on);
        showPreview();
    });
    connect(text2_, &QLineEdit::textChanged, this, &TextExportWindow::showPreview);
    // The field list keeps its highlighted row, which the arrows move.
    for (QListWidget* l : {list1_, list2_, list3_})
        connect(l, &QListWidget::itemChanged, this, &TextExportWindow::showPreview);
    // In these two lists only the ticks count, so the highlight is removed after each click.
    for (QListWidget* l : {list2_, list3_})
        connect(l, &QListWidget::itemClicked, this, [l] { l->clearSelection(); });
    connect(command1, &QPushButton::clicked, this, [this] { moveField(-1); });
    connect(command2, &QPushButton::clicked, this, [this] { moveField(1); });
    connect(command3, &QPushButton::clicked, this, &TextExportWindow::exportFiles);
    connect(command5, &QPushButton::clicked, this, [this] {
        // The working directory belongs to the whole process, so it is set to the program folder
        // before the dialog closes.
        QDir::setCurrent(ProgramFolder::path());
        reject();
    });
}

// Appends the buttons to `options` in the order of `patterns`. readLayout() relies on this, using
// a button's index to pick the pattern.
QGroupBox* TextExportWindow::patternFrame(const char* name, const QString& title, const char* array,
                                          const QStringList& patterns, QList<QRadioButton*>& options)
{
    auto* frame = new QGroupBox(title, this);
    frame->setObjectName(QString::fromLatin1(name));
    auto* v = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(frame);
    for (int i = 0; i < patterns.size(); ++i) {
        auto* o = new QRadioButton(patterns.at(i), frame);
        setArrayMember(o, QString::fromLatin1(array), i);
        group->addButton(o);
        o->setChecked(i == 0);
        v->addWidget(o);
        options << o;
        // Changing the choice toggles two buttons, one off and one on. Reacting only to the one
        // switched on draws the preview once.
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                showPreview();
        });
    }
    return frame;
}

// Meant to run once, from the constructor: the list widgets are not cleared first, so a second
// call would append every row again.
void TextExportWindow::load()
{
    // Filling the lists and setting texts may emit the signals that build() connected. While this
    // is false showPreview() returns at once, so no sample is drawn from half-filled lists.
    loaded_ = false;
    const ExportSource src(Database::open(QStringLiteral("Contest.mdb")), state().ConcursActual);
    lists_ = src.activeLists();
    for (const QSqlRecord& l : lists_)
        addTickRow(list2_, fieldText(l, QStringLiteral("TITOL DE LA LLISTA")), true);
    const bool ca = state().Idioma == 1;
    for (const TextField& f : textFieldCatalogue())
        addTickRow(list1_, QString::fromUtf8(ca ? f.ca : f.es), true);
    for (const TextHeaderRow& h : textHeaderRows())
        addTickRow(list3_, QString::fromUtf8(ca ? h.ca : h.es), false);
    applyWindowTexts(this);
    for (QListWidget* l : {list1_, list2_, list3_})
        l->clearSelection();
    loaded_ = true;
    showPreview();
}

// Copies the widgets into layout_, all but the order of the fields, which moveField() keeps there.
// The separator is copied even when fixed widths are chosen; `separated` records which of the two
// applies.
void TextExportWindow::readLayout()
{
    for (int row = 0; row < layout_.ticked.size(); ++row)
        layout_.ticked[row] = isTicked(list1_, row);
    for (int row = 0; row < layout_.header.size(); ++row)
        layout_.header[row] = isTicked(list3_, row);
    layout_.separated = option7_->isChecked();
    layout_.separator = text2_->text();
    for (int i = 0; i < dateOptions_.size(); ++i) {
        if (dateOptions_.at(i)->isChecked())
            layout_.datePattern = TextDatePatterns.at(i);
    }
    for (int i = 0; i < timeOptions_.size(); ++i) {
        if (timeOptions_.at(i)->isChecked())
            layout_.timePattern = TextTimePatterns.at(i);
    }
}

// Row n of list2_ stands for lists_[n], so the result keeps the order on screen, and its first
// entry is the list that the preview shows.
QList<QSqlRecord> TextExportWindow::tickedLists() const
{
    QList<QSqlRecord> ticked;
    for (int row = 0; row < lists_.size(); ++row) {
        if (isTicked(list2_, row))
            ticked << lists_.at(row);
    }
    return ticked;
}

// Reopens the database and builds the text of the whole first ticked list on each change, so the
// cost grows with its QSOs. Unticking the last list brings up the message at once, and so does
// opening the window for a contest without active lists.
void TextExportWindow::showPreview()
{
    if (!loaded_)
        return;
    readLayout();
    // Cleared before anything can fail, so that no sample of an earlier layout remains when no
    // list is ticked or the read throws.
    list4_->clear();
    label5_->clear();
    const QList<QSqlRecord> ticked = tickedLists();
    if (ticked.isEmpty()) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("No hay seleccionada ninguna lista"),
            QStringLiteral("No hi ha seleccionada cap llista"), QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"));
        return;
    }
    const QSqlRecord& list = ticked.first();
    label5_->setText((state().Idioma == 1 ? QStringLiteral("Mostra del log de ") : QStringLiteral("Muestra del log de ")) +
                     fieldText(list, QStringLiteral("TITOL DE LA LLISTA")));
    try {
        list4_->addItems(textFile(ExportSource(Database::open(QStringLiteral("Contest.mdb")), state().ConcursActual),
                                  list, layout_));
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
}

// Moves the highlighted field by `step`, -1 for up and 1 for down; without a highlighted row it
// does nothing. Ticks belong to positions: if row 2 is ticked and row 3 is not, moving row 3 up
// puts its field in row 2, where it is now exported, and the field it displaced is not.
void TextExportWindow::moveField(int step)
{
    const int row = list1_->currentRow();
    if (row < 0 || !list1_->item(row) || !list1_->item(row)->isSelected())
        return;
    // layout_ changes first, and its answer is also the bounds check: row 0 cannot go up, so the
    // function ends here. Past this point row + step is a row that exists.
    if (!(step < 0 ? layout_.moveUp(row) : layout_.moveDown(row)))
        return;
    const int other = row + step;
    // The captions change places; the ticks stay where they are.
    QSignalBlocker block(list1_);
    const QString caption = list1_->item(row)->text();
    list1_->item(row)->setText(list1_->item(other)->text());
    list1_->item(other)->setText(caption);
    list1_->setCurrentRow(row);
    // The signals of list1_ are still blocked, since each setText() would have redrawn the
    // preview. It is drawn here once, after both captions are in place.
    showPreview();
}

// Asks for a file name and writes a file for each ticked list in turn, then offers the written
// files to the mail step if that is ticked. A list whose dialog is cancelled is reported and
// skipped, and the loop goes on with the next.
void TextExportWindow::exportFiles()
{
    readLayout();
    const QList<QSqlRecord> ticked = tickedLists();
    if (ticked.isEmpty()) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("No ha seleccionado ninguna lista para exportar"),
            QStringLiteral("No ha seleccionat cap llista per exportar"), QStringLiteral("!!!!!!!"),
            QStringLiteral("!!!!!!!"));
        return;
    }
    ProgramState& s = state();
    const QString folder = ProgramFolder::file(QStringLiteral("Export"));
    // Emptied only once there is something to export, so a call with no list ticked leaves the
    // names of the previous export in place.
    s.FitxersGenerats.clear();
    if (ticked.size() > 1)
        say(this, MsgIcon::Information, QString::fromUtf8("A continuación se le pedirá un nombre fichero para cada lista"),
            QString::fromUtf8("A continuació se li demanarà un nom fitxer para cada llista"), QStringLiteral("Export"),
            QStringLiteral("Export"));
    const bool ca = s.Idioma == 1;
    try {
        const ExportSource src(Database::open(QStringLiteral("Contest.mdb")), s.ConcursActual);
        for (const QSqlRecord& list : ticked) {
            const QString title = fieldText(list, QStringLiteral("TITOL DE LA LLISTA"));
            const QString file = askSaveFile(this, QStringLiteral("Exportar ") + title + QStringLiteral(" en ASCII"),
                                             folder, ca ? QStringLiteral("Fitxers TXT (*.txt)")
                                                        : QStringLiteral("Ficheros TXT (*.txt)"));
            if (file.isEmpty()) {
                say(this, MsgIcon::Exclamation, QStringLiteral("No se ha exportado la lista ") + title,
                    QStringLiteral("No s'ha exportat la llista ") + title, QStringLiteral("!!!!!!!"),
                    QStringLiteral("!!!!!!!"));
                continue;
            }
            // Tested after the name was asked for: a list without QSOs creates no file and adds no
            // name.
            if (!src.hasQsos(list.value(QStringLiteral("ID LLISTA")).toLongLong()))
                continue;
            writeTextFile(file, src, list, layout_);
            // Added only after the write has returned, so a file whose write threw is not listed.
            // Two files give "A.TXT;B.TXT;".
            s.FitxersGenerats += file + QLatin1Char(';');
        }
        say(this, MsgIcon::Information, QString::fromUtf8("Fin proceso exportación"),
            QString::fromUtf8("Fi del procés d'exportació"), QStringLiteral("Ok"), QStringLiteral("Ok"));
        if (check2_->isChecked()) {
            const QStringList files = generatedFiles(s.FitxersGenerats);
            // Joining puts the separator only between names, whereas the loop above ends each name
            // with one.
            s.FitxersGenerats = files.join(QLatin1Char(';'));
            mailExportedFiles(this, src, option4_->isChecked(), files);
        }
    } catch (const DbError& e) {
        // Either error ends the whole run: later lists are not asked for and nothing is mailed,
        // but files already written stay on disk and in FitxersGenerats.
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    } catch (const ExportError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
}

}  // namespace kx
