/*
 * Supplies what the export tests share: a contest filled with known values, checks on the bytes a
 * writer leaves behind, and a dump of a contest's rows for comparing two copies. A test builds a
 * FixtureContest, hands source() and base() to a writer, then reads the file back through
 * crlfLines or expectGolden. Both decode the bytes as Windows-1252. contestRows reads the database
 * instead and needs no file.
 */
#pragma once

#include "exchange/ExportFiles.h"
#include "shell/ProgramState.h"
#include "shell/StartUp.h"
#include "support/BesideSource.h"
#include "support/ContestBuilder.h"
#include "support/QtPrinting.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace kx::test {

// The lines of a written file, its CR LF ends checked: every line, the last
// one included, ends with CR LF and no bare LF or CR appears.
inline QStringList crlfLines(const QByteArray& bytes)
{
    // A failure here doesn't stop the function, so the split below still runs and the caller gets
    // lines to look at. An empty file passes and yields an empty list.
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
    QStringList lines = fromWindows1252(bytes).split(QStringLiteral("\r\n"));
    // Text that ends in CR LF splits into one piece too many: two lines a and b give a, b and an
    // empty string. Only that last piece goes, so a blank line at the end of the file still
    // counts.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& l : lines) {
        EXPECT_FALSE(l.contains(QLatin1Char('\n')) || l.contains(QLatin1Char('\r'))) << l.toStdString();
    }
    return lines;
}

// Golden files sit beside the tests; KX_UPDATE_GOLDEN=1 writes them afresh
// (then read them by eye before committing).
inline QString goldenPath(const QString& name)
{
    return besideSource(__FILE__, QStringLiteral("golden/") + name);
}

inline void expectGolden(const QString& written, const QString& name)
{
    const QByteArray bytes = readBytes(written);
    // Comes before the update branch, so an empty output can't replace a good golden file. As a
    // fatal assertion in a helper it leaves only this function; the calling test goes on.
    ASSERT_FALSE(bytes.isEmpty()) << written.toStdString();
    // Only the variable's presence counts, so any value, 0 included, turns on writing. Nothing is
    // compared in that run.
    if (qEnvironmentVariableIsSet("KX_UPDATE_GOLDEN")) {
        QFile f(goldenPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return;
    }
    const QByteArray golden = readBytes(goldenPath(name));
    ASSERT_FALSE(golden.isEmpty()) << "missing golden file " << name.toStdString();
    EXPECT_EQ(fromWindows1252(bytes).toStdString(), fromWindows1252(golden).toStdString()) << name.toStdString();
    EXPECT_EQ(bytes, golden) << name.toStdString();
}

// The fixture contest every format is written from: a serial-number
// contest with other operators, comments of two paragraphs, a 144 MHz list
// with a duplicate and an annulled QSO, a 432 MHz CW list, an empty 1296 MHz
// list and an inactive 50 MHz list.
struct FixtureContest {
    ProgramFolderFixture folder;
    QTemporaryDir out;
    ContestBuilder b;
    int l144 = 0, l432 = 0, l1296 = 0, l50 = 0;

    FixtureContest()
    {
        startup::buildBandTables(state());
        b.set("DENOMINACIO", QStringLiteral("Concurso de Prueba V-UHF"))
            .category(QStringLiteral("Multi-operador"))
            .set("NOM", QStringLiteral("Radio Club Osona"))
            .set("DIRECCIO", QStringLiteral("C/ Major, 12"))
            .set("POBLACIO", QStringLiteral("Vic"))
            .set("PAIS", QStringLiteral("España"))
            .set("E-MAIL", QStringLiteral("club@example.org"))
            .set("COMENTARIS FULL RESUM",
                 QStringLiteral("Buenas condiciones el sábado por la tarde, con aperturas hacia el norte de Italia y "
                                "el sur de Francia.\r\n\r\n73 y hasta el próximo"));
        b.part(Part().set("NOM QTH", QStringLiteral("Montseny")).set("ALTITUD", 1706));
        for (const char* op : {"EA3AAB", "EA3CCD"})
            b.db().exec(QStringLiteral("INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) VALUES (?, ?)"),
                        {b.contest(), QString::fromLatin1(op)});
        const auto list = [](int band, const QString& title) {
            return List()
                .band(band)
                .title(title)
                .set("INDICATIU", QStringLiteral("EA3XYZ/P"))
                .set("INDICATIU NET", QStringLiteral("EA3XYZ"))
                .set("TX/RX", QStringLiteral("IC-9700"))
                .set("ANTENA", QStringLiteral("2 x 9 el."));
        };
        // The totals are typed in, not counted from the QSOs below, so both must be changed
        // together. Here 412 + 23 + 938 = 1373 points, times 3 is 4119; the 4 QSOs include the
        // duplicate but not the annulled one.
        l144 = b.list(list(144, QStringLiteral("EA3XYZ 144"))
                          .set("QSOS", 4).set("REPETITS", 1).set("SUMAPUNTS", 1373).set("MULTIPLICADORS", 3)
                          .set("PUNTUACIO FINAL", 4119));
        // 23 + 589 = 612 points, times 2 is 1224. The null ANTENA comes after the value the lambda
        // sets, so writers meet a list with no antenna.
        l432 = b.list(list(432, QStringLiteral("EA3XYZ 432 CW")).mode(QStringLiteral("CW"))
                          .set("ANTENA", QVariant())
                          .set("QSOS", 2).set("SUMAPUNTS", 612).set("MULTIPLICADORS", 2).set("PUNTUACIO FINAL", 1224));
        l1296 = b.list(list(1296, QStringLiteral("EA3XYZ 1296")).set("TX/RX", QVariant()).set("QSOS", 0)
                           .set("SUMAPUNTS", 0).set("PUNTUACIO FINAL", 0));
        l50 = b.list(list(50, QStringLiteral("EA3XYZ 50")).active(false));

        b.qso(l144, Qso().call("F6ABC").locator("JN23MK").at("2026-07-04", "14:05:00").sent("001").received("012")
                        .set("RST ENVIAT", "59").set("RST REBUT", "57").qrb(412).points(412).dxcc("F"));
        b.qso(l144, Qso().call("EA3BBB").locator("JN11DK").at("2026-07-04", "14:20:00").sent("002").received("044")
                        .qrb(23).points(23).dxcc("EA"));
        b.qso(l144, Qso().call("I1XYZ").locator("JN35TA").at("2026-07-04", "16:40:00").sent("003").received("101")
                        .qrb(938).points(938).dxcc("I").mode("CW").set("RST ENVIAT", "599").set("RST REBUT", "579"));
        // Same call and locator as the first QSO: it keeps its distance of 412 but scores 0, which
        // holds the list's total at 1373.
        b.qso(l144, Qso().call("F6ABC").locator("JN23MK").at("2026-07-04", "18:00:00").sent("004").received("020")
                        .qrb(412).points(0).dxcc("F").duplicate());
        b.qso(l144, Qso().call("EA3ZZZ").locator("JN02AA").at("2026-07-05", "09:12:00").sent("005").received("003")
                        .qrb(1200).points(0).dxcc("EA").annulled());
        b.qso(l432, Qso().call("EA3BBB").locator("JN11DK").at("2026-07-04", "15:00:00").sent("001").received("007")
                        .mode("CW").set("RST ENVIAT", "599").set("RST REBUT", "599").qrb(23).points(23).dxcc("EA"));
        b.qso(l432, Qso().call("F1ZZZ/P").locator("JN12").at("2026-07-04", "15:30:00").sent("002").received("")
                        .mode("CW").set("RST ENVIAT", "599").set("RST REBUT", "599").qrb(589).points(589).dxcc("F"));
    }

    ExportSource source() const { return ExportSource(b.db(), b.contest()); }
    QString base(const QString& name = QStringLiteral("log")) const { return basePath(out.path(), name); }
};

// The rows of a contest with every key of the installation left out, so two
// copies of one contest compare equal.
inline QStringList contestRows(const Database& db, int contest)
{
    QStringList out;
    // Turns each row into one string, the table name followed by its field=value pairs, so a
    // mismatch names the table and the field.
    const auto add = [&out](const QString& table, const QList<QSqlRecord>& rows, const QStringList& keys) {
        for (const QSqlRecord& r : rows) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i) {
                // Keys are matched by column name. A null gets a marker of its own, so a copy that
                // turns null into an empty string compares unequal.
                if (!keys.contains(r.fieldName(i)))
                    values << r.fieldName(i) + "=" + (r.value(i).isNull() ? "<null>" : r.value(i).toString());
            }
            out << table + ": " + values.join("|");
        }
    };
    const QStringList contestKey{"NUM CONTEST"};
    add("Dades generals", db.select("SELECT * FROM [Dades generals] WHERE [NUM CONTEST] = ?", {contest}), contestKey);
    // Sorted by the second and third columns of each table rather than by the order in which the
    // rows were inserted.
    for (const char* t : {"Altres operadors", "Estacions especials", "Modes per concurs"})
        add(t, db.select(QStringLiteral("SELECT * FROM [%1] WHERE [NUM CONTEST] = ? ORDER BY 2, 3").arg(t), {contest}),
            contestKey);
    // List ids are left out of the output but still set its order, so a copy whose lists are
    // numbered in another sequence gives its rows in another order. Periods and QSOs come right
    // after their own list, which shows where each belongs.
    for (const QSqlRecord& l : db.select("SELECT * FROM [Llistes] WHERE [NUM CONTEST] = ? ORDER BY [ID LLISTA]", {contest})) {
        add("Llistes", {l}, {"NUM CONTEST", "ID LLISTA"});
        const QVariant id = l.value("ID LLISTA");
        add("Periodes", db.select("SELECT * FROM [Periodes] WHERE [NUM LLISTA] = ? ORDER BY rowid", {id}),
            {"NUM CONTEST", "NUM LLISTA"});
        add("QSO", db.select("SELECT * FROM [QSO] WHERE [ID LLISTA] = ? ORDER BY [ID]", {id}), {"ID", "ID LLISTA"});
    }
    return out;
}

}  // namespace kx::test
