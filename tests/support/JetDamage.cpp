#include "support/JetDamage.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace kx::test {

namespace {

int rowCountAt(JetVersion v)
{
    return v == JetVersion::Jet4 ? 0x0c : 0x08;
}

// What the long texts withLongTexts gives are made of.
const char kLongText[] = "Tropo fort cap a I i F. ";

// The 12-byte field of a row that keeps a long text of withLongTexts on pages
// of its own, of the given shape: 0x40 on one page, 0x00 on a chain of pages.
qint64 longTextField(const QByteArray& b, JetVersion v, quint8 shape)
{
    const int page = jetPageSize(v);
    const auto isLongValues = [&](qint64 at) { return b.at(at) == 0x01 && b.mid(at + 4, 4) == "LVAL"; };
    for (qint64 at = page; at + page <= b.size(); at += page) {
        if (b.at(at) != 0x01 || isLongValues(at))
            continue;
        for (qint64 f = at + rowCountAt(v); f + 12 <= at + page; ++f) {
            const quint32 head = qFromLittleEndian<quint32>(b.constData() + f);
            const quint32 named = qFromLittleEndian<quint32>(b.constData() + f + 4);
            const qint64 target = qint64(named >> 8) * page;
            if ((head >> 24) == shape && (head & 0xffffff) > 1000 && (head & 0xffffff) < 100000 && (named & 0xff) == 0 &&
                target > 0 && target + page <= b.size() && isLongValues(target) &&
                qFromLittleEndian<quint32>(b.constData() + f + 8) == 0 && b.mid(target, page).contains(kLongText))
                return f;
        }
    }
    throw std::runtime_error("no long text of that shape in the file");
}

// The place in the file of the page a long text's field names.
qint64 pageNamed(const QByteArray& b, JetVersion v, qint64 field)
{
    return qint64(qFromLittleEndian<quint32>(b.constData() + field + 4) >> 8) * jetPageSize(v);
}

// Where the first row of a page starts.
qint64 firstRow(const QByteArray& b, JetVersion v, qint64 pageAt)
{
    return pageAt + (qFromLittleEndian<quint16>(b.constData() + pageAt + rowCountAt(v) + 2) & 0x1fff);
}

// The chain's first piece names its own place as the next: the chain loops.
void loopChain(QByteArray& b, JetVersion v, qint64 chainAt)
{
    qToLittleEndian<quint32>(quint32(chainAt / jetPageSize(v)) << 8, b.data() + firstRow(b, v, chainAt));
}

// The definition page of the table whose column names hold `column`.
qint64 definitionOf(const QByteArray& b, JetVersion v, const QString& column)
{
    const QByteArray name = v == JetVersion::Jet4
                                ? QByteArray(reinterpret_cast<const char*>(column.utf16()), column.size() * 2)
                                : column.toLatin1();
    const int page = jetPageSize(v);
    for (qint64 at = page; at + page <= b.size(); at += page) {
        if (b.at(at) == 0x02 && b.mid(at, page).contains(name))
            return at;
    }
    throw std::runtime_error("no definition holds that column");
}

// Moves a fixed column (not a Yes/No one) of Llistes by `bytes`: the first
// one on, or the last one back. It takes part of its neighbour's bytes, and
// every row part of its neighbour's values.
void shiftFixedColumn(QByteArray& b, JetVersion v, int bytes)
{
    const bool jet4 = v == JetVersion::Jet4;
    const qint64 tdef = definitionOf(b, v, QStringLiteral("ID LLISTA"));
    const int columns = qFromLittleEndian<quint16>(b.constData() + tdef + (jet4 ? 45 : 25));
    const int size = jet4 ? 25 : 18, flags = jet4 ? 15 : 13, offset = jet4 ? 21 : 14;
    char* shifted = nullptr;
    int fixed = 0;
    for (int i = 0; i < columns; ++i) {
        char* c = b.data() + tdef + (jet4 ? 63 : 43) + i * size;
        if ((c[flags] & 0x01) && c[0] != 0x01) {
            ++fixed;
            if (!shifted || bytes < 0)
                shifted = c;
        }
    }
    if (!shifted || (bytes < 0 && fixed < 2))
        throw std::runtime_error("Llistes has too few fixed columns");
    qToLittleEndian<quint16>(quint16(qFromLittleEndian<quint16>(shifted + offset) + bytes), shifted + offset);
}

}  // namespace

const QList<JetDamage>& jetDamages()
{
    static const QList<JetDamage> damages = {
        {"cut at a page",
         [](QByteArray& b, JetVersion v) { b.truncate(b.size() / jetPageSize(v) / 2 * jetPageSize(v)); },
         "fichero cortado"},
        {"cut mid-page",
         [](QByteArray& b, JetVersion v) { b.truncate(b.size() / jetPageSize(v) / 2 * jetPageSize(v) + 700); },
         "fichero cortado"},
        {"a column of Llistes moved two bytes", [](QByteArray& b, JetVersion v) { shiftFixedColumn(b, v, 2); },
         "tabla Llistes"},
        // Within the row's fixed part: only the place no other column has tells.
        {"the last fixed column of Llistes moved back over part of the one before",
         [](QByteArray& b, JetVersion v) { shiftFixedColumn(b, v, -2); }, "tabla Llistes: definición dañada en la columna"},
        {"a long text on a page past the end",
         [](QByteArray& b, JetVersion v) {
             qToLittleEndian<quint32>(0x00fff000u, b.data() + longTextField(b, v, 0x40) + 4);
         },
         "fichero cortado: un texto largo"},
        {"a long text's chain looping",
         [](QByteArray& b, JetVersion v) { loopChain(b, v, pageNamed(b, v, longTextField(b, v, 0x00))); },
         "texto largo incompleto"},
        {"a long text longer than the file",
         [](QByteArray& b, JetVersion v) {
             qToLittleEndian<quint32>(0x00fffff0u, b.data() + longTextField(b, v, 0x00));
         },
         "texto largo incompleto"},
        {"a long text kept in its row longer than its field",
         [](QByteArray& b, JetVersion v) {
             // The header of the one page's text made one of a text kept inline.
             qToLittleEndian<quint32>(0x80fffff0u, b.data() + longTextField(b, v, 0x40));
         },
         "texto largo incompleto"},
        {"the catalog's properties looping",
         [](QByteArray& b, JetVersion v) {
             // A table's properties kept inline made a chain: the looping chain of a long text.
             const qint64 chain = pageNamed(b, v, longTextField(b, v, 0x00));
             const QByteArray inlineHead = QByteArray::fromHex("04000080") + QByteArray(8, '\0');
             const qint64 props = b.indexOf(inlineHead + (v == JetVersion::Jet4 ? "MR2" : "KKD"));
             if (props < 0)
                 throw std::runtime_error("no table's properties in the catalog");
             qToLittleEndian<quint32>(0x00001000u, b.data() + props);
             qToLittleEndian<quint32>(quint32(chain / jetPageSize(v)) << 8, b.data() + props + 4);
             loopChain(b, v, chain);
         },
         "catálogo dañado"},
    };
    return damages;
}

const JetDamage& jetDamage(const char* name)
{
    for (const JetDamage& d : jetDamages()) {
        if (std::strcmp(d.name, name) == 0)
            return d;
    }
    throw std::runtime_error("no such damage");
}

void withLongTexts(JetTable& t, int row, const QString& onePage, const QString& chain, JetVersion v)
{
    const int one = columnIndexOf(t, onePage), many = columnIndexOf(t, chain);
    if (one < 0 || many < 0 || row >= t.rows.size())
        throw std::runtime_error("no such memo columns or row");
    const QString paragraph = QString::fromLatin1(kLongText);
    t.rows[row][one] = paragraph.repeated(60);     // 1440 bytes
    t.rows[row][many] = paragraph.repeated(400);  // 9600 bytes
    t.properties = QByteArray(v == JetVersion::Jet4 ? "MR2" : "KKD", 4);
}

void damageJetFile(const QString& path, JetVersion v, const JetDamage& damage)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the Jet file");
    QByteArray bytes = f.readAll();
    f.close();
    damage.apply(bytes, v);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the Jet file");
}

}  // namespace kx::test
