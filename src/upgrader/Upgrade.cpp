/*
 * Runs the whole upgrade: checks the recorded version, keeps copies of the program and database,
 * carries over a Jet database if there is one, installs the new program and then runs the release
 * steps in order. Each step copies its files first and then changes the database and records its
 * version in one transaction, so the recorded version marks how far a run got and where the next
 * one starts. Failures travel as exceptions to runUpgrade(), which tells the user and returns
 * Failed. Progress goes to the UpgradeView, questions of wording to message boxes.
 */
#include "upgrader/Upgrade.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "shell/Messages.h"
#include "upgrader/Installation.h"
#include "upgrader/JetInstallation.h"
#include "upgrader/Releases.h"
#include "upgrader/SchemaSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>

namespace kx::upgrade {

namespace {

const QString kContest = QStringLiteral("Contest.mdb");
const QString kStructure = QStringLiteral("Modificando estructura de la base de datos");

// A file operation that failed, with the text for the user. It is stored as UTF-8, which message()
// turns back into a QString.
class CopyFailed : public std::runtime_error {
public:
    explicit CopyFailed(const QString& text) : std::runtime_error(text.toStdString()) {}
};

QString message(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Writes beside the destination and renames over it, so a failed copy
// never leaves half a file under the real name.
void replaceFile(const QString& source, const QString& destination)
{
    // The temporary file lies in the destination's own folder, so the rename stays within one file
    // system. QFile::copy() does not overwrite, hence a leftover ".part" is removed first.
    const QString temp = destination + QStringLiteral(".part");
    QFile::remove(temp);
    if (!QFile::copy(source, temp)) {
        QFile::remove(temp);
        throw CopyFailed(QStringLiteral("No se puede copiar %1 en %2")
                             .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(destination)));
    }
    // Owner write permission is added because a release on a read-only medium would otherwise
    // leave read-only databases in the installation.
    QFile::setPermissions(temp, QFile::permissions(source) | QFileDevice::WriteOwner);
    std::error_code ec;
    // std::filesystem::rename() replaces an existing file, which QFile::rename() refuses to do.
    std::filesystem::rename(temp.toStdString(), destination.toStdString(), ec);
    if (ec) {
        QFile::remove(temp);
        throw CopyFailed(QStringLiteral("No se puede reemplazar %1: %2")
                             .arg(QDir::toNativeSeparators(destination), QString::fromStdString(ec.message())));
    }
}

// `copy` must be an unused name: QFile::copy() fails on an existing file, and the failure branch
// removes whatever has that name. The caller gets the name from unusedName().
void keepCopy(const QString& source, const QString& copy)
{
    if (!QFile::copy(source, copy)) {
        QFile::remove(copy);
        throw CopyFailed(QStringLiteral("No se puede guardar una copia de %1 en %2")
                             .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(copy)));
    }
}

void missing(QWidget* parent, const QString& spelled)
{
    beep();
    sayAsIs(parent, MsgIcon::Critical,
            QStringLiteral("No se encuentra %1. Ponte en contacto a través de %2").arg(spelled, SupportAddress),
            QStringLiteral("Error"));
}

// Runs one release step at a time on the opened logging database. It holds references to the plan
// and the view, so it must not outlive the runUpgrade() call that made it.
class StepRunner {
public:
    StepRunner(const UpgradePlan& plan, UpgradeView& view, QWidget* parent, const Database& contest)
        : plan_(plan), view_(view), parent_(parent), contest_(contest)
    {
    }

    // A file of the release copied into the installation, or the missing-file
    // message when the release lacks it.
    void copyShipped(const QString& name, const QString& label, const QString& spelled, const QString& subFolder = {})
    {
        // `label` is the name shown while copying and `spelled` the one in the missing-file
        // message; `name` is the one looked up.
        view_.detail(QStringLiteral("Copiando ") + label);
        const QString source = ProgramFolder::fileIn(plan_.releaseFolder, name);
        // A file the release lacks is reported but does not stop the run: the step goes on and
        // still records its version. A copy that fails does stop it, by exception.
        if (!QFileInfo(source).isFile()) {
            missing(parent_, spelled);
            return;
        }
        QString folder = plan_.installation;
        if (!subFolder.isEmpty()) {
            folder = ProgramFolder::fileIn(plan_.installation, subFolder);
            if (!QDir().mkpath(folder))
                throw CopyFailed(QStringLiteral("No se puede crear la carpeta %1").arg(QDir::toNativeSeparators(folder)));
        }
        // An existing file keeps its spelling; a new one takes the release's.
        const QString destination = ProgramFolder::fileIn(folder, QFileInfo(source).fileName());
        // Connections to the old file are closed before it is replaced, as an open one could block
        // the rename or go on reading the old contents.
        Database::closeFile(destination);
        replaceFile(source, destination);
    }

    void run(const ReleaseStep& step)
    {
        view_.heading(QStringLiteral("Actualizando a versión ") + step.label);
        if (step.templates)
            copyShipped(QStringLiteral("Predefinidos.mdb"), QStringLiteral("Predefinidos.mdb"),
                        QStringLiteral("Predefinidos.Mdb"));
        if (step.reference)
            copyShipped(QStringLiteral("Extres.mdb"), QStringLiteral("Extres.mdb"), QStringLiteral("Extres.Mdb"));
        // Files are copied before the transaction starts, since a rollback could not undo them. If
        // the database work then fails, the version stays as it was and the next run copies them
        // again.
        fileWork(step.work);
        contest_.transaction([&] {
            databaseWork(step.work);
            // The UPDATE reports how many rows it changed. With 0 the table is empty, and a row is
            // inserted instead.
            if (contest_.exec(QStringLiteral("UPDATE [Versio] SET [VERSIO] = ?"), {step.recorded}) == 0)
                contest_.exec(QStringLiteral("INSERT INTO [Versio] ([VERSIO]) VALUES (?)"), {step.recorded});
        });
        // Shown once the transaction is over, so the message never announces a version that was
        // rolled back.
        sayAsIs(parent_, MsgIcon::Information,
                QStringLiteral("Fin proceso de actualización a versión ") + step.recorded,
                QStringLiteral("Fin actualización"));
    }

private:
    void fileWork(StepWork work)
    {
        if (work == StepWork::RogerBeeps) {
            for (const char* sound : {"RogerBeep", "RogerBeepK"}) {
                const QString name = QString::fromLatin1(sound);
                copyShipped(name + QStringLiteral(".Wav"), name + QStringLiteral(".WAV"), name + QStringLiteral(".Wav"),
                            QStringLiteral("VoiceKeyer"));
            }
        } else if (work == StepWork::Countries) {
            copyShipped(QStringLiteral("Stop.Wav"), QStringLiteral("Stop.WAV"), QStringLiteral("Stop.Wav"));
        }
    }

    // Runs inside the transaction of run(), so an exception from here also keeps the new version
    // from being recorded.
    void databaseWork(StepWork work)
    {
        switch (work) {
        case StepWork::Countries: {
            view_.detail(kStructure);
            // The country table of the release, the one just copied into the installation.
            const QString extresFile = ProgramFolder::fileIn(plan_.releaseFolder, QStringLiteral("Extres.mdb"));
            const Database extres = Database::openFile(extresFile);
            addCountries(
                contest_, extres,
                [&] {
                    view_.detail(QStringLiteral("Asignando a cada QSO su pais del DXCC"));
                    // The bar gets its total here, before the first QSO, so the progress callback
                    // below can ignore the total it is given.
                    view_.progressShown(int(contest_.scalar(QStringLiteral("SELECT count(*) FROM [QSO]")).toInt()));
                },
                [&](int done, int) { view_.progress(done); });
            break;
        }
        case StepWork::ListFactor:
            view_.detail(kStructure);
            addListFactor(contest_);
            break;
        case StepWork::LabelSlots:
            view_.detail(kStructure);
            addLabelSlots(contest_);
            break;
        case StepWork::AddressBook:
            addAddressBook(contest_);
            break;
        case StepWork::CurrentSchema:
            bringToCurrentSchema(contest_);
            break;
        // The kinds without database work are listed instead of using a default, so a compiler can
        // warn about a new StepWork value that is not handled.
        case StepWork::None:
        case StepWork::RogerBeeps:
            break;
        }
    }

    const UpgradePlan& plan_;
    UpgradeView& view_;
    QWidget* parent_;
    Database contest_;
};

QString releaseNotes()
{
    // Line breaks of this platform where the notes once used a bare carriage return.
    QString text = QStringLiteral("Novedades de la versión 2.17: \n\n");
    // The lines hold characters outside ASCII, so they are read as UTF-8; fromLatin1() would show
    // two characters for each of those.
    for (const char* line : {"CONTEST COMARQUES CATALANES", "- Vuele a celebrarse el 2º fin de semana de setiembre",
                             "- Nueva estación oficial XQ5DTW"})
        text += '\t' + QString::fromUtf8(line) + '\n';
    return text;
}

// The carry's report, shown and kept in the installation for later reading.
void showCarry(const UpgradePlan& plan, QWidget* parent)
{
    const QString text = finishJetCarry(plan.installation, plan.carryStep);
    sayAsIs(parent, MsgIcon::Information, text, QStringLiteral("Traspaso de las bases de datos Jet"));
}

}  // namespace

QString notKnownText(const QString& recorded)
{
    const QString version = recorded.isEmpty() ? QStringLiteral("sin número") : QStringLiteral("\"%1\"").arg(recorded);
    // Both texts go in through one arg() call, so a recorded version that happens to contain "%2"
    // is shown as it stands.
    return QStringLiteral("La versión instalada (%1) no es ninguna de las que esta actualización sabe llevar a la versión "
                          "%2. No se ha cambiado nada. Contacte con ")
               .arg(version, targetVersion())
        + SupportAddress;
}

// The name is fixed, so each new upgrade replaces the program copy of the one before, whereas
// database copies get a name of their own.
QString programCopyName()
{
    return QStringLiteral("Kestrelog.bak");
}

// Year first and seconds last, so the copies sort by age in a folder listing.
QString databaseCopyName(const QDateTime& now)
{
    return QStringLiteral("Contest.%1.mdb").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

UpgradeEnd runUpgrade(const UpgradePlan& plan, UpgradeView& view, QWidget* parent)
{
    // `reached` is the last version known to be recorded and `running` the label of the step under
    // way. Both live outside the try block because the error message is built from them.
    QString reached;
    QString running;
    try {
        reached = recordedVersion(plan.installation);
        view.heading(QStringLiteral("Actualizando..."));
        // Refused versions are not among the known ones either, so this test has to come first to
        // give its own message. Both exits leave before any file is changed.
        if (isRefused(reached)) {
            sayAsIs(parent, MsgIcon::Exclamation,
                    QStringLiteral("Esta actualización es para versiones 2.0 o superiores. Contacte con ") +
                        SupportAddress,
                    QStringLiteral("Atención"));
            return UpgradeEnd::Refused;
        }
        if (!isKnown(reached)) {
            sayAsIs(parent, MsgIcon::Exclamation, notKnownText(reached), QStringLiteral("Atención"));
            return UpgradeEnd::NotKnown;
        }

        // Checked before the first copy, so a release without its program fails with the
        // installation untouched.
        const QString newProgram = programFileIn(plan.releaseFolder);
        if (newProgram.isEmpty())
            throw CopyFailed(QStringLiteral("No se encuentra el programa %1 en %2")
                                 .arg(ProgramFileName, QDir::toNativeSeparators(plan.releaseFolder)));
        const QString installed = programFileIn(plan.installation);
        QString contestFile = ProgramFolder::fileIn(plan.installation, kContest);

        const QString leftover = ProgramFolder::fileIn(plan.installation, QStringLiteral("KX102.EXE"));
        if (QFileInfo(leftover).isFile())
            QFile::remove(leftover);
        // A carry of this upgrade stopped midway: the run that began it kept
        // the user's program and databases (the Jet files stay aside), and
        // what stands now is its own work, copied again by no run.
        const bool resumed = jetCarryPending(plan.installation);
        view.detail(QStringLiteral("Copiando ") + ProgramFileName);
        if (!installed.isEmpty() && !resumed)
            replaceFile(installed, ProgramFolder::fileIn(plan.installation, programCopyName()));
        // `resumed` holds the state before this call, while `fromJet` and `carryPending` are asked
        // after it; moving either question across the call could change its answer.
        settleStoppedCarry(plan.installation);
        const bool fromJet = hasJetContest(plan.installation);
        // True for a carry done in this run and for one an earlier run left unfinished. In both
        // cases the report is still due after the last step.
        const bool carryPending = fromJet || jetCarryPending(plan.installation);
        // A Jet database stays as it was beside the new one: that is its copy.
        if (!fromJet && !resumed) {
            // Connections are closed first, so the copy is made from a file that this program no
            // longer has open.
            Database::closeFile(contestFile);
            keepCopy(contestFile, unusedName(plan.installation, databaseCopyName(plan.now)));
        }
        if (fromJet) {
            view.detail(QStringLiteral("Traspasando las bases de datos Jet"));
            // A bar with no end moves while the Jet file is read, then stands full.
            view.progressShown(0);
            CarryReport carried;
            // The callback repeats the value 0 only to let the view handle events: the form's
            // progress() repaints the window during the long read.
            carryJetContest(plan.installation, carried, [&] { view.progress(0); }, plan.carryStep);
            view.progressShown(1);
            view.progress(1);
        }
        // After the carry, so a Jet file refused leaves the installation as it was.
        replaceFile(newProgram, installed.isEmpty() ? QDir(plan.installation).filePath(ProgramFileName) : installed);
        // The carried file takes the usual spelling where the Jet one was "CONTEST.MDB".
        contestFile = ProgramFolder::fileIn(plan.installation, kContest);
        // Opened only now, because the carry may have just created this file.
        const Database contest = Database::openFile(contestFile);
        StepRunner runner(plan, view, parent, contest);
        // The list is worked out once from the version found at the start; changing `reached`
        // inside the loop does not alter it.
        for (const ReleaseStep& step : stepsFor(reached)) {
            // Set before the step runs, while `reached` follows only after it returns. If step
            // 2.13 fails after 2.12 succeeded, the message names 2.13 as failed and 2.12 as the
            // version the database stays at.
            running = step.label;
            runner.run(step);
            reached = step.recorded;
            if (step.recorded == targetVersion()) {
                // The carry is closed only after the last step, so a run that fails earlier leaves
                // it pending.
                if (carryPending) {
                    if (plan.carryStep)
                        plan.carryStep(CarryStep::StepsDone);
                    showCarry(plan, parent);
                }
                sayAsIs(parent, MsgIcon::Information, releaseNotes(), QStringLiteral("Novedades de esta versión"));
                Database::closeFile(contestFile);
                return UpgradeEnd::Finished;
            }
        }
        // Every known version calls at least for the last step, "2.17" included, so this is
        // reached only if no step recorded the target version's text.
        return UpgradeEnd::NotKnown;
    } catch (const std::exception& e) {
        beep();
        QString text = running.isEmpty() ? QStringLiteral("No se puede actualizar su versión de Kestrelog:\n\n%1").arg(message(e))
                                         : QStringLiteral("No se ha podido actualizar a versión %1:\n\n%2").arg(running, message(e));
        // `reached` is still empty when the recorded version itself could not be read, and then
        // there is no version to name.
        if (!reached.isEmpty())
            text += QStringLiteral("\n\nLa base de datos queda en versión %1.").arg(reached);
        sayAsIs(parent, MsgIcon::Critical, text, QStringLiteral("Error"));
        return UpgradeEnd::Failed;
    }
}

}  // namespace kx::upgrade
