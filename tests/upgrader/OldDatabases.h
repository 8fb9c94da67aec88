#pragma once

#include "schema/Database.h"
#include "support/JetSchema.h"
#include "support/TempFolder.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace kx::test {

// What a logging database of an earlier release lacked, by the version it
// records: the country field before 2.4, the list factor before 2.10, the
// label slots before 2.11, the address book before 2.12; and every older
// one the saved queries and indexes of today (its log view reads the QSO
// table as it stands, without write triggers).
struct OldShape {
    bool countries = true;
    bool listFactor = true;
    bool labelSlots = true;
    bool addressBook = true;
};
OldShape shapeOf(const QString& version);

// An installed program of an earlier release: the program file "kestrelog"
// (text "old program"), shipped databases of that release (text files), a
// VoiceKeyer folder and a logging database of `version`'s shape holding one
// contest with two lists and QSOs of several countries.
class OldInstallation {
public:
    explicit OldInstallation(const QString& version);
    explicit OldInstallation(const QString& version, const OldShape& shape);
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    QString contestFile() const { return file(QStringLiteral("Contest.mdb")); }
    Database db() const;

private:
    QTemporaryDir dir_;
};

// A release folder beside the test's program folder: the program file
// "kestrelog" (text "new program"), the shipped databases and the sounds.
class ReleaseFolder {
public:
    ReleaseFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;

private:
    QTemporaryDir dir_;
};

QString fileText(const QString& path);

}  // namespace kx::test
