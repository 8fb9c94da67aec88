/*
 * Checks the dBASE reader on tables built in memory, on damaged copies of them and on files from
 * another writer. Bytes go through read(), with a name for its error messages, and files on disk
 * through readFile(); a table that cannot be accepted must end in a DbaseError. Several tests
 * start from sample(), and the offsets used to damage it depend on its five fields.
 */
#include "DbaseBuilder.h"

#include "importers/DbaseTable.h"
#include "support/BesideSource.h"
#include "support/PeakMemory.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kx;
using kx::test::DbaseBuilder;

namespace {

// Holds one full record, one deleted record with blanks and an unknown logical value, and one with
// a negative number, a blank date and a byte above 127. Its header takes 193 bytes and each of the
// three records 32, so with the end mark it has 290.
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
    // Field names are found whatever their case.
    EXPECT_EQ(t.value(r, "indicatiu").toString(), "EA3AAA");
    EXPECT_DOUBLE_EQ(t.value(r, "NUMERO").toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(t.value(r, "PUNTS").toDouble(), 3.5);
    EXPECT_EQ(t.value(r, "DATA").toDate(), QDate(2004, 5, 1));
    EXPECT_EQ(t.value(r, "ACTIU").toBool(), true);
    // The field holds the number padded to five characters; text() gives it without the blanks.
    EXPECT_EQ(t.text(r, "NUMERO"), "12");

    const DbaseRecord& gone = t.records()[1];
    EXPECT_TRUE(gone.deleted);
    // A blank number is null and not 0, so callers can tell a missing value from a zero. The
    // question mark in the logical field is null in the same way.
    EXPECT_TRUE(t.value(gone, "NUMERO").isNull());
    EXPECT_TRUE(t.value(gone, "DATA").isNull());
    EXPECT_TRUE(t.value(gone, "ACTIU").isNull());
    // Deleted records stay in records() with their flag, and liveRecords() leaves them out: 3 - 1
    // = 2.
    EXPECT_EQ(t.liveRecords().size(), 2);

    const DbaseRecord& third = t.records()[2];
    EXPECT_DOUBLE_EQ(t.value(third, "NUMERO").toDouble(), -7.0);
    EXPECT_EQ(t.value(third, "ACTIU").toBool(), false);
    EXPECT_TRUE(t.value(third, "DATA").isNull());
    // Asking for an unknown field gives null and does not throw; hasField() tells it from a blank
    // one.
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
    // The literals are split after the escape because "a" is a hex digit: written together, it
    // would be taken as part of the escape.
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
    // Declares records of 9 bytes where the fields and the flag add up to 32.
    badRecordLength[10] = 0x09;
    QByteArray badHeaderLength = good;
    // Gives a header length of 0x7FFF, or 32767, far beyond the end of the 290 bytes.
    badHeaderLength[8] = char(0xFF), badHeaderLength[9] = char(0x7F);
    QByteArray badFlag = good;
    // Offset 193 is the flag of the first record, which must be a blank or an asterisk.
    badFlag[32 * 6 + 1] = 'X';
    QByteArray noTerminator = good;
    // Offset 192 holds the 0x0D that closes the descriptors.
    noTerminator[32 * 6] = 'A';
    // Cutting 12 bytes takes the end mark and the last 11 bytes of the third record; 20 bytes are
    // not even the fixed part of the header.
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
            // Reached when read() returned, which here is the failure.
            ADD_FAILURE() << "accepted";
        } catch (const DbaseError& e) {
            EXPECT_TRUE(e.message().contains("CLOG.DBF")) << e.message().toStdString();
        }
    }
}

TEST(DbaseTable, SurvivesRandomDamage)
{
    const QByteArray good = sample().bytes();
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    QRandomGenerator rng(2004);
    for (int round = 0; round < 3000; ++round) {
        QByteArray b = good;
        // Changes one to six bytes, and about one round in four also cuts the file, possibly down
        // to nothing.
        const int changes = 1 + int(rng.bounded(6));
        for (int i = 0; i < changes; ++i)
            b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
        if (rng.bounded(4) == 0)
            b.truncate(int(rng.bounded(b.size())));
        // Damage may go unnoticed or be refused with a DbaseError; both pass. A crash or another
        // exception fails the test. The texts are read as well, because a table that was accepted
        // must also hold up when its values are fetched.
        try {
            const DbaseTable t = DbaseTable::read(b, "F.DBF");
            for (const DbaseRecord& r : t.records()) {
                for (int i = 0; i < t.fields().size(); ++i)
                    (void)t.text(r, t.fields()[i].name);
            }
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
    // The name found must be spelled as on disk, not as asked: "dlog.dbf" gives "DLOG.DBF".
    // PLOG.DBF was not written, so its path must be empty.
    for (const Case& c : QList<Case>{{"CLOG.DBF", "Clog.dbf"}, {"Clog.dbf", "Clog.dbf"}, {"dlog.dbf", "DLOG.DBF"},
                                     {"Indic.dbf", "indic.DBF"}, {"PLOG.DBF", ""}}) {
        SCOPED_TRACE(c.asked);
        const QString path = findFileAnyCase(dir.path(), c.asked);
        EXPECT_EQ(path.isEmpty() ? QString() : path.section('/', -1), QString(c.found));
    }
    const DbaseTable t = DbaseTable::readFile(findFileAnyCase(dir.path(), "clog.dbf"));
    EXPECT_EQ(t.records().size(), 3);
    // A missing file gives the same exception as a damaged one.
    EXPECT_THROW(DbaseTable::readFile(dir.filePath("NONE.DBF")), DbaseError);
}

namespace {

// The tables another writer made (written/make.py, with Debian's python3-dbf).
QString writtenPath(const QString& name)
{
    return kx::test::besideSource(__FILE__, QStringLiteral("written/") + name);
}

}  // namespace

TEST(DbaseTable, ReadsTheTextsOfEveryCodePageAnotherWriterNames)
{
    const struct {
        const char* page;
        const char* text;
    } cases[] = {
        {"cp437", "Barça Ñandú"}, {"cp850", "Josep Vilà Ñ"}, {"cp1252", "Vilà € ñ"}, {"cp852", "Łódź Šibenik"},
        {"cp866", "Владимир"},    {"cp1250", "Łódź Č"},     {"cp1251", "Влад ё"},   {"cp865", "Øster å"},
        {"cp860", "João Ç"},      {"cp857", "İzmir ş"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // No code page is passed in, so the reader has to work it out from the file itself.
        const DbaseTable t = DbaseTable::readFile(writtenPath(QStringLiteral("page_%1.dbf").arg(c.page)));
        ASSERT_EQ(t.records().size(), 1);
        EXPECT_EQ(t.text(t.records().first(), "NOM"), QString::fromUtf8(c.text));
    }
}

// A log as another writer wrote it, with a memo file beside it, a deleted
// record and blank numbers and dates, with or without its end mark and with
// its field names in lower case: every record as written. A header that
// counts one record less than the file holds gives the counted records and
// tells of the one more; one that counts a record more is refused.
TEST(DbaseTable, ReadsALogAnotherWriterWroteAsItsHeaderCountsIt)
{
    // Gives the records the header counts, deleted ones included, and how many more the file
    // holds.
    const struct {
        const char* name;
        int records;
        qsizetype uncounted;
    } cases[] = {{"qsos.dbf", 4, 0}, {"qsos_noeof.dbf", 4, 0}, {"qsos_lower.dbf", 4, 0}, {"qsos_fewer.dbf", 3, 1}};
    const QStringList all{"04/07/2026|1405|EA3XYZ|12|Josep Vilà", "04/07/2026|1410|I1XYZ|101|Ñandú", "||EA5ZZ||"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DbaseTable t = DbaseTable::readFile(writtenPath(QString::fromLatin1(c.name)));
        ASSERT_EQ(t.records().size(), c.records);
        EXPECT_EQ(t.uncounted(), c.uncounted);
        EXPECT_TRUE(t.records().at(1).deleted);
        QStringList rows;
        for (const DbaseRecord& r : t.liveRecords()) {
            QStringList values;
            // The names mix upper and lower case on purpose, so they match the files only if case
            // is disregarded.
            for (const char* field : {"c_fecha", "C_HORA", "c_indi", "C_NUM_REC", "C_NOM"})
                values << t.text(r, QString::fromLatin1(field));
            rows << values.join('|');
        }
        // One counted record is deleted, so the live rows are one fewer. For qsos_fewer.dbf that
        // is 3 - 1 = 2 rows, and the uncounted last one must not appear.
        EXPECT_EQ(rows, all.mid(0, c.records - 1));
    }
    try {
        DbaseTable::readFile(writtenPath(QStringLiteral("qsos_more.dbf")));
        ADD_FAILURE() << "accepted";
    } catch (const DbaseError& e) {
        EXPECT_TRUE(e.message().contains("qsos_more.dbf")) << e.message().toStdString();
    }
}

// A table of millions of tiny records costs little more than its file, each
// value read as it is asked for; one of more records than any table of the
// other programs holds is refused, naming it.
TEST(DbaseTable, ReadsMillionsOfTinyRecordsInBoundedMemoryOrRefusesThem)
{
    // Builds a table of two-byte records without calling record() for each. It keeps the header of
    // a one-record table, writes the new count into bytes 4 to 7, lowest byte first, and adds the
    // repeated records.
    const auto table = [](quint32 count) {
        DbaseBuilder b;
        b.field("C", 'C', 1).record({"a"});
        QByteArray bytes = b.bytes();
        bytes.chop(1 + 2);   // the end mark and the one record
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = char((count >> (8 * i)) & 0xFF);
        QByteArray records = QByteArray(" a").repeated(count);
        // Marks the last record, so that reading "z" shows the whole table was reached.
        records[records.size() - 1] = 'z';
        return bytes + records + '\x1A';
    };
    {
        const QByteArray bytes = table(3'900'000);
        // Created after the table's bytes, so that they do not count as growth.
        const kx::test::PeakMemory memory;
        const DbaseTable t = DbaseTable::read(bytes, "MANY.DBF");
        ASSERT_EQ(t.records().size(), 3'900'000);
        EXPECT_EQ(t.text(t.records().first(), "C"), "a");
        EXPECT_EQ(t.text(t.records().last(), "C"), "z");
        // For 3.9 million records this allows about 26 bytes each, too little to keep a separate
        // string for each value.
        EXPECT_LT(memory.growthMb(), 100);
    }
    try {
        // The count agrees with the bytes that follow, so the table is refused for its number of
        // records and not as damaged.
        DbaseTable::read(table(15'000'000), "TOOMANY.DBF");
        ADD_FAILURE() << "accepted";
    } catch (const DbaseError& e) {
        EXPECT_TRUE(e.message().contains("TOOMANY.DBF")) << e.message().toStdString();
    }
}
