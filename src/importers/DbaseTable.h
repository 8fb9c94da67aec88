#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QVariant>

#include <QStringDecoder>

#include <memory>
#include <stdexcept>

namespace kx {

// A dBASE III file that cannot be read; the text names the file and is meant
// for a message box.
class DbaseError : public std::runtime_error {
public:
    explicit DbaseError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct DbaseField {
    QString name;      // as stored, without the padding
    char type = 'C';   // C text, N number, D date, L logical; others read as text
    int length = 0;
    int decimals = 0;
};

// One record of its table, whose values it gives (DbaseTable::value).
struct DbaseRecord {
    bool deleted = false;
    qsizetype at = 0;   // where its values start in the table's bytes
};

// A whole dBASE III table held as its bytes, each value decoded as it is
// asked for: a table of millions of tiny records costs no more than its
// file (the other programs' tables hold a few thousand rows at most). Texts
// are decoded with the code page that the header's language byte names; a
// file without one is taken as DOS page 850.
class DbaseTable {
public:
    // `name` only serves the error messages.
    static DbaseTable read(const QByteArray& bytes, const QString& name);
    // Only a regular file of a bounded size is read.
    static DbaseTable readFile(const QString& path);

    const QList<DbaseField>& fields() const { return fields_; }
    // The records the header counts, deleted ones included.
    const QList<DbaseRecord>& records() const { return records_; }
    // Records not marked as deleted that the file holds past the header's
    // count: they are not read.
    qsizetype uncounted() const { return uncounted_; }
    // The records not marked as deleted, in file order.
    QList<DbaseRecord> liveRecords() const;
    // Position of a field, compared without regard to case; -1 when absent.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // A record's value by field name; null when the table has no such field.
    // C a QString without trailing blanks, N a double, D a QDate, L a bool;
    // a null QVariant for a blank N, D or L field.
    QVariant value(const DbaseRecord& record, const QString& field) const;
    // The same by the field's position.
    QVariant valueAt(const DbaseRecord& record, int field) const;
    // The same as text ("" for null, numbers without a needless ".0").
    QString text(const DbaseRecord& record, const QString& field) const;
    QString codec() const { return codec_; }

private:
    QByteArray bytes_;
    QList<DbaseField> fields_;
    QList<qsizetype> offsets_;   // of each field in a record, after its flag
    QList<DbaseRecord> records_;
    qsizetype uncounted_ = 0;
    QString codec_;
    std::shared_ptr<QStringDecoder> decode_;
};

// The code page that a dBASE language byte names ("IBM850", "windows-1252"...).
QString dbaseCodec(unsigned char languageByte);

// What stands under `name` inside `folder` (a file, or anything else, for the
// reader to refuse), found whatever the case of its letters; an empty text
// when there is nothing.
QString findFileAnyCase(const QString& folder, const QString& name);

}  // namespace kx
