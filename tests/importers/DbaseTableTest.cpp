#include "DbaseBuilder.h"

#include "importers/DbaseTable.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kx;
using kx::test::DbaseBuilder;

namespace {

DbaseBuilder sample()
{
    DbaseBuilder b;
    b.field("INDICATIU", 'C', 10).field("NUMERO", 'N', 5).field("PUNTS", 'N', 7, 2).field("DATA", 'D', 8)
        .field("ACTIU", 'L', 1);
    b.record({"EA3AAA", "12", "3.50", "20040501", "T"});
    b.record({"EA5ZZ", "", "", "", "?"}, true);
    b.record({"EA\xa5XX", "-7", "0.25", "        ", "n"});
    return b;
}

}  // namespace

TEST(DbaseTable, ReadsFieldsRecordsAndDeletedFlags)
{
    const DbaseTable t = DbaseTable::read(sample().bytes(), "X.DBF");
    ASSERT_EQ(t.fields().size(), 5);
    EXPECT_EQ(t.fields()[2].name, "PUNTS");
    EXPECT_EQ(t.fields()[2].decimals, 2);
    ASSERT_EQ(t.records().size(), 3);
    const DbaseRecord& r = t.records()[0];
    EXPECT_FALSE(r.deleted);
    EXPECT_EQ(t.value(r, "indicatiu").toString(), "EA3AAA");
    EXPECT_DOUBLE_EQ(t.value(r, "NUMERO").toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(t.value(r, "PUNTS").toDouble(), 3.5);
    EXPECT_EQ(t.value(r, "DATA").toDate(), QDate(2004, 5, 1));
    EXPECT_EQ(t.value(r, "ACTIU").toBool(), true);
    EXPECT_EQ(t.text(r, "NUMERO"), "12");

    const DbaseRecord& gone = t.records()[1];
    EXPECT_TRUE(gone.deleted);
    EXPECT_TRUE(t.value(gone, "NUMERO").isNull());
    EXPECT_TRUE(t.value(gone, "DATA").isNull());
    EXPECT_TRUE(t.value(gone, "ACTIU").isNull());
    EXPECT_EQ(t.liveRecords().size(), 2);

    const DbaseRecord& third = t.records()[2];
    EXPECT_DOUBLE_EQ(t.value(third, "NUMERO").toDouble(), -7.0);
    EXPECT_EQ(t.value(third, "ACTIU").toBool(), false);
    EXPECT_TRUE(t.value(third, "DATA").isNull());
    EXPECT_TRUE(t.value(third, "NOHIES").isNull());
    EXPECT_FALSE(t.hasField("NOHIES"));
}

TEST(DbaseTable, DecodesTextsWithTheHeadersCodePage)
{
    struct Case {
        unsigned char language;
        QByteArray bytes;
        QString text;
    };
    const QList<Case> cases = {
        {0x14, "Espa\xa4" "a", QString::fromUtf8("España")},      // Spanish DOS 850
        {0x18, "Espa\xa4" "a", QString::fromUtf8("España")},      // Spanish DOS 437
        {0x00, "Bar\x87" "a", QString::fromUtf8("Barça")},        // no mark: DOS 850
        {0x59, "Espa\xf1" "a", QString::fromUtf8("España")},      // Spanish Windows
        {0x18, "\x80\xa0", QString::fromUtf8("Çá")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        DbaseBuilder b;
        b.language(c.language).field("NOM", 'C', 20).record({c.bytes});
        const DbaseTable t = DbaseTable::read(b.bytes(), "N.DBF");
        EXPECT_EQ(t.text(t.records()[0], "NOM"), c.text);
    }
}

TEST(DbaseTable, RefusesShortAndDamagedFilesNamingThem)
{
    const QByteArray good = sample().bytes();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray badVersion = good;
    badVersion[0] = 0x30;
    QByteArray badRecordLength = good;
    badRecordLength[10] = 0x09;
    QByteArray badHeaderLength = good;
    badHeaderLength[8] = char(0xFF), badHeaderLength[9] = char(0x7F);
    QByteArray badFlag = good;
    badFlag[32 * 6 + 1] = 'X';
    QByteArray noTerminator = good;
    noTerminator[32 * 6] = 'A';
    const QList<Case> cases = {
        {"empty", QByteArray()},
        {"header only", good.left(20)},
        {"cut in the records", good.left(good.size() - 12)},
        {"version", badVersion},
        {"record length", badRecordLength},
        {"header length", badHeaderLength},
        {"record flag", badFlag},
        {"descriptor terminator", noTerminator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DbaseTable::read(c.bytes, "CLOG.DBF");
            ADD_FAILURE() << "accepted";
        } catch (const DbaseError& e) {
            EXPECT_TRUE(e.message().contains("CLOG.DBF")) << e.message().toStdString();
        }
    }
}

TEST(DbaseTable, SurvivesRandomDamage)
{
    const QByteArray good = sample().bytes();
    QRandomGenerator rng(2004);
    for (int round = 0; round < 3000; ++round) {
        QByteArray b = good;
        const int changes = 1 + int(rng.bounded(6));
        for (int i = 0; i < changes; ++i)
            b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
        if (rng.bounded(4) == 0)
            b.truncate(int(rng.bounded(b.size())));
        try {
            const DbaseTable t = DbaseTable::read(b, "F.DBF");
            for (const DbaseRecord& r : t.records())
                EXPECT_EQ(r.values.size(), t.fields().size());
        } catch (const DbaseError&) {
        }
    }
}

TEST(DbaseTable, FindsFilesWhateverTheirCase)
{
    QTemporaryDir dir;
    for (const char* name : {"Clog.dbf", "DLOG.DBF", "indic.DBF"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sample().bytes());
    }
    struct Case {
        const char* asked;
        const char* found;
    };
    for (const Case& c : QList<Case>{{"CLOG.DBF", "Clog.dbf"}, {"Clog.dbf", "Clog.dbf"}, {"dlog.dbf", "DLOG.DBF"},
                                     {"Indic.dbf", "indic.DBF"}, {"PLOG.DBF", ""}}) {
        SCOPED_TRACE(c.asked);
        const QString path = findFileAnyCase(dir.path(), c.asked);
        EXPECT_EQ(path.isEmpty() ? QString() : path.section('/', -1), QString(c.found));
    }
    const DbaseTable t = DbaseTable::readFile(findFileAnyCase(dir.path(), "clog.dbf"));
    EXPECT_EQ(t.records().size(), 3);
    EXPECT_THROW(DbaseTable::readFile(dir.filePath("NONE.DBF")), DbaseError);
}
