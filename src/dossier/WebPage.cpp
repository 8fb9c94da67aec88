/*
 * Builds one list's dossier as an HTML page and puts it on disk with its pictures and background
 * image. pagePath turns the chosen name into the folder and names that filesReplaced and
 * writeWebPage share. filesReplaced looks for what already stands under the picture and background
 * names; writeWebPage then makes the pictures, writes the page from webPageLines and pageBytes,
 * and copies the background last. Both number the pictures and judge the background by the same
 * steps, so a change to one has to be made in the other. A page that cannot be written ends the
 * work, while a failed picture or background is named in the report.
 */
#include "dossier/WebPage.h"

#include "schema/ProgramFolder.h"
#include "shell/Formats.h"
#include "shell/InputFiles.h"
#include "shell/OutputFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace kx::dossier {

namespace {

const QString kQuote = QStringLiteral("\"");
// Leaves the td and font elements open; each use adds the entry and then closes both.
const QString kCell = QStringLiteral("<td align=center width=10%><font size=2>");
// Complete in itself, unlike kCell. The non-breaking space gives the blank cell some content, at
// the same tenth of the width.
const QString kFiller = QStringLiteral("<td align=center width=10%>&nbsp;</td>");

// The text goes in as it stands, without htmlText, so callers pass fixed titles and not data from
// the contest.
QString heading(const QString& text)
{
    return QStringLiteral("<p align=left><font color=#0000FF size=4><u>") + text + QStringLiteral("</u></font></p>");
}

QString entryText(const Entry& e)
{
    // The key is escaped because it comes from the data. A key JN11 with quants 7 reads JN11 (7).
    return htmlText(e.key) + QStringLiteral(" (") + QString::number(e.quants) + QStringLiteral(")");
}

// Ten cells to a row, the last row filled up with blank cells.
void tenCellGrid(QStringList& out, const QList<Entry>& entries)
{
    // Counts the cells written, blank ones included; its remainder by ten decides where rows open
    // and close. With 23 entries, rows open at 0, 10 and 20, and seven blanks bring the count to
    // 30, which closes the third row.
    int cell = 0;
    // Has to run after the count goes up: at 10 or 20 the row is full, whereas before the first
    // cell the same test would close a row that was never opened.
    const auto close = [&] {
        if (cell % 10 == 0)
            out << QStringLiteral("</tr>");
    };
    for (const Entry& e : entries) {
        if (cell % 10 == 0)
            out << QStringLiteral("<tr>");
        ++cell;
        out << kCell + entryText(e) + QStringLiteral("</font></td>");
        close();
    }
    // Does nothing when the count is already a multiple of ten, so a full last row gets no blank
    // row after it and an empty list gets no row at all.
    while (cell % 10 != 0) {
        ++cell;
        out << kFiller;
        close();
    }
}

QString grouped(const QVariant& v) { return formatNumber(v.toDouble(), u"#,###"); }

}  // namespace


// Each ticked section appends its own block, in a fixed order. No file is touched here: the
// picture names are used as given, whether or not the pictures exist.
QStringList webPageLines(const ContestDossier& contest, const ListDossier& list, const Sections& sections,
                         int idioma, const QString& mapPicture, const QString& chartPicture)
{
    // An idioma of 0 gives Spanish and any other value Catalan. The literals are decoded as UTF-8,
    // or the accented letters would come out wrong.
    const auto tr = [idioma](const char* es, const char* ca) {
        return QString::fromUtf8(idioma == 0 ? es : ca);
    };
    // Escaped once here because the name appears both in the page title and in the body.
    const QString name = htmlText(contest.denominacio);
    const QString title = htmlText(list.titol);
    QStringList out;
    out << QStringLiteral("<html>") << QString() << QStringLiteral("<head>")
        << QStringLiteral("<meta http-equiv=") + kQuote + QStringLiteral("Content-Type") + kQuote
               + QStringLiteral("content=") + kQuote + QStringLiteral("text/html; charset=iso-8859-1") + kQuote
               + QStringLiteral(">")
        << QStringLiteral("<meta name=") + kQuote + QStringLiteral("GENERATOR") + kQuote + QStringLiteral(" content=")
               + kQuote + QStringLiteral("Microsoft FrontPage Express 2.0") + kQuote + QStringLiteral(">")
        << tr("<title>Resumen ", "<title>Resum ") + name + QStringLiteral("</title>") << QStringLiteral("</head>")
        << QString() << QStringLiteral("<body background=fondo.jpg bgcolor=#FFFFFF>") << QString()
        << QStringLiteral("<p align=center><font color=#004000 size=5>") + name + QStringLiteral("</font><br>")
        << QStringLiteral("<font color=#FF0000 size=6><strong>") + title + QStringLiteral("</strong></font><br>");
    for (const Location& l : contest.locations) {
        QString text = htmlText(l.locator) + QStringLiteral(" - ") + htmlText(l.nom);
        // An altitude of zero or less is left out. Both branches close the font element that the
        // output line after them opens.
        if (l.altitud > 0)
            text += QStringLiteral(" - ") + formatNumber(double(l.altitud), u"#,###") + QStringLiteral("m.</font>");
        else
            text += QStringLiteral("</font>");
        out << QStringLiteral("<font color=#000080 size=4>") + text + QStringLiteral("<br>");
    }
    // Closes the paragraph opened before the contest name, which has stayed open across the
    // location lines.
    out << QString() << QStringLiteral("<hr color=#000000>") << QStringLiteral("</p>");

    if (sections.summary) {
        out << tr("<p align=left><font color=#0000FF size=4><u>RESUMEN GENERAL:</u></font></p>",
                  "<p align=left><font color=#0000FF size=4><u>RESUM GENERAL:</u></font></p>")
            << QString()
            << QStringLiteral("<p align=center><font color=#000000 size=4>") + QString::number(list.qsoRecords)
                   + QStringLiteral(" QSO's, ") + QString::number(list.repetits) + tr(" duplicados, ", " duplicats, ")
                   + QString::number(list.nuls) + tr(" nulos.", " nuls.") + QStringLiteral("<br>");
        // The paragraph and font opened with the counts are still open here, so each branch has to
        // close them, with or without a longest contact.
        if (list.longest) {
            out << tr("Mejor DX, ", "Millor DX, ") + htmlText(list.longest->indicatiu) + QStringLiteral(" en ")
                       + htmlText(list.longest->locator) + QStringLiteral(" a ") + grouped(list.longest->qrb)
                       + QStringLiteral(" Kms.</font>")
                << QStringLiteral("</p>");
        } else {
            out << QStringLiteral("</font></p>");
        }
        // The score is shown as the list holds it; it is not worked out again from the points and
        // multipliers printed before it.
        const QString final = formatNumber(double(list.puntuacioFinal), u"#,###");
        // With zero multipliers the score stands alone. Otherwise the points and the multipliers
        // come first as a product, and the stored score follows the equals sign in red.
        if (list.multiplicadors == 0) {
            out << QStringLiteral("<p align=center><font color=#FF0000 size=5>") + final + QStringLiteral("</font></p>");
        } else {
            out << QStringLiteral("<p align=center><font color=#000000 size=4>")
                       + formatNumber(double(list.sumaPunts), u"#,###") + tr(" puntos X ", " punts X ")
                       + QString::number(list.multiplicadors) + QStringLiteral(" multip. = </font>")
                << QStringLiteral("<font color=#FF0000 size=5>") + final
                       + tr(" puntos.</font></p>", " punts.</font></p>");
        }
    }
    // The number after the title counts the entries, not their quants added up: three squares with
    // 5, 2 and 1 give 3.
    if (sections.squares && !list.squares.isEmpty()) {
        out << tr("<p align=left><font color=#0000FF size=4><u>Locators trabajados:</u> ",
                  "<p align=left><font color=#0000FF size=4><u>Locators treballats:</u> ")
                   + QString::number(list.squares.size()) + QStringLiteral("</font></p>")
            << QStringLiteral("<div align=center><center>") << QStringLiteral("<table border=0 width=100%>");
        tenCellGrid(out, list.squares);
        out << QStringLiteral("</table>") << QStringLiteral("</center></div>");
    }
    // Depends on the number of QSO records and not on top10 itself, so a list with records but an
    // empty top10 still gets the title.
    if (sections.top10 && list.qsoRecords > 0) {
        out << heading(QStringLiteral("Top 10 DX")) << QStringLiteral("<div align=center><center>")
            << QStringLiteral("<table border=0 width=60%>");
        // Ranks follow the order of list.top10, which is not sorted here; the increment comes
        // before use, so the first row is 1.
        int rank = 0;
        for (const DxQso& q : list.top10) {
            out << QStringLiteral("<tr>")
                << QStringLiteral("<td align=right width=5%>") + QString::number(++rank) + QStringLiteral(".</td>")
                << QStringLiteral("<td width=20%>") + htmlText(q.indicatiu) + QStringLiteral("</td>")
                << QStringLiteral("<td align=center width=20%>") + htmlText(q.locator) + QStringLiteral("</td>")
                << QStringLiteral("<td align=right width=20%>") + grouped(q.qrb) + QStringLiteral(" Kms.</td>")
                << QStringLiteral("<td align=center width=20%>") + formatDate(q.data) + QStringLiteral("</td>")
                << QStringLiteral("<td align=center width=15%>") + formatTime(q.hora) + QStringLiteral("</td>")
                << QStringLiteral("</tr>");
        }
        out << QStringLiteral("</table>") << QStringLiteral("</center></div>");
    }
    if (sections.countries && !list.countries.isEmpty()) {
        out << tr("<p align=left><font color=#0000FF size=4><u>DXCC trabajados:</u> ",
                  "<p align=left><font color=#0000FF size=4><u>DXCC treballats:</u> ")
                   + QString::number(list.countries.size()) + QStringLiteral("</font></p>")
            << QStringLiteral("<div align=center><center>") << QStringLiteral("<table border=0 width=100%>");
        tenCellGrid(out, list.countries);
        out << QStringLiteral("</table>") << QStringLiteral("</center></div>");
    }
    // Unlike squares, countries and bands, this section is not skipped for an empty list: its
    // title appears whenever it is ticked.
    if (sections.districts) {
        out << heading(tr("Distritos EA:", "Districtes EA:")) << QStringLiteral("<div align=center><center>")
            << QStringLiteral("<table border=0 width=100%>");
        // One row of ten cells; more than ten districts cannot occur.
        if (!list.districts.isEmpty())
            out << QStringLiteral("<tr>");
        for (const Entry& e : list.districts)
            out << kCell + entryText(e) + QStringLiteral("</font></td>");
        // Starts from the number of districts already written: four districts leave six blanks,
        // ten leave none.
        for (qsizetype cell = list.districts.size(); cell < 10; ++cell)
            out << kFiller;
        out << QStringLiteral("</table>") << QStringLiteral("</center></div>");
    }
    if (sections.bands && !list.bands.isEmpty()) {
        out << heading(tr("Distancias", "Distàncies")) << QStringLiteral("<div align=center><center>")
            << QStringLiteral("<table border=0 width=25%>");
        for (const DistanceBand& b : list.bands)
            out << QStringLiteral("<tr>") << QStringLiteral("<td width=50%>") + b.mensa + QStringLiteral("</td>")
                << QStringLiteral("<td align=center width=50%>") + QString::number(b.quants) + QStringLiteral("</td>")
                << QStringLiteral("</tr>");
        out << QStringLiteral("</table>") << QStringLiteral("</center></div>");
    }
    // The size is fixed, so a picture of other proportions is stretched to 599 by 360.
    const auto picture = [&](const QString& name) {
        return QStringLiteral("<p align=center><img src=") + htmlText(name)
            + QStringLiteral(" width = 599 height = 360></p>");
    };
    // writeWebPage fills this name under the same flag; another condition here could give an image
    // without a name.
    if (sections.map)
        out << heading(tr("QTHs trabajados", "QTHs treballats")) << picture(mapPicture);
    if (sections.chart)
        out << heading(tr("Gráfico de actividad", "Gràfica d'activitat")) << picture(chartPicture);
    if (sections.log && !list.log.isEmpty()) {
        // The seven header widths, 15, 10, 20, 15, 15, 15 and 10, add up to 100 and are repeated
        // in the rows below, so the two sets change together.
        out << heading(QStringLiteral("Log de QSOs")) << QString() << QStringLiteral("<div align=center><center>")
            << QStringLiteral("<table border=0 width =70%>") << QStringLiteral("<tr>")
            << QStringLiteral("<td align=center width=15%><font size=2><strong>Fecha</strong></font></td>")
            << QStringLiteral("<td align=center width=10%><font size=2><strong>Hora</strong></font></td>")
            << QStringLiteral("<td align=center width=20%><font size=2><strong>INDICATIVO</strong></font></td>")
            << QStringLiteral("<td align=center width=15%><font size=2><strong>Control env.</strong></font></td>")
            << QStringLiteral("<td align=center width=15%><font size=2><strong>Control rec.</strong></font></td>")
            << QStringLiteral("<td align=center width=15%><font size=2><strong>QTH</strong></font></td>")
            << QStringLiteral("<td align=center width=10%><font size=2><strong>Puntos</strong></font></td>")
            << QStringLiteral("</tr>");
        const QString end = QStringLiteral("</font></td>");
        for (const LogRow& r : list.log) {
            // A QSO both annulled and duplicate shows one cell, "Nulo", so
            // that every row keeps the header's seven cells.
            const QString points = r.nul ? QStringLiteral("Nulo")
                : r.repetit              ? QStringLiteral("Repe.")
                                         : formatNumber(double(r.punts), u"#,##0");
            out << QStringLiteral("<tr>")
                << QStringLiteral("<td align=center width=15%><font size=2>") + formatDate(r.data) + end
                << QStringLiteral("<td align=center width=10%><font size=2>") + formatTime(r.hora) + end
                << QStringLiteral("<td align=left width=20%><font size=2>") + htmlText(r.indicatiu) + end
                << QStringLiteral("<td align=center width=15%><font size=2>") + htmlText(r.rstEnviat)
                       + QStringLiteral(" ") + htmlText(r.controlEnviat) + end
                << QStringLiteral("<td align=center width=15%><font size=2>") + htmlText(r.rstRebut)
                       + QStringLiteral(" ") + htmlText(r.controlRebut) + end
                << QStringLiteral("<td align=center width=15%><font size=2>") + htmlText(r.locator) + end
                << QStringLiteral("<td align=right width=10%><font size=2>") + points + end << QStringLiteral("</tr>");
        }
        out << QStringLiteral("</table>") << QStringLiteral("</center></div>");
    }
    // The visible text drops the scheme, but the link keeps it: without it a browser would take
    // the address for a path relative to the page.
    QString bare = MakerAddress;
    bare.remove(QStringLiteral("http://"));
    out << QString::fromUtf8("<p align=center><font size=2>Página generada automáticamente por Kestrelog, programa "
                             "para la gestión de concursos V-UHF<br></font>")
        << QStringLiteral("<a href=") + MakerAddress + QStringLiteral("><font size=2>") + bare
               + QStringLiteral("</font></a></p>")
        << QStringLiteral("</body>");
    return out;
}

// The page's meta line declares iso-8859-1, so the encoding here must agree with it. Characters
// outside Latin-1 are lost in the conversion, which does not report them.
QByteArray pageBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toLatin1() + "\r\n";
    return out;
}

QString PagePath::path() const { return QDir(folder).filePath(fileName); }

// Lower case matches the page's own name, which matters on servers that tell case apart. Base name
// juliol with number 2 gives juliol2.jpg.
QString PagePath::picture(int number) const
{
    return (baseName + QString::number(number) + QStringLiteral(".jpg")).toLower();
}

PagePath pagePath(const QString& chosen)
{
    // A relative choice is resolved now, so the folder stays the same if the current directory
    // changes later. Web/Juliol.Final.HTM gives the file juliol.final.htm with base name juliol;
    // Web/Log gives log.htm with base name log.
    const QFileInfo info(chosen);
    PagePath p;
    p.folder = info.absolutePath();
    p.fileName = info.fileName().toLower();
    // A name typed without extension would give a page no browser opens as one.
    if (!p.fileName.contains(QLatin1Char('.')))
        p.fileName += QStringLiteral(".htm");
    p.baseName = p.fileName.section(QLatin1Char('.'), 0, 0);
    return p;
}

namespace {

// The program's background, and its copy beside the page when one is made
// (not when the page lies beside the program's own).
QString backgroundCopy(const PagePath& page, QString* fondo)
{
    *fondo = ProgramFolder::file(QStringLiteral("fondo.jpg"));
    const QString copy = QDir(page.folder).filePath(QStringLiteral("fondo.jpg"));
    // A path that does not exist has an empty canonical form. The existence test therefore comes
    // first: with both files missing, the two empty forms would count as the same file. With just
    // the copy missing they differ, and the copy is wanted.
    if (!QFile::exists(*fondo) || QFileInfo(*fondo).canonicalFilePath() == QFileInfo(copy).canonicalFilePath())
        return {};
    return copy;
}

// Both names may stand for anything (the program folder may be another
// station's, the page's folder anyone's): a pipe, a device or a link must
// neither hold the page nor be read without end.
std::optional<QByteArray> background(const QString& fondo, QString* why = nullptr, int idioma = 0)
{
    // The exception stops here, so callers test for a missing value instead. filesReplaced passes
    // no why, as it has nobody to tell the reason.
    try {
        return readInputFile(fondo);
    } catch (const InputFileError& e) {
        if (why)
            *why = idioma == 0 ? e.spanish : e.catalan;
        return std::nullopt;
    }
}

// The same picture already beside the page, as a file of its own.
bool sameBackground(const QString& copy, const QByteArray& picture)
{
    // A link counts as different even when it leads to the same picture, so that it gets replaced
    // by a real file.
    if (QFileInfo(copy).isSymLink())
        return false;
    // A copy that is missing or cannot be read counts as different, which sends the caller on to
    // replace it.
    try {
        return readInputFile(copy, picture.size()) == picture;
    } catch (const InputFileError&) {
        return false;
    }
}

// A new file at `path`, never one reached through a link that appeared there.
bool writeNew(const QString& path, const QByteArray& bytes, int idioma, QString* why)
{
    // The name must be free before the open below, since NewOnly refuses a name already in use.
    if (!clearPath(path)) {
        const InputFileError notAFile = notARegularFile(path);
        *why = QFileInfo(path).isDir() ? (idioma == 0 ? notAFile.spanish : notAFile.catalan)
                                       : QString::fromUtf8(idioma == 0 ? "no se puede reemplazar" : "no es pot reemplaçar");
        return false;
    }
    // NewOnly makes the open fail if something takes the name after it was cleared. The flush is
    // part of the test because buffered bytes may meet a full disk only then.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(bytes) == bytes.size() && f.flush())
        return true;
    *why = f.errorString();
    // The reason is read before closing, which can reset it. The file is closed before removal
    // because some systems refuse to delete an open one, and a partly written picture must not
    // stay.
    f.close();
    QFile::remove(path);
    return false;
}

}  // namespace

QStringList filesReplaced(const PagePath& page, const Sections& sections)
{
    QStringList out;
    // Counts ticked sections only, map before chart: with both ticked the chart is number 2, with
    // the chart alone it is number 1. writeWebPage numbers them in the same way.
    int pictures = 0;
    for (const bool made : {sections.map, sections.chart}) {
        if (!made)
            continue;
        const QString picture = QDir(page.folder).filePath(page.picture(++pictures));
        if (pathTaken(picture))
            out << picture;
    }
    QString fondo;
    const QString copy = backgroundCopy(page, &fondo);
    // An empty copy name means that no background will be written, so there is nothing to replace.
    if (copy.isEmpty() || !pathTaken(copy))
        return out;
    // When the program's picture cannot be read, writeWebPage leaves the copy alone, so it is not
    // listed here either.
    const std::optional<QByteArray> picture = background(fondo);
    if (picture && !sameBackground(copy, *picture))
        out << copy;
    return out;
}

QString writeWebPage(const ContestDossier& contest, const ListDossier& list, const Sections& sections, int idioma,
                     const PagePath& page, const PictureMaker& map, const PictureMaker& chart, QString* error)
{
    const auto tr = [idioma](const char* es, const char* ca) {
        return QString::fromUtf8(idioma == 0 ? es : ca);
    };
    // Goes up for each ticked picture even if making it fails, so the names stay the ones
    // filesReplaced looked at.
    int pictures = 0;
    QString mapName, chartName, failures;
    const auto make = [&](const PictureMaker& maker, QString& name) {
        name = page.picture(++pictures);
        const QString target = QDir(page.folder).filePath(name);
        // Cleared before the maker runs, so that an earlier picture does not pass for the new one
        // if the maker fails.
        clearPath(target);
        QString why;
        // An empty maker is tested first because calling an empty std::function throws. It counts
        // as a failure with no reason after the name.
        if (!maker || !maker(list.idLlista, target, &why))
            failures += QStringLiteral("\n") + name + QStringLiteral(": ") + why;
    };
    if (sections.map)
        make(map, mapName);
    if (sections.chart)
        make(chart, chartName);

    // QSaveFile would write to a link's target: a link at the name goes first.
    if (QFileInfo(page.path()).isSymLink())
        clearPath(page.path());
    // The bytes go to a temporary file that takes the page's name at commit, so a failure before
    // that leaves the earlier page as it was.
    QSaveFile file(page.path());
    if (!file.open(QIODevice::WriteOnly)
        || file.write(pageBytes(webPageLines(contest, list, sections, idioma, mapName, chartName))) < 0
        || !file.commit()) {
        if (error)
            *error = file.errorString();
        // The empty text is what tells the caller of the failure. Pictures already made stay on
        // disk, and the background is not attempted.
        return {};
    }

    // The background beside the page, unless the page lies in the program
    // folder itself or the same picture is there already.
    QString fondo;
    const QString copy = backgroundCopy(page, &fondo);
    bool backgroundFailed = false;
    if (!copy.isEmpty()) {
        QString why;
        const std::optional<QByteArray> picture = background(fondo, &why, idioma);
        // The order matters: without a picture nothing may be dereferenced, and a copy that
        // already matches is not written again. Failure is left for an unreadable picture or a
        // failed write.
        backgroundFailed = !picture || (!sameBackground(copy, *picture) && !writeNew(copy, *picture, idioma, &why));
        if (backgroundFailed)
            failures += QStringLiteral("\nfondo.jpg: ") + why;
    }

    QString report = QStringLiteral("Log : ") + list.titol + QStringLiteral("\n\n")
        + tr("Se ha generado la página ", "S'ha generat la pàgina ") + page.path() + QStringLiteral(".\n");
    for (int i = 1; i <= pictures; ++i)
        report += QStringLiteral("\n") + tr("Se ha generado la imagen ", "S'ha generat la imatge ") + page.baseName
            + QString::number(i) + tr(".jpg con una imagen.", ".jpg amb una imatge.");
    if (!backgroundFailed)
        report += QStringLiteral("\n\n")
            + tr("Se ha generado la imagen fondo.jpg con el fondo de la página.",
                 "S'ha generat la imatge fondo.jpg amb el fons de la pàgina.");
    // Each failure starts with its own line break, so the collected text can follow the title
    // directly, one name and reason to a line.
    if (!failures.isEmpty())
        report += QStringLiteral("\n\n") + tr("No se ha podido generar:", "No s'ha pogut generar:") + failures;
    return report;
}

}  // namespace kx::dossier
