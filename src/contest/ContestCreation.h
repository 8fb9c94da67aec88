#pragma once

#include "schema/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx {

// The templates the new-contest selector offers.
struct TemplateGroup {
    int codiGrup = 0;
    QString denominacio;
};
struct TemplateEntry {
    int codi = 0;
    QString denominacio;
};

// Groups whose Ordre is not 0, in Ordre.
QList<TemplateGroup> templateGroups(const Database& predefinidos);
// The visible templates of a group, by month and then weekend. Template 99
// is left out when the group was chosen by the user rather than shown first.
QList<TemplateEntry> groupTemplates(const Database& predefinidos, int codiGrup, bool leaveOut99);

// The holder's name, address, town, country and e-mail offered by
// "Default.txt": five entries, "" for lines the file lacks; nothing when
// the file does not exist.
std::optional<QStringList> readDefaultHolder(const QString& path);

// A new contest written from a template.
struct NewContest {
    int numContest = 0;  // NUM CONTEST
    int lastList = 0;    // ID LLISTA of the last list written
};

// The outcome of a creation: the contest, or why the template was refused
// (Spanish and Catalan) with nothing written.
struct CreationResult {
    NewContest contest;
    QString error[2];
    bool ok() const { return error[0].isEmpty(); }
};

// Writes a complete contest from a template of Predefinidos.mdb into
// Contest.mdb: the contest row, one list per band, their parts, the modes
// and the special stations. The template is checked first and the rows are
// written in one transaction, so a refused template or a failing database
// leaves no part of the contest behind.
class ContestCreation {
public:
    ContestCreation(Database contest, Database predefinidos);

    // Creation on `today` (its year names the contest and dates the parts),
    // with the holder's data of `holder` when given. On success the contest
    // becomes current for the definition wizard: ConcursActual, LlistaActual
    // (the last list) and ModeConcurs "ALTA". A database failure throws DbError.
    CreationResult create(int codi, const QDate& today, const std::optional<QStringList>& holder) const;

    // The QSL contest of 2004 had no FM part; creating it that year warns first.
    static bool warnsNoFm(int codi, const QDate& today);

private:
    Database contest_;
    Database predefinidos_;
};

}  // namespace kx
