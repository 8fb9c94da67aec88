#pragma once

#include "schema/Database.h"
#include "schema/Recordset.h"

#include <QSet>
#include <QSqlRecord>
#include <QStringList>

#include <optional>

namespace kx {

// The contest's template as the wizard reads it.
struct TemplateRow {
    bool found = false;
    QStringList categories;
    int codiGrup = 0;
    int tipusPuntuacioFinal = 0;
};

// The station's place, typed on the general-data tab and copied into parts.
struct StationPlace {
    QString locator;
    QString name;
    double altitude = 0;
};

// Everything the wizard stores in the contest row when it is finished. An
// option group left at 0 keeps the stored value.
struct DefinitionValues {
    QString denominacio, nom, direccio, poblacio, pais, email;
    QString matricula;
    int periodes = 0;
    bool repetirQsos = false;
    QString comentaris, comentarisFullResum;
    QString categoria;
    int tipusControls = 0;
    int metode = 0;
    double puntsKm = 0;
    double puntsQso = 0;
    int puntuacioTotal = 0;
    int multis = 0;
    int repetirMultis = 0;
    int repetirMultisMode = 0;
    StationPlace place;
};

// The wizard's data sources on one contest: the contest row, its lists, the
// parts of the list open in the panel, its modes, special stations and other
// operators, and the reference rows of its checks. Rows of lists, parts,
// modes, special stations and operators are written as the user edits them;
// the contest row is written only by store().
class WizardData {
public:
    explicit WizardData(int contest);

    int contest() const { return contest_; }
    const Database& db() const { return db_; }

    // The contest row as stored.
    QSqlRecord contestRow() const;
    TemplateRow templateRow(int codi) const;
    // All parts of the contest, lowest part number first.
    QList<QSqlRecord> contestParts() const;

    // Reference tables of the matrícula checks.
    std::optional<QString> currentMatricula(const QString& oldCode) const;
    bool matriculaKnown(const QString& code) const;

    // Lists, ordered by band and id; row i of the tab is record i - 1.
    Recordset& lists() { return lists_; }
    void reloadLists();
    QSqlRecord listRecord(int row) const;
    int qsoCount(qint64 listId) const;
    void writeList(int row, const QString& callsign, const QString& txrx, const QString& antenna,
                   const QString& title);
    void writeListMode(int row, const QVariant& mode, const QString& title);
    // The list stops taking part; its QSOs are only marked here and go when
    // the wizard is finished (deleteMarkedQsos), so abandoning loses none.
    void deactivateList(int row, int codi);
    const QSet<qint64>& listsToEmpty() const { return listsToEmpty_; }

    // Parts of one list, in part order.
    Recordset& parts() { return parts_; }
    void openParts(qint64 listId);
    qint64 partsList() const { return partsList_; }
    // Adds copies of the last part, or removes parts from the end.
    void setPartCount(int count, const StationPlace& place);

    Recordset& modes() { return modes_; }
    Recordset& operators() { return operators_; }
    Recordset& specials() { return specials_; }
    void reloadSpecials();

    // Writes the definition: the contest row, the station's place in every
    // part (except where each part has its own), and the QSOs of the lists
    // the user let go, all at once.
    void store(const DefinitionValues& v, int codi);
    // Deletes the contest with everything it holds.
    void deleteContest();

private:
    int contest_;
    Database db_;
    Recordset lists_;
    Recordset parts_;
    qint64 partsList_ = 0;
    Recordset modes_;
    Recordset operators_;
    Recordset specials_;
    QSet<qint64> listsToEmpty_;
};

}  // namespace kx
