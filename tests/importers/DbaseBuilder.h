/*
 * Collects fields and records through chained calls and lays them out as a table when bytes() is
 * called. Fields must come before the first record, because record() pads its values to the fields
 * known by then, while bytes() computes the record length from the final ones. The input is not
 * checked.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kx::test {

// Builds a dBASE III file byte by byte: header, field descriptors, records.
class DbaseBuilder {
public:
    DbaseBuilder& field(const QByteArray& name, char type, int length, int decimals = 0)
    {
        fields_.append({name, type, length, decimals});
        return *this;
    }
    // Values are given already encoded, left-justified and padded to the field.
    DbaseBuilder& record(const QList<QByteArray>& values, bool deleted = false)
    {
        QByteArray r(1, deleted ? '*' : ' ');
        for (int i = 0; i < fields_.size(); ++i) {
            // Missing values become blanks, and values beyond the last field are ignored.
            QByteArray v = i < values.size() ? values[i] : QByteArray();
            const bool number = fields_[i].type == 'N';
            // Cutting long values keeps each record at the length the header declares.
            v = v.left(fields_[i].length);
            const QByteArray pad(fields_[i].length - v.size(), ' ');
            // Numbers are padded on the left: "12" in a field of 5 is stored as three blanks and
            // "12".
            r += number ? pad + v : v + pad;
        }
        records_.append(r);
        return *this;
    }
    DbaseBuilder& language(unsigned char byte)
    {
        language_ = byte;
        return *this;
    }
    QByteArray bytes() const
    {
        // Five fields give 32 + 160 + 1 = 193, which is also the offset of the first record.
        const int headerLength = 32 + 32 * int(fields_.size()) + 1;
        // Starts at 1 for the deletion flag.
        int recordLength = 1;
        for (const Field& f : fields_)
            recordLength += f.length;
        QByteArray h(32, '\0');
        h[0] = 0x03;
        h[1] = 104, h[2] = 5, h[3] = 1;   // last update 2004-05-01
        put32(h, 4, quint32(records_.size()));
        put16(h, 8, quint16(headerLength));
        put16(h, 10, quint16(recordLength));
        h[29] = char(language_);
        for (const Field& f : fields_) {
            QByteArray d(32, '\0');
            // Overwrites as many bytes as the name has, so the descriptor stays 32 long. Up to ten
            // bytes leave a zero before the type.
            d.replace(0, f.name.size(), f.name);
            d[11] = f.type;
            d[16] = char(f.length);
            d[17] = char(f.decimals);
            h += d;
        }
        h += char(0x0D);
        for (const QByteArray& r : records_)
            h += r;
        h += char(0x1A);
        return h;
    }

private:
    struct Field {
        QByteArray name;
        char type;
        int length;
        int decimals;
    };
    // Writes the lowest byte first, as dBASE headers need on any machine.
    static void put32(QByteArray& b, int at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    }
    static void put16(QByteArray& b, int at, quint16 v)
    {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    }
    QList<Field> fields_;
    QList<QByteArray> records_;
    unsigned char language_ = 0x14;
};

}  // namespace kx::test
