/*
 * Stores the label design in its tables, reads it back, and computes where labels and their
 * elements fall on the designer's surface and on paper. Reading turns rows into LabelSheet and
 * LabelElement values and puts a usable value in place of an empty or missing column. Sheet writes
 * address the row with the lowest rowid, while save() and restoreFactory() replace the content
 * table as a whole. The geometry functions keep no state: they work from the sheet or sizes passed
 * in, in millimetres for paper and twips for the surface.
 */
#include "labels/LabelDesign.h"

#include "shell/Formats.h"

#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace kx {

const QList<LabelField>& labelFields()
{
    // Position matters: field number i of the designer is entry i - 1 here, so reordering the list
    // changes which field a check box stands for. The first text of an entry is compared with
    // stored `CAMP` values and sample column names, so its spelling must stay.
    static const QList<LabelField> fields = {
        {QStringLiteral("Jo"), QStringLiteral("Mi indicativo"), QStringLiteral("El meu indicatiu")},
        {QStringLiteral("Indicatiu"), QStringLiteral("Corresponsal"), QStringLiteral("Corresponsal")},
        {QStringLiteral("Data"), QStringLiteral("Fecha"), QStringLiteral("Data")},
        {QStringLiteral("Hora"), QStringLiteral("Hora"), QStringLiteral("Hora")},
        {QStringLiteral("Banda"), QStringLiteral("Banda"), QStringLiteral("Banda")},
        {QStringLiteral("Mode"), QStringLiteral("Modo"), QStringLiteral("Mode")},
        {QStringLiteral("MeuQTH"), QStringLiteral("Mi QTH Locator"), QStringLiteral("El meu QTH Locator")},
        {QStringLiteral("RST enviat"), QStringLiteral("RST"), QStringLiteral("RST")},
        {QStringLiteral("Control enviat"), QStringLiteral("Control enviado"), QStringLiteral("Control enviat")},
        {QStringLiteral("QTH Locator"), QStringLiteral("QTH Locator"), QStringLiteral("QTH Locator")},
        {QStringLiteral("Denominacio"), QStringLiteral("Concurso"), QStringLiteral("Concurs")},
        {QStringLiteral("TX/RX"), QStringLiteral("TX / RX"), QStringLiteral("TX / RX")},
        {QStringLiteral("Antena"), QStringLiteral("Antena"), QStringLiteral("Antena")},
        {QStringLiteral("QRB"), QStringLiteral("QRB"), QStringLiteral("QRB")},
    };
    return fields;
}

QString labelValue(const QString& camp, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Comparing in upper case lets "Data" and "DATA" both be formatted as a date.
    const QString upper = camp.toUpper();
    if (upper == QLatin1String("DATA"))
        return formatDate(dateFromDb(value));
    if (upper == QLatin1String("HORA"))
        return formatTime(timeFromDb(value));
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // A whole number goes through qint64 because QString::number(double) keeps six significant
        // digits: 1500000.0 gives "1500000" here, not "1.5e+06". The 1e15 limit keeps the
        // conversion inside qint64; infinity fails that test and NaN fails the first one.
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    return value.toString();
}

QColor labelColour(qint64 code)
{
    // Bit 31 marks a system colour reference, not an RGB value. The same code may also arrive
    // sign-extended as a negative number, hence the two tests.
    if (code < 0 || (code & 0x80000000LL))
        return Qt::black;
    // Red is the low byte, then green, then blue: 255 is pure red and 16711680 (255 << 16) pure
    // blue.
    return QColor(int(code & 0xFF), int((code >> 8) & 0xFF), int((code >> 16) & 0xFF));
}

qint64 labelColourCode(const QColor& colour)
{
    // The inverse of labelColour for plain colours; alpha is dropped. Red 255 with green 128 gives
    // 255 + 32768 = 33023.
    return qint64(colour.red()) | (qint64(colour.green()) << 8) | (qint64(colour.blue()) << 16);
}

double typedNumber(const QString& text)
{
    // The scan finds the longest prefix made of sign, digits and one point, and only that prefix
    // is converted. " -3.5mm" skips the blank, stops at "m" and yields -3.5; "1e3" yields 1, since
    // exponents are not read.
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    int start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    bool digits = false;
    while (i < n && text.at(i).isDigit()) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).isDigit()) {
            ++i;
            digits = true;
        }
    }
    // A lone sign or point has no digit and counts as no number.
    if (!digits)
        return 0;
    return text.mid(start, i - start).toDouble();
}

namespace labeldesign {

namespace {

QVariant field(const QSqlRecord& r, const char* name)
{
    // A column the table lacks gives an invalid QVariant, which callers handle like an empty one:
    // isNull() is true and toInt() gives 0.
    const int i = r.indexOf(QString::fromLatin1(name));
    return i < 0 ? QVariant() : r.value(i);
}

}  // namespace

LabelSheet readSheet(const Database& db)
{
    LabelSheet s;
    // With no row stored, the defaults of LabelSheet are returned.
    const QList<QSqlRecord> rows = db.select(QStringLiteral("SELECT * FROM [Etiqueta Usuari] LIMIT 1"));
    if (rows.isEmpty())
        return s;
    const QSqlRecord& r = rows.first();
    s.codi = field(r, "CODI").toInt();
    s.amplada = field(r, "AMPLADA").toDouble();
    s.altura = field(r, "ALTURA").toDouble();
    // labelCount brings the count into 0 to 100. An empty column becomes 0, so code dividing by
    // `costat` has to guard against it, as cellRow does.
    s.costat = labelCount(field(r, "ETIQUETES DE COSTAT").toDouble());
    s.sobre = labelCount(field(r, "ETIQUETES UN SOBRE ALTRA").toDouble());
    s.espaiCostat = field(r, "Espai de costat").toDouble();
    s.espaiSobre = field(r, "Espais un sobre altre").toDouble();
    const QVariant marge = field(r, "MARGE SUPERIOR");
    s.margeBuit = marge.isNull();
    s.marge = marge.toDouble();
    const QVariant n = field(r, "NumQSOs");
    s.numQsos = n.isNull() ? 1 : n.toInt();
    return s;
}

void writeSheet(const Database& db, const LabelSheet& s)
{
    db.transaction([&] {
        // The order of these values must match the placeholders of both statements below.
        const QVariantList values = {s.amplada,      s.altura,        labelCount(s.costat), labelCount(s.sobre),
                                     s.espaiCostat, s.espaiSobre,    s.marge,              s.numQsos};
        // On an empty table min(rowid) is NULL, so the WHERE matches no row, the change count is 0
        // and the INSERT runs instead.
        const int changed = db.exec(QStringLiteral("UPDATE [Etiqueta Usuari] SET [AMPLADA] = ?, [ALTURA] = ?, "
                                                   "[ETIQUETES DE COSTAT] = ?, [ETIQUETES UN SOBRE ALTRA] = ?, "
                                                   "[Espai de costat] = ?, [Espais un sobre altre] = ?, "
                                                   "[MARGE SUPERIOR] = ?, [NumQSOs] = ? "
                                                   "WHERE rowid = (SELECT min(rowid) FROM [Etiqueta Usuari])"),
                                    values);
        if (changed == 0)
            db.exec(QStringLiteral("INSERT INTO [Etiqueta Usuari] ([CODI], [AMPLADA], [ALTURA], [ETIQUETES DE COSTAT], "
                                   "[ETIQUETES UN SOBRE ALTRA], [Espai de costat], [Espais un sobre altre], "
                                   "[MARGE SUPERIOR], [NumQSOs]) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    values);
    });
}

void writeNumQsos(const Database& db, int numQsos)
{
    // Changes nothing while the table has no row.
    db.exec(QStringLiteral("UPDATE [Etiqueta Usuari] SET [NumQSOs] = ? "
                           "WHERE rowid = (SELECT min(rowid) FROM [Etiqueta Usuari])"),
            {numQsos});
}

void fillEmptyMargin(const Database& db)
{
    db.exec(QStringLiteral("UPDATE [Etiqueta Usuari] SET [MARGE SUPERIOR] = 0 WHERE [MARGE SUPERIOR] IS NULL"));
}

QList<LabelElement> readElements(const Database& db, int codi, bool byTop)
{
    QList<LabelElement> out;
    // Elements with the same top edge keep their stored order through the second sort key.
    const QString sql = QStringLiteral("SELECT * FROM [Contingut Etiqueta Usuari] WHERE [CODI ETIQUETA] = ? ORDER BY ")
        + (byTop ? QStringLiteral("[Y], rowid") : QStringLiteral("rowid"));
    for (const QSqlRecord& r : db.select(sql, {codi})) {
        const QString kind = field(r, "D/R/L/Q").toString();
        LabelElement e;
        if (kind == QLatin1String("R"))
            e.kind = LabelKind::Caption;
        else if (kind == QLatin1String("D"))
            e.kind = LabelKind::Field;
        else if (kind == QLatin1String("Q"))
            e.kind = LabelKind::Box;
        else
            continue;
        e.x = field(r, "X").toDouble();
        e.y = field(r, "Y").toDouble();
        const QVariant slot = field(r, "NumQSO");
        e.slot = slot.isNull() ? 1 : slot.toInt();
        if (e.kind == LabelKind::Box) {
            // The table holds the far corner, not the size: x = 300 and x2 = 900 give a width of
            // 600. A box stored as a line has x2 equal to x and comes back with width 0.
            e.width = field(r, "x2").toDouble() - e.x;
            e.height = field(r, "y2").toDouble() - e.y;
        } else {
            e.text = field(r, "RETOL").toString();
            e.field = field(r, "CAMP").toString();
            const QString name = field(r, "FONTNAME").toString();
            // Empty name and size columns leave the LabelFont defaults, Arial at 9.75.
            if (!name.isEmpty())
                e.font.name = name;
            const QVariant size = field(r, "FONTSIZE");
            if (!size.isNull())
                e.font.size = size.toDouble();
            e.font.bold = field(r, "FONTBOLD").toInt() != 0;
            e.font.italic = field(r, "FONTITALIC").toInt() != 0;
            e.font.underline = field(r, "FONTUNDERLINE").toInt() != 0;
            e.font.colour = field(r, "FONTCOLOR").toLongLong();
        }
        out << e;
    }
    return out;
}

void save(const Database& db, const QList<LabelElement>& captions, const QList<LabelElement>& fields,
          const QList<LabelElement>& boxes, int currentSlot)
{
    const QString text = QStringLiteral(
        "INSERT INTO [Contingut Etiqueta Usuari] ([CODI ETIQUETA], [NumQSO], [D/R/L/Q], [RETOL], [CAMP], [X], [Y], "
        "[FONTNAME], [FONTSIZE], [FONTBOLD], [FONTITALIC], [FONTUNDERLINE], [FONTCOLOR]) "
        "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto textRow = [&](const LabelElement& e, int slot, const QString& kind) {
        // A caption fills `RETOL` and a field fills `CAMP`; the other column stays NULL. The
        // sample text of a field is therefore not stored. Coordinates are rounded to single
        // precision first.
        db.exec(text, {slot, kind, kind == QLatin1String("R") ? QVariant(e.text) : QVariant(),
                       kind == QLatin1String("D") ? QVariant(e.field) : QVariant(), double(float(e.x)),
                       double(float(e.y)), e.font.name, e.font.size, int(e.font.bold), int(e.font.italic),
                       int(e.font.underline), e.font.colour});
    };
    db.transaction([&] {
        // This empties the table for every design code, and the rows below are written with code
        // 1. Deletion and inserts belong in one transaction: committed apart, a stop between them
        // would leave an empty design.
        db.exec(QStringLiteral("DELETE FROM [Contingut Etiqueta Usuari]"));
        for (const LabelElement& e : captions)
            textRow(e, currentSlot, QStringLiteral("R"));
        for (const LabelElement& e : fields)
            textRow(e, e.slot, QStringLiteral("D"));
        for (const LabelElement& e : boxes) {
            float x2 = float(e.x + e.width);
            float y2 = float(e.y + e.height);
            // 15 twips are one screen pixel. A box at x = 300 with width 15 has x2 = 315, which is
            // pulled back to 300, and so it reads back as a vertical line.
            if (x2 - float(e.x) == 15)
                x2 = float(e.x);
            if (y2 - float(e.y) == 15)
                y2 = float(e.y);
            db.exec(QStringLiteral("INSERT INTO [Contingut Etiqueta Usuari] ([CODI ETIQUETA], [D/R/L/Q], [X], [Y], "
                                   "[x2], [y2]) VALUES (1, 'Q', ?, ?, ?, ?)"),
                    {double(float(e.x)), double(float(e.y)), double(x2), double(y2)});
        }
    });
}

void pruneSlots(const Database& db, int numQsos)
{
    if (numQsos < 1)
        return;
    // With `numQsos` 2, slots 3 and up go. Boxes stay whatever the number, because save() leaves
    // their `NumQSO` NULL and NULL > ? is not true in SQL.
    db.exec(QStringLiteral("DELETE FROM [Contingut Etiqueta Usuari] WHERE [CODI ETIQUETA] = 1 AND [NumQSO] > ?"),
            {numQsos});
}

void restoreFactory(const Database& db)
{
    db.transaction([&] {
        const QList<QSqlRecord> factory = db.select(QStringLiteral("SELECT * FROM [Etiquetes Predefinides] LIMIT 1"));
        const QStringList userColumns = db.fields(QStringLiteral("Etiqueta Usuari"));
        if (!factory.isEmpty()) {
            const QSqlRecord& f = factory.first();
            QStringList sets;
            QVariantList values;
            // Columns are paired by position, not by name: value i of the factory row goes into
            // column i of the user's table. Extra columns on either side are ignored.
            for (int i = 0; i < userColumns.size() && i < f.count(); ++i) {
                sets << bracket(userColumns.at(i)) + QStringLiteral(" = ?");
                values << (f.value(i).isNull() ? QVariant(0) : f.value(i));
            }
            // The UPDATE below needs a row to work on.
            if (db.scalar(QStringLiteral("SELECT count(*) FROM [Etiqueta Usuari]")).toInt() == 0)
                db.exec(QStringLiteral("INSERT INTO [Etiqueta Usuari] ([CODI]) VALUES (1)"));
            db.exec(QStringLiteral("UPDATE [Etiqueta Usuari] SET ") + sets.join(QStringLiteral(", "))
                        + QStringLiteral(" WHERE rowid = (SELECT min(rowid) FROM [Etiqueta Usuari])"),
                    values);
        }
        // Must follow the geometry copy, which may just have written another value into `NumQSOs`.
        writeNumQsos(db, 1);
        db.exec(QStringLiteral("DELETE FROM [Contingut Etiqueta Usuari]"));
        // SELECT * needs both content tables to have the same columns in the same order.
        db.exec(QStringLiteral("INSERT INTO [Contingut Etiqueta Usuari] SELECT * FROM [Contingut Etiquetes Predefinides]"));
    });
}

}  // namespace labeldesign

namespace labelgeometry {

QSizeF surfaceSize(double amplada, double altura)
{
    // A label of 70 x 37 mm gives 11670 * 70 / 222 = 3679.7 twips wide and 1945 * 1.05 = 2042.25
    // high. Both sizes must be above 0, since each is used as a divisor.
    const float width = float(SheetReference) / (222.0f / float(amplada));
    const float height = width / (float(amplada) / float(altura)) * 1.05f;
    return {width, height};
}

// With 3 labels across, cell 5 is in row 4 / 3 + 1 = 2 and column 4 % 3 + 1 = 2. A count of 0
// gives row and column 1 instead of a division by zero.
int cellRow(const LabelSheet& sheet, int n) { return sheet.costat > 0 ? (n - 1) / sheet.costat + 1 : 1; }
int cellColumn(const LabelSheet& sheet, int n) { return sheet.costat > 0 ? (n - 1) % sheet.costat + 1 : 1; }

QRectF mapCell(const LabelSheet& sheet, int n, double mapWidth, double mapHeight)
{
    // Millimetres of A4 per map unit. On a map 105 units wide `fx` is 2, so the second 70 mm label
    // starts at 35.
    const double fy = 297.0 / mapHeight;
    const double fx = 210.0 / mapWidth;
    const int r = cellRow(sheet, n);
    const int c = cellColumn(sheet, n);
    return QRectF(sheet.amplada * (c - 1) / fx, (sheet.marge + sheet.altura * (r - 1)) / fy, sheet.amplada / fx,
                  sheet.altura / fy);
}

QPointF printPosition(const LabelSheet& sheet, int row, int column, double x, double y)
{
    // Each row is raised half a millimetre more than the one before. With 70 x 37 mm labels and no
    // margin, a point at 531.9 twips (10 mm) both ways on row 2, column 2 lands at 70 + 10 - 3 =
    // 77 across and 37 + 10 - 3 - 1 = 43 down.
    float py = float(sheet.marge) + float(sheet.altura) * float(row - 1) + float(y) / float(TwipsPerMm) - 3.0f
        - 0.5f * float(row);
    float px = float(sheet.amplada) * float(column - 1) + float(x) / float(TwipsPerMm) - 3.0f;
    if (px < 0)
        px = 0;
    if (py < 0)
        py = 0;
    return {px, py};
}

QRectF labelOnPaper(const LabelSheet& sheet, int row, int column)
{
    const double top = sheet.marge + sheet.altura * (row - 1) - 0.5 * row;
    // A label raised past the paper's edge is cut there, its bottom staying put: row 1 without a
    // margin has top -0.5, so a 37 mm label starts at 0 and is 36.5 high.
    return {sheet.amplada * (column - 1), std::max(0.0, top), sheet.amplada, sheet.altura + std::min(0.0, top)};
}

QSizeF sheetExtent(const LabelSheet& sheet)
{
    // The last label reaches farthest: 3 x 8 labels of 70 x 37 mm end at 210 across and 259 - 4 +
    // 37 = 292 down. Counts of 0 are measured as one label.
    const QRectF last = labelOnPaper(sheet, std::max(1, sheet.sobre), std::max(1, sheet.costat));
    return {last.right(), last.bottom()};
}

bool sheetFits(const LabelSheet& sheet, const QSizeF& paper)
{
    // Paper sizes come in whole millimetres or from inches: a hair over is no misfit.
    constexpr double slack = 0.05;
    const QSizeF need = sheetExtent(sheet);
    return need.width() <= paper.width() + slack && need.height() <= paper.height() + slack;
}

// floor rounds towards the lower multiple for negative values too: 149 gives 100 and -10 gives
// -50.
double snap(double v) { return std::floor(float(v) / 50.0f) * 50.0; }

}  // namespace labelgeometry

}  // namespace kx
