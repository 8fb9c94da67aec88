/*
 * Drives the upgrade from one window: a timer starts the search for the installation, the version
 * recorded there is shown, and the Ok button hands over to runUpgrade(). The window is itself the
 * UpgradeView of that run, so headings, details and progress come back here as direct calls while
 * upgrade() is still on the stack. `ruta_` links the two stages: discover() fills it, and
 * upgrade() does nothing while it is empty. `running_` keeps the window open during a run.
 */
#include "upgrader/LiftForm.h"

#include "schema/Database.h"
#include "shell/Messages.h"
#include "upgrader/Installation.h"
#include "upgrader/Releases.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kx::upgrade {

namespace {

// The label belongs to `parent`, and its object name is what findChild() looks it up by.
QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);  // versions and file names as they stand
    return l;
}

QString chooseProgramFile(QWidget* parent)
{
    // Only files named kestrelog or kestrelog.exe (a folder copied from the
    // other platform), in any case, as the filter always showed.
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Ubicación de Kestrelog"), QString(),
        QStringLiteral("Kestrelog (kestrelog Kestrelog KESTRELOG kestrelog.exe Kestrelog.exe KESTRELOG.EXE)"));
}

}  // namespace

LiftForm::LiftForm(QStringList candidates, QString releaseFolder, QWidget* parent)
    : QWidget(parent), candidates_(std::move(candidates)), releaseFolder_(std::move(releaseFolder)),
      chooser_(&chooseProgramFile)
{
    setObjectName(QStringLiteral("LiftForm"));
    setWindowTitle(QStringLiteral("Actualización de versión"));
    build();
    // The timer can fire only once the event loop runs, so the constructor returns first and
    // setFileChooser() can still replace the chooser before discover() needs it.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(500);
    connect(timer1_, &QTimer::timeout, this, &LiftForm::discover);
    timer1_->start();
}

void LiftForm::build()
{
    resize(494, 260);
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame);

    auto* image1 = new QLabel(frame);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(QIcon::fromTheme(QStringLiteral("system-software-update")).pixmap(48, 48));
    auto* label7 = label("Label7",
                         QStringLiteral("Para ejecutar este programa es imprescindible que Kestrelog NO esté en "
                                        "marcha en este momento."),
                         frame);
    label7->setWordWrap(true);
    label2_ = label("Label2", QString(), frame);
    auto* label4 = label("Label4", targetVersion(), frame);
    for (QLabel* l : {label2_, label4}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    label5_ = label("Label5", QString(), frame);
    label6_ = label("Label6", QString(), frame);
    // Both lines stay out of sight until the run first calls heading() or detail(); the bar below
    // waits for progressShown().
    label5_->hide();
    label6_->hide();
    progressBar1_ = new QProgressBar(frame);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->hide();
    command3_ = new QPushButton(QStringLiteral("Ok"), frame);
    command3_->setObjectName(QStringLiteral("Command3"));
    command3_->setEnabled(false);  // until an installation is found
    command5_ = new QPushButton(QStringLiteral("Salir"), frame);
    command5_->setObjectName(QStringLiteral("Command5"));
    connect(command3_, &QPushButton::clicked, this, &LiftForm::upgrade);
    connect(command5_, &QPushButton::clicked, this, &LiftForm::end);

    auto* grid = new QGridLayout(frame);
    // Column 0 holds the icon beside rows 0 to 2, the buttons span rows 1 and 2, and the lines of
    // the run take all five columns below.
    grid->addWidget(image1, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(label7, 0, 1, 1, 4);
    grid->addWidget(label("Label1", QStringLiteral("Versión instalada en su ordenador :"), frame), 1, 1);
    grid->addWidget(label2_, 1, 2);
    grid->addWidget(label("Label3", QStringLiteral("Se actualizará a versión :"), frame), 2, 1);
    grid->addWidget(label4, 2, 2);
    grid->addWidget(command3_, 1, 3, 2, 1);
    grid->addWidget(command5_, 1, 4, 2, 1);
    grid->addWidget(label5_, 3, 0, 1, 5);
    grid->addWidget(label6_, 4, 0, 1, 5);
    grid->addWidget(progressBar1_, 5, 0, 1, 5);
    // The empty row 6 takes the spare height, so the rows above stay together at the top.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(2, 1);
}

// close() goes through closeEvent(), which refuses while `running_` is set, so a run must have
// cleared it before calling this. Closing the window by its frame leaves `ended_` false.
void LiftForm::end()
{
    ended_ = true;
    close();
}

void LiftForm::discover()
{
    // Stops a timer that is still waiting, so a direct call within the first half second is not
    // followed by a second discovery.
    timer1_->stop();
    ruta_ = findInstallation(candidates_, releaseFolder_);
    // Each pass ends with a folder, with the question asked again, or with end() when the message
    // or the file dialog is cancelled.
    while (ruta_.isEmpty()) {
        beep();
        const MsgAnswer a = sayAsIs(this, MsgIcon::Information,
                                    QStringLiteral("No se localiza el directorio de Kestrelog en su ordenador.\n"
                                                   "Por favor indique su ubicación manualmente"),
                                    QStringLiteral("No se localiza Kestrelog"), MsgButtons::OkCancel);
        const QString chosen = a == MsgAnswer::Ok ? chooser_(this) : QString();
        if (chosen.isEmpty()) {
            beep();
            sayAsIs(this, MsgIcon::Exclamation, QStringLiteral("No se puede actualizar su versión de Kestrelog"),
                    QStringLiteral("No se actualiza"));
            end();
            return;
        }
        // Whatever file was picked, its folder is the installation; the
        // release's own folder is refused, since nothing would be upgraded.
        ruta_ = QFileInfo(chosen).absolutePath();
        // Canonical paths resolve links and "..", so the release folder is recognised under
        // another spelling too. Clearing `ruta_` makes the loop ask again.
        if (QFileInfo(ruta_).canonicalFilePath() == QFileInfo(releaseFolder_).canonicalFilePath())
            ruta_.clear();
    }
    removeLeftovers(ruta_);
    try {
        // If the version cannot be read, the next line is skipped and Ok stays disabled, as
        // build() left it.
        label2_->setText(recordedVersion(ruta_));
        command3_->setEnabled(true);
    } catch (const DbError& e) {
        beep();
        sayAsIs(this, MsgIcon::Critical, e.message(), QStringLiteral("Error"));
    }
}

void LiftForm::upgrade()
{
    if (ruta_.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    command3_->setEnabled(false);
    command5_->setEnabled(false);
    // Set before the run because progress() lets events through, and a request to close may be
    // among them.
    running_ = true;
    // The form goes in twice: as the view that receives the progress and as the parent of the
    // messages. The time taken here ends up in the name of the database copy.
    const UpgradeEnd outcome = runUpgrade({ruta_, releaseFolder_, QDateTime::currentDateTime()}, *this, this);
    // Must come before end() below, whose close() would otherwise be ignored.
    running_ = false;
    QApplication::restoreOverrideCursor();
    command3_->setEnabled(true);
    command5_->setEnabled(true);
    if (outcome == UpgradeEnd::Finished) {
        end();
        return;
    }
    // A run that failed may still have completed some steps, so the version is read again; another
    // Ok starts from that one.
    label5_->clear();
    label6_->clear();
    try {
        label2_->setText(recordedVersion(ruta_));
    } catch (const DbError&) {
        // Told already by the run.
    }
}

void LiftForm::closeEvent(QCloseEvent* event)
{
    // The fill lets events run; closing then would end the program halfway.
    if (running_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void LiftForm::heading(const QString& text)
{
    label5_->setText(text);
    label5_->show();
    // repaint() draws at once. update() would wait for the event loop, which does not run between
    // two progress calls.
    label5_->repaint();
}

void LiftForm::detail(const QString& text)
{
    label6_->setText(text);
    label6_->show();
    label6_->repaint();
}

void LiftForm::progressShown(int total)
{
    // A total of 0 gives the range 0 to 0, which Qt draws as a busy bar without an end.
    progressBar1_->setRange(0, total);
    progressBar1_->setValue(0);
    progressBar1_->show();
}

void LiftForm::progress(int done)
{
    progressBar1_->setValue(done);
    // Lets the window repaint during a long fill; its buttons are disabled meanwhile.
    QApplication::processEvents();
}

}  // namespace kx::upgrade
