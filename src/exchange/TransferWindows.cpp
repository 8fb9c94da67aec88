/*
 * Two windows that read transfer files picked in a dialog. The import window lists the contests
 * found, and the ticked ones are copied one after another into the logging database; the joining
 * window gathers in a tree the lists of files that share one contest template. In the first, row i
 * of the list and entries_[i] describe the same contest, and the import button is enabled only
 * while a row is ticked. Both read files through the TransferFile functions, whose ImportError is
 * shown as a message and leaves what was already listed in place.
 */
#include "exchange/TransferWindows.h"

#include "exchange/EdiImportWindow.h"
#include "exchange/ImportMessages.h"
#include "schema/ProgramFolder.h"
#include "shell/InputFiles.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/WindowRoutines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kx {

namespace {

const QString kKxTitle = QStringLiteral("Abrir fichero Kestrelog");
const QString kKxFilter = QStringLiteral("Ficheros Kestrelog|KX*.MDB");

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void warn(QWidget* parent, const QString& es, const QString& ca, const QString& title)
{
    say(parent, MsgIcon::Exclamation, es, ca, title, title);
}

}  // namespace

const QString TransferImportWindow::Name = QStringLiteral("ImportKX");

TransferImportWindow::TransferImportWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Importar ficheros Kestrelog"));
    resize(721, 444);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    if (ProgramFolder::exists(QStringLiteral("KXLogo.gif")))
        image->setPixmap(QPixmap::fromImage(readInputImage(ProgramFolder::file(QStringLiteral("KXLogo.gif")))));
    top->addWidget(image);
    top->addWidget(headingLabel(this, windowTitle()), 1);
    v->addLayout(top);

    auto* frame = new QGroupBox(QStringLiteral("Listado de concursos encontrados"), this);
    frame->setObjectName(QStringLiteral("Frame3"));
    auto* h = new QHBoxLayout(frame);
    list1_ = new QListWidget(frame);
    list1_->setObjectName(QStringLiteral("List1"));
    outlinedWhileFocused(list1_);
    h->addWidget(list1_, 1);
    auto* side = new QVBoxLayout;
    QPushButton* find = button(frame, "Command5", QStringLiteral("Buscar fichero"));
    QPushButton* all = button(frame, "Command1", QStringLiteral("Seleccionar todos"));
    QPushButton* none = button(frame, "Command2", QString::fromUtf8("Cancelar selección"));
    import_ = button(frame, "Command3", QStringLiteral("Importar"));
    // The list starts empty, so nothing is ticked; from here on ticksChanged() decides.
    import_->setEnabled(false);
    for (QPushButton* b : {find, all, none})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(import_);
    h->addLayout(side);
    v->addWidget(frame, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    QPushButton* exit = button(this, "Command4", QStringLiteral("Salir"));
    bottom->addWidget(exit);
    v->addLayout(bottom);

    // The lambda holds only `this` and is copied into both connections, so it outlives the
    // constructor. Signals stay on: each tick that changes emits itemChanged, which keeps the
    // import button right.
    const auto tickAll = [this](Qt::CheckState s) {
        for (int i = 0; i < list1_->count(); ++i)
            list1_->item(i)->setCheckState(s);
    };
    connect(find, &QPushButton::clicked, this, &TransferImportWindow::chooseFile);
    connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Unchecked); });
    connect(list1_, &QListWidget::itemChanged, this, &TransferImportWindow::ticksChanged);
    connect(import_, &QPushButton::clicked, this, &TransferImportWindow::import);
    connect(exit, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    onEscape(this, [exit] { exit->click(); });
    CentrarForm(this);
    applyWindowTexts(this);
}

// Recounts the whole list, since itemChanged tells of one item and another may still be ticked:
// with rows 0 and 2 ticked, unticking 0 leaves the button enabled. An empty list disables it.
void TransferImportWindow::ticksChanged()
{
    bool any = false;
    for (int i = 0; i < list1_->count(); ++i)
        any = any || list1_->item(i)->checkState() == Qt::Checked;
    import_->setEnabled(any);
}

void TransferImportWindow::chooseFile()
{
    const QStringList files = chooseImportFiles(this, kKxTitle, kKxFilter, false);
    if (files.isEmpty())
        return;
    // The read below holds the event loop, so pending repaints are handled first.
    QApplication::processEvents();
    TransferListing listing;
    try {
        listing = readTransferContests(files.first());
    } catch (const ImportError& e) {
        beep();
        sayAsIs(this, MsgIcon::Exclamation, e.message(), QStringLiteral("!!!!!!!"));
        return;
    }
    if (listing.status == TransferListing::NotTransfer) {
        beep();
        warn(this, QStringLiteral("Este fichero no es de Kestrelog"), QString::fromUtf8("Aquest fitxer no és de Kestrelog"),
             QStringLiteral("!!!!!!!"));
        return;
    }
    if (listing.status == TransferListing::NoContests) {
        beep();
        warn(this, QString::fromUtf8("Este fichero Kestrelog no contiene ningún concurso"),
             QString::fromUtf8("Aquest fitxer Kestrelog no té cap concurs"), QStringLiteral("!!!!!!!"));
        return;
    }
    // Entries of earlier files stay, each keyed by its own file.
    for (const TransferContest& c : listing.contests) {
        // Making the item with the list as parent appends it as the last row, and the append to
        // entries_ below must keep step: after files of 2 and 3 contests, row 3 is entries_[3],
        // the second contest of the second file.
        auto* item = new QListWidgetItem(c.denominacio, list1_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows its check box only once it has a check state, so this is needed even for
        // an unticked one.
        item->setCheckState(Qt::Unchecked);
        entries_ << c;
    }
}

// Copies each ticked contest by itself: one that fails with ImportError adds its message to
// `errors` and the rest go on. The messages wait until the loop is over, and both kinds can
// appear: with three ticked and one failing, the error is shown first, then the import is reported
// done, `count` being 2.
void TransferImportWindow::import()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int count = 0;
    QStringList errors, leftOut;
    // The logging database of the folder this program runs on, whatever
    // folder the dialog went to.
    const Database db = Database::open(QStringLiteral("Contest.mdb"));
    // A large contest takes a while: the QSOs copied are shown and the
    // screen is kept drawn, with the window's own buttons held meanwhile.
    QProgressDialog shown(this);
    shown.setObjectName(QStringLiteral("ImportProgress"));
    shown.setWindowTitle(windowTitle());
    shown.setCancelButton(nullptr);
    shown.setWindowModality(Qt::WindowModal);
    shown.setMinimumDuration(500);
    // Events are handled while the import runs, by the progress call below and by setValue() of a
    // modal dialog, so a click could otherwise reach this method again or change the ticks during
    // the loop.
    setEnabled(false);
    QElapsedTimer drawn;
    drawn.start();
    for (int i = 0; i < list1_->count(); ++i) {
        QListWidgetItem* item = list1_->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        shown.setLabelText((state().Idioma == 1 ? QStringLiteral("Important %1") : QStringLiteral("Importando %1"))
                               .arg(item->text()));
        try {
            importTransferContest(
                db, entries_.at(i),
                [&](int done, int total) {
                    shown.setMaximum(total);
                    shown.setValue(done);
                    // Handling events at every report would slow the copy, so it is done here at
                    // most about ten times a second, with keys and clicks held back.
                    if (drawn.elapsed() >= 100) {
                        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                        drawn.restart();
                    }
                },
                kTransferImportSeconds, &leftOut);
            ++count;
        } catch (const ImportError& e) {
            errors << e.message();
        }
        // Failed contests are unticked too, so a retry needs a new tick. Unticking the last one
        // makes ticksChanged() disable the import button.
        item->setCheckState(Qt::Unchecked);
    }
    // The dialog closes by itself only on reaching its maximum, which a failed import may not do;
    // reset() hides it in either case.
    shown.reset();
    setEnabled(true);
    // The override cursor applies to the whole application, so it must go before the message boxes
    // below.
    QApplication::restoreOverrideCursor();
    if (!errors.isEmpty()) {
        beep();
        sayAsIs(this, MsgIcon::Exclamation, errors.join(QLatin1Char('\n')), QStringLiteral("!!!!!!!"));
    }
    // Each contest of a file tells of the same QSOs: once is enough.
    leftOut.removeDuplicates();
    if (!leftOut.isEmpty())
        sayAsIs(this, MsgIcon::Exclamation, leftOut.join(QLatin1Char('\n')), QStringLiteral("!!!!!!!"));
    if (count > 0)
        sayImportDone(this);
    else
        sayNothingImported(this);
}

// ---------------------------------------------------------------------------

const QString TransferJoinWindow::Name = QStringLiteral("Juntar");

TransferJoinWindow::TransferJoinWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Juntar logs"));
    resize(560, 480);
    auto* v = new QVBoxLayout(this);
    label1_ = headingLabel(this, QString());
    label1_->setWordWrap(true);
    v->addWidget(label1_);
    tree1_ = new QTreeWidget(this);
    tree1_->setObjectName(QStringLiteral("TreeView1"));
    outlinedWhileFocused(tree1_);
    tree1_->setHeaderHidden(true);
    v->addWidget(tree1_, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* find = button(this, "Command5", QStringLiteral("Buscar log"));
    QPushButton* clear = button(this, "Command1", QStringLiteral("Borrar panel"));
    buttons->addWidget(find);
    buttons->addWidget(clear);
    buttons->addStretch();
    v->addLayout(buttons);
    connect(find, &QPushButton::clicked, this, [this] {
        const QStringList files = chooseImportFiles(this, kKxTitle, kKxFilter, false);
        if (files.isEmpty())
            return;
        QApplication::processEvents();
        addFile(files.first());
    });
    connect(clear, &QPushButton::clicked, tree1_, &QTreeWidget::clear);
    onEscape(this, [this] { MainWindow::closeChild(this); });
    CentrarForm(this);
    // Only "Borrar panel" speaks the language; the other captions stay as designed.
    clear->setText(state().Idioma == 1 ? QStringLiteral("Esborrar panell") : QStringLiteral("Borrar panel"));
}

// Checks the file step by step and touches the tree only at the end, so a refused file adds no
// node.
void TransferJoinWindow::addFile(const QString& path)
{
    const QString title = QStringLiteral("!!!!!");
    TransferLogs logs;
    try {
        logs = readTransferLogs(path);
    } catch (const ImportError& e) {
        sayAsIs(this, MsgIcon::Exclamation, e.message(), title);
        return;
    }
    if (logs.status == TransferListing::NotTransfer) {
        warn(this, QStringLiteral("No es un fichero Kestrelog"), QString::fromUtf8("No és un fitxer Kestrelog"), title);
        return;
    }
    if (logs.status == TransferListing::NoContests) {
        warn(this, QString::fromUtf8("Este fichero no contiene ningún concurso"),
             QString::fromUtf8("Aquest fitxer no conté cap concurs"), title);
        return;
    }
    // Set before the comparison below, so the first file matches itself. With 5 fixed here, a
    // later file of code 7 is refused and the 5 stays.
    if (!code_)
        code_ = logs.codiPredefinit;
    QString name;
    try {
        // Looked up by the gathering's code, not by this file's, since the heading speaks of the
        // template being gathered.
        name = Database::open(QStringLiteral("Predefinidos.mdb"))
                   .scalar(QStringLiteral("SELECT [DENOMINACIO] FROM [Predefinits] WHERE [CODI] = ?"), {*code_})
                   .toString();
    } catch (const DbError&) {
        // Without the templates the gathering goes on under the file's own name.
    }
    // Covers both a failed lookup and a template with an empty name.
    if (name.isEmpty())
        name = logs.denominacio;
    label1_->setText((state().Idioma == 1 ? QStringLiteral("Ajuntar logs del concurs ")
                                          : QStringLiteral("Juntar logs del concurso ")) + name);
    if (logs.codiPredefinit != *code_) {
        warn(this, QStringLiteral("Este fichero no corresponde a un ") + name + QStringLiteral(" como los ficheros anteriores"),
             QStringLiteral("Aquest fitxer no correspon a un ") + name + QStringLiteral(" com els fitxers anteriors"), title);
        return;
    }
    if (logs.lists.isEmpty()) {
        warn(this, QString::fromUtf8("Este fichero no contiene ningún log"), QString::fromUtf8("Aquest fitxer no conté cap log"),
             title);
        return;
    }
    // The constructors insert the items: the node under the tree, each list under the node. The
    // tree owns them, and its clear() deletes them.
    auto* node = new QTreeWidgetItem(tree1_, {logs.denominacio});
    for (const QString& list : logs.lists)
        new QTreeWidgetItem(node, {list});
    node->setExpanded(true);
}

}  // namespace kx
