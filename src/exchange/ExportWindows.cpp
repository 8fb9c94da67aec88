/*
 * Lets the user pick an export format, then a folder and a file name, runs the writer for that
 * format and offers to mail the result. ExportChooser puts the format into the program state and
 * only then builds the dialog, since ExportDialog::load reads it from there. ExportDialog takes
 * its folder from FolderChooser, and runExport passes the writers a question to ask before a file
 * is replaced. The names written gather in `FitxersGenerats`, from which the mail step takes its
 * attachments.
 */
#include "exchange/ExportWindows.h"

#include "exchange/AdifWriter.h"
#include "exchange/CabrilloWindow.h"
#include "exchange/EdiWriter.h"
#include "exchange/ExportMail.h"
#include "exchange/TextExportWindow.h"
#include "schema/ProgramFolder.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kx {

const QString ExportDialog::Name = QStringLiteral("Export2");
const QString ExportChooser::Name = QStringLiteral("Export");

namespace {

TransferWriter& transferWriter()
{
    // The writer stays empty until setTransferWriter is called; runExport tests for that before it
    // calls it.
    static TransferWriter writer;
    return writer;
}

QString exportFolder()
{
    const QString f = ProgramFolder::file(QStringLiteral("Export"));
    // mkpath also succeeds when the folder is already there, so this can run each time the folder
    // is asked for.
    QDir().mkpath(f);
    return f;
}

// The folder the last export of this session wrote into.
QString& lastExportFolder()
{
    // Returned by reference so that remember can assign to it. It is empty until the first export,
    // and startFolder then falls back to the Export folder.
    static QString folder;
    return folder;
}

int contestCode(const ExportSource& src)
{
    // A Null or absent code gives 0, which is none of the contest codes tested in these windows.
    return src.general.value(QStringLiteral("CODI PREDEFINIT")).toInt();
}

// Every file written, also before a refusal, goes to `FitxersGenerats`.
void addGenerated(const ExportOutcome& outcome)
{
    // Each name gets its own ";" after it, so further names can simply be added; generatedFiles
    // drops the last one.
    for (const QString& f : outcome.written)
        state().FitxersGenerats += f + QLatin1Char(';');
}

void sayFailure(QWidget* parent, const QString& text)
{
    sayAsIs(parent, MsgIcon::Critical, text, QStringLiteral("Error"));
}

}  // namespace

// ---------------------------------------------------------------------------

FolderChooser::FolderChooser(QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    drive1_ = new QComboBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        // On Linux the kernel's own trees are mounted volumes too, but no place for an export, so
        // they are left out.
        if (s.isValid() && !s.rootPath().startsWith(QLatin1String("/proc")) &&
            !s.rootPath().startsWith(QLatin1String("/sys")))
            drive1_->addItem(s.rootPath(), s.rootPath());
    }
    // The root must be on offer even when the system does not list it as a volume.
    if (drive1_->findData(QDir::rootPath()) < 0)
        drive1_->insertItem(0, QDir::rootPath(), QDir::rootPath());
    dir1_ = new QTreeView(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QDir::rootPath());
    dir1_->setModel(model_);
    // Column 0 holds the name; size, type and date are of no use for choosing a folder.
    for (int c = 1; c < model_->columnCount(); ++c)
        dir1_->hideColumn(c);
    dir1_->header()->hide();
    v->addWidget(drive1_);
    v->addWidget(dir1_, 1);
    drive1_->installEventFilter(this);
    dir1_->installEventFilter(this);
    // activated comes only with a choice made by the user, not when the code changes the list, so
    // filling the list above does not move the folder.
    connect(drive1_, &QComboBox::activated, this, &FolderChooser::driveChanged);
    // Only the user moves the folder: the model, filling in behind, may move
    // the current row on its own.
    connect(dir1_, &QTreeView::clicked, this, [this](const QModelIndex& i) { userChose(model_->filePath(i)); });
    connect(dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (i.isValid() && dir1_->hasFocus())
            userChose(model_->filePath(i));
    });
    // The model reads folders in the background: the tree shows the chosen
    // folder once the folders above it are read.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // The slash keeps a folder from matching one that merely starts alike: "/home" becomes
        // "/home/", which fits "/home/logs" but not "/homework". The root already ends in a slash
        // and stays as it is.
        const QString above = loaded.endsWith(QLatin1Char('/')) ? loaded : loaded + QLatin1Char('/');
        if (!userMoved_ && (folder_ == loaded || folder_.startsWith(above)))
            showFolder();
    });
    // Folders read later (or made and removed by other programs meanwhile)
    // come in above the chosen one, and the model sorts them after a delay:
    // either would push it out of view.
    const auto keepInView = [this] {
        // Rows can arrive in bursts; the flag lets one waiting scroll serve for all of them. Once
        // the user has moved, the view is left alone.
        if (userMoved_ || scrollPending_)
            return;
        scrollPending_ = true;
        // A zero timer runs when control is back in the event loop, after the view has dealt with
        // the same change of the model. With `this` as context the call is dropped if the widget
        // is gone by then.
        QTimer::singleShot(0, this, [this] {
            scrollPending_ = false;
            const QModelIndex i = model_->index(folder_);
            // Tested again because the user may have moved between the signal and this call. The
            // scroll is also left out while the tree's current row is not the chosen folder.
            if (!userMoved_ && i.isValid() && i == dir1_->currentIndex())
                dir1_->scrollTo(i, QAbstractItemView::EnsureVisible);
        });
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, keepInView);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, keepInView);
    connect(model_, &QAbstractItemModel::layoutChanged, this, keepInView);
}

bool FolderChooser::eventFilter(QObject* watched, QEvent* event)
{
    // Letters typed at the lists were meant for the name: the lists' type-ahead
    // would pick the first folder or drive they spell. A folder is chosen by
    // the mouse, the arrows or the drive list's own list; the tree's + - *
    // still open and close folders.
    if ((watched == drive1_ || watched == dir1_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, give a null character, which is not printable and
        // so passes on to the list.
        const QChar typed = key->text().isEmpty() ? QChar() : key->text().at(0);
        // A "k" is swallowed in both lists; "+" passes in the tree but not in the drive list.
        // Blanks and keys held with Ctrl, Alt or Meta pass in both.
        if (typed.isPrint() && !typed.isSpace() && !(watched == dir1_ && QStringLiteral("+-*").contains(typed))
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString FolderChooser::startFolder()
{
    const QString last = lastExportFolder();
    // The remembered folder may have been removed or unplugged since the last export, so it is
    // used only while it is still a folder.
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : exportFolder();
}

void FolderChooser::remember(const QString& folder)
{
    lastExportFolder() = folder;
}

void FolderChooser::userChose(const QString& folder)
{
    // The choice is kept as a path, not as a model index, so it holds whatever the model reads or
    // sorts later. userMoved_ ends the automatic showing and scrolling until the next setFolder.
    folder_ = folder;
    userMoved_ = true;
}

void FolderChooser::showFolder()
{
    const QModelIndex i = model_->index(folder_);
    // The model may not know the folder yet. Nothing is lost by returning: directoryLoaded calls
    // this again as the folders above it are read.
    if (!i.isValid())
        return;
    dir1_->setCurrentIndex(i);
    dir1_->expand(i);
    dir1_->scrollTo(i, QAbstractItemView::PositionAtCenter);
}

QString FolderChooser::folder() const
{
    return folder_;
}

void FolderChooser::setFolder(const QString& path)
{
    // The path is stored before the tree is asked to show it, so folder() gives the right answer
    // even while the model is still reading. Clearing userMoved_ lets the tree follow this folder
    // again.
    folder_ = QDir(path).absolutePath();
    userMoved_ = false;
    showFolder();
}

void FolderChooser::driveChanged(int index)
{
    const QString root = drive1_->itemData(index).toString();
    // A drive in the list may have no medium in it or may have been unmounted since the list was
    // filled. Returning here leaves the folder chosen before in force.
    if (!QStorageInfo(root).isReady()) {
        beep();
        say(this, MsgIcon::Information, QStringLiteral("La unidad ") + root + QStringLiteral(" no está disponible"),
            QStringLiteral("La unitat ") + root + QStringLiteral(" no està disponible"), QStringLiteral("!!!!!!!"),
            QStringLiteral("!!!!!!!"));
        return;
    }
    setFolder(root);
}

MailChoice addMailChoice(QWidget* parent, QBoxLayout* layout, const char* labelName, const char* textName,
                         const char* htmlName)
{
    // The row is the parent of all the controls, and `parent` owns the row, so the pointers in the
    // MailChoice are for reading the state and not for deleting. The caller gives the object names
    // because they differ from window to window.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    MailChoice m;
    m.send = new QCheckBox(QStringLiteral("Enviar ficheros generados por e-mail"), row);
    m.send->setObjectName(QStringLiteral("Check2"));
    auto* label = new QLabel(QStringLiteral("Mensaje en formato"), row);
    label->setObjectName(QString::fromLatin1(labelName));
    auto* text = new QRadioButton(QStringLiteral("Texto"), row);
    text->setObjectName(QString::fromLatin1(textName));
    m.html = new QRadioButton(QStringLiteral("HTML"), row);
    m.html->setObjectName(QString::fromLatin1(htmlName));
    auto* group = new QButtonGroup(row);
    group->addButton(text);
    group->addButton(m.html);
    // Plain text is the choice to begin with. Its button is not handed back: when `html` is not
    // checked, the message is text.
    text->setChecked(true);
    h->addWidget(m.send);
    h->addSpacing(12);
    h->addWidget(label);
    h->addWidget(text);
    h->addWidget(m.html);
    h->addStretch();
    layout->addWidget(row);
    return m;
}

bool askOverwrite(QWidget* parent, const QString& path, OverwriteWords words)
{
    beep();
    // The two sets of words differ in the Catalan question and in the titles only; the answer is
    // handled the same way for both.
    const bool transfer = words == OverwriteWords::Transfer;
    const QString shown = QDir::toNativeSeparators(path);
    const bool yes = ask(parent, shown + QStringLiteral(" ya existe, desea sobreescrir ?"),
                         shown + (transfer ? QStringLiteral(" ja existeix, vol sobreescriure'l ?")
                                           : QStringLiteral(" ja existeix, vol sobreescrire'l ?")),
                         transfer ? QStringLiteral("???????") : QString::fromUtf8("¿Sobreescribir?"),
                         transfer ? QStringLiteral("???????") : QStringLiteral("Sobreescriure?"), MsgAnswer::No);
    // The refusal is reported here, at the moment it is made, so runExport shows no message of its
    // own for an outcome marked refused.
    if (!yes) {
        const QString title = transfer ? QString::fromUtf8("No hay exportación") : QStringLiteral("!!!!!!!!!");
        say(parent, MsgIcon::Information, QString::fromUtf8("No se ha hecho la exportación"),
            QString::fromUtf8("No s'ha fet l'exportació"), title, title);
    }
    return yes;
}

void setTransferWriter(TransferWriter writer)
{
    // An empty writer may be given too; the Kestrelog export then says that it is not available.
    transferWriter() = std::move(writer);
}

// ---------------------------------------------------------------------------

ExportDialog::ExportDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(Name);
    setModal(true);
    // The current folder belongs to the whole process. It is noted before anything else can change
    // it, and the destructor puts it back however the dialog ends.
    startFolder_ = QDir::currentPath();
    // build must come before load, which fills in and shows the controls made there.
    build();
    load();
}

ExportDialog::~ExportDialog()
{
    QDir::setCurrent(startFolder_);
}

void ExportDialog::build()
{
    resize(537, 431);
    auto* v = new QVBoxLayout(this);
    label1_ = new QLabel(QStringLiteral("Seleccione el directorio donde desee guardar los ficheros exportados a"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    v->addWidget(label1_);
    // The name comes first and takes the keys on opening: a name typed by
    // keyboard must never land in the folder lists.
    auto* nameRow = new QHBoxLayout;
    auto* label2 = new QLabel(QStringLiteral("Guardar como..."), this);
    label2->setObjectName(QStringLiteral("Label2"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    // The filter lets the dialog see the focus leave the box, which is when a transfer name gets
    // its prefix.
    text1_->installEventFilter(this);
    label2->setBuddy(text1_);
    nameRow->addWidget(label2);
    nameRow->addWidget(text1_, 1);
    v->addLayout(nameRow);
    folders_ = new FolderChooser(this);
    v->addWidget(folders_, 1);

    check1_ = new QCheckBox(QStringLiteral("Generar un fichero diferente por cada lista"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    // This box and the ADIF version buttons stay hidden until load finds that the format is ADIF.
    check1_->hide();
    v->addWidget(check1_);
    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    auto* p = new QHBoxLayout(picture1_);
    p->setContentsMargins(0, 0, 0, 0);
    option3_ = new QRadioButton(QStringLiteral("ADIF 1.1"), picture1_);
    option3_->setObjectName(QStringLiteral("Option3"));
    option4_ = new QRadioButton(QStringLiteral("ADIF ext."), picture1_);
    option4_->setObjectName(QStringLiteral("Option4"));
    option4_->setChecked(true);
    p->addWidget(option3_);
    p->addWidget(option4_);
    p->addStretch();
    picture1_->hide();
    v->addWidget(picture1_);

    const MailChoice mail = addMailChoice(this, v, "Label3", "Option1", "Option2");
    check2_ = mail.send;
    option2_ = mail.html;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* command3 = new QPushButton(QStringLiteral("Exportar"), this);
    command3->setObjectName(QStringLiteral("Command3"));
    // As the default button it also answers Enter in the name box, so an export can start without
    // the box losing the focus.
    command3->setDefault(true);
    auto* command5 = new QPushButton(QStringLiteral("Salir"), this);
    command5->setObjectName(QStringLiteral("Command5"));
    buttons->addWidget(command3);
    buttons->addWidget(command5);
    v->addLayout(buttons);
    connect(command3, &QPushButton::clicked, this, &ExportDialog::exportFiles);
    connect(command5, &QPushButton::clicked, this, &QDialog::reject);
    text1_->setFocus();
}

void ExportDialog::load()
{
    // The format is copied once, so the window keeps its own even if the program state changes
    // while it is open.
    format_ = state().FormatExport;
    folders_->setFolder(FolderChooser::startFolder());
    // Comes before the format's own texts: `complete` adds to whatever label text stands there, so
    // a later change of the texts could undo it.
    applyWindowTexts(this);
    const bool ca = state().Idioma == 1;
    // Finishes the label's sentence with the format's name and an ending in the chosen language; a
    // second call would add the ending twice, so each branch below calls it once.
    const auto complete = [&](const QString& what) {
        label1_->setText(label1_->text() + QLatin1Char(' ') + what +
                         (ca ? QStringLiteral(" i escrigui el nom de l'arxiu amb l'exportació.")
                             : QStringLiteral(" y escriba el nombre del archivo con la exportación.")));
    };
    if (format_ == QLatin1String("KESTRELOG")) {
        setWindowTitle(QStringLiteral("Exportar a Kestrelog"));
        complete(QStringLiteral("Kestrelog"));
    } else if (format_ == QLatin1String("ADIF")) {
        setWindowTitle(QStringLiteral("Exportar a ADIF"));
        picture1_->show();
        check1_->show();
        complete(QStringLiteral("ADIF"));
    } else {
        // Any format other than the two above is taken for EDI, just as runExport does.
        setWindowTitle(QStringLiteral("Exportar a EDI"));
        check1_->setChecked(true);
        complete(QStringLiteral("EDI"));
    }
    try {
        const ExportSource src(Database::open(QStringLiteral("Contest.mdb")), state().ConcursActual);
        // For this contest in 2005 the name is not free: it is the callsign of the list with the
        // lowest key followed by "2005". Read-only stops typing alone, so prefixTransferName can
        // still put "KX" in front.
        if (contestCode(src) == 22 && QDate::currentDate().year() == 2005) {
            const QVariant first = src.db.scalar(
                QStringLiteral("SELECT [INDICATIU NET] FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]"),
                {src.contest});
            text1_->setText(first.toString() + QStringLiteral("2005"));
            text1_->setReadOnly(true);
        }
    } catch (const DbError&) {
        // A contest that cannot be read is reported when "Exportar" is pressed.
    }
}

void ExportDialog::prefixTransferName()
{
    // The test ignores case and looks at the first two letters: "vhf" becomes "KXvhf", while
    // "kxvhf" stays as typed. A second call therefore changes nothing, which matters because both
    // leaving the box and exporting call it.
    if (format_ == QLatin1String("KESTRELOG") && text1_->text().left(2).toUpper() != QLatin1String("KX"))
        text1_->setText(QStringLiteral("KX") + text1_->text());
}

bool ExportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_ && event->type() == QEvent::FocusOut)
        prefixTransferName();
    // The event is only watched, not used up: the box must still get its FocusOut.
    return QDialog::eventFilter(watched, event);
}

void ExportDialog::exportFiles()
{
    // Enter in the name box exports with the focus still there: the file
    // the import offers ("KX*.MDB") needs the prefix before it is written.
    prefixTransferName();
    // The cursor is set and restored here, around runExport, so that its many early returns need
    // no care. Both kinds of error are caught inside, and the restore at the end follows them as
    // well.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        runExport();
    } catch (const DbError& e) {
        sayFailure(this, e.message());
    } catch (const ExportError& e) {
        sayFailure(this, e.message());
    }
    QApplication::restoreOverrideCursor();
}

void ExportDialog::runExport()
{
    ProgramState& s = state();
    // Cleared before any check, so that the mail at the end carries files of this run only.
    s.FitxersGenerats.clear();
    const QString name = text1_->text();
    if (name.isEmpty()) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("Introduzca el nombre de archivo"),
            QStringLiteral("Entri el nom de l'arxiu"), QStringLiteral("!!!!!!!"), QStringLiteral("!!!!!!!"));
        return;
    }
    // The name is a base to which extensions are added, so it may not hold a dot of its own.
    if (name.contains(QLatin1Char('.'))) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("El nombre de archivo no puede contener puntos"),
            QStringLiteral("El nom de l'arxiu no pot tenir punts"), QStringLiteral("Error"), QStringLiteral("Error"));
        return;
    }
    // Remembered once the name is accepted, before any reading or writing: the next window opens
    // here even if this export fails or is refused.
    FolderChooser::remember(folders_->folder());
    const QString base = basePath(folders_->folder(), name);
    const ExportSource src(Database::open(QStringLiteral("Contest.mdb")), s.ConcursActual);
    const auto ask = [this](const QString& path) { return askOverwrite(this, path); };
    ExportOutcome outcome;
    if (format_ == QLatin1String("KESTRELOG")) {
        // An empty std::function would throw when called, so its absence is told to the user
        // first.
        if (!transferWriter()) {
            sayNotAvailable(this);
            return;
        }
        outcome = transferWriter()(this, base, src.contest, [this](const QString& path) {
            return askOverwrite(this, path, OverwriteWords::Transfer);
        });
        addGenerated(outcome);
    } else {
        // The writers take different lists, so the count must match: EDI counts the active ones
        // only, ADIF all of the contest. A contest with three lists, none active, stops here for
        // EDI but goes on for ADIF.
        const bool edi = format_ != QLatin1String("ADIF");
        const QVariant lists = src.db.scalar(
            edi ? QStringLiteral("SELECT COUNT(*) FROM [Llistes] WHERE [NUM CONTEST] = ? AND [ACTIVA] <> 0")
                : QStringLiteral("SELECT COUNT(*) FROM [Llistes] WHERE [NUM CONTEST] = ?"),
            {src.contest});
        if (lists.toInt() == 0) {
            beep();
            say(this, MsgIcon::Exclamation, QStringLiteral("No hay ninguna lista para exportar"),
                QStringLiteral("No hi ha cap llista per exportar"), QStringLiteral("!!!!!!!!!"),
                QStringLiteral("!!!!!!!!!"));
            return;
        }
        if (edi) {
            outcome = exportEdi(src, base, ask);
            // Recorded before the refusal is looked at: files written up to that point exist and
            // can still be mailed.
            addGenerated(outcome);
            if (!outcome.refused) {
                QString es = QStringLiteral("Se han generado los siguientes ficheros EDI:\n\n");
                QString ca = QString::fromUtf8("S'han generat els següent fitxers EDI:\n\n");
                for (const QString& f : outcome.written) {
                    es += QDir::toNativeSeparators(f) + QLatin1Char('\n');
                    ca += QDir::toNativeSeparators(f) + QLatin1Char('\n');
                }
                say(this, MsgIcon::Information, es, ca, QStringLiteral("Ok"), QStringLiteral("Ok"));
            }
        } else {
            const bool perList = check1_->isChecked();
            // Option3 picks the plain ADIF version; otherwise the extended one is written, which
            // is also the choice on opening.
            outcome = exportAdif(src, base, option3_->isChecked() ? AdifPlainVersion : AdifExtendedVersion, perList,
                                 ask);
            addGenerated(outcome);
            if (!outcome.refused) {
                QString names;
                // The names are shown without their folder, each on a line of its own. With a
                // single file the name ends a sentence instead, so trimmed takes the line end off
                // again.
                for (const QString& f : outcome.written)
                    names += QFileInfo(f).fileName() + QLatin1Char('\n');
                if (perList)
                    say(this, MsgIcon::Information, QStringLiteral("Se han generado los ficheros: \n\n") + names,
                        QStringLiteral("S'han generat els fitxers: \n\n") + names, QStringLiteral("Ok"),
                        QStringLiteral("Ok"));
                else
                    say(this, MsgIcon::Information, QStringLiteral("Se ha generado el fichero ") + names.trimmed(),
                        QStringLiteral("S'ha generat el fitxer ") + names.trimmed(), QStringLiteral("Ok"),
                        QStringLiteral("Ok"));
            }
        }
    }
    // Reached after a refusal too, with whatever was written before it; with no file at all
    // mailExportedFiles says so. The early returns above skip the mail.
    if (check2_->isChecked()) {
        const QStringList files = generatedFiles(s.FitxersGenerats);
        // The stored list is put back without its last ";", a form that generatedFiles reads to
        // the same names.
        s.FitxersGenerats = files.join(QLatin1Char(';'));
        mailExportedFiles(this, src, option2_->isChecked(), files);
    }
}

// ---------------------------------------------------------------------------

ExportChooser::ExportChooser(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Exportar a otros programas"));
    build();
    load();
}

void ExportChooser::build()
{
    resize(735, 438);
    CentrarForm(this);
    auto* v = new QVBoxLayout(this);
    label1_ = headingLabel(this);
    label1_->setWordWrap(true);
    v->addWidget(label1_);
    auto* frame = new QGroupBox(QStringLiteral("Seleccione formato de fichero a exportar"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* f = new QHBoxLayout(frame);
    toolbar1_ = new QToolBar(frame);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar1_->setOrientation(Qt::Vertical);
    toolbar1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The first text is the key that buttonClick compares, so it must stay the same there; the
    // caption is free to change, as load does for some contests. The row of null pointers stands
    // for a separator and must be caught before its texts are used.
    const struct {
        const char* key;
        const char* caption;
        const char* icon;
    } buttons[] = {{"KESTRELOG", "Exportar a  Kestrelog  ", "document-save-as"},
                   {"URELOC", "Exportar a Cabrillo - URE  ", "text-x-generic"},
                   {"ADIF", "Exportar a ADIF   ", "text-x-generic"},
                   {"REG1TEST", "Exportar a EDI   ", "text-x-generic"},
                   {"ASCII", "Exportar a ASCII   ", "text-x-generic"},
                   {nullptr, nullptr, nullptr},
                   {"SALIR", "Salir  ", "system-log-out"}};
    for (const auto& b : buttons) {
        if (!b.key) {
            toolbar1_->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction* a = addKeyedButton(toolbar1_, key, QString::fromUtf8(b.caption), QString::fromLatin1(b.icon));
        // The key is captured by value, since the loop's own copy is gone when the button is
        // pressed.
        connect(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }
    f->addWidget(toolbar1_, 1);
    // Escape takes the same way as the exit button, so the main toolbar comes back in both cases.
    onEscape(this, [this] { buttonClick(QStringLiteral("SALIR")); });
    image1_ = new QLabel(frame);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setPixmap(style()->standardIcon(QStyle::SP_ArrowLeft).pixmap(48, 48));
    image1_->hide();
    f->addWidget(image1_, 0, Qt::AlignTop);
    v->addWidget(frame, 1);
}

void ExportChooser::load()
{
    // Stays 0 when the contest cannot be read, and the buttons then keep their usual captions.
    int code = 0;
    try {
        const ExportSource src(Database::open(QStringLiteral("Contest.mdb")), state().ConcursActual);
        label1_->setText(src.generalText(QStringLiteral("DENOMINACIO")));
        code = contestCode(src);
    } catch (const DbError&) {
        // No current contest: the formats still open and say so themselves.
    }
    applyWindowTexts(this);
    // The special captions are set after applyWindowTexts so that they have the last word. Only
    // the caption changes: the button keeps its key, and a click still opens the same dialog. The
    // arrow is shown along with it.
    if (code == 22) {
        button(QStringLiteral("KESTRELOG"))->setText(QStringLiteral("Exportar a COMARQUES   "));
        image1_->show();
    }
    if (code == 80 || code == 105 || code == 106) {
        button(QStringLiteral("URELOC"))->setText(QStringLiteral("Exportar a CABRILLO   "));
        image1_->show();
    }
}

QAction* ExportChooser::button(const QString& key) const
{
    return MainWindow::button(toolbar1_, key);
}

void ExportChooser::buttonClick(const QString& key)
{
    if (key == QLatin1String("SALIR")) {
        // From here on no member of this window is touched, only the main window, which may be
        // absent.
        MainWindow::closeChild(this);
        if (MainWindow* m = MainWindow::instance())
            m->mainToolBar()->setVisible(true);
        return;
    }
    ProgramState& s = state();
    std::unique_ptr<QDialog> dialog;
    // Only the building of the dialog is covered, as a constructor may read the database. What
    // goes wrong while the dialog runs is for the dialog itself to handle.
    try {
        if (key == QLatin1String("KESTRELOG") || key == QLatin1String("ADIF") || key == QLatin1String("REG1TEST")) {
            // Must be set before the dialog is made, which reads it while being built. The EDI
            // button's key differs from the format's name: "REG1TEST" is stored as "EDI", the
            // others as they are.
            s.FormatExport = key == QLatin1String("REG1TEST") ? QStringLiteral("EDI") : key;
            dialog = std::make_unique<ExportDialog>(this);
        } else if (key == QLatin1String("URELOC")) {
            s.FormatExport = QStringLiteral("CABRILLOURELOC");
            dialog = std::make_unique<CabrilloWindow>(this);
        } else if (key == QLatin1String("ASCII")) {
            s.FormatExport = QStringLiteral("ASCII");
            dialog = std::make_unique<TextExportWindow>(this);
        }
    } catch (const DbError& e) {
        sayFailure(this, e.message());
        return;
    }
    // An unknown key leaves the pointer empty, and nothing opens. exec returns when the dialog is
    // closed, and the unique_ptr then destroys it, which for an ExportDialog also restores the
    // current folder.
    if (dialog)
        dialog->exec();
}

void registerExportWindows()
{
    // Only a way to make the window is handed over; no chooser is built, and no contest read,
    // until the main window calls it.
    MainWindow::registerWindow(ExportChooser::Name, []() -> QWidget* { return new ExportChooser; });
}

}  // namespace kx
