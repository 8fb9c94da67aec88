#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kx::upgrade {

// What a release step does beyond replacing the shipped databases and
// recording its version.
enum class StepWork {
    None,
    RogerBeeps,   // the voice keyer's two sounds into VoiceKeyer
    Countries,    // QSO.DXCC added and filled, the stop sound copied
    ListFactor,   // Llistes.FactorMultiplicador
    LabelSlots,   // NumQSOs / NumQSO of the four label tables
    AddressBook,  // table Indicatius
    CurrentSchema // the release this upgrader installs: saved queries and indexes of today's schema
};

struct ReleaseStep {
    QString label;      // shown while it runs ("2.4b")
    QString recorded;   // written into Versio ("2.4")
    QString ownEntry;   // the last known version that calls for it
    bool templates;     // replaces Predefinidos.mdb
    bool reference;     // replaces Extres.mdb
    StepWork work;
};

// The versions a logging database may record, in release order.
const QStringList& knownVersions();
// The first releases, whose databases this upgrader does not take.
const QStringList& refusedVersions();
// The release this upgrader installs ("2.17").
QString targetVersion();

// Every step, in release order.
const QList<ReleaseStep>& releaseSteps();
// The steps a recorded version calls for, in order: each step whose own
// entry is at or after the version among the known versions. Texts are
// compared exactly (case and blanks count); a version that is not known
// calls for none.
QList<ReleaseStep> stepsFor(const QString& recorded);
bool isRefused(const QString& recorded);
bool isKnown(const QString& recorded);

}  // namespace kx::upgrade
