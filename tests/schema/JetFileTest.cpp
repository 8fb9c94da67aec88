#include "schema/JetFile.h"

#include "support/JetDamage.h"
#include "support/JetWriter.h"
#include "support/PeakMemory.h"
#include "support/ChildProcess.h"
#include "support/OtherMachines.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <limits>

namespace kx::test {
namespace {

JetTable sampleTable(int rows)
{
    JetTable t{"QSO",
               {{"ID", JetType::Long},
                {"INDICATIU", JetType::Text, 15},
                {"DATA", JetType::DateTime},
                {"HORA", JetType::DateTime},
                {"NUL", JetType::Bool},
                {"QRB", JetType::Double},
                {"PERIODE", JetType::Int},
                {"COMENTARI", JetType::Memo},
                {"FACTOR", JetType::Single}},
               {}};
    t.rows << QVariantList{1, "EA3ÀÉÑ", QDate(2024, 5, 4), QTime(14, 30, 5), true, 1234.5, 32767, "memo çà", 0.1f};
    t.rows << QVariantList{2, QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant(), QVariant(), QVariant()};
    t.rows << QVariantList{3, "", QDate(2001, 1, 1), QTime(0, 0), true, -3.25, -32768, "", 1.5f};
    for (int i = 4; i <= rows; ++i)
        t.rows << QVariantList{i, QStringLiteral("CALL%1").arg(i), QDate(2020, 1, 1).addDays(i), QTime(1, 2, 3), i % 2 == 0,
                               i * 1.5, i % 100, QString(i % 300, QChar(0xE7)), 2.0f};
    return t;
}

// A table of callsigns that refuses a second spelling of one and a row without any.
const QString kStrictCallBook = QStringLiteral(
    "CREATE TABLE [Indicatius] ([Indicatiu] TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, [Nom] TEXT, [Alta] TEXT)");

class JetFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // A Jet table of callsigns, as the carry reads it.
    Database callBook() const
    {
        const QString jetPath = path("book.mdb");
        writeCheckedJetFile(jetPath, JetVersion::Jet4,
                            {JetTable{"Indicatius",
                                      {{"Indicatiu", JetType::Text, 15}, {"Nom", JetType::Text, 50},
                                       {"Alta", JetType::DateTime}, {"Antic", JetType::Text, 10}},
                                      {{"EA3XYZ", "Joan", QDate(2020, 2, 29), "x"},
                                       {"ea3xyz", "Joan bis", QDate(2021, 1, 1), "y"},
                                       {QVariant(), "Sense indicatiu", QVariant(), QVariant()},
                                       {"F6ÀBC", QVariant(), QDateTime(QDate(2022, 3, 4), QTime(5, 6, 7)), ""}}}});
        jet::copyToSqlite(jetPath, path("book.sqlite"));
        return Database::openReadOnly(path("book.sqlite"));
    }
    // One version's Jet file and its SQLite copy, named after `stem`.
    struct Files {
        QString jet, out;
    };
    Files filesFor(JetVersion v, const QString& stem) const
    {
        const QString n = v == JetVersion::Jet3 ? QStringLiteral("3") : QStringLiteral("4");
        return {path(stem + n + QStringLiteral(".mdb")), path(stem + n + QStringLiteral(".sqlite"))};
    }
    QTemporaryDir dir_;
};

// Each row and field of both versions comes into SQLite with its type: Null
// stays Null and an empty text stays empty, moments as Jet's days.
TEST_F(JetFileTest, BothVersionsAreReadFieldByField)
{
    const JetTable t = sampleTable(400);
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        const auto [jet, out] = filesFor(v, QStringLiteral("j"));
        JetTable wide = t;
        // Characters past one byte: UCS-2 in Jet 4; Jet 3 holds its code page only,
        // Windows-1252 with its signs past Latin-1.
        wide.rows[3][1] = v == JetVersion::Jet4 ? QStringLiteral("SP9Łódź") : QStringLiteral("EA3€ŒŠ");
        wide.rows[4][7] = QStringLiteral("«l’Ametlla» “Montsec” – 5 € ‰ ñ ç à");
        writeCheckedJetFile(jet, v, {wide, JetTable{"Other", {{"X", JetType::Long}}, {{7}}}});
        EXPECT_EQ(jet::kindOf(jet), v == JetVersion::Jet3 ? jet::Kind::Jet3 : jet::Kind::Jet4);
        jet::copyToSqlite(jet, out, {"qso"});
        const Database db = Database::openReadOnly(out);
        EXPECT_FALSE(db.hasTable("Other"));
        const QList<QSqlRecord> types = db.select("PRAGMA table_info([QSO])");
        QStringList declared;
        for (const QSqlRecord& r : types)
            declared << r.value(2).toString();
        EXPECT_EQ(declared, (QStringList{"INTEGER", "TEXT", "JETDATE", "JETDATE", "JETBOOL", "REAL", "INTEGER", "TEXT", "REAL"}));
        const QList<QSqlRecord> rows = db.select("SELECT * FROM [QSO] ORDER BY rowid");
        ASSERT_EQ(rows.size(), wide.rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(r + 1);
            for (int i = 0; i < t.columns.size(); ++i) {
                const QVariant written = wide.rows[r][i];
                const QVariant read = rows[r].value(i);
                const JetType type = t.columns[i].type;
                if (type == JetType::Bool) {
                    EXPECT_EQ(read.toInt(), written.toBool() ? 1 : 0);
                } else if (written.isNull()) {
                    EXPECT_TRUE(read.isNull()) << t.columns[i].name.toStdString();
                } else if (type == JetType::DateTime) {
                    EXPECT_DOUBLE_EQ(read.toDouble(), jetDays(written));
                } else if (type == JetType::Single) {
                    // A single comes by its shortest text: 0.1 and not 0.100000001.
                    EXPECT_EQ(read.toDouble(), QString::number(written.toFloat()).toDouble());
                } else if (type == JetType::Double) {
                    EXPECT_EQ(read.toDouble(), written.toDouble());
                } else {
                    EXPECT_FALSE(read.isNull()) << t.columns[i].name.toStdString();
                    EXPECT_EQ(read.toString(), written.toString()) << t.columns[i].name.toStdString();
                }
            }
        }
    }
}

// Jet 4 keeps a text as UCS-2 or compressed: a 0xFF 0xFE mark, then one
// byte a character, a zero byte switching to two bytes a character and back.
TEST_F(JetFileTest, Jet4TextsComeInEachStoredForm)
{
    struct Case {
        QByteArray stored;
        QString expected;
    };
    const QList<Case> cases = {
        {QByteArray("\xff\xfe" "EA3XYZ"), "EA3XYZ"},
        {QByteArray("\xff\xfe" "EA3\xc0\xc9\xd1"), "EA3ÀÉÑ"},
        {QByteArray("\xff\xfe", 2), ""},
        {QByteArray("\xff\xfe" "EA\x00\xac\x20\x00" "B", 9), "EA€B"},
        {QByteArray("\xff\xfe" "SP9\x00\x41\x01\xf3\x00", 10), "SP9Łó"},
        {QByteArray("E\x00\xc0\x00", 4), "EÀ"},
    };
    JetTable t{"T", {{"ID", JetType::Long}, {"TEXT", JetType::Text, 20}}, {}};
    for (int i = 0; i < cases.size(); ++i)
        t.rows << QVariantList{i, cases[i].stored};
    const QString jet = path("forms.mdb");
    writeJetFile(jet, JetVersion::Jet4, {t});
    jet::copyToSqlite(jet, path("forms.sqlite"));
    const Database db = Database::openReadOnly(path("forms.sqlite"));
    const QList<QSqlRecord> rows = db.select("SELECT [TEXT] FROM [T] ORDER BY [ID]");
    ASSERT_EQ(rows.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].stored.toHex().toStdString());
        EXPECT_FALSE(rows[i].value(0).isNull());
        EXPECT_EQ(rows[i].value(0).toString(), cases[i].expected);
    }
}

TEST(JetTypedValue, MomentsTakeTheFormOfTheirField)
{
    struct Case {
        QVariant raw;
        QString rawType, field, fieldType;
        QVariant expected;
    };
    const double may4 = jetDays(QDateTime(QDate(2024, 5, 4), QTime(14, 30, 5)));
    const QList<Case> cases = {
        {may4, "JETDATE", "DATA", "TEXT", "2024-05-04"},
        {may4, "JETDATE", "HORA INICI", "TEXT", "14:30:05"},
        {may4, "JETDATE", "DataHora", "TEXT", "2024-05-04 14:30:05"},
        {may4, "JETDATE", "ENVIO QSL", "TEXT", "2024-05-04 14:30:05"},
        {jetDays(QDate(2024, 5, 4)), "JETDATE", "ENVIO QSL", "TEXT", "2024-05-04"},
        // The operators' log-in and last sign of life: whole moments, midnight included.
        {jetDays(QDateTime(QDate(2019, 3, 2), QTime(14, 5, 7))), "JETDATE", "HoraConnexio", "TEXT", "2019-03-02 14:05:07"},
        {jetDays(QDate(2024, 5, 4)), "JETDATE", "Control", "TEXT", "2024-05-04 00:00:00"},
        {jetDays(QTime(23, 59, 59, 999)), "JETDATE", "HORA", "TEXT", "23:59:59"},
        {0.0625, "JETDATE", "DIF", "REAL", 0.0625},
        {std::numeric_limits<double>::infinity(), "JETDATE", "DATA", "TEXT", QVariant()},
        {1.0e300, "JETDATE", "HORA", "TEXT", QVariant()},
        {QVariant(), "JETDATE", "DATA", "TEXT", QVariant()},
        {1, "JETBOOL", "NUL", "INTEGER", 1},
        {0, "JETBOOL", "NUL", "INTEGER", 0},
        {"DATAFIELD", "TEXT", "DATAFIELD", "TEXT", "DATAFIELD"},
        {qint64(2147483647), "INTEGER", "PUNTS", "INTEGER", qint64(2147483647)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.field + " " + c.raw.toString()).toStdString());
        const QVariant v = jet::typedValue(c.raw, c.rawType, c.field, c.fieldType);
        EXPECT_EQ(v.isNull(), c.expected.isNull());
        EXPECT_EQ(v.toString(), c.expected.toString());
    }
}

// A file of the other platform keeps what was deleted until it is compacted,
// each deleted row marked so in its page (its remarks with it, in the row or
// on pages of their own), and a row an update made longer moved elsewhere,
// its place naming where it went. Only the live rows come, each once, in
// their order, whatever the version.
TEST_F(JetFileTest, DeletedAndMovedRowsAreReadAsJetKeepsThem)
{
    const JetTable sample = sampleTable(120);
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        JetTable t = sample;
        // Every third row followed by one deleted; some rows moved, the first and the last among them.
        for (int i = 0; i < t.rows.size(); ++i) {
            QVariantList gone = t.rows[i];
            gone[0] = 1000 + i;
            gone[1] = QStringLiteral("DEL%1").arg(i);
            if (i == 3 || i == 6)
                gone[7] = QString(i == 3 ? 3000 : 1200, QChar(0xE7));
            t.deletedRows << (i % 3 == 0 ? gone : QVariantList());
        }
        while (!t.deletedRows.isEmpty() && t.deletedRows.last().isEmpty())
            t.deletedRows.removeLast();
        t.movedRows = {0, 5, 6, 57, int(t.rows.size()) - 1};
        const auto [jet, out] = filesFor(v, QStringLiteral("deleted"));
        // Both other readers must leave the deleted rows out and read each moved one once.
        writeCheckedJetFile(jet, v, {t});
        jet::copyToSqlite(jet, out);
        const Database db = Database::openReadOnly(out);
        const QList<QSqlRecord> rows = db.select("SELECT [ID], [INDICATIU], [QRB], [COMENTARI] FROM [QSO] ORDER BY rowid");
        ASSERT_EQ(rows.size(), t.rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(r + 1);
            EXPECT_EQ(rows[r].value(0).toInt(), t.rows[r][0].toInt());
            EXPECT_EQ(rows[r].value(1).toString().toStdString(), t.rows[r][1].toString().toStdString());
            EXPECT_EQ(rows[r].value(2).isNull(), t.rows[r][5].isNull());
            EXPECT_EQ(rows[r].value(3).toString().toStdString(), t.rows[r][7].toString().toStdString());
        }
    }
}

// A long remark is kept on pages of its own, one page or a chain of them;
// it comes whole, accents and signs of either version's form included.
TEST_F(JetFileTest, LongMemosComeWholeFromTheirOwnPages)
{
    const QString paragraph = QStringLiteral("Condicions de l’Ametlla: tropo fort cap a I, F i EA6 – 5 € ñ ç à. ");
    const struct {
        const char* what;
        QString memo;
    } cases[] = {
        {"one page", paragraph.repeated(20)},
        {"a chain of pages", paragraph.repeated(300)},
        {"beyond Latin-1, a chain", (paragraph + QStringLiteral("SP9Łódź ")).repeated(200)},
        {"in the row", paragraph.repeated(3)},
    };
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        JetTable t{"QSO", {{"ID", JetType::Long}, {"COMENTARI", JetType::Memo}, {"INDICATIU", JetType::Text, 15}}, {}};
        int id = 0;
        for (const auto& c : cases) {
            // Jet 3 holds its code page only.
            if (v == JetVersion::Jet3 && c.memo.contains(QChar(0x141)))
                continue;
            t.rows << QVariantList{++id, c.memo, QStringLiteral("EA3/%1").arg(id)};
        }
        const auto [jet, out] = filesFor(v, QStringLiteral("long"));
        writeCheckedJetFile(jet, v, {t});
        jet::copyToSqlite(jet, out);
        const Database db = Database::openReadOnly(out);
        const QList<QSqlRecord> rows = db.select("SELECT * FROM [QSO] ORDER BY rowid");
        ASSERT_EQ(rows.size(), t.rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            const QString written = t.rows[r][1].toString();
            SCOPED_TRACE(written.size());
            const QString read = rows[r].value("COMENTARI").toString();
            EXPECT_EQ(read.size(), written.size());
            EXPECT_TRUE(read == written);
            EXPECT_EQ(rows[r].value("INDICATIU").toString().toStdString(), t.rows[r][2].toString().toStdString());
        }
    }
}

// Access's table designer keeps a description, a width and a caption for
// each column in the catalog: a file of 200 such columns is read whole in a
// few megabytes, the properties (never used) costing next to nothing.
TEST_F(JetFileTest, ColumnPropertiesOfTheTableDesignerCostLittle)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for a bound";
#endif
    constexpr int kTables = 5, kColumns = 40, kRows = 3;
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        QList<JetTable> tables;
        for (int t = 0; t < kTables; ++t) {
            JetTable table{QStringLiteral("Taula%1").arg(t), {}, {}};
            QList<JetColumnProperties> designed;
            for (int c = 0; c < kColumns; ++c) {
                const QString name = QStringLiteral("Camp%1").arg(c);
                table.columns << JetColumn{name, c % 2 ? JetType::Long : JetType::Text, 20};
                designed << JetColumnProperties{
                    name,
                    {{QStringLiteral("Description"), QStringLiteral("Descripció del camp %1 de la taula %2").arg(c).arg(t)},
                     {QStringLiteral("ColumnWidth"), 1440 + c},
                     {QStringLiteral("Caption"), QStringLiteral("Camp núm. %1").arg(c)}}};
            }
            for (int r = 0; r < kRows; ++r) {
                QVariantList row;
                for (int c = 0; c < kColumns; ++c)
                    row << (c % 2 ? QVariant(r * 1000 + c) : QVariant(QStringLiteral("T%1R%2C%3").arg(t).arg(r).arg(c)));
                table.rows << row;
            }
            table.properties = jetProperties(v, table.name, {{QStringLiteral("Description"), QStringLiteral("Taula")}},
                                             designed);
            tables << table;
        }
        const auto [jet, out] = filesFor(v, QStringLiteral("designed"));
        writeCheckedJetFile(jet, v, tables);
        jet::ReadLimits few;
        few.memoryBytes = qint64(24) << 20;
        try {
            jet::copyToSqlite(jet, out, {}, few);
        } catch (const DbError& e) {
            FAIL() << e.message().toStdString();
        }
        const Database db = Database::openReadOnly(out);
        for (const JetTable& t : tables) {
            SCOPED_TRACE(t.name.toStdString());
            const QList<QSqlRecord> rows = db.select("SELECT * FROM " + bracket(t.name) + " ORDER BY rowid");
            ASSERT_EQ(rows.size(), kRows);
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kColumns; ++c)
                    EXPECT_EQ(rows[r].value(c).toString(), t.rows[r][c].toString());
        }
    }
}

// Jet counts the time of day away from zero before 1899-12-30: -1.25 is
// 1899-12-29 06:00, not 1899-12-28 18:00. Both ways of carrying a moment
// (the whole table at once and row by row) give each field its moment.
TEST_F(JetFileTest, MomentsBefore1900KeepTheirDayAndTime)
{
    const QList<QDateTime> moments = {
        QDateTime(QDate(1899, 12, 29), QTime(6, 0)),       QDateTime(QDate(1899, 12, 30), QTime(18, 0)),
        QDateTime(QDate(1850, 3, 1), QTime(23, 59, 59)),    QDateTime(QDate(1899, 12, 1), QTime(0, 0, 1)),
        QDateTime(QDate(1900, 1, 1), QTime(12, 30, 45)),   QDateTime(QDate(2026, 7, 4), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1601, 1, 1), QTime(0, 0)),
    };
    // A raw Jet double of 1899-12-29 06:00 as written by Access.
    EXPECT_DOUBLE_EQ(jetDays(moments.first()), -1.25);
    JetTable t{"QSO", {{"ID", JetType::Long}, {"DATA", JetType::DateTime}, {"HORA", JetType::DateTime},
                       {"DataHora", JetType::DateTime}}, {}};
    for (int i = 0; i < moments.size(); ++i)
        t.rows << QVariantList{i, moments[i], moments[i], moments[i]};
    const QString jet = path("old.mdb");
    writeCheckedJetFile(jet, JetVersion::Jet4, {t});
    jet::copyToSqlite(jet, path("old.sqlite"));
    const Database raw = Database::openReadOnly(path("old.sqlite"));
    for (const bool oneByOne : {false, true}) {
        SCOPED_TRACE(oneByOne ? "row by row" : "whole table");
        const QString target = path(oneByOne ? "rows.sqlite" : "bulk.sqlite");
        {
            const Database db = Database::create(target);
            // A row the target refuses sends the table row by row.
            db.exec(QStringLiteral("CREATE TABLE [QSO] ([ID] INTEGER %1, [DATA] TEXT, [HORA] TEXT, [DataHora] TEXT)")
                        .arg(oneByOne ? "CHECK ([ID] <> 0)" : ""));
            const QList<jet::TableCarry> carried = jet::carryTables(raw, db, {"QSO"}, false);
            ASSERT_EQ(carried.size(), 1);
            EXPECT_EQ(carried.first().carried, moments.size() - (oneByOne ? 1 : 0));
        }
        const Database db = Database::openReadOnly(target);
        for (int i = oneByOne ? 1 : 0; i < moments.size(); ++i) {
            const QDateTime m = moments[i];
            SCOPED_TRACE(m.toString(Qt::ISODateWithMs).toStdString());
            const QSqlRecord r = db.select("SELECT * FROM [QSO] WHERE [ID] = ?", {i}).value(0);
            EXPECT_EQ(r.value("DATA").toString().toStdString(), m.date().toString(Qt::ISODate).toStdString());
            EXPECT_EQ(r.value("HORA").toString().toStdString(), m.time().toString("HH:mm:ss").toStdString());
            EXPECT_EQ(r.value("DataHora").toString().toStdString(), m.toString("yyyy-MM-dd HH:mm:ss").toStdString());
        }
    }
}

// Rows the target refuses are left out one by one, counted with the
// engine's reason; the others come, typed, and a field the target lacks is
// named in the notes.
TEST_F(JetFileTest, RowsTheTargetRefusesAreCountedWithTheirReason)
{
    const Database raw = callBook();
    const Database target = Database::create(path("target.sqlite"));
    target.exec(kStrictCallBook);
    const QList<jet::TableCarry> carried = jet::carryTables(raw, target, {"INDICATIUS", "Missing"}, false);
    ASSERT_EQ(carried.size(), 2);
    EXPECT_EQ(carried[0].rows, 4);
    EXPECT_EQ(carried[0].carried, 2);
    const QString notes = carried[0].notes.join('\n');
    EXPECT_TRUE(notes.contains("campo Antic")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("1 filas rechazadas") && notes.contains("ya tiene ese valor en Indicatius."))
        << notes.toStdString();
    EXPECT_TRUE(notes.contains("necesita un valor en Indicatius.")) << notes.toStdString();
    EXPECT_EQ(carried[1].notes, QStringList{"no está en el fichero Jet"});
    QStringList rows;
    for (const QSqlRecord& r : target.select("SELECT * FROM [Indicatius] ORDER BY rowid"))
        rows << QStringLiteral("%1|%2|%3").arg(r.value(0).toString(), r.value(1).isNull() ? "<null>" : r.value(1).toString(),
                                                r.value(2).toString());
    EXPECT_EQ(rows, (QStringList{"EA3XYZ|Joan|2020-02-29", "F6ÀBC|<null>|2022-03-04 05:06:07"}));

    // A target that refuses nothing takes the whole table in one statement,
    // typed the same way.
    const Database open = Database::create(path("open.sqlite"));
    open.exec("CREATE TABLE [Indicatius] ([Indicatiu] TEXT, [Nom] TEXT, [Alta] TEXT)");
    EXPECT_EQ(jet::carryTables(raw, open, {"Indicatius"}, false).first().carried, 4);
    QStringList all;
    for (const QSqlRecord& r : open.select("SELECT [Alta] FROM [Indicatius] ORDER BY rowid"))
        all << (r.value(0).isNull() ? "<null>" : r.value(0).toString());
    EXPECT_EQ(all, (QStringList{"2020-02-29", "2021-01-01", "<null>", "2022-03-04 05:06:07"}));
}

// A target another program laid out in UTF-16, which the engine cannot
// attach to the scratch copy, takes the same rows, typed the same, with the
// same notes, whether it refuses some rows or none.
TEST_F(JetFileTest, ATargetInAnotherTextEncodingTakesTheSameRows)
{
    const Database raw = callBook();
    const struct {
        const char* table;
        int carried;
    } targets[] = {{"strict", 2}, {"open", 4}};
    for (const auto& t : targets) {
        const QString made = path(QStringLiteral("%1.sqlite").arg(t.table));
        Database::create(made).exec(t.carried == 2 ? kStrictCallBook
                                                   : QStringLiteral("CREATE TABLE [Indicatius] ([Indicatiu] TEXT, [Nom] TEXT, [Alta] TEXT)"));
        QStringList first;
        for (const QString encoding : {"UTF-8", "UTF-16le", "UTF-16be"}) {
            SCOPED_TRACE(std::string(t.table) + " " + encoding.toStdString());
            const QString file = path(QStringLiteral("%1-%2.sqlite").arg(t.table, encoding));
            copyLaidOut(made, file, "PRAGMA encoding = '" + encoding + "'");
            const Database target = Database::openFile(file);
            ASSERT_EQ(target.scalar("PRAGMA encoding").toString(), encoding);
            QList<jet::TableCarry> carried;
            try {
                carried = jet::carryTables(raw, target, {"Indicatius"}, false);
            } catch (const DbError& e) {
                ADD_FAILURE() << e.message().toStdString();
                continue;
            }
            ASSERT_EQ(carried.size(), 1);
            EXPECT_EQ(carried.first().carried, t.carried);
            // The refusals come in no set order, each naming its file.
            QStringList rows = carried.first().notes;
            rows.replaceInStrings(QFileInfo(file).fileName(), QStringLiteral("<target>"));
            rows.sort();
            for (const QSqlRecord& r : target.select("SELECT * FROM [Indicatius] ORDER BY rowid"))
                rows << QStringLiteral("%1|%2|%3").arg(r.value(0).toString(),
                                                        r.value(1).isNull() ? "<null>" : r.value(1).toString(),
                                                        r.value(2).isNull() ? "<null>" : r.value(2).toString());
            if (first.isEmpty())
                first = rows;
            EXPECT_EQ(rows.join(u'\n').toStdString(), first.join(u'\n').toStdString());
        }
    }
}

// The rows the reader stores straight in the program's tables are those the
// copy and carryTables store, typed the same, refused for the same reasons,
// with the same notes: with the child table before its parent in the Jet
// file, rows a rule of the target refuses, every form of a moment, a field
// and a table the target lacks, and a target in UTF-16, which takes its rows
// through the copy. Enough rows that many are stored a statement at a time:
// statements with refused rows and without, and rows left over at the end.
TEST_F(JetFileTest, RowsStoredStraightInTheTargetAreThoseTheCopyCarries)
{
    const QString jetPath = path("log.mdb");
    const QDateTime noon(QDate(2019, 3, 2), QTime(14, 5, 7));
    QList<QVariantList> qsos{
        {1, 1, "EA3XYZ", noon, noon, noon, QDate(2024, 5, 4), noon, true, "x"},
        {2, 1, "ea3xyz", noon, noon, noon, noon, noon, false, "y"},
        {3, 9, "F6ABC", noon, noon, noon, noon, noon, false, "z"},
        {4, 2, QVariant(), noon, noon, noon, noon, noon, false, ""},
        {5, 2, "ÉA3ÀÑ", QDateTime(QDate(1899, 12, 29), QTime(6, 0)), QTime(23, 59, 59),
         QDateTime(QDate(1850, 1, 1), QTime(12, 0)), QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1)),
         QDateTime(QDate(1899, 12, 31), QTime(12, 0)), true, QVariant()},
        {6, 1, "EA1AA", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant()}};
    // Each field of its own value, so a value stored in another row's place shows.
    for (int id = 7; id <= 230; ++id) {
        const QDateTime at = noon.addSecs(id * 61);
        const int list = id % 97 == 0 ? 9 : 1 + id % 2;
        const QVariant call = id % 151 == 0 ? QVariant() : QVariant(QStringLiteral("G%1AB").arg(id));
        qsos << QVariantList{id, list, call, at, at, at.addDays(id), at.addSecs(id), at.addDays(-id), id % 3 == 0,
                             QString::number(id)};
    }
    // A table without a rule that would refuse rows given another's values,
    // with more rows than the reader holds ahead of the storing.
    QList<QVariantList> serials;
    for (int n = 1; n <= 9000; ++n)
        serials << QVariantList{n, QStringLiteral("t%1").arg(n * 7)};
    const QString schema = QStringLiteral(
        "CREATE TABLE [Llistes] ([ID LLISTA] INTEGER PRIMARY KEY, [NOM] TEXT);"
        "CREATE TABLE [QSO] ([ID] INTEGER PRIMARY KEY, [ID LLISTA] INTEGER REFERENCES [Llistes]([ID LLISTA]),"
        " [INDICATIU] TEXT NOT NULL COLLATE NOCASE, [DATA] TEXT, [HORA] TEXT, [DATAHORA] TEXT, [QUAN] TEXT,"
        " [DIES] REAL, [NUL] INTEGER, UNIQUE ([ID LLISTA], [INDICATIU]));"
        "CREATE TABLE [Notes] ([Altre] TEXT);"
        "CREATE TABLE [Serials] ([NUM] INTEGER, [TEXT] TEXT);"
        "CREATE TABLE [Canvis] ([VERSIO] INTEGER PRIMARY KEY AUTOINCREMENT, [ID] INTEGER NOT NULL);"
        "CREATE TRIGGER [QSO.entrat] AFTER INSERT ON [QSO]\n"
        "WHEN NEW.[ID] < (SELECT max([ID]) FROM [QSO])\n"
        "BEGIN\n"
        "    DELETE FROM [Canvis] WHERE [ID] = NEW.[ID];\n"
        "    INSERT INTO [Canvis] ([ID]) VALUES (NEW.[ID]);\n"
        "END;");
    const QStringList tables{"Llistes", "QSO", "Notes", "Serials", "Missing"};
    // Everything a carry leaves: its report, then each table's rows, typed.
    const auto carried = [&](const QString& target) {
        QStringList lines;
        for (const jet::TableCarry& c : jet::carryTables(Database::openReadOnly(target + ".raw"), Database::openFile(target),
                                                          tables, true)) {
            QStringList notes = c.notes;
            notes.replaceInStrings(QFileInfo(target).fileName(), QStringLiteral("<target>"));
            notes.sort();
            lines << QStringLiteral("%1: %2 de %3 filas").arg(c.table).arg(c.carried).arg(c.rows) << notes;
        }
        for (const QString t : {"Llistes", "QSO", "Notes", "Serials", "Canvis"}) {
            for (const QSqlRecord& r : Database::openFile(target).select("SELECT * FROM [" + t + "] ORDER BY rowid")) {
                QStringList values;
                for (int i = 0; i < r.count(); ++i)
                    values << (r.value(i).isNull() ? QStringLiteral("<null>")
                                                   : QStringLiteral("%1 %2").arg(r.value(i).typeName(), r.value(i).toString()));
                lines << t + ": " + values.join('|');
            }
        }
        lines << Database::openFile(target).scalar("SELECT sql FROM sqlite_master WHERE type = 'trigger'").toString();
        Database::closeAll();
        return lines.join('\n').toStdString();
    };
    // The trigger that records a QSO stored under a key below the highest
    // acts, stored straight, as through the copy: with the rows in rising
    // order of their keys, with a key below the highest first within a
    // statement of many rows, and first among the rows left at the end.
    QList<QVariantList> backWithin = qsos, backAtTheEnd = qsos;
    // Rows 129 to 192 are a statement no rule refuses once the call of 151 goes last.
    backWithin.swapItemsAt(140, 141);
    backWithin.move(150, backWithin.size() - 1);
    backAtTheEnd.move(199, backAtTheEnd.size() - 1);
    for (const auto& [order, rows] : {std::pair{"rising", qsos}, std::pair{"back within a statement", backWithin},
                                      std::pair{"back at the end", backAtTheEnd}}) {
        SCOPED_TRACE(order);
        for (const QString& f : QDir(path(".")).entryList({"*.sqlite*"}, QDir::Files))
            QFile::remove(path(f));
        writeCheckedJetFile(
            jetPath, JetVersion::Jet4,
            {JetTable{"qso",
                      {{"ID", JetType::Long},
                       {"ID LLISTA", JetType::Long},
                       {"Indicatiu", JetType::Text, 15},
                       {"DATA", JetType::DateTime},
                       {"HORA", JetType::DateTime},
                       {"DataHora", JetType::DateTime},
                       {"Quan", JetType::DateTime},
                       {"Dies", JetType::DateTime},
                       {"NUL", JetType::Bool},
                       {"Antic", JetType::Text, 10}},
                      rows},
             JetTable{"LLISTES", {{"ID LLISTA", JetType::Long}, {"Nom", JetType::Text, 20}}, {{1, "144"}, {2, "432"}}},
             JetTable{"Notes", {{"Text", JetType::Text, 20}}, {{"a"}, {"b"}}},
             JetTable{"Serials", {{"Num", JetType::Long}, {"Text", JetType::Text, 20}}, serials}});
        const QString throughCopy = path("copy.sqlite");
        Database::create(throughCopy).execScript(schema);
        Database::closeAll();
        jet::copyToSqlite(jetPath, throughCopy + ".raw", tables);
        const std::string expected = carried(throughCopy);
        // Refused: rows 2, 3 and 4 of the first, the list of 97 and 194, the call of 151.
        EXPECT_NE(expected.find("QSO: 224 de 230 filas"), std::string::npos) << expected;
        // Rows of a list the file lacks are told so, not by the engine's words.
        EXPECT_NE(expected.find("3 filas rechazadas: su lista no está en el fichero"), std::string::npos) << expected;
        EXPECT_EQ(expected.find("no admite el dato"), std::string::npos) << expected;
        EXPECT_EQ(expected.find("Canvis: ") != std::string::npos, std::string(order) != "rising") << expected;
        // Every row in its place, read after the others ahead of it.
        QStringList serialRows;
        for (const QVariantList& r : serials)
            serialRows << QStringLiteral("Serials: qlonglong %1|QString %2").arg(r[0].toInt()).arg(r[1].toString());
        EXPECT_NE(expected.find(serialRows.join('\n').toStdString()), std::string::npos);
        for (const QString encoding : {"UTF-8", "UTF-16le"}) {
            SCOPED_TRACE(encoding.toStdString());
            const QString straight = path(QStringLiteral("straight-%1.sqlite").arg(encoding));
            const Database made = Database::create(straight);
            made.exec("PRAGMA encoding = '" + encoding + "'");
            made.execScript(schema);
            Database::closeAll();
            jet::copyIntoTarget(jetPath, straight + ".raw", straight, tables);
            EXPECT_EQ(carried(straight), expected);
        }
    }
}

// Moments stored straight in the program's table read as the engine's date
// functions give them from the copy, in every form a field takes: at the
// edges of a second and of a millisecond, before 1900, at the ends of the
// years those functions know and past them, and numbers no moment at all.
// Enough rows that most are stored a statement at a time.
TEST_F(JetFileTest, MomentsStoredStraightReadAsTheEngineGivesThem)
{
    QList<double> days = {0.0, -0.0, -1.25, -0.5, 1.5 / 86400000, -1.5 / 86400000, 0.99999999, -0.99999999,
                          45476.0 + 999.5 / 86400000, 45476.0 + 86399999.5 / 86400000, -328716.5, -328715.99,
                          -693593.0, -2415018.4, -2415018.6, 2958099.99, 2958100.5, 2958465.99999, 2958466.0, 1e300,
                          -1e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 rng(63);
    std::uniform_real_distribution<double> anyDay(-800000.0, 3100000.0);
    std::uniform_int_distribution<qint64> anyMs(0, 86399999);
    while (days.size() < 400) {
        const double day = std::trunc(anyDay(rng));
        // Half a millisecond, where rounding tells, or anywhere in the day.
        const double ofDay = days.size() % 2 ? (double(anyMs(rng)) + 0.5) / 86400000 : double(anyMs(rng)) / 86400000;
        days << (day < 0 ? day - ofDay : day + ofDay);
    }
    QList<QVariantList> rows;
    for (int i = 0; i < days.size(); ++i)
        rows << QVariantList{i + 1, days[i], days[i], days[i], days[i], days[i]};
    const QString jetPath = path("moments.mdb");
    writeJetFile(jetPath, JetVersion::Jet4,
                 {JetTable{"QSO",
                           {{"ID", JetType::Long},
                            {"DATA", JetType::DateTime},
                            {"HORA", JetType::DateTime},
                            {"DataHora", JetType::DateTime},
                            {"Quan", JetType::DateTime},
                            {"Dies", JetType::DateTime}},
                           rows}});
    const QString schema = QStringLiteral("CREATE TABLE [QSO] ([ID] INTEGER PRIMARY KEY, [DATA] TEXT, [HORA] TEXT,"
                                          " [DATAHORA] TEXT, [QUAN] TEXT, [DIES] REAL)");
    const auto stored = [&](const QString& target) {
        QStringList lines;
        for (const QSqlRecord& r : Database::openReadOnly(target).select(QStringLiteral(
                 "SELECT quote([ID]), quote([DATA]), quote([HORA]), quote([DATAHORA]), quote([QUAN]), quote([DIES])"
                 " FROM [QSO] ORDER BY rowid"))) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i).toString();
            lines << values.join('|');
        }
        Database::closeAll();
        return lines;
    };
    const QString throughCopy = path("copy.sqlite");
    Database::create(throughCopy).exec(schema);
    jet::copyToSqlite(jetPath, throughCopy + ".raw");
    jet::carryTables(Database::openReadOnly(throughCopy + ".raw"), Database::openFile(throughCopy), {"QSO"}, true);
    const QStringList expected = stored(throughCopy);
    ASSERT_EQ(expected.size(), days.size());
    EXPECT_EQ(expected[2].toStdString(), "3|'1899-12-29'|'06:00:00'|'1899-12-29 06:00:00'|'1899-12-29 06:00:00'|-1.25");
    const QString straight = path("straight.sqlite");
    Database::create(straight).exec(schema);
    Database::closeAll();
    jet::copyIntoTarget(jetPath, straight + ".raw", straight, {"QSO"});
    const QStringList got = stored(straight);
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), expected[i].toStdString()) << "Jet days " << days[i];
}

// The page of a table's usage map that names where its rows lie.
void pointRowsOutside(const QString& path, JetVersion v)
{
    // The writer's layout: header, global map, catalog definition and map, one
    // catalog page, then the first table's definition and its map.
    const int page = jetPageSize(v);
    const int rowCountAt = v == JetVersion::Jet4 ? 0x0c : 0x08;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const int map = 6 * page;
    const int row = qFromLittleEndian<quint16>(bytes.constData() + map + rowCountAt + 2);
    qToLittleEndian<quint32>(0x00fffff0u, bytes.data() + map + row + 1);
    f.seek(0);
    f.write(bytes);
}

// Points the first moved row's place of the file (a slot marked 0x4000) at
// the place `where` gives from that slot's own page and row.
void pointMovedRow(const QString& path, JetVersion v, const std::function<quint32(quint32 page, int row)>& where)
{
    const int page = jetPageSize(v);
    const int rowCountAt = v == JetVersion::Jet4 ? 0x0c : 0x08;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    for (int pg = 1; pg < bytes.size() / page; ++pg) {
        const char* base = bytes.constData() + qsizetype(pg) * page;
        if (base[0] != 0x01)
            continue;
        const int rows = qFromLittleEndian<quint16>(base + rowCountAt);
        for (int r = 0; r < rows && rowCountAt + 2 + 2 * r < page; ++r) {
            const quint16 offset = qFromLittleEndian<quint16>(base + rowCountAt + 2 + 2 * r);
            if ((offset & 0xc000) != 0x4000)
                continue;
            qToLittleEndian<quint32>(where(quint32(pg), r), bytes.data() + qsizetype(pg) * page + (offset & 0x1fff));
            f.seek(0);
            f.write(bytes);
            return;
        }
    }
    FAIL() << "no moved row";
}

// The file is refused with its name first and `reason` in the message, and
// no copy is left.
void expectRefused(const QString& jet, const QString& out, const char* reason, const jet::ReadLimits& limits = {})
{
    try {
        jet::copyToSqlite(jet, out, {}, limits);
        ADD_FAILURE() << "read";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QFileInfo(jet).fileName())) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(reason))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

// Damaged and foreign files are refused with the file named, by the checks
// ahead of libmdb or by the child that reads with it; the program goes on.
TEST_F(JetFileTest, DamagedAndForeignFilesAreRefusedWithTheFileNamed)
{
    struct Case {
        const char* name;
        std::function<void(const QString&, JetVersion)> damage;
        const char* reason;
    };
    const auto truncateTo = [](const QString& p, qint64 size) { QFile::resize(p, size); };
    const QList<Case> cases = {
        {"cut mid-page", [&](const QString& p, JetVersion) { truncateTo(p, QFileInfo(p).size() - 100); }, "filas"},
        {"cut at a page", [&](const QString& p, JetVersion v) { truncateTo(p, QFileInfo(p).size() - jetPageSize(v)); }, "filas"},
        {"only its header", [&](const QString& p, JetVersion v) { truncateTo(p, jetPageSize(v)); }, "cortado"},
        {"rows outside the file", [](const QString& p, JetVersion v) { pointRowsOutside(p, v); }, "filas"},
        {"not Jet", [](const QString& p, JetVersion) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("SQLite format 3\0 and then some", 30);
         }, "no es una base de datos Jet"},
        {"newer than Jet 4", [](const QString& p, JetVersion) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             f.seek(0x14);
             f.write("\x02\0\0\0", 4);
         }, "posterior"},
        {"a moved row outside the file",
         [](const QString& p, JetVersion v) { pointMovedRow(p, v, [](quint32, int) { return 0xfffff000u; }); },
         "fila ilegible"},
        {"a moved row on a page not of its table",
         [](const QString& p, JetVersion v) { pointMovedRow(p, v, [](quint32, int) { return 2u << 8; }); },
         "fila ilegible"},
        {"a moved row past its page's rows",
         [](const QString& p, JetVersion v) { pointMovedRow(p, v, [](quint32 pg, int) { return pg << 8 | 0xfe; }); },
         "fila ilegible"},
        {"a moved row moved again",
         [](const QString& p, JetVersion v) {
             pointMovedRow(p, v, [](quint32 pg, int row) { return pg << 8 | quint32(row); });
         },
         "fila ilegible"},
        {"a column's name made another's", [](const QString& p, JetVersion v) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             QByteArray bytes = f.readAll();
             const auto name = [v](const char* n) {
                 return v == JetVersion::Jet4 ? QByteArray(reinterpret_cast<const char*>(QString::fromLatin1(n).utf16()), 8)
                                              : QByteArray(n);
             };
             bytes.replace(name("HORA"), name("DATA"));
             f.seek(0);
             f.write(bytes);
         }, "tabla QSO: definición dañada, la columna DATA está repetida"},
        // Found while the rows before it are stored: named by its place among them.
        {"a row on a later page longer than its column", [](const QString& p, JetVersion v) {
             JetTable t = sampleTable(300);
             t.rows[249][1] = QString(40, QLatin1Char('W'));
             writeJetFile(p, v, {t});
         }, "tabla QSO: la fila 250 no cuadra con la definición de la tabla (columna INDICATIU)"},
        {"nonsense column count", [](const QString& p, JetVersion v) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             f.seek(5 * jetPageSize(v) + (v == JetVersion::Jet4 ? 45 : 25));
             f.write("\xff\x7f", 2);
         }, ""},
    };
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (v == JetVersion::Jet3 ? " Jet 3" : " Jet 4"));
            const QString jet = path(QStringLiteral("KXdamaged%1.mdb").arg(int(v)));
            const QString out = path("out.sqlite");
            QFile::remove(jet);
            QFile::remove(out);
            JetTable t = sampleTable(300);
            if (QByteArray(c.name).startsWith("a moved row"))
                t.movedRows = {3};
            writeCheckedJetFile(jet, v, {t});
            c.damage(jet, v);
            expectRefused(jet, out, c.reason);
        }
    }
}

// Every column type either version has comes, values at their limits: bytes,
// texts of fixed length (padded as kept), currency, binary values and
// replication ids among them. A single comes as the shortest text that reads
// back as the same single.
TEST_F(JetFileTest, EveryColumnTypeOfBothVersionsIsRead)
{
    const QList<JetColumn> columns = {{"Byte", JetType::Byte},     {"Int", JetType::Int},
                                      {"Long", JetType::Long},     {"Money", JetType::Money},
                                      {"Single", JetType::Single}, {"Double", JetType::Double},
                                      {"Moment", JetType::DateTime}, {"Bytes", JetType::Binary, 20},
                                      {"Key", JetType::Binary, 4, true}, {"Name", JetType::Text, 20},
                                      {"Code", JetType::Text, 6, true}, {"Note", JetType::Memo},
                                      {"Id", JetType::Guid},       {"Yes", JetType::Bool},
                                      {"Picture", JetType::Ole}};
    const QUuid id(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    JetTable t{"users", columns, {}};
    t.rows << QVariantList{255, -32768, qint64(std::numeric_limits<qint32>::min()), 1234.5678,
                           std::numeric_limits<float>::max(), -1.5, QDateTime(QDate(2019, 3, 2), QTime(14, 5, 7)),
                           QByteArray("\0\1\2\377", 4), QByteArray("ab"), QStringLiteral("Ñandú €"), QStringLiteral("AB"),
                           QStringLiteral("nota"), id, true, QVariant()};
    t.rows << QVariantList{0, 32767, qint64(std::numeric_limits<qint32>::max()), -0.0001, 0.1f, 0.0, QDate(1899, 12, 30),
                           QByteArray(), QByteArray("wxyz"), QString(), QStringLiteral("ABCDEF"), QString(), QUuid(), false,
                           QVariant()};
    t.rows << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                           QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    // Singles of every size, one row each: each must read back as itself.
    std::mt19937 random(58);
    QList<float> singles;
    while (singles.size() < 200) {
        const quint32 bits = random();
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x))
            singles << x;
    }
    for (const float x : singles) {
        QVariantList row(columns.size());
        row[4] = x;
        t.rows << row;
    }
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        const auto [jet, out] = filesFor(v, QStringLiteral("types"));
        writeCheckedJetFile(jet, v, {t});
        jet::copyToSqlite(jet, out);
        const Database db = Database::openReadOnly(out);
        const QList<QSqlRecord> rows = db.select("SELECT * FROM [users] ORDER BY rowid");
        ASSERT_EQ(rows.size(), t.rows.size());
        const QVariantList expected[] = {
            {255, -32768, qint64(std::numeric_limits<qint32>::min()), 1234.5678, double(std::numeric_limits<float>::max()),
             -1.5, jetDays(QDateTime(QDate(2019, 3, 2), QTime(14, 5, 7))), QByteArray("\0\1\2\377", 4),
             QByteArray("ab\0\0", 4), QStringLiteral("Ñandú €"), QStringLiteral("AB    "), QStringLiteral("nota"),
             QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), 1, QVariant()},
            {0, 32767, qint64(std::numeric_limits<qint32>::max()), -0.0001, 0.1, 0.0, 0.0, QByteArray(), QByteArray("wxyz"),
             QString(), QStringLiteral("ABCDEF"), QString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"), 0,
             QVariant()},
        };
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < columns.size(); ++c) {
                SCOPED_TRACE(columns[c].name.toStdString() + " of row " + std::to_string(r + 1));
                const QVariant got = rows[r].value(c);
                EXPECT_EQ(got.isNull(), expected[r][c].isNull());
                if (columns[c].type == JetType::Single)
                    EXPECT_EQ(float(got.toDouble()), expected[r][c].toFloat());
                else if (expected[r][c].typeId() == QMetaType::QByteArray)
                    EXPECT_EQ(got.toByteArray().toHex().toStdString(), expected[r][c].toByteArray().toHex().toStdString());
                else if (expected[r][c].typeId() == QMetaType::Double)
                    EXPECT_EQ(got.toDouble(), expected[r][c].toDouble());
                else
                    EXPECT_EQ(got.toString().toStdString(), expected[r][c].toString().toStdString());
            }
        }
        for (int c = 0; c < columns.size(); ++c) {
            const bool boolean = columns[c].type == JetType::Bool;
            EXPECT_EQ(rows[2].value(c).isNull(), !boolean) << columns[c].name.toStdString();
        }
        int unequal = 0;
        for (int i = 0; i < singles.size(); ++i)
            unequal += float(rows[3 + i].value(4).toDouble()) != singles[i] ? 1 : 0;
        EXPECT_EQ(unequal, 0) << "of " << singles.size() << " singles";
    }
}

// A part page past the last page a file uses is no damage: the table comes
// whole, as a second reader reads it.
TEST_F(JetFileTest, APartPagePastTheLastOneIsNoDamage)
{
    const JetTable t = sampleTable(60);
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        const auto [jet, out] = filesFor(v, QStringLiteral("part"));
        writeCheckedJetFile(jet, v, {t});
        {
            QFile f(jet);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(QByteArray(jetPageSize(v) * 6 / 10, '\x5a'));
        }
        ASSERT_NE(QFileInfo(jet).size() % jetPageSize(v), 0);
        EXPECT_EQ(otherReaderRows(jet).value("QSO").size(), t.rows.size());
        jet::copyToSqlite(jet, out);
        const Database db = Database::openReadOnly(out);
        const QList<QSqlRecord> rows = db.select("SELECT [ID], [INDICATIU] FROM [QSO] ORDER BY rowid");
        ASSERT_EQ(rows.size(), t.rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r].value(0).toInt(), t.rows[r][0].toInt());
            EXPECT_EQ(rows[r].value(1).toString().toStdString(), t.rows[r][1].toString().toStdString());
        }
    }
}

// The first page of the given kind in a file: 0x01 data, 0x02 a table's
// definition; pages of long values are data pages marked "LVAL".
qint64 firstPage(const QByteArray& bytes, JetVersion v, char kind, bool longValues = false)
{
    const int page = jetPageSize(v);
    for (qint64 at = page; at + page <= bytes.size(); at += page) {
        if (bytes.at(at) == kind && (bytes.mid(at + 4, 4) == "LVAL") == longValues)
            return at;
    }
    return -1;
}

void changeFile(const QString& path, const std::function<void(QByteArray&)>& change)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    change(bytes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What cannot be read whole refuses the whole file, named with the part that
// failed: a catalog short of some of its objects would otherwise give a file
// of fewer tables, or none, and a long remark whose pages are gone an empty
// or cut text.
TEST_F(JetFileTest, ACatalogOrLongRemarkNotWholeRefusesTheFile)
{
    struct Case {
        const char* name;
        std::function<void(const QString&, JetVersion)> damage;
        const char* reason;
    };
    const auto catalogRowsAt = [](JetVersion v) { return v == JetVersion::Jet4 ? 16 : 12; };
    const QList<Case> cases = {
        {"the catalog's page blanked",
         [](const QString& p, JetVersion v) {
             changeFile(p, [&](QByteArray& b) { b.replace(4 * jetPageSize(v), jetPageSize(v), QByteArray(jetPageSize(v), '\0')); });
         },
         "catálogo"},
        {"the catalog counting an object it lost",
         [&](const QString& p, JetVersion v) {
             changeFile(p, [&](QByteArray& b) {
                 char* at = b.data() + 2 * jetPageSize(v) + catalogRowsAt(v);
                 qToLittleEndian<quint32>(qFromLittleEndian<quint32>(at) + 1, at);
             });
         },
         "catálogo"},
        {"a long remark's last page cut away",
         [](const QString& p, JetVersion v) { QFile::resize(p, QFileInfo(p).size() - jetPageSize(v)); },
         "fichero cortado: un texto largo de la tabla QSO sigue en la página"},
        {"a long remark's page not one of data",
         [](const QString& p, JetVersion v) {
             changeFile(p, [&](QByteArray& b) { b[firstPage(b, v, 0x01, true)] = 0x04; });
         },
         "tabla QSO: texto largo incompleto"},
    };
    const QString paragraph = QStringLiteral("Tropo fort cap a I i F. ");
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (v == JetVersion::Jet3 ? " Jet 3" : " Jet 4"));
            const auto [jet, out] = filesFor(v, QStringLiteral("notwhole"));
            QFile::remove(jet);
            QFile::remove(out);
            // A long remark on one page and one on a chain: its pages end the file.
            JetTable t = sampleTable(40);
            t.rows[5][7] = paragraph.repeated(60);
            t.rows[9][7] = paragraph.repeated(400);
            writeCheckedJetFile(jet, v, {t, JetTable{"Versio", {{"VERSIO", JetType::Text, 10}}, {{"2.12"}}}});
            c.damage(jet, v);
            expectRefused(jet, out, c.reason);
        }
    }
}

const char* const kDamagedFile = "KX_JET_DAMAGED_FILE";

// A fresh process reads the damaged file named in the environment and says
// how much memory the reader's child took at its peak, beyond its own.
KX_CHILD(::testing::Test, JetReadDamaged)
{
    const QString jet = qEnvironmentVariable(kDamagedFile);
    QString said;
    try {
        jet::copyToSqlite(jet, jet + QStringLiteral(".sqlite"));
    } catch (const DbError& e) {
        said = e.message();
    }
    std::printf("refused: %s\nreader peak: %lld MB\n", said.toUtf8().constData(), PeakMemory::childrenPeakMb());
}

// Damage that would keep the reader going, or lose rows, refuses the file at
// once with the file and the damage named, the reader's memory never growing
// with what the damage claims. Each read in a fresh process, so its reader's
// peak is its own.
TEST_F(JetFileTest, DamageIsRefusedAtOnceNamedAndInLittleMemory)
{
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        JetTable lists{"Llistes",
                       {{"ID LLISTA", JetType::Long}, {"NOM", JetType::Text, 20}, {"COMENTARIS", JetType::Memo},
                        {"NOTES", JetType::Memo}, {"NUM CONTEST", JetType::Long}},
                       {{1, "144", QVariant(), QVariant(), 7}, {2, "432", "curt", QVariant(), 7}}};
        withLongTexts(lists, 0, QStringLiteral("COMENTARIS"), QStringLiteral("NOTES"), v);
        const QList<JetTable> tables = {lists, sampleTable(600)};
        for (const JetDamage& d : jetDamages()) {
            SCOPED_TRACE(std::string(d.name) + (v == JetVersion::Jet3 ? " Jet 3" : " Jet 4"));
            const auto [jet, out] = filesFor(v, QStringLiteral("damage"));
            QFile::remove(jet);
            QFile::remove(jet + QStringLiteral(".sqlite"));
            writeCheckedJetFile(jet, v, tables);
            damageJetFile(jet, v, d);
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kDamagedFile), jet);
            startChild(child, QStringLiteral("JetReadDamaged"), env);
            ASSERT_TRUE(child.waitForFinished(300000));
            const QString said = QString::fromUtf8(child.readAllStandardOutput());
            const QString refused = said.section(QStringLiteral("refused: "), 1).section('\n', 0, 0);
            EXPECT_TRUE(refused.startsWith(QFileInfo(jet).fileName() + QStringLiteral(": "))) << said.toStdString();
            EXPECT_TRUE(refused.contains(QString::fromUtf8(d.reason))) << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(jet + QStringLiteral(".sqlite")));
            const qint64 peak = said.section(QStringLiteral("reader peak: "), 1).section(' ', 0, 0).toLongLong();
            // The test program itself holds some tens of megabytes, which its
            // forked reader counts as its own.
            EXPECT_LT(peak, 200) << said.toStdString();
        }
    }
}

const char* const kLongReadFile = "KX_JET_LONG_READ_FILE";

// The state the system gives a process ('R', 'S', 'T', 'Z'...); 0 when there
// is none of that number.
char processState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QString fields = QString::fromLatin1(stat.readAll()).section(QStringLiteral(") "), 1);
    return fields.isEmpty() ? 0 : fields.at(0).toLatin1();
}

// A fresh process reads the file named in the environment; as the reading
// begins it stops its reader where it stands and says which it is, then
// waits for its own end.
KX_CHILD(::testing::Test, JetReadHeldAtItsStart)
{
    const QString jet = qEnvironmentVariable(kLongReadFile);
    jet::ReadLimits limits;
    limits.waiting = [] {
        static bool told = false;
        if (told)
            return;
        told = true;
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(gettid()));
        const pid_t reader = children.open(QIODevice::ReadOnly) ? children.readAll().trimmed().toInt() : 0;
        // Held only once it has asked to end with its parent, which it does
        // before it sends its output to /dev/null: on a busy machine it may
        // not have run at all yet.
        const QString output = QStringLiteral("/proc/%1/fd/2").arg(reader);
        waitFor([&] {
            const char state = processState(reader);
            return QFile::symLinkTarget(output) == QLatin1String("/dev/null") || state == 0 || state == 'Z';
        }, 30000);
        const bool reading = reader > 0 && ::kill(reader, SIGSTOP) == 0 && processState(reader) != 'Z';
        std::printf("reader %d %s\n", int(reader), reading ? "held" : "done");
        std::fflush(stdout);
    };
    jet::copyToSqlite(jet, jet + QStringLiteral(".sqlite"), {}, limits);
}

// The child that reads a Jet file ends with the program that started it:
// killed midway, the program leaves no reader going on into its next run.
TEST_F(JetFileTest, TheReaderEndsWithTheProgram)
{
    const auto [jet, out] = filesFor(JetVersion::Jet4, QStringLiteral("long"));
    writeJetFile(jet, JetVersion::Jet4, {sampleTable(100000)});
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kLongReadFile), jet);
    startChild(child, QStringLiteral("JetReadHeldAtItsStart"), env);
    const QString said = lineFrom(child, "reader ", 120000);
    const pid_t reader = pid_t(said.section(' ', 1, 1).toInt());
    ASSERT_GT(reader, 0) << said.toStdString();
    ASSERT_EQ(said.section(' ', 2, 2), "held") << "read before it could be held";
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    // Held where it stood, a reader still there would stay so for good.
    const bool ended = waitFor([reader] {
        const char state = processState(reader);
        return state == 0 || state == 'Z';
    }, 30000);
    EXPECT_TRUE(ended);
    if (!ended)
        ::kill(reader, SIGKILL);
}

const char* const kBoundFile = "KX_JET_BOUND_FILE";

// A fresh process, whose heap has no free room to lend, reads the file named
// in the environment with the reader held to 1 MB.
KX_CHILD(::testing::Test, JetReadInOneMegabyte)
{
    const QString jet = qEnvironmentVariable(kBoundFile);
    jet::ReadLimits tight;
    tight.memoryBytes = qint64(1) << 20;
    expectRefused(jet, jet + QStringLiteral(".sqlite"), "", tight);
}

// The child that reads a file works within the memory it is given: held to
// less than it needs, it fails and the file is refused, with nothing left
// behind; given its usual bound, the same file reads.
TEST_F(JetFileTest, TheReaderWorksWithinItsMemoryBound)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for a bound";
#endif
    const auto [jet, out] = filesFor(JetVersion::Jet4, QStringLiteral("bound"));
    writeCheckedJetFile(jet, JetVersion::Jet4, {sampleTable(20)});
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kBoundFile), jet);
    child.setProcessChannelMode(QProcess::MergedChannels);
    startChild(child, QStringLiteral("JetReadInOneMegabyte"), env);
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << child.readAll().toStdString();
    jet::copyToSqlite(jet, out);
    EXPECT_EQ(Database::openReadOnly(out).scalar("SELECT count(*) FROM [QSO]").toInt(), 20);
}

// The reader's bound is on what the reading takes, whatever the program
// holds: a program whose address space is already larger than any fixed
// bound still reads a sound file.
TEST_F(JetFileTest, TheReaderIsBoundByWhatItTakesNotByWhatTheProgramHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for a bound";
#endif
    const auto [jet, out] = filesFor(JetVersion::Jet4, QStringLiteral("held"));
    writeCheckedJetFile(jet, JetVersion::Jet4, {sampleTable(20)});
    // Address space only: reserved, never touched.
    const std::size_t held = std::size_t(3) << 30;
    void* reserved = mmap(nullptr, held, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    try {
        jet::copyToSqlite(jet, out);
    } catch (const jet::JetError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    munmap(reserved, held);
    EXPECT_EQ(Database::openReadOnly(out).scalar("SELECT count(*) FROM [QSO]").toInt(), 20);
}

}  // namespace
}  // namespace kx::test
