#pragma once

#include "upgrader/JetInstallation.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace kx::upgrade {

// What an upgrade shows while it runs; the upgrader's window draws it.
class UpgradeView {
public:
    virtual ~UpgradeView() = default;
    virtual void heading(const QString& text) = 0;  // first progress line
    virtual void detail(const QString& text) = 0;   // second progress line
    // The country fill of 2.4b: a bar of `total` QSOs is shown, then moves.
    virtual void progressShown(int total) = 0;
    virtual void progress(int done) = 0;
};

struct UpgradePlan {
    QString installation;   // the folder of the installed program
    QString releaseFolder;  // the upgrader's own folder: the new program and shipped files
    QDateTime now;          // names the copies kept before anything changes
    CarryStepHook carryStep;  // after each file step of a Jet carry
};

enum class UpgradeEnd {
    Finished,  // the last step has run and shown its release notes: the program ends
    Refused,   // a database of the first releases: nothing was touched
    NotKnown,  // a version this upgrader does not know: said so, nothing was touched
    Failed     // a step failed and was reported; the database records the last step completed
};

// The support address that ends the messages about missing files.
inline const QString SupportAddress = QStringLiteral("kestrelog@xq9kzv.example");

// One upgrade of an installation: reads its recorded version, refuses the
// first releases, keeps the program file as "Kestrelog.bak" and a dated copy
// of Contest.mdb (earlier copies stay), carries a Jet installation's
// databases into SQLite ones, puts the new program file in place and runs every
// release step the version calls for, each in a transaction of its own with
// its version recorded at its end. Messages go to `parent`.
UpgradeEnd runUpgrade(const UpgradePlan& plan, UpgradeView& view, QWidget* parent);

// What the upgrader says of a recorded version it does not know (a newer
// release, a version spelled otherwise, none at all); nothing is changed.
QString notKnownText(const QString& recorded);

// The copies kept before an upgrade: "Kestrelog.bak" (replacing an older
// one) and, at `now`, "Contest.YYYYMMDD-HHMMSS.mdb".
QString programCopyName();
QString databaseCopyName(const QDateTime& now);

}  // namespace kx::upgrade
