#include "log/RowChange.h"

#include "log/NewQso.h"
#include "schema/Database.h"

#include <QSqlRecord>

namespace kx::rowchange {

namespace {

// Of equal serials, a QSO with data wins over a row just started.
const QString kHighestSent = QStringLiteral(
    "SELECT CAST([CONTROL ENVIAT] AS INTEGER), [INDICATIU], [CONTROL REBUT], [QTH LOCATOR] FROM [QSO] "
    "WHERE [ID LLISTA] = ? AND [CONTROL ENVIAT] IS NOT NULL "
    "ORDER BY CAST([CONTROL ENVIAT] AS INTEGER) DESC, "
    "(coalesce([INDICATIU], '') <> '' OR coalesce([CONTROL REBUT], '') <> '' OR coalesce([QTH LOCATOR], '') <> '') DESC "
    "LIMIT 1");

}  // namespace

QStringList lockedFields(int codiPredefinit)
{
    QStringList fields{QStringLiteral("CONTROL ENVIAT"), QStringLiteral("STATUS")};
    if (codiPredefinit != 10)
        fields.prepend(QStringLiteral("QRB"));
    return fields;
}

std::optional<QString> nextSerial(const Database& db, int idLlista, std::optional<qint64> held, bool onNextQso)
{
    const QList<QSqlRecord> rows = db.select(kHighestSent, {idLlista});
    // No number sent yet on the list: the station's own next QSO is stored
    // with the number it holds.
    if (rows.isEmpty())
        return held && onNextQso ? std::optional(nextSentSerial(*held - 1)) : std::nullopt;
    const QSqlRecord& r = rows.first();
    const bool hasData = !r.value(1).toString().isEmpty() || !r.value(2).toString().isEmpty()
                         || !r.value(3).toString().isEmpty();
    // A row still blank is the next QSO of the station typing it, unless
    // the cursor stands on this station's own next QSO.
    if (!hasData && !(held && onNextQso))
        return std::nullopt;
    return nextSentSerial(held ? *held - 1 : r.value(0).toLongLong());
}

RowCommands rowCommands(const QString& indicatiu, bool nul, bool hasDateOrTime)
{
    RowCommands c;
    c.enabled = hasDateOrTime;
    c.annulled = nul;
    c.borrar = QStringLiteral("Borrar QSO con ") + indicatiu;
    c.anular = (nul ? QStringLiteral("Recuperar QSO con ") : QStringLiteral("Anular QSO con ")) + indicatiu;
    c.info = QStringLiteral("Info. sobre ") + indicatiu;
    return c;
}

}  // namespace kx::rowchange
