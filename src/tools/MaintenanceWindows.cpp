/*
 * Builds two maintenance windows, one that compacts the logging database and one that copies it to
 * a removable volume. Each constructor lays out its window and, where it gets that far, shows the
 * last run as read from Contest.mdb. Both actions then follow one path: stop the main window's
 * clock, show progress, and hand the file path to a tool function that reports trouble by throwing
 * ToolFailure. A failure puts cursor, labels and clock back and leaves the window usable. Success
 * tells the user, sets ended_ and ends the program with the clock still stopped.
 */
#include "tools/MaintenanceWindows.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "shell/WindowRoutines.h"
#include "tools/Backup.h"
#include "tools/Compaction.h"
#include "tools/DatabaseCopies.h"
#include "tools/ProgramClock.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kx {

const QString CompactionWindow::Name = QStringLiteral("Optimi");
const QString BackupWindow::Name = QStringLiteral("CopiaSeg");

namespace {

const QString kContest = QStringLiteral("Contest.mdb");
const QString kLogWindow = QStringLiteral("LogQSOs");

// The object name lets a label be found by name later, and word wrap keeps the long explanations
// inside their grid column.
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

// A theme without the icon yields an empty QIcon, so the button then shows its text alone.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const char* icon)
{
    auto* b = new QPushButton(QIcon::fromTheme(QString::fromLatin1(icon)), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* picture(QWidget* parent, const char* icon)
{
    auto* image1 = new QLabel(parent);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(QIcon::fromTheme(QString::fromLatin1(icon)).pixmap(48, 48));
    return image1;
}

// Does nothing when there is no main window, so both windows can also be built on their own.
void hideBackground()
{
    if (MainWindow* m = MainWindow::instance())
        m->background()->hide();
}

// The main window's clock reads the logging database every second.
void runMainClock(bool running)
{
    // The timer is looked up by its object name, so renaming it there would turn this into a
    // silent no-op. A missing main window or timer is ignored for the same reason.
    MainWindow* m = MainWindow::instance();
    auto* timer2 = m ? m->findChild<QTimer*>(QStringLiteral("Timer2")) : nullptr;
    if (!timer2)
        return;
    if (running)
        timer2->start();
    else
        timer2->stop();
}

// Joins the general sentence and the failure's own detail with a blank line, in Spanish and in
// Catalan, so the tool functions need only supply the detail.
void tellFailure(QWidget* parent, const QString& es, const QString& ca, const ToolFailure& f)
{
    beep();
    say(parent, MsgIcon::Critical, es + QStringLiteral("\n\n") + f.es, ca + QStringLiteral("\n\n") + f.ca,
        QStringLiteral("Error"), QStringLiteral("Error"));
}

// The program ends at once, without any window's closing steps.
void endProgramNow()
{
    // The call itself returns: the event loop stops once control is back in it, so the callers
    // still run to their return statement.
    QCoreApplication::exit(0);
}

// Makes sure that Dates has its row before anyone reads a date from it. A DbError goes on to the
// caller, which shows its message in place of the date.
Database contestDb()
{
    const Database db = Database::open(kContest);
    startup::ensureDatesRow(db);
    return db;
}

}  // namespace

CompactionWindow::CompactionWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Optimización ficheros"));
    hideBackground();
    resize(600, 137);

    label2_ = label(this, "Label2",
                    QStringLiteral("Este proceso reduce el espacio de la base de datos y regenera la información de "
                                   "los índices. Es aconsejable realizar este proceso de vez en cuando para obtener un "
                                   "mejor rendimiento de Kestrelog"));
    label1_ = label(this, "Label1", QStringLiteral("Optimizando..."));
    label1_->hide();
    label3_ = label(this, "Label3", QString());
    command2_ = button(this, "Command2", QStringLiteral("Optimizar"), "media-playback-start");
    auto* command5 = button(this, "Command5", QStringLiteral("Salir"), "application-exit");
    connect(command2_, &QPushButton::clicked, this, &CompactionWindow::compact);
    connect(command5, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    // Escape clicks the exit button, so both ways of leaving go through closeChild.
    onEscape(this, [command5] { command5->click(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(picture(this, "drive-harddisk"), 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(label2_, 0, 1);
    // Shares its cell with label2_. Only one of the two may be visible at a time, which is why
    // compact() swaps them on every path.
    grid->addWidget(label1_, 0, 1);
    grid->addWidget(label3_, 1, 1);
    grid->addWidget(command2_, 0, 2);
    grid->addWidget(command5, 1, 2);
    grid->setColumnStretch(1, 1);

    // An unreadable database must not keep the window from opening, so the error text takes the
    // place of the date.
    try {
        label3_->setText(lastCompactionText(contestDb(), state().Idioma));
    } catch (const DbError& e) {
        label3_->setText(e.message());
    }
    applyWindowTexts(this);
}

// Makes three checks before it changes anything: no log window open here, the station working on
// its own folder, and no other operator at work. Each refusal returns false while cursor, clock
// and file are still untouched.
bool CompactionWindow::compact()
{
    const MainWindow* m = MainWindow::instance();
    if (m && m->openWindow(kLogWindow)) {
        refuse(this, QStringLiteral("Cierre la ventana del log antes de optimizar la base de datos."),
               QStringLiteral("Tanqui la finestra del log abans d'optimitzar la base de dades."));
        return false;
    }
    if (state().UsuariXarxa != QLatin1String("Local")) {
        refuse(this, QStringLiteral("Sólo se puede optimizar la base de datos de este ordenador."),
               QStringLiteral("Només es pot optimitzar la base de dades d'aquest ordinador."));
        return false;
    }
    // Other stations may log into this folder; their log windows keep
    // writing while the file is compacted, so wait until they are closed.
    try {
        // On the clock the stations write their sign of life with.
        const QStringList others = operatorsAtWork(Database::open(QStringLiteral("Extres.mdb")), state().UsuariXarxa,
                                                   ProgramClock::computerNow());
        // The names found go into the message, so the user knows whose log has to be closed first.
        if (!others.isEmpty()) {
            const QString names = others.join(QStringLiteral(", "));
            refuse(this,
                   QStringLiteral("Otros operadores están trabajando en esta base de datos (%1). Optimícela cuando "
                                  "hayan cerrado su log.")
                       .arg(names),
                   QStringLiteral("Altres operadors estan treballant en aquesta base de dades (%1). Optimitzi-la quan "
                                  "hagin tancat el seu log.")
                       .arg(names));
            return false;
        }
    } catch (const DbError&) {
        // Not knowing counts as a refusal: if Extres.mdb cannot be read, the file is not
        // compacted.
        refuse(this,
               QStringLiteral("No se puede saber si otros operadores están trabajando en esta base de datos; "
                              "inténtelo más tarde."),
               QStringLiteral("No es pot saber si altres operadors estan treballant en aquesta base de dades; "
                              "torneu-ho a provar més tard."));
        return false;
    }
    // From here on the cursor, the clock and the two labels are changed, so a new early return has
    // to undo all of them as the catch block does.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A tick during compaction would read the very file that is being rewritten.
    runMainClock(false);
    label2_->hide();
    label1_->show();
    // Paints at once. The compaction blocks the event loop, so an ordinary update would appear
    // only after the work was over.
    label1_->repaint();
    try {
        compactDatabase(ProgramFolder::file(kContest), state().DatesPresents, QDate::currentDate());
    } catch (const ToolFailure& f) {
        // Everything is restored before the message box opens, so the user does not answer it
        // under a wait cursor.
        QApplication::restoreOverrideCursor();
        label1_->hide();
        label2_->show();
        runMainClock(true);
        tellFailure(this, QStringLiteral("No se ha podido optimizar la base de datos."),
                    QStringLiteral("No s'ha pogut optimitzar la base de dades."), f);
        return false;
    }
    QApplication::restoreOverrideCursor();
    label1_->hide();
    label2_->show();
    say(this, MsgIcon::Information, QStringLiteral("Fin del proceso de optimización\n\nAhora deberá reiniciar Kestrelog."),
        QStringLiteral("Fi del procés d'optimizació\n\nAra haurà de reiniciar Kestrelog."), QStringLiteral("Ok"),
        QStringLiteral("Ok"));
    // Set before the program is told to quit, so ended() already answers true while the loop winds
    // down.
    ended_ = true;
    endProgramNow();
    return true;
}

BackupWindow::BackupWindow(QWidget* parent, const QString& sysRoot, const QString& mountInfo) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Copia de seguridad"));
    hideBackground();
    resize(522, 197);

    auto* label1 = label(this, "Label1",
                         QStringLiteral("Esta opción permite hacer una copia de seguridad de Kestrelog. Sólo hace "
                                        "copia de la base de datos. No hace copia del programa."));
    auto* label2 = label(this, "Label2", QStringLiteral("Seleccione unidad para backup"));
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    // Besides the mount points listed, the user can type a folder; backUp() takes whatever text
    // stands here.
    combo1_->setEditable(true);
    label3_ = label(this, "Label3", QStringLiteral("Ultima copia de seguridad realizada el 01/01/2001"));
    command2_ = button(this, "Command2", QStringLiteral("Iniciar copia"), "media-playback-start");
    auto* command5 = button(this, "Command5", QStringLiteral("Salir"), "application-exit");
    connect(command2_, &QPushButton::clicked, this, &BackupWindow::backUp);
    connect(command5, &QPushButton::clicked, this, [this] { MainWindow::closeChild(this); });
    onEscape(this, [command5] { command5->click(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(picture(this, "media-removable"), 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(label1, 0, 1, 1, 2);
    grid->addWidget(label2, 1, 1);
    grid->addWidget(combo1_, 1, 2);
    grid->addWidget(label3_, 2, 1, 1, 2);
    grid->addWidget(command2_, 0, 3);
    grid->addWidget(command5, 1, 3);
    grid->setColumnStretch(2, 1);

    // The two paths from the constructor are used only here, so other values let the search run on
    // a different device tree.
    for (const RemovableVolume& v : removableVolumes(sysRoot, mountInfo))
        combo1_->addItem(v.mountPoint);
    if (combo1_->count() == 0) {
        beep();
        say(this, MsgIcon::Exclamation, QStringLiteral("No tiene ninguna unidad de diskette o extraible"),
            QStringLiteral("No té unitat de diskette o extraible"), QStringLiteral("No se puede hacer copia"),
            QStringLiteral("No es pot fer còpia"));
        // With nowhere to copy to, the button that starts backUp() is switched off.
        command2_->setEnabled(false);
        return;
    }
    combo1_->setCurrentIndex(0);
    applyWindowTexts(this);
    showLastBackup();
}

// Serves the constructor and also a failed backup, where it replaces the progress text with the
// stored date.
void BackupWindow::showLastBackup()
{
    try {
        label3_->setText(lastBackupText(contestDb(), state().Idioma));
    } catch (const DbError& e) {
        label3_->setText(e.message());
    }
}

// Writes the archive first and records the date second, so a date is never noted for a copy that
// failed. Either failure ends in the outer catch and returns false with the program still running.
bool BackupWindow::backUp()
{
    runMainClock(false);
    // Idioma 1 selects Catalan and any other value Spanish. The label is set directly, so the
    // choice is made here.
    label3_->setText(state().Idioma == 1 ? QStringLiteral("Fent còpia de seguridad...")
                                         : QStringLiteral("Haciendo copia de seguridad..."));
    label3_->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Trimmed because typed text may carry blanks that would become part of the path.
    const QString folder = combo1_->currentText().trimmed();
    try {
        backUpDatabase(ProgramFolder::file(kContest), folder);
        // The archive exists by now. A DbError is turned into a ToolFailure whose text says so,
        // and the outer catch then handles both cases alike.
        try {
            // Has no WHERE and would change nothing in an empty table without any error. It relies
            // on the row that contestDb() ensured when the window opened.
            Database::open(kContest).exec(QStringLiteral("UPDATE [Dates] SET [DATA BACKUP] = ?"), {QDate::currentDate()});
        } catch (const DbError& e) {
            throw ToolFailure(QStringLiteral("La copia está hecha, pero no se ha podido anotar su fecha:\n%1").arg(e.message()),
                              QStringLiteral("La còpia està feta, però no s'ha pogut anotar la data:\n%1").arg(e.message()));
        }
    } catch (const ToolFailure& f) {
        QApplication::restoreOverrideCursor();
        // Reads the date again to clear the progress text, before the clock starts using the
        // database once more.
        showLastBackup();
        runMainClock(true);
        tellFailure(this, QStringLiteral("No se ha podido hacer la copia de seguridad."),
                    QStringLiteral("No s'ha pogut fer la còpia de seguretat."), f);
        return false;
    }
    label3_->clear();
    label3_->repaint();
    QApplication::restoreOverrideCursor();
    say(this, MsgIcon::Information, QStringLiteral("Copia de seguridad finalizada.\n\nDebe reiniciar Kestrelog"),
        QStringLiteral("Còpia de seguretat finalizada.\n\nHa de reiniciar Kestrelog"), QStringLiteral("Copia Ok"),
        QStringLiteral("Còpia Ok"));
    ended_ = true;
    endProgramNow();
    return true;
}

void registerMaintenanceWindows()
{
    // Registers functions, not windows: each call builds a fresh window with default arguments, so
    // nothing is read from the database or the system until then.
    MainWindow::registerWindow(CompactionWindow::Name, [] { return new CompactionWindow; });
    MainWindow::registerWindow(BackupWindow::Name, [] { return new BackupWindow; });
}

}  // namespace kx
