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
bool flagSet(const QVariant& v)
{
    return !v.isNull() && v.toDouble() != 0;
}
bool flagClear(const QVariant& v)
{
    return !v.isNull() && v.toDouble() == 0;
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
    if (names.punts.isEmpty() || names.part != part) {
        names.part = part;
        names.punts = figure::ofPart(figure::kPunts, part);
        names.manual = figure::ofPart(figure::kManual, part);
        names.key1 = figure::ofPart(figure::kKey1, part);
        names.modes = figure::ofPart(figure::kModes, part);
    }
    return names;
}

void qsoFigures(const QVariantList& row, QList<Database::FigureAmount>& out)
{
    const auto add = [&](const QString& name, double amount) { out.append({name, QString(), amount}); };
    // A counted value: neither Null nor empty.
    const auto value = [&](const QString& name, const QVariant& v) {
        if (!v.isNull()) {
            const QString text = v.toString();
            if (!text.isEmpty())
                out.append({name, text, 1});
        }
    };
    const QVariant& punts = row.at(FieldPunts);
    const QVariant& periode = row.at(FieldPeriode);
    const bool hasPart = !periode.isNull();
    const PartNames& named = partNames(periode.toInt());
    const bool valid = flagClear(row.at(FieldNul)) && flagClear(row.at(FieldRepetit));
    const bool invalid = flagSet(row.at(FieldNul)) || flagSet(row.at(FieldRepetit));

    add(figure::kQsos, 1);
    if (!punts.isNull()) {
        add(figure::kPunts, punts.toDouble());
        if (hasPart)
            add(named.punts, punts.toDouble());
        if ((punts.toDouble() > 0 && valid) || (punts.toDouble() == 0 && invalid))
            add(figure::kRegionalQsos, 1);
    }
    if (!row.at(FieldPunts2).isNull())
        add(figure::kPunts2, row.at(FieldPunts2).toDouble());
    if (flagSet(row.at(FieldNul)))
        add(figure::kNuls, 1);
    if (flagSet(row.at(FieldRepetit)))
        add(figure::kRepetits, 1);
    if (valid) {
        if (!row.at(FieldQrb).isNull()) {
            add(figure::kDistance, row.at(FieldQrb).toDouble());
            add(figure::kDistances, 1);
        }
        value(figure::kSquares, row.at(FieldGrid));
        value(figure::kCountries, row.at(FieldDxcc));
        value(figure::kExchanges, row.at(FieldControlRebut));
        value(figure::kKey1, row.at(FieldKey1));
        value(figure::kKey2, row.at(FieldKey2));
        value(figure::kKey3, row.at(FieldKey3));
        if (!row.at(FieldManual).isNull()) {
            add(figure::kManual, row.at(FieldManual).toDouble());
            if (hasPart)
                add(named.manual, row.at(FieldManual).toDouble());
        }
    }
    if (hasPart)
        value(named.key1, row.at(FieldKey1));
    if (!punts.isNull() && punts.toDouble() > 0) {
        value(figure::kModes, row.at(FieldMode));
        if (hasPart)
            value(named.modes, row.at(FieldMode));
    }
}

}  // namespace

void keepListFigures()
{
    static const bool kept = [] {
        Database::keepQsoFigures({kFigureFields, &qsoFigures});
        return true;
    }();
    (void)kept;
}

}  // namespace kx
