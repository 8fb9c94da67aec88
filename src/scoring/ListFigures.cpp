/*
 * Turns one QSO row into the amounts it adds to its list's figures, and hands that rule to the
 * database layer. keepListFigures() registers the field list together with qsoFigures(), which
 * reads a row by position in that list and appends entries of name, value and amount. An entry
 * with an empty value is part of a plain sum; one with a value lets the figure be counted by
 * distinct values.
 */
#include "scoring/ListFigures.h"

namespace kx {

namespace figure {

QString ofPart(const QString& figure, int part)
{
    return figure + u'@' + QString::number(part);
}

QString ofEveryPart(const QString& figure)
{
    return figure + u'@';
}

}  // namespace figure

namespace {

// Positions in kFigureFields: both lists must keep the same order, or a rule reads another field's
// value, such as QRB for GRID.
enum FigureField {
    FieldList, FieldPeriode, FieldPunts, FieldPunts2, FieldNul, FieldRepetit, FieldQrb, FieldGrid, FieldDxcc,
    FieldControlRebut, FieldKey1, FieldKey2, FieldKey3, FieldManual, FieldMode
};

const QStringList kFigureFields = {
    QStringLiteral("ID LLISTA"),        QStringLiteral("PERIODE"),         QStringLiteral("PUNTS"),
    QStringLiteral("PUNTS2"),           QStringLiteral("NUL"),             QStringLiteral("REPETIT"),
    QStringLiteral("QRB"),              QStringLiteral("GRID"),            QStringLiteral("DXCC"),
    QStringLiteral("CONTROL REBUT"),    QStringLiteral("ID MULTIPLICADOR"), QStringLiteral("ID MULTIPLICADOR 2"),
    QStringLiteral("ID MULTIPLICADOR 3"), QStringLiteral("Multiplicadors"), QStringLiteral("MODE")};

// A flag as the queries test it: Null is neither set nor clear.
bool flagSet(const Database::FigureRow& row, int field)
{
    return !row.isNull(field) && row.number(field) != 0;
}
bool flagClear(const Database::FigureRow& row, int field)
{
    return !row.isNull(field) && row.number(field) == 0;
}

// The names of one part's figures, made again only as the part changes: a
// whole count asks for them for every QSO, and a list's QSOs are mostly of
// one part.
struct PartNames {
    int part = 0;
    QString punts, manual, key1, modes;
};

const PartNames& partNames(int part)
{
    thread_local PartNames names;
    // An empty name marks a cache not filled yet; the part alone can't tell, since 0 is also its
    // starting value.
    if (names.punts.isEmpty() || names.part != part) {
        names.part = part;
        names.punts = figure::ofPart(figure::kPunts, part);
        names.manual = figure::ofPart(figure::kManual, part);
        names.key1 = figure::ofPart(figure::kKey1, part);
        names.modes = figure::ofPart(figure::kModes, part);
    }
    return names;
}

void qsoFigures(const Database::FigureRow& row, QList<Database::FigureAmount>& out)
{
    const auto add = [&](const QString& name, double amount) { out.append({name, QString(), amount}); };
    // A counted value: neither Null nor empty.
    const auto value = [&](const QString& name, int field) {
        if (!row.isNull(field)) {
            const QString text = row.text(field);
            if (!text.isEmpty())
                out.append({name, text, 1});
        }
    };
    const bool hasPunts = !row.isNull(FieldPunts);
    const double punts = row.number(FieldPunts);
    const bool hasPart = !row.isNull(FieldPeriode);
    // The reference points into this thread's cache and keeps its names only until partNames() is
    // called for another part. They are used only under hasPart, so a QSO with a Null PERIODE adds
    // to no part.
    const PartNames& named = partNames(int(row.integer(FieldPeriode)));
    // Not opposites: with NUL Null and REPETIT 0, a QSO is neither valid nor invalid.
    const bool valid = flagClear(row, FieldNul) && flagClear(row, FieldRepetit);
    const bool invalid = flagSet(row, FieldNul) || flagSet(row, FieldRepetit);

    add(figure::kQsos, 1);
    if (hasPunts) {
        add(figure::kPunts, punts);
        if (hasPart)
            add(named.punts, punts);
        // A valid QSO with 3 points counts, and so does a duplicate with 0; a valid QSO with 0
        // doesn't.
        if ((punts > 0 && valid) || (punts == 0 && invalid))
            add(figure::kRegionalQsos, 1);
    }
    if (!row.isNull(FieldPunts2))
        add(figure::kPunts2, row.number(FieldPunts2));
    if (flagSet(row, FieldNul))
        add(figure::kNuls, 1);
    if (flagSet(row, FieldRepetit))
        add(figure::kRepetits, 1);
    if (valid) {
        if (!row.isNull(FieldQrb)) {
            add(figure::kDistance, row.number(FieldQrb));
            add(figure::kDistances, 1);
        }
        value(figure::kSquares, FieldGrid);
        value(figure::kCountries, FieldDxcc);
        value(figure::kExchanges, FieldControlRebut);
        value(figure::kKey1, FieldKey1);
        value(figure::kKey2, FieldKey2);
        value(figure::kKey3, FieldKey3);
        if (!row.isNull(FieldManual)) {
            add(figure::kManual, row.number(FieldManual));
            if (hasPart)
                add(named.manual, row.number(FieldManual));
        }
    }
    // Reads the key whatever the flags say, unlike the whole-list key figure above, so a
    // duplicate's key still counts in its part.
    if (hasPart)
        value(named.key1, FieldKey1);
    if (hasPunts && punts > 0) {
        value(figure::kModes, FieldMode);
        if (hasPart)
            value(named.modes, FieldMode);
    }
}

}  // namespace

void keepListFigures()
{
    // A static local is initialised once, even when several threads arrive together, so each
    // constructor that needs the rule can call this.
    static const bool kept = [] {
        Database::keepQsoFigures({kFigureFields, &qsoFigures});
        return true;
    }();
    (void)kept;
}

}  // namespace kx
