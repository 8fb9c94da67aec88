#include "dossier/DossierData.h"
#include "dossier/MailBody.h"
#include "dossier/WebPage.h"

#include "schema/ProgramFolder.h"
#include "schema/ShippedFiles.h"
#include "shell/OutputFiles.h"
#include "support/BesideSource.h"
#include "support/ContestBuilder.h"
#include "support/NotAFile.h"
#include "support/PeakMemory.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::dossier;
using kx::test::ContestBuilder;
using kx::test::List;
using kx::test::Part;
using kx::test::Qso;
using kx::test::readBytes;

namespace {

// Golden files sit beside the tests; KX_UPDATE_GOLDEN=1 writes them afresh
// (then read them by eye before committing).
QString goldenPath(const QString& name)
{
    return test::besideSource(__FILE__, QStringLiteral("golden/") + name);
}

void expectGolden(const QByteArray& bytes, const QString& name)
{
    if (qEnvironmentVariableIsSet("KX_UPDATE_GOLDEN")) {
        QFile f(goldenPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return;
    }
    const QByteArray golden = readBytes(goldenPath(name));
    ASSERT_FALSE(golden.isEmpty()) << "missing golden file " << name.toStdString();
    EXPECT_EQ(QString::fromLatin1(bytes).toStdString(), QString::fromLatin1(golden).toStdString());
}

// A contest of two lists: the first with a duplicate, an annulled QSO
// (the longest), a QSO without a square or distance and a callsign that
// holds HTML's own characters; the second empty.
class DossierFixture : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
    ContestBuilder contest = [] {
        ContestBuilder c;
        c.set("DENOMINACIO", QString::fromUtf8("Concurso <Costa> & Montaña"));
        c.part(Part(1).locator("JN11CK").set("NOM QTH", "Montseny").set("ALTITUD", 1200));
        c.part(Part(2).locator("JN11CK").set("NOM QTH", "Montseny").set("ALTITUD", 1200));
        return c;
    }();
    int list = contest.list(List()
                                .title("144 MHz <SSB>")
                                .set("QSOS", 6)
                                .set("REPETITS", 1)
                                .set("NULS", 1)
                                .set("SUMAPUNTS", 1234)
                                .set("MULTIPLICADORS", 3)
                                .set("PUNTUACIO FINAL", 3702));
    int empty = contest.list(List().title("432 MHz"));

    DossierFixture()
    {
        contest.qso(list, Qso().call("EA3<&>").locator("JN11AA").qrb(120).dxcc("EA").points(120).at("2026-07-04", "15:00:00"));
        contest.qso(list, Qso().call("EB5BBB").locator("IM98AA").qrb(380).dxcc("EA").duplicate().at("2026-07-04", "16:00:00"));
        contest.qso(list, Qso().call("F6CCC").locator("JN12AA").qrb(1250).dxcc("F").points(1250).at("2026-07-04", "17:05:00"));
        contest.qso(list, Qso().call("EA1/EA3DDD").locator("IN53BB").qrb(1900).dxcc("EA").annulled().at("2026-07-04", "18:00:00"));
        contest.qso(list, Qso().call("EC7EEE").set("QTH LOCATOR", QVariant()).set("GRID", QVariant()).set("QRB", QVariant()).dxcc("EA").at("2026-07-05", "09:00:00"));
        contest.qso(list, Qso().call("EA6FFF").locator("JM19AA").qrb(99).dxcc("EA6").points(0).at("2026-07-05", "10:00:00"));
    }
    ContestDossier contestData() const { return contestDossier(contest.db(), contest.contest()); }
    ListDossier listData(int id) const { return listDossier(contest.db(), id, 1); }
};

TEST_F(DossierFixture, AnalysesFollowTheirOwnRulesForFlaggedQsos)
{
    const ListDossier d = listData(list);
    EXPECT_EQ(d.qsoRecords, 6);
    ASSERT_TRUE(d.longest);
    EXPECT_EQ(d.longest->indicatiu, "EA1/EA3DDD");  // the longest whatever its flags
    ASSERT_TRUE(d.bestDx);
    EXPECT_EQ(d.bestDx->indicatiu, "F6CCC");  // neither duplicate nor annulled
    QStringList top;
    for (const DxQso& q : d.top10)
        top << q.indicatiu;
    EXPECT_EQ(top, (QStringList{"F6CCC", "EA3<&>", "EA6FFF", "EC7EEE"}));
    // Valid QSOs only: JN11, JN12, JM19 and EA, F, EA6; mean of 120, 1250, 99.
    EXPECT_EQ(d.validSquares, 3);
    EXPECT_EQ(d.validCountries, 3);
    ASSERT_TRUE(d.meanDistance);
    EXPECT_NEAR(*d.meanDistance, (120 + 1250 + 99) / 3.0, 1e-9);
    // Not annulled, duplicates counted; the QSO without a square has a cell.
    QStringList squares;
    for (const Entry& e : d.squares)
        squares << e.key + ":" + QString::number(e.quants);
    EXPECT_EQ(squares, (QStringList{":1", "IM98:1", "JM19:1", "JN11:1", "JN12:1"}));
    QStringList districts;
    for (const Entry& e : d.districts)
        districts << e.key + ":" + QString::number(e.quants);
    EXPECT_EQ(districts, (QStringList{"EA3:1", "EA5:1", "EA6:1"}));  // EC7 is no district prefix
    QStringList bands;
    for (const DistanceBand& b : d.bands)
        bands << b.mensa + ":" + QString::number(b.quants);
    EXPECT_EQ(bands, (QStringList{" -  Kms.:1", "0 - 100 Kms.:1", "100 - 200 Kms.:1", "300 - 400 Kms.:1",
                                  "1200 - 1300 Kms.:1", "1900 - 2000 Kms.:1"}));
    EXPECT_EQ(contestData().locations.size(), 1);  // two parts at one place
}

TEST_F(DossierFixture, PageMatchesItsGoldenFileInBothLanguages)
{
    Sections all;
    all.log = true;
    for (int idioma : {0, 1}) {
        SCOPED_TRACE(idioma);
        const QByteArray bytes =
            pageBytes(webPageLines(contestData(), listData(list), all, idioma, "pagina1.jpg", "pagina2.jpg"));
        EXPECT_TRUE(bytes.contains("EA3&lt;&amp;&gt;"));
        EXPECT_FALSE(bytes.contains("EA3<&>"));
        EXPECT_TRUE(bytes.endsWith("</body>\r\n"));
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
        expectGolden(bytes, idioma == 0 ? "page-es.htm" : "page-ca.htm");
    }
}

TEST_F(DossierFixture, MailBodiesMatchTheirGoldenFiles)
{
    Sections all;
    all.log = true;
    const QList<ListDossier> lists{listData(list), listData(empty)};
    const QString plain = mailBody(contestData(), lists, all, false);
    EXPECT_TRUE(plain.contains("Best DX      : EA1/EA3DDD in IN53BB at 1,900 Kms.\r\n"));
    EXPECT_TRUE(plain.contains("EA3<&>"));  // plain text shows it as it stands
    expectGolden(plain.toUtf8(), "mail.txt");
    const QString html = mailBody(contestData(), lists, all, true);
    EXPECT_FALSE(html.contains('\n'));
    EXPECT_TRUE(html.contains("EA3&lt;&amp;&gt;"));
    EXPECT_TRUE(html.endsWith("</body></html>"));
    expectGolden(html.toUtf8(), "mail.html");
    EXPECT_EQ(mailSubject(contestData(), 1), QString::fromUtf8("Resum Concurso <Costa> & Montaña"));
}

TEST_F(DossierFixture, DuplicatesAndAnnulledQsosAreToldApart)
{
    // Counts that differ, and a QSO that is both, so that no mix-up of the two passes.
    const int flags = contest.list(List().title("Flags").set("REPETITS", 2).set("NULS", 1));
    contest.qso(flags, Qso().call("EA3BOTH").annulled().duplicate().points(10).at("2026-07-04", "15:00:00"));
    contest.qso(flags, Qso().call("EA3DUP").duplicate().points(10).at("2026-07-04", "15:01:00"));
    contest.qso(flags, Qso().call("EA3NUL").annulled().points(10).at("2026-07-04", "15:02:00"));
    Sections all;
    all.log = true;
    const QList<ListDossier> lists{listData(flags)};

    const QString mail = mailBody(contestData(), lists, all, false);
    EXPECT_TRUE(mail.contains("Duplicados   : 2\r\nNulos        : 1\r\n")) << mail.toStdString();
    const QStringList mailLines = mail.split("\r\n");
    struct Row {
        QString call, mailStatus, webCell;
    };
    const Row rows[] = {{"EA3BOTH", "  Repe.", "Nulo"}, {"EA3DUP", "  Repe.", "Repe."}, {"EA3NUL", "   Nulo", "Nulo"}};

    const QStringList page = webPageLines(contestData(), listData(flags), all, 0, "p1.jpg", "p2.jpg");
    EXPECT_TRUE(page.contains("<p align=center><font color=#000000 size=4>3 QSO's, 2 duplicados, 1 nulos.<br>"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call.toStdString());
        QStringList mailRow;  // the log's row, not the best DX line
        for (const QString& line : mailLines.filter(r.call))
            if (line.startsWith("| "))
                mailRow << line;
        ASSERT_EQ(mailRow.size(), 1);
        EXPECT_TRUE(mailRow[0].endsWith("| " + r.mailStatus + " | ")) << mailRow[0].toStdString();
        // The row of the page: seven cells from "<tr>" to "</tr>", the points last.
        const qsizetype call = page.indexOf("<td align=left width=20%><font size=2>" + r.call + "</font></td>");
        ASSERT_GE(call, 3);
        EXPECT_EQ(page[call - 3], "<tr>");
        EXPECT_EQ(page[call + 4], "<td align=right width=10%><font size=2>" + r.webCell + "</font></td>");
        EXPECT_EQ(page[call + 5], "</tr>");
    }
}

TEST_F(DossierFixture, EmptyListKeepsOnlyTheSectionsThatNeedNoRows)
{
    Sections all;
    all.log = true;
    const QStringList lines = webPageLines(contestData(), listData(empty), all, 0, "e1.jpg", "e2.jpg");
    EXPECT_TRUE(lines.contains("<p align=center><font color=#000000 size=4>0 QSO's, 0 duplicados, 0 nulos.<br>"));
    EXPECT_TRUE(lines.contains("</font></p>"));
    EXPECT_FALSE(lines.join('\n').contains("Top 10 DX"));
    EXPECT_FALSE(lines.join('\n').contains("Log de QSOs"));
    EXPECT_EQ(lines.count("<td align=center width=10%>&nbsp;</td>"), 10);  // the empty districts row
    EXPECT_TRUE(lines.contains("<p align=center><img src=e2.jpg width = 599 height = 360></p>"));
}

TEST(DossierWebPath, OnlyTheFileNameIsLowerCasedAndAPageAlwaysHasAnExtension)
{
    struct Case {
        const char* chosen;
        const char* folder;
        const char* file;
        const char* base;
    } cases[] = {
        {"/tmp/Web/A.B.HTM", "/tmp/Web", "a.b.htm", "a"},
        {"/tmp/Web/Resumen", "/tmp/Web", "resumen.htm", "resumen"},  // the page's own extension when none was typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const PagePath p = pagePath(c.chosen);
        EXPECT_EQ(p.folder, c.folder);
        EXPECT_EQ(p.fileName, c.file);
        EXPECT_EQ(p.baseName, c.base);
        EXPECT_EQ(p.picture(2), QString(c.base) + "2.jpg");
    }
}

TEST_F(DossierFixture, WritingNamesPicturesAfterThePageAndCopiesTheBackground)
{
    QTemporaryDir out;
    QFile fondo(ProgramFolder::file("fondo.jpg"));
    ASSERT_TRUE(fondo.open(QIODevice::WriteOnly));
    fondo.write("background");
    fondo.close();
    const auto writes = [](const QByteArray& content) {
        return [content](int, const QString& target, QString*) {
            QFile f(target);
            return f.open(QIODevice::WriteOnly) && f.write(content) > 0;
        };
    };
    const PictureMaker fails = [](int, const QString&, QString* why) {
        *why = "no picture";
        return false;
    };
    // A stale picture of an earlier run is never left to stand for a failed one.
    QFile stale(out.filePath("sum2.jpg"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    QString error;
    const PagePath page = pagePath(out.filePath("Sum.Web.HTM"));
    const QString report = writeWebPage(contestData(), listData(list), Sections(), 0, page, writes("map"), fails, &error);
    ASSERT_FALSE(report.isEmpty()) << error.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath("sum.web.htm")));
    EXPECT_EQ(readBytes(out.filePath("sum1.jpg")), "map");
    EXPECT_FALSE(QFile::exists(out.filePath("sum2.jpg")));
    EXPECT_EQ(readBytes(out.filePath("fondo.jpg")), "background");
    EXPECT_TRUE(report.contains("Se ha generado la imagen sum1.jpg con una imagen."));
    EXPECT_TRUE(report.contains("sum2.jpg: no picture"));
    EXPECT_TRUE(report.contains(out.filePath("sum.web.htm")));
}

TEST_F(DossierFixture, APageOfAFreshInstallationHasItsBackgroundBesideIt)
{
    ShippedFiles::layOut(ProgramFolder::path());
    QTemporaryDir out;
    QString error;
    const PagePath page = pagePath(out.filePath("resumen.htm"));
    const QString report = writeWebPage(contestData(), listData(list), Sections(), 1, page, {}, {}, &error);
    ASSERT_FALSE(report.isEmpty()) << error.toStdString();
    EXPECT_TRUE(readBytes(page.path()).contains("<body background=fondo.jpg "));
    EXPECT_TRUE(report.contains("S'ha generat la imatge fondo.jpg amb el fons de la pàgina."));
    const QByteArray copied = readBytes(out.filePath("fondo.jpg"));
    EXPECT_EQ(copied, readBytes(":/kx/shipped/fondo.jpg"));
    EXPECT_FALSE(QImage::fromData(copied, "JPG").isNull());
}

// What a page would replace beside it: its pictures, and a background that
// is not the program's own, a link of either kind included.
TEST_F(DossierFixture, TheFilesAPageWouldReplace)
{
    QFile fondo(ProgramFolder::file("fondo.jpg"));
    ASSERT_TRUE(fondo.open(QIODevice::WriteOnly));
    fondo.write("background");
    fondo.close();
    struct Case {
        const char* name;
        QStringList present;        // files beside the page, "the user's"
        QByteArray background;      // fondo.jpg beside the page; "" for none, "link" for a dangling link
        bool chart;
        QStringList replaced;
    };
    const QList<Case> cases = {
        {"nothing there", {}, "", true, {}},
        {"both pictures", {"sum1.jpg", "sum2.jpg"}, "", true, {"sum1.jpg", "sum2.jpg"}},
        {"the map alone is made", {"sum1.jpg", "sum2.jpg"}, "", false, {"sum1.jpg"}},
        {"the same background", {}, "background", true, {}},
        {"another background", {}, "mine", true, {"fondo.jpg"}},
        {"a dangling link", {}, "link", true, {"fondo.jpg"}},
        // A link is replaced by a file of its own even when what it points
        // at holds the same picture.
        {"a link to the same background", {}, "same link", true, {"fondo.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        for (const QString& name : c.present) {
            QFile f(out.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's");
        }
        QTemporaryDir elsewhere;
        if (c.background == "link") {
            ASSERT_TRUE(QFile::link(out.filePath("gone"), out.filePath("fondo.jpg")));
        } else if (c.background == "same link") {
            QFile t(elsewhere.filePath("fondo.jpg"));
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("background");
            t.close();
            ASSERT_TRUE(QFile::link(t.fileName(), out.filePath("fondo.jpg")));
        } else if (!c.background.isEmpty()) {
            QFile f(out.filePath("fondo.jpg"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.background);
        }
        Sections sections;
        sections.chart = c.chart;
        QStringList expected;
        for (const QString& name : c.replaced)
            expected << out.filePath(name);
        EXPECT_EQ(filesReplaced(pagePath(out.filePath("Sum.htm")), sections), expected);
    }
}

// A background beside the page that is a link to a file elsewhere holding
// the same picture becomes a file of the page's own; the file it pointed at
// stays as it was.
TEST_F(DossierFixture, ABackgroundLinkBecomesAFileEvenToTheSamePicture)
{
    QFile fondo(ProgramFolder::file("fondo.jpg"));
    ASSERT_TRUE(fondo.open(QIODevice::WriteOnly));
    fondo.write("background");
    fondo.close();
    QTemporaryDir out, elsewhere;
    QFile target(elsewhere.filePath("theirs.jpg"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("background");
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), out.filePath("fondo.jpg")));
    Sections none;
    none.map = none.chart = false;
    QString error;
    ASSERT_FALSE(writeWebPage(contestData(), listData(list), none, 0, pagePath(out.filePath("resumen.htm")), {}, {},
                              &error).isEmpty())
        << error.toStdString();
    EXPECT_FALSE(QFileInfo(out.filePath("fondo.jpg")).isSymLink());
    EXPECT_EQ(readBytes(out.filePath("fondo.jpg")), "background");
    EXPECT_EQ(readBytes(target.fileName()), "background");
}

// A link standing at the page's name, to nothing or to a file elsewhere, is
// replaced by the page itself: the page is never written through it.
TEST_F(DossierFixture, APageIsNeverWrittenThroughALink)
{
    for (const bool targetExists : {false, true}) {
        SCOPED_TRACE(targetExists);
        QTemporaryDir out, elsewhere;
        const QString target = elsewhere.filePath("victim.htm");
        if (targetExists) {
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("the user's own");
        }
        const PagePath page = pagePath(out.filePath("resumen.htm"));
        ASSERT_TRUE(QFile::link(target, page.path()));
        QString error;
        Sections none;
        none.map = none.chart = false;
        ASSERT_FALSE(writeWebPage(contestData(), listData(list), none, 0, page, {}, {}, &error).isEmpty())
            << error.toStdString();
        EXPECT_FALSE(QFileInfo(page.path()).isSymLink());
        EXPECT_TRUE(readBytes(page.path()).contains("<body background=fondo.jpg "));
        EXPECT_EQ(readBytes(target), targetExists ? QByteArray("the user's own") : QByteArray());
        EXPECT_EQ(QFileInfo::exists(target), targetExists);
    }
}

// A pipe, a link to a device, a folder or a file too large, at the name of
// the background beside the page or of the program's own (whose folder may
// be another station's): the page is written at once, in bounded memory.
// Beside the page the program's picture takes that place where it can; the
// program's own is never copied then; either failure is told, never told
// as a background made.
TEST_F(DossierFixture, ABackgroundThatIsNoFileNeitherHoldsNorGrowsThePage)
{
    const QString fondo = ProgramFolder::file("fondo.jpg");
    const auto clear = [](const QString& path) {
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        clearPath(path);
    };
    for (const test::NotAFileCase& c : test::notAFileCases()) {
        for (const bool beside : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (beside ? " beside the page" : " in the program folder"));
            QTemporaryDir out;
            const QString copy = out.filePath("fondo.jpg");
            clear(fondo);
            if (beside) {
                QFile f(fondo);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("background");
                f.close();
                test::placeNotAFile(copy, c.kind);
            } else {
                test::placeNotAFile(fondo, c.kind);
            }
            const PagePath page = pagePath(out.filePath("resumen.htm"));
            Sections none;
            none.map = none.chart = false;
            const test::PeakMemory memory;
            const QStringList replaced = filesReplaced(page, none);
            QString error;
            const QString report = writeWebPage(contestData(), listData(list), none, 0, page, {}, {}, &error);
            EXPECT_LT(memory.growthMb(), 100);
            ASSERT_FALSE(report.isEmpty()) << error.toStdString();
            EXPECT_TRUE(readBytes(page.path()).contains("<body background=fondo.jpg "));
            const bool made = beside && c.kind != test::NotAFile::Folder;
            EXPECT_EQ(report.contains("Se ha generado la imagen fondo.jpg"), made) << report.toStdString();
            EXPECT_EQ(report.contains("No se ha podido generar:\nfondo.jpg: "), !made) << report.toStdString();
            EXPECT_EQ(replaced, beside ? QStringList{copy} : QStringList{});
            if (made) {
                EXPECT_FALSE(QFileInfo(copy).isSymLink());
                EXPECT_EQ(readBytes(copy), "background");
            }
            if (!beside) {
                EXPECT_FALSE(pathTaken(copy));
            }
        }
    }
    clear(fondo);
}

}  // namespace
