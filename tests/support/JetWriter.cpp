#include "support/JetWriter.h"

#include "exchange/ExportFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace kx::test {

namespace {

void put16(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian<quint16>(quint16(v), b.data() + at);
}

void put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

void append16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void append32(QByteArray& b, quint32 v)
{
    append16(b, v & 0xffff);
    append16(b, v >> 16);
}

struct Layout {
    JetVersion version;
    int page;
    int rowCountAt;  // where a data page counts its rows
    bool jet4() const { return version == JetVersion::Jet4; }
};

bool isFixed(const JetColumn& c)
{
    if (c.type == JetType::Text || c.type == JetType::Binary)
        return c.fixedLength;
    return c.type != JetType::Memo && c.type != JetType::Ole;
}

// The bytes a column takes: among the fixed ones, or at most (texts).
int columnBytes(const Layout& l, const JetColumn& c)
{
    switch (c.type) {
    case JetType::Bool:
    case JetType::Byte:
        return 1;
    case JetType::Int:
        return 2;
    case JetType::Long:
    case JetType::Single:
        return 4;
    case JetType::Money:
    case JetType::Double:
    case JetType::DateTime:
        return 8;
    case JetType::Guid:
        return 16;
    case JetType::Text:
        return c.size * (l.jet4() ? 2 : 1);
    case JetType::Binary:
        return c.size;
    default:
        return 0;
    }
}

// The bytes a column takes in the fixed part of a row.
int fixedSize(const Layout& l, const JetColumn& c)
{
    return c.type == JetType::Bool || !isFixed(c) ? 0 : columnBytes(l, c);
}

QByteArray textBytes(const Layout& l, const QString& s, bool mayCompress = false)
{
    // Jet 3 keeps the Windows code page of the computer that wrote it.
    if (!l.jet4())
        return toWindows1252(s);
    // Access keeps a text of one-byte characters in the compressed form: a
    // 0xFF 0xFE mark, then one byte a character.
    const bool oneByte = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x100; });
    if (mayCompress && oneByte && !s.isEmpty())
        return QByteArray("\xff\xfe", 2) + s.toLatin1();
    QByteArray b;
    for (const QChar c : s)
        append16(b, c.unicode());
    return b;
}

// A memo longer than this is kept on pages of its own, as Access keeps long
// memos: one page, or a chain of pages, of long values ("LVAL").
constexpr int kInlineMemoBytes = 1000;
const quint32 kLvalSignature = 0x4c41564c;  // "LVAL"

// The stored form of a text or memo value.
QByteArray storedText(const Layout& l, const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : textBytes(l, v.toString(), true);
}

// Where a long memo of a row is kept: its 12-byte field, by column.
using MemoFields = QHash<int, QByteArray>;

// One row in the format's row layout: column count, fixed columns, variable
// columns, their offsets backwards, the variable count and the null mask.
QByteArray encodeRow(const Layout& l, const QList<JetColumn>& cols, const QVariantList& values,
                     const MemoFields& memos = {})
{
    const int n = int(cols.size());
    const int countSize = l.jet4() ? 2 : 1;
    QByteArray fixed;
    QList<QByteArray> vars;
    QByteArray mask((n + 7) / 8, '\0');
    for (int i = 0; i < n; ++i) {
        const JetColumn& c = cols[i];
        const QVariant v = i < values.size() ? values[i] : QVariant();
        const bool null = !v.isValid() || v.isNull();
        if (c.type == JetType::Bool) {
            if (!null && v.toBool())
                mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
            continue;
        }
        if (!null)
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
        if (isFixed(c)) {
            QByteArray f(fixedSize(l, c), '\0');
            if (!null) {
                switch (c.type) {
                case JetType::Byte:
                    f[0] = char(v.toInt());
                    break;
                case JetType::Money:
                    qToLittleEndian<qint64>(std::llround(v.toDouble() * 10000.0), f.data());
                    break;
                case JetType::Guid: {
                    // Its first three parts little-endian, as Windows keeps a GUID.
                    const QUuid u = v.toUuid();
                    qToLittleEndian<quint32>(u.data1, f.data());
                    qToLittleEndian<quint16>(u.data2, f.data() + 4);
                    qToLittleEndian<quint16>(u.data3, f.data() + 6);
                    std::memcpy(f.data() + 8, u.data4, 8);
                    break;
                }
                case JetType::Text: {
                    // Padded with blanks to its size, never compressed.
                    const QString padded = v.toString().leftJustified(c.size, QLatin1Char(' '), true);
                    f = l.jet4() ? textBytes(l, padded) : toWindows1252(padded);
                    break;
                }
                case JetType::Binary:
                    f = v.toByteArray().leftJustified(c.size, '\0', true);
                    break;
                case JetType::Int:
                    qToLittleEndian<qint16>(qint16(v.toInt()), f.data());
                    break;
                case JetType::Long:
                    qToLittleEndian<qint32>(qint32(v.toLongLong()), f.data());
                    break;
                case JetType::Single: {
                    const float x = v.toFloat();
                    std::memcpy(f.data(), &x, 4);
                    break;
                }
                case JetType::Double: {
                    const double x = v.toDouble();
                    std::memcpy(f.data(), &x, 8);
                    break;
                }
                case JetType::DateTime: {
                    const double x = jetDays(v);
                    std::memcpy(f.data(), &x, 8);
                    break;
                }
                default:
                    break;
                }
            }
            fixed += f;
            continue;
        }
        QByteArray data;
        if (!null && memos.contains(i)) {
            data = memos.value(i);
        } else if (!null && c.type == JetType::Binary) {
            data = v.toByteArray();
        } else if (!null && c.type == JetType::Ole) {
            // Bytes given to an OLE column are kept inline after the 12-byte
            // header, as a catalog row keeps a table's properties.
            if (v.typeId() == QMetaType::QByteArray) {
                append32(data, quint32(v.toByteArray().size()) | 0x80000000u);
                append32(data, 0);
                append32(data, 0);
                data += v.toByteArray();
            }
        } else if (!null) {
            // Bytes are a text's stored form, written as given.
            data = storedText(l, v);
            if (c.type == JetType::Memo) {
                // Kept inline after its 12-byte header.
                QByteArray head;
                append32(head, quint32(data.size()) | 0x80000000u);
                append32(head, 0);
                append32(head, 0);
                data = head + data;
            }
        }
        vars << data;
    }
    const int nv = int(vars.size());
    QList<int> offsets;
    int at = countSize + int(fixed.size());
    QByteArray varData;
    for (const QByteArray& d : vars) {
        offsets << at;
        at += int(d.size());
        varData += d;
    }
    offsets << at;  // the end of the variable data
    QByteArray row;
    if (l.jet4()) {
        append16(row, quint32(n));
        row += fixed + varData;
        if (nv > 0) {
            for (int i = nv; i >= 0; --i)
                append16(row, quint32(offsets[i]));
            append16(row, quint32(nv));
        }
        row += mask;
        return row;
    }
    row.append(char(n));
    row += fixed + varData;
    if (nv == 0)
        return row + mask;
    // Offsets are single bytes; a jump table names the first variable column
    // past each 256-byte boundary.
    const int body = int(row.size()) + (nv + 1) + 1 + int(mask.size());
    int jumps = 0;
    while ((body + jumps - 1) / 256 != jumps)
        jumps = (body + jumps - 1) / 256;
    for (int i = nv; i >= 0; --i)
        row.append(char(offsets[i] & 0xff));
    const int eod = offsets[nv];
    QByteArray table;
    for (int k = 0; k < jumps; ++k) {
        int first = 0xff;
        if (eod >= 256 * (k + 1)) {
            for (int i = 0; i <= nv; ++i) {
                if (offsets[i] >= 256 * (k + 1)) {
                    first = i;
                    break;
                }
            }
        }
        table.prepend(char(first));
    }
    row += table;
    row.append(char(nv));
    return row + mask;
}

// A row's place on a data page: its bytes and the flags of its offset.
struct Slot {
    QByteArray data;
    quint16 flags = 0;
};
// A deleted row carries both marks; a moved row's slot 0x4000 alone, and the
// row where it went 0x8000 alone.
constexpr quint16 kDeletedRow = 0x8000;
constexpr quint16 kMovedRow = 0x4000;  // the slot holds where the row went

QByteArray dataPage(const Layout& l, quint32 tdef, const QList<Slot>& rows)
{
    QByteArray p(l.page, '\0');
    p[0] = 0x01;
    p[1] = 0x01;
    put32(p, 4, tdef);
    put16(p, l.rowCountAt, quint32(rows.size()));
    int end = l.page;
    for (int i = 0; i < rows.size(); ++i) {
        const int start = end - int(rows[i].data.size());
        std::memcpy(p.data() + start, rows[i].data.constData(), size_t(rows[i].data.size()));
        put16(p, l.rowCountAt + 2 + 2 * i, quint32(start) | rows[i].flags);
        end = start;
    }
    put16(p, 2, quint32(end - (l.rowCountAt + 2 + 2 * rows.size())));
    return p;
}

QByteArray dataPage(const Layout& l, quint32 tdef, const QList<QByteArray>& rows)
{
    QList<Slot> placed;
    for (const QByteArray& r : rows)
        placed << Slot{r};
    return dataPage(l, tdef, placed);
}

// Rows packed into pages in their order.
template <class Row>
QList<QList<Row>> packRows(const Layout& l, const QList<Row>& rows)
{
    const auto sizeOf = [](const Row& r) {
        if constexpr (std::is_same_v<Row, Slot>)
            return r.data.size();
        else
            return r.size();
    };
    QList<QList<Row>> pages;
    QList<Row> current;
    int used = l.rowCountAt + 2;
    const int room = l.page - 16 - (l.rowCountAt + 2);
    for (const Row& r : rows) {
        // A row no page can hold would be laid past its page's start.
        if (2 + sizeOf(r) > room)
            throw std::runtime_error("row too long for a page");
        if (used + 2 + sizeOf(r) > l.page - 16) {
            pages << current;
            current.clear();
            used = l.rowCountAt + 2;
        }
        current << r;
        used += 2 + int(sizeOf(r));
    }
    if (!current.isEmpty())
        pages << current;
    return pages;
}

QByteArray tdefPage(const Layout& l, const QList<JetColumn>& cols, int rows, quint32 mapPage, bool system)
{
    QByteArray p(l.page, '\0');
    p[0] = 0x02;
    p[1] = 0x01;
    if (!l.jet4()) {
        p[2] = 'V';
        p[3] = 'C';
    }
    int numVar = 0;
    for (const JetColumn& c : cols)
        numVar += isFixed(c) ? 0 : 1;
    const int base = l.jet4() ? 8 : 0;  // Jet 4 has four more bytes ahead of the row count and more after
    if (l.jet4()) {
        put32(p, 16, quint32(rows));
        p[24] = 0x01;
        p[40] = char(system ? 0x53 : 0x4e);
        put16(p, 41, quint32(cols.size()));
        put16(p, 43, quint32(numVar));
        put16(p, 45, quint32(cols.size()));
        put32(p, 55, (mapPage << 8) | 0);
        put32(p, 59, (mapPage << 8) | 1);
    } else {
        put32(p, 12, quint32(rows));
        p[20] = char(system ? 0x53 : 0x4e);
        put16(p, 21, quint32(cols.size()));
        put16(p, 23, quint32(numVar));
        put16(p, 25, quint32(cols.size()));
        put32(p, 35, (mapPage << 8) | 0);
        put32(p, 39, (mapPage << 8) | 1);
    }
    Q_UNUSED(base);
    int at = l.jet4() ? 63 : 43;
    int fixedAt = 0, varIndex = 0;
    for (int i = 0; i < cols.size(); ++i) {
        const JetColumn& c = cols[i];
        const bool fixed = isFixed(c);
        const bool text = c.type == JetType::Text || c.type == JetType::Memo;
        const int length = columnBytes(l, c);
        p[at] = char(c.type);
        if (l.jet4()) {
            put16(p, at + 5, quint32(i));
            put16(p, at + 7, quint32(fixed ? 0 : varIndex));
            put16(p, at + 9, quint32(i));
            if (text)
                put16(p, at + 11, 0x409);
            p[at + 15] = char((fixed ? 0x01 : 0x00) | 0x02);
            put16(p, at + 21, quint32(fixed ? fixedAt : 0));
            put16(p, at + 23, quint32(length));
            at += 25;
        } else {
            put16(p, at + 1, quint32(i));
            put16(p, at + 3, quint32(fixed ? 0 : varIndex));
            put16(p, at + 5, quint32(i));
            if (text) {
                put16(p, at + 7, 0x409);
                put16(p, at + 9, 0x4e4);
            }
            p[at + 13] = char((fixed ? 0x01 : 0x00) | 0x02);
            put16(p, at + 14, quint32(fixed ? fixedAt : 0));
            put16(p, at + 16, quint32(length));
            at += 18;
        }
        if (fixed)
            fixedAt += fixedSize(l, c);
        else
            ++varIndex;
    }
    for (const JetColumn& c : cols) {
        const QByteArray name = textBytes(l, c.name);
        if (l.jet4()) {
            put16(p, at, quint32(name.size()));
            at += 2;
        } else {
            p[at++] = char(name.size());
        }
        if (at + name.size() + 8 > l.page)
            throw std::runtime_error("table definition too long for a page");
        std::memcpy(p.data() + at, name.constData(), size_t(name.size()));
        at += int(name.size());
    }
    put16(p, at, 0xffff);
    at += 2;
    put32(p, 8, quint32(at));
    if (l.jet4())
        put16(p, 2, quint32(l.page - at - 8));
    return p;
}

// The page holding a table's two usage maps: row 0 the pages it owns (from
// `first`, `count` of them), row 1 those with free space (none).
QByteArray mapPage(const Layout& l, quint32 first, int count)
{
    QByteArray used;
    used.append('\0');
    append32(used, count > 0 ? first : 0);
    QByteArray bits((count + 7) / 8, '\0');
    for (int i = 0; i < count; ++i)
        bits[i / 8] = char(bits[i / 8] | (1 << (i % 8)));
    used += bits;
    QByteArray freeMap;
    freeMap.append('\0');
    append32(freeMap, 0);
    if (l.rowCountAt + 6 + used.size() + freeMap.size() > l.page)
        throw std::runtime_error("table too large for one usage map");
    return dataPage(l, 0, QList<QByteArray>{used, freeMap});
}

const QList<JetColumn>& catalogColumns()
{
    static const QList<JetColumn> c = {{"Id", JetType::Long},
                                       {"ParentId", JetType::Long},
                                       {"Name", JetType::Text, 128},
                                       {"Type", JetType::Int},
                                       {"Flags", JetType::Long},
                                       {"LvProp", JetType::Ole}};
    return c;
}

// A table's properties as its catalog row keeps them; Null where it has none.
QVariant propertiesOf(const JetTable& t)
{
    return t.properties.isEmpty() ? QVariant() : QVariant(t.properties);
}

// Where the long properties of table i are kept, in memoFields and the long
// values: the catalog's own rows.
constexpr int kCatalogRows = -1;
constexpr int kPropertiesColumn = 5;

}  // namespace

QByteArray jetProperties(JetVersion version, const QString& table, const QList<JetProperty>& own,
                         const QList<JetColumnProperties>& columns)
{
    const Layout l{version, jetPageSize(version), 0};
    QStringList names;
    const auto nameIndex = [&names](const QString& name) {
        if (!names.contains(name))
            names << name;
        return int(names.indexOf(name));
    };
    // A block: its length, its kind (0 the table's own, 1 a column's), the
    // length of what it is about and its name, then each property: its
    // length, a flag, its type, its name's index and its value.
    const auto block = [&](quint32 kind, const QString& about, const QList<JetProperty>& properties) {
        QByteArray body;
        const QByteArray aboutBytes = textBytes(l, about);
        append16(body, quint32(aboutBytes.size()));
        body += aboutBytes;
        for (const JetProperty& p : properties) {
            QByteArray value;
            quint8 type = quint8(JetType::Text);
            if (p.value.typeId() == QMetaType::QString) {
                value = textBytes(l, p.value.toString());
            } else {
                type = quint8(JetType::Int);
                append16(value, quint32(p.value.toInt()) & 0xffff);
            }
            QByteArray property;
            append16(property, quint32(8 + value.size()));
            property.append('\0').append(char(type));
            append16(property, quint32(nameIndex(p.name)));
            append16(property, quint32(value.size()));
            body += property + value;
        }
        QByteArray out;
        append32(out, quint32(6 + 4 + body.size()));
        append16(out, kind);
        append32(out, quint32(4 + body.size()));
        return out + body;
    };
    QByteArray blocks = block(0, table, own);
    for (const JetColumnProperties& c : columns)
        blocks += block(1, c.column, c.properties);
    QByteArray namesBody;
    for (const QString& n : std::as_const(names)) {
        const QByteArray b = textBytes(l, n);
        append16(namesBody, quint32(b.size()));
        namesBody += b;
    }
    QByteArray out(version == JetVersion::Jet4 ? "MR2" : "KKD", 4);
    append32(out, quint32(6 + namesBody.size()));
    append16(out, 0x80);
    return out + namesBody + blocks;
}

int columnIndexOf(const JetTable& table, const QString& name)
{
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int jetPageSize(JetVersion version)
{
    return version == JetVersion::Jet4 ? 4096 : 2048;
}

double jetDays(const QVariant& moment)
{
    // A number is already days as Jet holds them, whatever moment it names.
    if (moment.typeId() == QMetaType::Double)
        return moment.toDouble();
    QDate day(1899, 12, 30);
    QTime time(0, 0);
    if (moment.typeId() == QMetaType::QTime) {
        time = moment.toTime();
    } else if (moment.typeId() == QMetaType::QDate) {
        day = moment.toDate();
    } else {
        day = moment.toDateTime().date();
        time = moment.toDateTime().time();
    }
    // Before 1899-12-30 the time of day counts away from zero: -1.25 is 1899-12-29 06:00.
    const double days = double(QDate(1899, 12, 30).daysTo(day));
    const double ofDay = time.msecsSinceStartOfDay() / 86400000.0;
    return days < 0 ? days - ofDay : days + ofDay;
}

void writeJetFile(const QString& path, JetVersion version, const QList<JetTable>& tables)
{
    const Layout l{version, jetPageSize(version), version == JetVersion::Jet4 ? 0x0c : 0x08};

    // Long memos, each on pages of its own after the tables: a row keeps its
    // 12-byte field wherever the pages land, so rows are packed before. A
    // deleted row keeps its long memos there too, as Jet leaves them.
    struct LongMemo {
        int table, row, column;
        QByteArray data;
    };
    // A deleted row's memos go by -1 - the live row it follows.
    const auto deletedKey = [](int r) { return -1 - r; };
    QList<LongMemo> longMemos;
    const auto findLongMemos = [&](int t, int key, const QVariantList& values) {
        for (int c = 0; c < tables[t].columns.size(); ++c) {
            const QVariant v = values.value(c);
            if (tables[t].columns[c].type != JetType::Memo || !v.isValid() || v.isNull())
                continue;
            const QByteArray data = storedText(l, v);
            if (data.size() > kInlineMemoBytes)
                longMemos << LongMemo{t, key, c, data};
        }
    };
    for (int t = 0; t < tables.size(); ++t) {
        if (tables[t].properties.size() > kInlineMemoBytes)
            longMemos << LongMemo{kCatalogRows, t, kPropertiesColumn, tables[t].properties};
        for (int r = 0; r < tables[t].rows.size(); ++r) {
            findLongMemos(t, r, tables[t].rows[r]);
            if (r < tables[t].deletedRows.size())
                findLongMemos(t, deletedKey(r), tables[t].deletedRows[r]);
        }
    }
    // What one page holds of a long value, a chain's pointer included.
    const int lvalRoom = l.page - (l.rowCountAt + 4) - 16;
    QHash<QPair<int, int>, MemoFields> memoFields;
    QList<QList<QByteArray>> lvalPages;
    const auto placeMemos = [&](quint32 firstPage) {
        memoFields.clear();
        lvalPages.clear();
        for (const LongMemo& m : longMemos) {
            const quint32 at = firstPage + quint32(lvalPages.size());
            QByteArray field;
            if (m.data.size() <= lvalRoom) {
                append32(field, quint32(m.data.size()) | 0x40000000u);
                lvalPages << QList<QByteArray>{m.data};
            } else {
                // Each page a row: the next row's place, then a piece.
                append32(field, quint32(m.data.size()));
                const int piece = lvalRoom - 4;
                for (qsizetype from = 0; from < m.data.size(); from += piece) {
                    const bool last = from + piece >= m.data.size();
                    const quint32 page = firstPage + quint32(lvalPages.size());
                    QByteArray row;
                    append32(row, last ? 0 : (page + 1) << 8);
                    row += m.data.mid(from, piece);
                    lvalPages << QList<QByteArray>{row};
                }
            }
            append32(field, at << 8);
            append32(field, 0);
            memoFields[{m.table, m.row}].insert(m.column, field);
        }
    };

    // Rows first, so that every page number is known before a page is laid.
    // A moved row's slot is four bytes (row, then page) that name its data,
    // laid after the table's other rows and marked deleted, as Jet does.
    QList<QList<QList<Slot>>> tablePages;
    const auto packTables = [&] {
        tablePages.clear();
        for (int t = 0; t < tables.size(); ++t) {
            const JetTable& table = tables[t];
            QList<Slot> placed;
            QList<Slot> movedData;
            for (int r = 0; r < table.rows.size(); ++r) {
                const QByteArray row = encodeRow(l, table.columns, table.rows[r], memoFields.value({t, r}));
                if (table.movedRows.contains(r)) {
                    placed << Slot{QByteArray(4, '\0'), kMovedRow};
                    movedData << Slot{row, kDeletedRow};
                } else {
                    placed << Slot{row};
                }
                if (r < table.deletedRows.size() && !table.deletedRows[r].isEmpty())
                    placed << Slot{encodeRow(l, table.columns, table.deletedRows[r], memoFields.value({t, deletedKey(r)})),
                                   kDeletedRow | kMovedRow};
            }
            const qsizetype firstMoved = placed.size();
            QList<QList<Slot>> pages = packRows(l, placed + movedData);
            // Where each moved row landed, by page of the table and row of the page.
            QList<QPair<int, int>> landed;
            for (int pg = 0, at = 0; pg < pages.size(); ++pg)
                for (int row = 0; row < pages[pg].size(); ++row, ++at)
                    if (at >= firstMoved)
                        landed << qMakePair(pg, row);
            int next = 0;
            for (QList<Slot>& page : pages)
                for (Slot& slot : page)
                    if (slot.flags == kMovedRow) {
                        // Filled with the table's first page once it is known.
                        slot.data[0] = char(landed[next].second);
                        qToLittleEndian<quint16>(quint16(landed[next].first), slot.data.data() + 1);
                        ++next;
                    }
            tablePages << pages;
        }
    };
    placeMemos(0);
    packTables();
    // The catalog's rows are as long whatever their page numbers.
    QList<QByteArray> catalogRows;
    for (int i = 0; i < tables.size(); ++i)
        catalogRows << encodeRow(l, catalogColumns(), {0, 0, tables[i].name, 1, 0, propertiesOf(tables[i])},
                                 memoFields.value({kCatalogRows, i}));
    const int catalogPages = int(packRows(l, catalogRows).size());

    // 0 header, 1 global map, 2 catalog definition, 3 its map, catalog rows,
    // then per table its definition, its map and its rows.
    quint32 next = 4 + quint32(catalogPages);
    QList<quint32> tdefAt;
    for (const auto& pages : tablePages) {
        tdefAt << next;
        next += 2 + quint32(pages.size());
    }
    // The long memos' pages follow the last table's; the rows, of the same
    // sizes, now name them.
    if (!longMemos.isEmpty()) {
        placeMemos(next);
        packTables();
    }
    catalogRows.clear();
    for (int i = 0; i < tables.size(); ++i)
        catalogRows << encodeRow(l, catalogColumns(), {int(tdefAt[i]), 0, tables[i].name, 1, 0, propertiesOf(tables[i])},
                                 memoFields.value({kCatalogRows, i}));

    QByteArray file;
    QByteArray header(l.page, '\0');
    header[1] = 0x01;
    std::memcpy(header.data() + 4, "Standard Jet DB", 15);
    put32(header, 0x14, version == JetVersion::Jet4 ? 1 : 0);
    put16(header, 0x3a, 0x409);
    put16(header, 0x3c, 1252);
    put32(header, 0x3e, 0x4ebc8afbu);  // no encryption key
    file += header;
    file += dataPage(l, 0, QList<Slot>());
    file += tdefPage(l, catalogColumns(), int(tables.size()), 3, true);
    const QList<QList<QByteArray>> catalogPacked = packRows(l, catalogRows);
    file += mapPage(l, 4, int(catalogPacked.size()));
    for (const QList<QByteArray>& rows : catalogPacked)
        file += dataPage(l, 2, rows);
    for (int i = 0; i < tables.size(); ++i) {
        const quint32 tdef = tdefAt[i];
        file += tdefPage(l, tables[i].columns, int(tables[i].rows.size()), tdef + 1, false);
        file += mapPage(l, tdef + 2, int(tablePages[i].size()));
        for (QList<Slot> rows : tablePages[i]) {
            // A moved row's place named by the file's page number.
            for (Slot& slot : rows)
                if (slot.flags == kMovedRow) {
                    const quint32 page = tdef + 2 + qFromLittleEndian<quint16>(slot.data.constData() + 1);
                    slot.data[1] = char(page & 0xff);
                    slot.data[2] = char((page >> 8) & 0xff);
                    slot.data[3] = char((page >> 16) & 0xff);
                }
            file += dataPage(l, tdef, rows);
        }
    }
    for (const QList<QByteArray>& rows : lvalPages)
        file += dataPage(l, kLvalSignature, rows);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        throw std::runtime_error("cannot write the Jet file");
}

namespace {

// A written value as the second reader gives it, as text; "*" where the two
// are not compared (currency, moments before 1899-12-30, which it counts
// otherwise, stored forms).
QString asOtherReaderGives(JetVersion version, const JetColumn& c, const QVariant& v)
{
    const bool null = !v.isValid() || v.isNull();
    if (c.type == JetType::Bool)
        return !null && v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (null || c.type == JetType::Ole)
        return QStringLiteral("null");
    switch (c.type) {
    case JetType::Byte:
        return QString::number(quint8(v.toInt()));
    case JetType::Int:
        return QString::number(qint16(v.toInt()));
    case JetType::Long:
        return QString::number(qint32(v.toLongLong()));
    case JetType::Guid:
        return v.toUuid().toString(QUuid::WithoutBraces);
    case JetType::Single:
        return QString::number(double(v.toFloat()), 'g', 17);
    case JetType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case JetType::DateTime: {
        // In UTC, as the second reader gives a moment.
        if (jetDays(v) < 0)
            return QStringLiteral("*");
        const QDateTime at(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        return at.addMSecs(std::llround(jetDays(v) * 86400000.0)).toString(Qt::ISODateWithMs);
    }
    case JetType::Binary:
        return QString::fromLatin1(
            (c.fixedLength ? v.toByteArray().leftJustified(c.size, '\0', true) : v.toByteArray()).toHex());
    case JetType::Text:
    case JetType::Memo: {
        if (v.typeId() == QMetaType::QByteArray)
            return QStringLiteral("*");
        const QString text = c.fixedLength ? v.toString().leftJustified(c.size, QLatin1Char(' '), true) : v.toString();
        // Jet 3 keeps a code page: only texts of plain letters compare as they are.
        const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
        return version == JetVersion::Jet4 || plain ? text : QStringLiteral("*");
    }
    default:
        return QStringLiteral("*");
    }
}

QString asText(const QJsonValue& v)
{
    if (v.isNull())
        return QStringLiteral("null");
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// Each row as one line, the columns not compared left out: a moved row
// comes where it went, so rows compare in sorted order.
QStringList rowLines(const QList<QStringList>& rows, const QList<bool>& compared)
{
    QStringList lines;
    for (const QStringList& row : rows) {
        QStringList kept;
        for (int i = 0; i < row.size() && i < compared.size(); ++i) {
            if (compared[i])
                kept << row[i];
        }
        lines << kept.join(QChar(0x1f));
    }
    lines.sort();
    return lines;
}

void checkWithOtherReader(const QString& path, JetVersion version, const QList<JetTable>& tables)
{
    const QMap<QString, QList<QVariantList>> read = otherReaderRows(path);
    for (const JetTable& t : tables) {
        const std::string name = t.name.toStdString();
        if (!read.contains(t.name))
            throw std::runtime_error("mdb-reader does not list " + name);
        const QList<QVariantList>& got = read.value(t.name);
        if (got.size() != t.rows.size())
            throw std::runtime_error("mdb-reader gives " + std::to_string(got.size()) + " rows of " + name + ", not " +
                                     std::to_string(t.rows.size()));
        QList<bool> compared;
        QList<QStringList> written, other;
        for (const QVariantList& row : t.rows) {
            QStringList w;
            for (int c = 0; c < t.columns.size(); ++c)
                w << asOtherReaderGives(version, t.columns[c], row.value(c));
            written << w;
        }
        for (int c = 0; c < t.columns.size(); ++c) {
            compared << std::none_of(written.cbegin(), written.cend(),
                                     [c](const QStringList& w) { return w[c] == QStringLiteral("*"); });
        }
        for (const QVariantList& row : got) {
            QStringList o;
            for (const QVariant& v : row)
                o << asText(QJsonValue::fromVariant(v));
            other << o;
        }
        const QStringList a = rowLines(written, compared), b = rowLines(other, compared);
        for (int r = 0; r < a.size(); ++r) {
            if (a[r] != b.value(r))
                throw std::runtime_error("mdb-reader reads " + name + " otherwise: \"" + b.value(r).toStdString() +
                                         "\" where \"" + a[r].toStdString() + "\" was written");
        }
    }
}

}  // namespace

QMap<QString, QList<QVariantList>> otherReaderRows(const QString& path)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        throw std::runtime_error("node is not installed: run scripts/setup-deps");
    const QDir reader(QStringLiteral(KX_JET_READER_DIR));
    if (!QFileInfo(reader.filePath(QStringLiteral("node_modules/mdb-reader/package.json"))).isFile())
        throw std::runtime_error("mdb-reader is not installed in " + reader.path().toStdString() +
                                 ": run scripts/setup-deps");
    // Loading the package takes most of a second: one reader serves the
    // whole test program, a path a line, an answer a line.
    static QProcess* server = nullptr;
    if (!server || server->state() != QProcess::Running) {
        delete server;
        server = new QProcess;
        server->start(node, {reader.filePath(QStringLiteral("read.mjs"))});
        if (!server->waitForStarted(60000))
            throw std::runtime_error("node does not start: " + server->errorString().toStdString());
    }
    server->write(QFile::encodeName(QFileInfo(path).absoluteFilePath()) + '\n');
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (!server->bytesAvailable() && !server->waitForReadyRead(120000))
            throw std::runtime_error("mdb-reader gives no answer for " + path.toStdString() + ": " +
                                     server->readAllStandardError().left(2000).toStdString());
        line += server->readLine();
    }
    const QJsonObject answer = QJsonDocument::fromJson(line).object();
    if (answer.contains(QStringLiteral("error")))
        throw std::runtime_error("mdb-reader cannot read " + path.toStdString() + ": " +
                                 answer.value(QStringLiteral("error")).toString().toStdString());
    const QJsonObject all = answer.value(QStringLiteral("tables")).toObject();
    QMap<QString, QList<QVariantList>> out;
    for (auto it = all.begin(); it != all.end(); ++it) {
        QList<QVariantList> rows;
        for (const QJsonValue& row : it.value().toArray())
            rows << row.toArray().toVariantList();
        out.insert(it.key(), rows);
    }
    return out;
}

namespace {

// What the check of a fixture depends on besides the fixture: both readers
// and the check's own code (this test program).
QByteArray checkersIdentity()
{
    QByteArray id;
    const auto stamp = [&id](const QString& file) {
        const QFileInfo f(file);
        id += f.canonicalFilePath().toUtf8() + ' ' + QByteArray::number(f.size()) + ' ' +
              QByteArray::number(f.lastModified().toMSecsSinceEpoch()) + '\n';
    };
    for (const char* tool : {"mdb-tables", "mdb-export", "node"})
        stamp(QStandardPaths::findExecutable(QString::fromLatin1(tool)));
    const QDir reader(QStringLiteral(KX_JET_READER_DIR));
    stamp(reader.filePath(QStringLiteral("read.mjs")));
    stamp(reader.filePath(QStringLiteral("node_modules/mdb-reader/package.json")));
    stamp(QCoreApplication::applicationFilePath());
    return id;
}

// The bytes of a file written from `tables`, the tables themselves and what
// checks them, as one name: a file of the same name reads the same.
QString checkName(const QString& path, JetVersion version, const QList<JetTable>& tables)
{
    static const QByteArray checkers = checkersIdentity();
    QByteArray tablesText;
    QDataStream out(&tablesText, QIODevice::WriteOnly);
    out << int(version);
    for (const JetTable& t : tables) {
        out << t.name << t.rows << t.deletedRows << t.movedRows << t.properties;
        for (const JetColumn& c : t.columns)
            out << c.name << int(c.type) << c.size << c.fixedLength;
    }
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read back " + path.toStdString());
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(written.readAll());
    key.addData(tablesText);
    key.addData(checkers);
    return QString::fromLatin1(key.result().toHex());
}

}  // namespace

void writeCheckedJetFile(const QString& path, JetVersion version, const QList<JetTable>& tables)
{
    writeJetFile(path, version, tables);
    // Tests write the same fixtures again for each of their cases, and each
    // case is a process of its own; reading a file with the tools (node's
    // start above all) takes many times as long as writing it. A file that
    // passed is marked in the temporary folder, which the suite's processes
    // share, and read once.
    const QDir passed(QDir::temp().filePath(QStringLiteral("kestrelog-checked-jet")));
    const QString mark = passed.filePath(checkName(path, version, tables));
    if (QFileInfo::exists(mark))
        return;
    const QStringList listed = mdbTables(path);
    for (const JetTable& t : tables) {
        if (!listed.contains(t.name))
            throw std::runtime_error("mdb-tables does not list " + t.name.toStdString());
        // Rows end with a separator no fixture text holds; the header too.
        QProcess p;
        p.start(QStringLiteral("mdb-export"), {QStringLiteral("-R"), QStringLiteral("\x1e"), path, t.name});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error("mdb-export fails on " + t.name.toStdString());
        const qsizetype rows = p.readAllStandardOutput().count('\x1e') - 1;
        if (rows != t.rows.size())
            throw std::runtime_error("mdb-export gives " + std::to_string(rows) + " rows of " + t.name.toStdString());
    }
    checkWithOtherReader(path, version, tables);
    passed.mkpath(QStringLiteral("."));
    QFile(mark).open(QIODevice::WriteOnly);
}

QString mdbExport(const QString& path, const QString& table)
{
    QProcess p;
    p.start(QStringLiteral("mdb-export"),
            {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
             QStringLiteral("%Y-%m-%d %H:%M:%S"), path, table});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList mdbTables(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace kx::test
