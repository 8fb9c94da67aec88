#include "exchange/AdifWriter.h"
#include "exchange/CabrilloLog.h"
#include "exchange/EdiWriter.h"
#include "exchange/TextExport.h"

#include "ExchangeFixture.h"

#include <functional>

namespace kx {
namespace {

using test::ContestBuilder;
using test::List;
using test::Qso;

// One contest, one list, one QSO, written once with plain values and once
// with values that carry line ends and each format's separators: the
// forged file must keep the plain file's shape line for line.
struct Values {
    const char* contestName;
    const char* holder;
    const char* comments;
    const char* listCall;
    const char* call;
    const char* rstSent;
    const char* received;
    const char* secondOperator;  // after EA3AAB, who stands alone in RCall
};

const Values kPlain = {"Trofeu", "Club", "Bon concurs\r\nQSORecords;1\r\n73", "EA3XYZ", "EA3AAA", "59", "012",
                       "EA3CCD"};
// Latin-1: a tab, a no-break space (A0) and DEL (7F) among the line ends and
// separators, each a blank or a break to some reader.
const Values kForged = {"Trofeu\r\nPCall=EA9FAKE", "Club\r\nCALLSIGN: EA9FAKE <EOH>",
                        "Bon concurs\r\n[QSORecords;1]\r\n73", "EA3XYZ\nX",
                        "EA3\xa0" "AAA\r\n260704;1500;EA9FAKE <EOR>", "5;\t9", "0 1;2\x7f" "3", "EA3CCD;EA9FAKE"};

struct Written {
    test::ProgramFolderFixture folder;
    QTemporaryDir out;
    ContestBuilder b;
    int list = 0;

    explicit Written(const Values& v)
    {
        startup::buildBandTables(state());
        b.code(999)
            .set("DENOMINACIO", QString::fromLatin1(v.contestName))
            .set("NOM", QString::fromLatin1(v.holder))
            .set("COMENTARIS FULL RESUM", QString::fromLatin1(v.comments));
        list = b.list(List().title("EA3XYZ 144").set("INDICATIU", QString::fromLatin1(v.listCall))
                          .set("INDICATIU NET", QStringLiteral("EA3XYZ")));
        b.qso(list, Qso()
                        .call(QString::fromLatin1(v.call))
                        .set("RST ENVIAT", QString::fromLatin1(v.rstSent))
                        .sent("001")
                        .received(QString::fromLatin1(v.received)));
        for (const QString& op : {QStringLiteral("EA3AAB"), QString::fromLatin1(v.secondOperator)})
            b.db().exec(QStringLiteral("INSERT INTO [Altres operadors] ([NUM CONTEST], [INDICATIU]) VALUES (?, ?)"),
                        {b.contest(), op});
    }
    ExportSource source() const { return ExportSource(b.db(), b.contest()); }
};

TextLayout separatedLayout()
{
    TextLayout layout;
    layout.separated = true;
    layout.header[0] = true;
    return layout;
}

struct Format {
    const char* name;
    std::function<QString(const Written&)> write;  // the path written
    // What must be the same in the plain and the forged file, line by line.
    std::function<QString(const QString& line)> shape;
};

QString count(const QString& line, QChar c)
{
    return QString::number(line.count(c));
}

// The words of a line as a reader that splits on every Unicode blank sees them.
QString words(const QString& line)
{
    int n = 0;
    bool inWord = false;
    for (const QChar c : line) {
        if (c.isSpace())
            inWord = false;
        else if (!inWord)
            inWord = true, ++n;
    }
    return QString::number(n);
}

const QList<Format>& formats()
{
    static const QList<Format> all = {
        {"EDI",
         [](const Written& w) { return exportEdi(w.source(), basePath(w.out.path(), "log"), {}).written.value(0); },
         [](const QString& line) {
             if (line.startsWith('['))
                 return line.section(';', 0, 0);
             // A record keeps its fields; a header line its key and fields.
             return (line.contains('=') ? line.section('=', 0, 0) : QString()) + count(line, ';');
         }},
        {"ADIF",
         [](const Written& w) {
             return exportAdif(w.source(), basePath(w.out.path(), "log"), AdifExtendedVersion, false, {}).written.value(0);
         },
         [](const QString& line) {
             // Every field's length covers its value up to the blank that
             // closes it, and a record line holds tags alone.
             QString tags;
             for (qsizetype at = line.indexOf('<'); at >= 0;) {
                 const qsizetype colon = line.indexOf(':', at);
                 const qsizetype close = line.indexOf('>', at);
                 if (close < 0) {
                     tags += QStringLiteral("<");
                     break;
                 }
                 if (colon < 0 || colon > close) {
                     tags += line.mid(at, close - at + 1);
                     at = line.indexOf('<', close);
                     continue;
                 }
                 const int length = line.mid(colon + 1, close - colon - 1).toInt();
                 tags += line.mid(at, colon - at);
                 const qsizetype end = close + 1 + length;
                 if (end < line.size() && line.at(end) != ' ')
                     tags += QStringLiteral("!length");
                 at = line.indexOf('<', end);
             }
             return tags;
         }},
        {"Cabrillo",
         [](const Written& w) { return writeCabrilloLogs(w.out.path(), cabrilloLogs(w.source())).value(0); },
         [](const QString& line) {
             return line.startsWith("QSO:") ? words(line) : line.section(':', 0, 0);
         }},
        {"text",
         [](const Written& w) {
             const ExportSource src = w.source();
             const QString path = w.out.filePath("t.txt");
             writeTextFile(path, src, src.activeLists().first(), separatedLayout());
             return path;
         },
         [](const QString& line) { return line.contains(" : ") ? line.section(" : ", 0, 0) : count(line, ';'); }},
    };
    return all;
}

TEST(ExportForgedLines, StoredValuesCannotAddLinesOrFields)
{
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        const Written plain(kPlain);
        const Written forged(kForged);
        const QStringList plainLines = test::crlfLines(test::readBytes(f.write(plain)));
        const QByteArray forgedBytes = test::readBytes(f.write(forged));
        EXPECT_FALSE(forgedBytes.contains('\x7f'));
        const QStringList forgedLines = test::crlfLines(forgedBytes);
        ASSERT_FALSE(plainLines.isEmpty());
        ASSERT_EQ(forgedLines.size(), plainLines.size()) << forgedLines.join("|").toStdString();
        for (int i = 0; i < plainLines.size(); ++i) {
            SCOPED_TRACE(forgedLines.at(i).toStdString());
            EXPECT_EQ(f.shape(forgedLines.at(i)), f.shape(plainLines.at(i)));
        }
        EXPECT_FALSE(forgedLines.join('\n').contains("\nPCall=EA9FAKE"));
    }
}

}  // namespace
}  // namespace kx
