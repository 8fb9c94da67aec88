/*
 * Reads a dBASE III table from its bytes and gives its values as Qt types. read() checks the
 * header, the field list and the record count against the file's size before it notes where each
 * record starts; values are not decoded until value(), valueAt() or text() asks for one. value()
 * and text() go through valueAt(), which finds the bytes from the record's start and the field's
 * offset and has fieldValue() convert them by field type. A broken layout throws DbaseError, while
 * a number, date or logical that cannot be read comes out null.
 */
#include "importers/DbaseTable.h"

#include "shell/InputFiles.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace kx {

// what() holds the text in UTF-8, which message() turns back into a QString.
DbaseError::DbaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

quint32 le32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

quint16 le16(const QByteArray& b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

// Never returns, so the checks in read() need no else. Both arguments go in with one arg() call,
// so a %2 inside the file name stays as it is.
[[noreturn]] void damaged(const QString& name, const QString& why)
{
    throw DbaseError(QStringLiteral("El fichero %1 no es una tabla dBASE válida: %2.").arg(name, why));
}

QVariant fieldValue(const DbaseField& f, const QByteArray& raw, QStringDecoder& decode)
{
    switch (f.type) {
    case 'N':
    case 'F': {
        const QByteArray t = raw.trimmed();
        if (t.isEmpty())
            return {};
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case 'D': {
        // "20240315" gives 15 March 2024; blanks or an impossible day such as "20240230" give
        // null.
        const QDate d = QDate::fromString(QString::fromLatin1(raw.trimmed()), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case 'L': {
        const char c = raw.isEmpty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return true;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return false;
        return {};
    }
    default: {
        QString s = decode(raw);
        while (!s.isEmpty() && (s.back() == u' ' || s.back() == QChar(0)))
            s.chop(1);
        return s;
    }
    }
}

}  // namespace

QString dbaseCodec(unsigned char languageByte)
{
    // The language drivers of dBASE, FoxPro and Clipper and the page each writes in.
    switch (languageByte) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18:
    case 0x19: case 0x1B:
        return QStringLiteral("IBM437");
    case 0x03: case 0x57: case 0x58: case 0x59:
        return QStringLiteral("windows-1252");
    case 0x08: case 0x17: case 0x66:
        return QStringLiteral("IBM865");
    case 0x1C: case 0x6C:
        return QStringLiteral("IBM863");
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87:
        return QStringLiteral("IBM852");
    case 0x24:
        return QStringLiteral("IBM860");
    case 0x26: case 0x65:
        return QStringLiteral("IBM866");
    case 0x67:
        return QStringLiteral("IBM861");
    case 0x6A: case 0x86:
        return QStringLiteral("IBM737");
    case 0x6B: case 0x88:
        return QStringLiteral("IBM857");
    case 0x13: case 0x7B:
        return QStringLiteral("Shift_JIS");
    case 0x4D: case 0x7A:
        return QStringLiteral("GBK");
    case 0x4E: case 0x79:
        return QStringLiteral("windows-949");
    case 0x4F: case 0x78:
        return QStringLiteral("Big5");
    case 0x50: case 0x7C:
        return QStringLiteral("windows-874");
    case 0x7D:
        return QStringLiteral("windows-1255");
    case 0x7E:
        return QStringLiteral("windows-1256");
    case 0xC8:
        return QStringLiteral("windows-1250");
    case 0xC9:
        return QStringLiteral("windows-1251");
    case 0xCA:
        return QStringLiteral("windows-1254");
    case 0xCB:
        return QStringLiteral("windows-1253");
    case 0xCC:
        return QStringLiteral("windows-1257");
    default:   // 0x02, 0x0A, 0x0E, 0x10, 0x12, 0x14 (Spanish), 0x16, 0x1A and files without a mark
        return QStringLiteral("IBM850");
    }
}

DbaseTable DbaseTable::read(const QByteArray& b, const QString& name)
{
    if (b.size() < 33)
        damaged(name, QStringLiteral("el fichero es demasiado corto"));
    const quint8 version = quint8(b[0]);
    // Only the low three bits are compared: 0x83 leaves 3 and passes, 0x30 leaves 0 and is
    // refused.
    if ((version & 0x07) != 0x03)
        damaged(name, QStringLiteral("la versión %1 no es dBASE III").arg(version));
    const quint32 count = le32(b, 4);
    const int headerLength = le16(b, 8);
    const int recordLength = le16(b, 10);
    if (headerLength < 33 || headerLength > b.size())
        damaged(name, QStringLiteral("la cabecera está dañada"));

    DbaseTable t;
    t.codec_ = dbaseCodec(quint8(b[29]));
    int used = 1;   // the deleted flag
    int at = 32;
    // Descriptors take 32 bytes each after the first 32 of the header, and 0x0D ends them: two
    // fields put the mark at 96, so the header length is at least 97.
    for (; at < headerLength && quint8(b[at]) != 0x0D; at += 32) {
        if (at + 32 > headerLength)
            damaged(name, QStringLiteral("la lista de campos está cortada"));
        DbaseField f;
        QByteArray fieldName = b.mid(at, 11);
        if (const int nul = fieldName.indexOf('\0'); nul >= 0)
            fieldName.truncate(nul);
        f.name = QString::fromLatin1(fieldName).trimmed();
        f.type = char(b[at + 11]);
        f.length = quint8(b[at + 16]);
        f.decimals = quint8(b[at + 17]);
        // A length byte of 44 with a decimals byte of 1 makes 44 + 256 = 300.
        if (f.type == 'C')   // texts longer than 255 keep the high byte in the decimals
            f.length += f.decimals * 256, f.decimals = 0;
        if (f.name.isEmpty() || f.length == 0)
            damaged(name, QStringLiteral("un campo no tiene nombre o longitud"));
        used += f.length;
        t.fields_.append(f);
    }
    if (at >= headerLength || t.fields_.isEmpty())
        damaged(name, QStringLiteral("la lista de campos está dañada"));
    // Fields of 10, 8 and 1 bytes and the flag make 20. The match also means a record is at least
    // 2 bytes long, without which the walk past the counted records might never advance.
    if (used != recordLength)
        damaged(name, QStringLiteral("la longitud de registro no coincide con los campos"));
    // Far more than any table of the other programs: the records alone of a
    // file of millions of tiny ones would weigh many times the file.
    constexpr quint32 kRecordsLimit = 4'000'000;
    if (count > kRecordsLimit)
        damaged(name, QStringLiteral("tiene %1 registros, más de los %2 que se admiten").arg(count).arg(kRecordsLimit));
    // Reckoned in 64 bits, as 4,000,000 records of 1,000 bytes pass what an int holds. The check
    // comes before reserve(), so a false count in a short file costs no memory.
    const qint64 end = qint64(headerLength) + qint64(count) * recordLength;
    if (end > b.size())
        damaged(name, QStringLiteral("faltan registros (el fichero está cortado)"));
    // After the records comes the end mark, or nothing. Records there are
    // ones the header's count left out: a reader reads the counted ones, and
    // how many more the file holds is told rather than lost unseen.
    for (qint64 at = end; at + recordLength <= b.size() && (b[at] == ' ' || b[at] == '*'); at += recordLength)
        t.uncounted_ += b[at] == ' ';

    // Stateless, so that a value cut in the middle of a character does not spoil the next one. The
    // pointer lets the const valueAt() run the decoder, and copies of the table share it.
    t.decode_ = std::make_shared<QStringDecoder>(t.codec_.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!t.decode_->isValid())
        *t.decode_ = QStringDecoder(QStringDecoder::Latin1);
    qsizetype offset = 0;
    for (const DbaseField& f : t.fields_) {
        t.offsets_.append(offset);
        offset += f.length;
    }
    t.records_.reserve(count);
    for (quint32 r = 0; r < count; ++r) {
        const qsizetype start = headerLength + qsizetype(r) * recordLength;
        const char flag = b[start];
        if (flag != ' ' && flag != '*')
            damaged(name, QStringLiteral("el registro %1 está dañado").arg(r + 1));
        // With a header of 97 and records of 20, r = 2 starts at 137 and its values at 138, past
        // the flag.
        t.records_.append({flag == '*', start + 1});
    }
    t.bytes_ = b;
    return t;
}

DbaseTable DbaseTable::readFile(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = readInputFile(path);
    } catch (const InputFileError& e) {
        throw DbaseError(QStringLiteral("No se puede leer el fichero %1: %2.").arg(path, e.spanish));
    }
    return read(bytes, QFileInfo(path).fileName());
}

QList<DbaseRecord> DbaseTable::liveRecords() const
{
    QList<DbaseRecord> out;
    for (const DbaseRecord& r : records_)
        if (!r.deleted)
            out.append(r);
    return out;
}

int DbaseTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant DbaseTable::value(const DbaseRecord& record, const QString& field) const
{
    return valueAt(record, fieldIndex(field));
}

QVariant DbaseTable::valueAt(const DbaseRecord& record, int field) const
{
    if (field < 0 || field >= fields_.size())
        return {};
    const DbaseField& f = fields_[field];
    // Records of this table fit; one taken from a longer table gives null rather than bytes past
    // the end.
    if (record.at + offsets_[field] + f.length > bytes_.size())
        return {};
    // The raw view copies nothing and is good only during this call; fieldValue() returns values
    // that own their data.
    return fieldValue(f, QByteArray::fromRawData(bytes_.constData() + record.at + offsets_[field], f.length), *decode_);
}

QString DbaseTable::text(const DbaseRecord& record, const QString& field) const
{
    const QVariant v = value(record, field);
    if (v.isNull())
        return {};
    // Fifteen digits hide the rounding of a double: 14 gives "14" and 0.1 gives "0.1".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

QString findFileAnyCase(const QString& folder, const QString& name)
{
    // Whatever stands under the name is found, so that a reader can refuse
    // what is not a file with a message instead of passing over it.
    const QDir dir(folder);
    const QFileInfo exact(dir.filePath(name));
    // exists() is false for a link whose target is gone, so the link itself is asked about. An
    // exact match wins over names that differ in case.
    if (exact.exists() || exact.isSymLink())
        return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

}  // namespace kx
