/*
 * Lets the user pick a foreign contest program and bring its contests into Contest.mdb. The
 * chooser opens one window per program by name; three of those share ImportFolderWindow, which
 * walks folders, lists contests and runs the import, while its subclasses supply the listing and
 * the import of one contest. A text key stored on each row ties the two together. Picking a folder
 * leads through setFolder to listContests; "Importar" leads through importTicked to importContest
 * for each chosen row, then to closingMessages. A subclass constructor has to call start() last,
 * because that call lists the first folder.
 */
#include "importers/ImportWindows.h"

#include "exchange/ImportMessages.h"
#include "importers/TacLog.h"
#include "importers/Tcc.h"
#include "importers/UreLoc.h"
#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/InputFiles.h"
#include "shell/MainCommands.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QToolBar>
#include <QVBoxLayout>

namespace kx {

// Each constant is both the window's object name and the name registerImportWindows files it
// under; the chooser opens the three folder windows by these same constants.
const QString ImportChooser::Name = QStringLiteral("Import");
const QString TacImportWindow::Name = QStringLiteral("ImportTAC");
const QString UreImportWindow::Name = QStringLiteral("ImportURELOC");
const QString TccImportWindow::Name = QStringLiteral("ImportTCC");

ImportChooser::ImportChooser(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Importar desde otros programas"));
    resize(721, 444);
    CentrarForm(this);
    if (MainWindow* m = MainWindow::instance())
        m->background()->hide();
    auto* v = new QVBoxLayout(this);
    v->addWidget(headingLabel(this, QStringLiteral("Importar ficheros de otros programas")));
    auto* frame = new QGroupBox(QStringLiteral("Seleccione programa orígen"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* f = new QHBoxLayout(frame);
    toolbar1_ = new QToolBar(frame);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar1_->setOrientation(Qt::Vertical);
    toolbar1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const struct {
        const char* key;
        const char* caption;
        const char* icon;
    } buttons[] = {{"KESTRELOG", "   Importar desde Kestrelog  ", "document-open"},
                   {"URELOC", "   Importar desde URELOC  ", "text-x-generic"},
                   {"TCC", "   Importar desde TCC  ", "text-x-generic"},
                   {"TACLOG", "   Importar desde TACLog   ", "text-x-generic"},
                   {"EDI", "Importar ficheros EDI (REG1TEST)", "text-x-generic"},
                   {"SALIR", "   Salir  ", "system-log-out"}};
    for (const auto& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = addKeyedButton(toolbar1_, key, QString::fromUtf8(b.caption), QString::fromLatin1(b.icon));
        // The key is captured by value, since the loop's own copy is gone by the time a button is
        // clicked.
        connect(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }
    f->addWidget(toolbar1_, 1);
    v->addWidget(frame, 1);
    onEscape(this, [this] { buttonClick(QStringLiteral("SALIR")); });
    applyWindowTexts(this);
    // Comes after applyWindowTexts so that it works on the captions that call leaves. A caption
    // already ending in three blanks is kept; one ending in two, or in none, gains three more.
    for (QAction* a : toolbar1_->actions())
        if (!a->text().endsWith(QLatin1String("   ")))
            a->setText(a->text() + QStringLiteral("   "));
}

QAction* ImportChooser::button(const QString& key) const { return MainWindow::button(toolbar1_, key); }

void ImportChooser::closeEvent(QCloseEvent* event)
{
    // Opened from the main toolbar, the chooser disabled it: closed in any
    // way, it gives the toolbar back.
    if (MainWindow* m = MainWindow::instance())
        m->mainToolBar()->setEnabled(true);
    QWidget::closeEvent(event);
}

void ImportChooser::buttonClick(const QString& key)
{
    if (key == QLatin1String("SALIR")) {
        // Enabling the main toolbar again is left to closeEvent; this branch adds making it
        // visible.
        MainWindow::closeChild(this);
        if (MainWindow* m = MainWindow::instance())
            m->mainToolBar()->setVisible(true);
    } else if (key == QLatin1String("TACLOG")) {
        showNamedWindow(TacImportWindow::Name);
    } else if (key == QLatin1String("KESTRELOG")) {
        showNamedWindow(QStringLiteral("ImportKX"));
    } else if (key == QLatin1String("EDI")) {
        showNamedWindow(QStringLiteral("ImportEDI"));
    } else if (key == QLatin1String("URELOC")) {
        showNamedWindow(UreImportWindow::Name);
    } else if (key == QLatin1String("TCC")) {
        showNamedWindow(TccImportWindow::Name);
    }
}

// Builds the shared controls but lists no folder: listContests is pure virtual and must not be
// called while the base is being constructed. The subclass adds its labels and options and then
// calls start().
ImportFolderWindow::ImportFolderWindow(const QString& name, const QString& caption, const QString& prompt, Names names,
                                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* label1 = new QLabel(prompt, this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    left->addWidget(label1);
    drive1_ = new QComboBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            drive1_->addItem(v.rootPath());
    left->addWidget(drive1_);
    dir1_ = new QListWidget(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    left->addWidget(dir1_, 1);
    h->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    right->addWidget(image1_, 0, Qt::AlignRight);
    auto* frame3 = new QGroupBox(QStringLiteral("Listado de concursos encontrados"), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* fl = new QVBoxLayout(frame3);
    ticks_ = names.ticks;
    list1_ = new QListWidget(frame3);
    list1_->setObjectName(QStringLiteral("List1"));
    if (!ticks_)
        list1_->setSelectionMode(QAbstractItemView::MultiSelection);
    outlinedWhileFocused(list1_);
    fl->addWidget(list1_, 1);
    right->addWidget(frame3, 1);
    side_ = new QVBoxLayout;
    right->addLayout(side_);
    // The text is the label's object name, not its caption. With nullptr label4_ stays null, which
    // importTicked tests before showing or hiding it.
    if (names.busy) {
        label4_ = new QLabel(QStringLiteral("Importando..."), this);
        label4_->setObjectName(QString::fromLatin1(names.busy));
        label4_->hide();
        right->addWidget(label4_);
    }
    // Without tick boxes progress_ stays null, so only a window that asked for ticks may use it in
    // importContest.
    if (ticks_) {
        progress_ = new QProgressBar(this);
        progress_->setObjectName(QStringLiteral("ProgressBar1"));
        right->addWidget(progress_);
    }
    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* objectName, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(objectName));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* all = addButton(names.all, "Seleccionar todos");
    QPushButton* none = addButton(names.none, "Cancelar selección");
    command3_ = addButton("Command3", "Importar");
    command3_->setEnabled(false);
    QPushButton* close = addButton("Command4", "Salir");
    right->addLayout(buttons);
    h->addLayout(right, 2);

    auto chooseAll = [this](bool on) {
        for (int i = 0; i < list1_->count(); ++i)
            choose(i, on);
    };
    connect(all, &QPushButton::clicked, this, [chooseAll] { chooseAll(true); });
    connect(none, &QPushButton::clicked, this, [chooseAll] { chooseAll(false); });
    // Setting a tick is reported as itemChanged, selecting as itemSelectionChanged, so each mode
    // listens to its own signal.
    if (ticks_)
        connect(list1_, &QListWidget::itemChanged, this, [this] { updateImportButton(); });
    else
        connect(list1_, &QListWidget::itemSelectionChanged, this, [this] { updateImportButton(); });
    connect(command3_, &QPushButton::clicked, this, &ImportFolderWindow::importTicked);
    connect(close, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    onEscape(this, [close] { close->click(); });
    // Connected only after the box was filled: the first item added to an empty combo box changes
    // its current text, and that signal would have called setFolder, and with it the pure virtual
    // listContests, from this constructor.
    connect(drive1_, &QComboBox::currentTextChanged, this, [this](const QString& root) { setFolder(root); });
    // Activating a row rebuilds the folder list and deletes that row's item, so setFolder is given
    // a copy of the path taken before the call.
    connect(dir1_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setFolder(item->data(Qt::UserRole).toString());
    });
}

// By the time a subclass calls this, its own listContests is in place; its sorting and labels
// should be set up too, because the first contests are listed here.
void ImportFolderWindow::start(const QString& defaultFolder, QSize designed, const QString& logo)
{
    sizeOrMaximise(this, designed);
    if (ProgramFolder::exists(logo))
        image1_->setPixmap(QPixmap::fromImage(readInputImage(ProgramFolder::file(logo))));
    applyWindowTexts(this);
    const QString home = QDir::homePath();
    // The default folder is a name under the home folder: with home /home/u and TacLog it is
    // /home/u/TacLog, taken if it exists, otherwise /home/u. An empty name also ends at home, as
    // setFolder makes the path absolute and drops the trailing slash.
    const QString preferred = home + u'/' + defaultFolder;
    setFolder(QDir(preferred).exists() ? preferred : home);
}

void ImportFolderWindow::listFolders()
{
    dir1_->clear();
    QDir dir(folder_);
    auto add = [this](const QString& text, const QString& path) {
        auto* item = new QListWidgetItem(text, dir1_);
        item->setData(Qt::UserRole, path);
    };
    add(QDir::toNativeSeparators(folder_), folder_);
    // At the root cdUp fails and no parent row is added. When it succeeds it has moved dir to the
    // parent, which is why the subfolders below are read through a fresh QDir on folder_.
    if (dir.cdUp())
        add(QStringLiteral(".."), dir.absolutePath());
    for (const QString& sub : QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        add(sub, QDir(folder_).filePath(sub));
}

void ImportFolderWindow::setFolder(const QString& folder)
{
    folder_ = QDir(folder).absolutePath();
    listFolders();
    list1_->clear();
    QList<QPair<QString, QString>> found;
    // If the listing fails the user is told why and found stays empty, so the window shows the new
    // folder with no contests rather than those of the previous one.
    try {
        found = listContests(folder_);
    } catch (const ImportError& e) {
        sayAsIs(this, MsgIcon::Exclamation, e.message(), QStringLiteral("Error"));
    } catch (const DbError& e) {
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
    for (const auto& [line, key] : found) {
        // Made without a parent and added once complete: on an item already in the list, setting
        // the tick or the key would send itemChanged.
        auto* item = new QListWidgetItem(line);
        if (ticks_) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        item->setData(Qt::UserRole, key);
        list1_->addItem(item);
    }
    // Clearing and refilling the list sent no itemChanged, so without this call the button would
    // keep the state it had for the previous folder.
    if (ticks_)
        updateImportButton();
}

// Callers keep row between 0 and count() - 1, here and in choose, as item() gives null outside the
// list.
bool ImportFolderWindow::chosen(int row) const
{
    const QListWidgetItem* item = list1_->item(row);
    return ticks_ ? item->checkState() == Qt::Checked : item->isSelected();
}

void ImportFolderWindow::choose(int row, bool on)
{
    QListWidgetItem* item = list1_->item(row);
    if (ticks_)
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    else
        item->setSelected(on);
}

void ImportFolderWindow::updateImportButton()
{
    if (ticks_) {
        bool any = false;
        for (int i = 0; i < list1_->count() && !any; ++i)
            any = chosen(i);
        command3_->setEnabled(any);
        return;
    }
    // Once an entry is current the button stays on: an import with nothing
    // selected says that nothing was imported.
    const QListWidgetItem* current = list1_->currentItem() ? list1_->currentItem() : list1_->item(0);
    if (current && !current->text().isEmpty())
        command3_->setEnabled(true);
}

// Imports the chosen contests one after another. A failure is noted and the next contest is still
// tried, so one bad entry costs only itself; the messages wait until the loop is over.
void ImportFolderWindow::importTicked()
{
    if (label4_)
        label4_->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int imported = 0;
    QStringList problems;
    for (int i = 0; i < list1_->count(); ++i) {
        if (!chosen(i))
            continue;
        try {
            importContest(list1_->item(i)->data(Qt::UserRole).toString());
            // Reached only if importContest did not throw, so a failed contest is neither counted
            // nor unticked here.
            ++imported;
            if (afterImport_ == AfterImport::UntickImported)
                choose(i, false);
        } catch (const ImportError& e) {
            problems.append(e.message());
        } catch (const DbError& e) {
            problems.append(e.message());
        }
    }
    if (afterImport_ == AfterImport::UntickAll)
        for (int i = 0; i < list1_->count(); ++i)
            choose(i, false);
    // Restored before any message box opens, so the user does not have to answer one under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!problems.isEmpty())
        sayAsIs(this, MsgIcon::Exclamation, problems.join(QStringLiteral("\n")), QStringLiteral("Error"));
    // These files hold more records than their header counts. With a count of 100 and 103 records
    // present, the message names the file, 3 as the surplus and 100 as the count.
    if (!uncounted_.isEmpty()) {
        QStringList es, ca;
        for (auto it = uncounted_.cbegin(); it != uncounted_.cend(); ++it) {
            const auto [counted, more] = it.value();
            es << QStringLiteral("El fichero %1 tiene %2 registros más de los que cuenta su cabecera (%3): se han "
                                 "leído solo los que cuenta.")
                      .arg(it.key())
                      .arg(more)
                      .arg(counted);
            ca << QStringLiteral("El fitxer %1 té %2 registres més dels que compta la seva capçalera (%3): només "
                                 "s'han llegit els que compta.")
                      .arg(it.key())
                      .arg(more)
                      .arg(counted);
        }
        uncounted_.clear();
        say(this, MsgIcon::Exclamation, es.join(u'\n'), ca.join(u'\n'), QStringLiteral("Atención"),
            QStringLiteral("Atenció"));
    }
    closingMessages(imported);
    if (label4_)
        label4_->hide();
}

// Keyed by file name, so a table noted again for the next contest replaces its entry instead of
// being reported twice.
void ImportFolderWindow::noteUncounted(const DbaseTable& table, const QString& file)
{
    if (table.uncounted() > 0)
        uncounted_.insert(file, {table.records().size(), table.uncounted()});
}

// Says nothing for 0. In TacImportWindow, which keeps this version, the button needs a ticked
// contest, so 0 means that error messages were already shown.
void ImportFolderWindow::closingMessages(int imported)
{
    if (imported > 0)
        sayImportDone(this);
}

TacImportWindow::TacImportWindow(QWidget* parent)
    : ImportFolderWindow(Name, QStringLiteral("Importar desde el programa TACLog"),
                         QStringLiteral("Seleccione el directorio donde se encuentra instalado el programa TACLog"),
                         {"Command1", "Command2", "Label4", true}, parent)
{
    // list1_ is private to the base class, so the list is found by its object name. Sorting is
    // switched on before start() fills it, so rows land in order of their text and not in that of
    // the scan.
    findChild<QListWidget*>(QStringLiteral("List1"))->setSortingEnabled(true);
    auto* label2 = new QLabel(QStringLiteral("¡ATENCION!"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    sideLayout()->addWidget(label2);
    auto* label3 = new QLabel(QStringLiteral("TACLog permite formas de puntuación no soportadas por Kestrelog (por ejemplo "
                                             "multiplicadores o bonus por paises del DXCC). Estos datos serán ignorados y no "
                                             "se importarán por lo que la puntuación final puede diferir de la de orígen."), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setWordWrap(true);
    sideLayout()->addWidget(label3);
    start(QStringLiteral("TacLog"), QSize(800, 503), QStringLiteral("TACLOG.ICO"));
}

// Besides listing, this replaces the ImportTAC table in Extres.mdb with what the scan found.
// importContest reads the contests back from that table, so listing has to come before importing.
QList<QPair<QString, QString>> TacImportWindow::listContests(const QString& folder)
{
    QStringList unread;
    const QList<TacContest> found = scanTacFolder(folder, &unread);
    if (!unread.isEmpty())
        sayAsIs(this, MsgIcon::Exclamation, unread.join(QLatin1Char('\n')), QStringLiteral("Error"));
    storeTacContests(Database::open(QStringLiteral("Extres.mdb")), found);
    QList<QPair<QString, QString>> out;
    for (const TacContest& c : found)
        out.append({tacListEntry(c, state().Idioma), c.id});
    return out;
}

// Looks the contest up by its id in the stored table, imports it and makes it the current one.
// With several contests chosen, the last one imported stays current.
void TacImportWindow::importContest(const QString& key)
{
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    const Database extres = Database::open(QStringLiteral("Extres.mdb"));
    for (const TacContest& c : readTacContests(extres)) {
        if (c.id != key)
            continue;
        int lastList = 0;
        // The callback drives the progress bar. If the import throws, the lines below are skipped
        // and the current contest does not change.
        const int num = importTacContest(db, extres, c, &lastList, [this](int done, int total) {
            progress_->setMaximum(total);
            progress_->setValue(done);
        });
        state().ConcursActual = num;
        state().LlistaActual = lastList;
        return;
    }
    // Reached when no stored row has this id, for example because the table was rewritten after
    // the window listed it.
    throw ImportError(QStringLiteral("El concurso %1 ya no está en la lista.").arg(key));
}

UreImportWindow::UreImportWindow(QWidget* parent)
    : ImportFolderWindow(Name, QStringLiteral("Importar concursos de URELOC"),
                         QStringLiteral("Seleccione el directorio donde se encuentra instalado el programa URELOC"),
                         {"Command6", "Command5", "Label2", false}, parent)
{
    auto* label3 = new QLabel(QStringLiteral("Importar ficheros URELOC"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    sideLayout()->addWidget(label3);
    afterImport_ = AfterImport::UntickAll;
    start(QStringLiteral("URELOC"), QSize(785, 511), QStringLiteral("URELOGO.BMP"));
}

// The key is the entry number from listUreFolder as decimal text; it means something only together
// with the folder it was listed from.
QList<QPair<QString, QString>> UreImportWindow::listContests(const QString& folder)
{
    QList<QPair<QString, QString>> out;
    for (const UreFound& f : listUreFolder(folder))
        out.append({f.line, QString::number(f.entry)});
    return out;
}

void UreImportWindow::importContest(const QString& key)
{
    // folder() is still the folder that was listed, since setFolder changes the path and the list
    // together. The lambda passes tables on to noteUncounted, which is protected and out of reach
    // for a free function.
    importUreContest(Database::open(QStringLiteral("Contest.mdb")), folder(), key.toInt(),
                     [this](const DbaseTable& table, const QString& file) { noteUncounted(table, file); });
}

// The message for 0 matters because the button stays on once enabled: pressed with no entry
// selected, it produces no error that would explain the result.
void UreImportWindow::closingMessages(int imported)
{
    if (imported == 0) {
        sayNothingImported(this);
        return;
    }
    beep();
    say(this, MsgIcon::Information,
        QStringLiteral("¡ATENCION!\n\nSi es un grupo multioperador y utiliza un indicativo diferente en cada banda,\n"
                       "VERIFIQUE LOS INDICATIVOS que se han importado ya que URELOC solo permite un solo indicativo por "
                       "concurso."),
        QStringLiteral("ATENCIO!!\n\nSi és un grup multioperador i utilitza un indicatiu diferent en cada banda,\n"
                       "VERIFIQUI ELS INDICATIUS que s'han importat ja que URELOC només permet un sol indicatiu per "
                       "concurs."),
        QStringLiteral("Verifique indicativos importados"), QStringLiteral("Verifiqui indicatius importats"));
    say(this, MsgIcon::Information, QStringLiteral("Proceso de importación finalizado"),
        QStringLiteral("Procés d'importació finalitzat"), QStringLiteral("Fin proceso"), QStringLiteral("Fi procés"));
}

TccImportWindow::TccImportWindow(QWidget* parent)
    : ImportFolderWindow(Name, QStringLiteral("Importar desde el programa TCC"),
                         QStringLiteral("Seleccione el directorio donde se encuentra instalado el programa TCC"),
                         {"Command1", "Command2", nullptr, false}, parent)
{
    // An entry whose import fails stays selected, so the user can see which ones are left and try
    // again.
    afterImport_ = AfterImport::UntickImported;
    auto* label2 = new QLabel(QStringLiteral("Importar ficheros TCC"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = label2->font();
    bold.setBold(true);
    label2->setFont(bold);
    sideLayout()->addWidget(label2);
    // The folder the program keeps its tables in, when it is there.
    QString preferred;
    // AURO2 is tried first and wins when both folders hold a CLOG.DBF. If neither does, preferred
    // stays empty and start() lists the home folder.
    for (const char* name : {"AURO2", "AURO"}) {
        const QString candidate = QDir::home().filePath(QString::fromLatin1(name));
        if (!findFileAnyCase(candidate, QStringLiteral("CLOG.DBF")).isEmpty()) {
            preferred = QString::fromLatin1(name);
            break;
        }
    }
    start(preferred, QSize(800, 503), QStringLiteral("XQ5BNL.BMP"));
}

QList<QPair<QString, QString>> TccImportWindow::listContests(const QString& folder)
{
    QList<QPair<QString, QString>> out;
    // The key names the record and checks that it still holds the contest listed.
    for (const TccFound& f : listTccFolder(folder))
        out.append({f.line, QString::number(f.record) + u'\t' + f.key});
    return out;
}

void TccImportWindow::importContest(const QString& key)
{
    // The record number stands before the first tab and the check key after it: 7, a tab and ABC
    // split into 7 and ABC. Only the first tab is looked for, so another one would stay part of
    // the check key.
    const qsizetype tab = key.indexOf(u'\t');
    // All tables are read again for each contest, so the import works on the files as they are now
    // and not as they were when listed. That is why tccContest gets the check key along with the
    // record number.
    const TccTables tables = readTccFolder(folder());
    // Noted before the contest is looked up, so surplus records are reported even if that lookup
    // throws.
    noteUncounted(tables.clog, tables.clogName);
    noteUncounted(tables.indic, tables.indicName);
    noteUncounted(tables.dlog, tables.dlogName);
    noteUncounted(tables.plog, tables.plogName);
    noteUncounted(tables.log, tables.logName);
    noteUncounted(tables.altres, tables.altresName);
    const TccContest contest = tccContest(tables, key.left(tab).toInt(), key.mid(tab + 1));
    const auto [num, idLlista] = storeTccContest(Database::open(QStringLiteral("Contest.mdb")), contest);
    state().ConcursActual = num;
    state().LlistaActual = idLlista;
}

// Unlike the base version this one answers 0 as well, since here the button can be pressed with
// nothing selected.
void TccImportWindow::closingMessages(int imported)
{
    if (imported > 0)
        sayImportDone(this);
    else
        sayNothingImported(this);
}

void registerImportWindows()
{
    // The lambdas state QWidget* as their return type, so all four have the same signature
    // whichever class they create.
    MainWindow::registerWindow(ImportChooser::Name, []() -> QWidget* { return new ImportChooser; });
    MainWindow::registerWindow(TacImportWindow::Name, []() -> QWidget* { return new TacImportWindow; });
    MainWindow::registerWindow(UreImportWindow::Name, []() -> QWidget* { return new UreImportWindow; });
    MainWindow::registerWindow(TccImportWindow::Name, []() -> QWidget* { return new TccImportWindow; });
}

}  // namespace kx
