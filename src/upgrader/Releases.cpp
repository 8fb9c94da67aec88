/*
 * Holds the release tables and turns a recorded version into the steps still to run. Order comes
 * from the position in knownVersions(), not from comparing texts, since "2.10" would sort before
 * "2.9". A new release needs an entry there as well as a row in releaseSteps(): a step whose
 * `ownEntry` is not listed has position -1 and is never chosen.
 */
#include "upgrader/Releases.h"

#include "shell/StartUp.h"

namespace kx::upgrade {

const QStringList& knownVersions()
{
    static const QStringList v = {
        QStringLiteral("2.0"),  QStringLiteral("2.1"),  QStringLiteral("2.2"),    QStringLiteral("2.3"),
        QStringLiteral("2.4"),  QStringLiteral("2.4b"), QStringLiteral("2.5"),    QStringLiteral("2.6"),
        QStringLiteral("2.7"),  QStringLiteral("2.8"),  QStringLiteral("2.9"),    QStringLiteral("2.10"),
        QStringLiteral("2.11"), QStringLiteral("2.11.2"), QStringLiteral("2.12"), QStringLiteral("2.13"),
        QStringLiteral("2.14"), QStringLiteral("2.15"), QStringLiteral("2.16"),   QStringLiteral("2.17")};
    return v;
}

const QStringList& refusedVersions()
{
    static const QStringList v = {QStringLiteral("1.0"),  QStringLiteral("0.0"),  QStringLiteral("1.01"),
                                  QStringLiteral("1.02"), QStringLiteral("1.03"), QStringLiteral("1.04")};
    return v;
}

QString targetVersion()
{
    // runUpgrade() finishes when a step's recorded text equals this one, so the last row of
    // releaseSteps() has to match it exactly.
    return startup::versionText(kProgramVersion);
}

const QList<ReleaseStep>& releaseSteps()
{
    // `recorded` fills both the version written and `ownEntry`. Label and recorded text differ
    // only for "2.4b", which writes "2.4".
    auto step = [](const char* label, const char* recorded, bool templates, bool reference, StepWork work) {
        return ReleaseStep{QString::fromLatin1(label), QString::fromLatin1(recorded), QString::fromLatin1(recorded),
                           templates, reference, work};
    };
    static const QList<ReleaseStep> s = {
        step("2.3", "2.3", true, true, StepWork::RogerBeeps),
        step("2.4b", "2.4", true, true, StepWork::Countries),
        // The components of 2.5 to 2.7 (socket control, audio recorder, MP3
        // encoder, zip archiver) are system libraries here: nothing to install.
        step("2.5", "2.5", true, true, StepWork::None),
        step("2.6", "2.6", true, true, StepWork::None),
        step("2.7", "2.7", true, true, StepWork::None),
        step("2.8", "2.8", true, true, StepWork::None),
        step("2.9", "2.9", true, false, StepWork::None),
        step("2.10", "2.10", true, true, StepWork::ListFactor),
        step("2.11", "2.11", true, true, StepWork::LabelSlots),
        step("2.12", "2.12", true, true, StepWork::AddressBook),
        step("2.13", "2.13", true, false, StepWork::None),
        step("2.14", "2.14", true, true, StepWork::None),
        step("2.15", "2.15", true, true, StepWork::None),
        step("2.16", "2.16", true, true, StepWork::None),
        step("2.17", "2.17", true, true, StepWork::CurrentSchema),
    };
    return s;
}

QList<ReleaseStep> stepsFor(const QString& recorded)
{
    const QStringList& known = knownVersions();
    const qsizetype at = known.indexOf(recorded);
    QList<ReleaseStep> out;
    if (at < 0)
        return out;
    for (const ReleaseStep& s : releaseSteps()) {
        // The comparison includes the version's own step: "2.4" (position 4) runs 2.4b again,
        // while "2.4b" (position 5) starts at 2.5 and "2.11.2" (position 13) at 2.12.
        if (known.indexOf(s.ownEntry) >= at)
            out << s;
    }
    return out;
}

bool isRefused(const QString& recorded)
{
    return refusedVersions().contains(recorded);
}

bool isKnown(const QString& recorded)
{
    return knownVersions().contains(recorded);
}

}  // namespace kx::upgrade
