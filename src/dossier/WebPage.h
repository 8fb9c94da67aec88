#pragma once

#include "dossier/DossierData.h"
#include "shell/TextRoutines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kx::dossier {

// Which sections a list's dossier holds, as ticked in the dossier window.
struct Sections {
    bool summary = true, top10 = true, squares = true, countries = true, districts = true, bands = true;
    bool map = true, chart = true, log = false;
};

// The maker's web address of the page footer.
inline const QString MakerAddress = QStringLiteral("http://www.kestrelog.org");


// The lines of one list's web page. `mapPicture` and `chartPicture` are the
// picture names the page shows (used when their section is ticked).
QStringList webPageLines(const ContestDossier& contest, const ListDossier& list, const Sections& sections,
                         int idioma, const QString& mapPicture, const QString& chartPicture);

// The lines as the file holds them: ISO-8859-1, each ended by CR LF.
QByteArray pageBytes(const QStringList& lines);

// Where a page and its pictures go: only the file name is taken in lower
// case, and gets ".htm" when it has no extension; the base name is the file
// name up to its first ".".
struct PagePath {
    QString folder, fileName, baseName;
    QString path() const;
    QString picture(int number) const;  // base name, number, ".jpg"
};
PagePath pagePath(const QString& chosen);

// Makes one picture of a list into `target`; false (with a reason) when no
// fresh picture was made, so that no stale one is ever used.
using PictureMaker = std::function<bool(int idLlista, const QString& target, QString* error)>;

// What already stands beside the page under the names of its pictures and
// of its background copy, in the order they are written: what writing the
// page would replace. A background that holds the program's own is left out.
QStringList filesReplaced(const PagePath& page, const Sections& sections);

// Writes one list's page, its pictures and the background copy; the caller
// has asked about every file of filesReplaced. Returns the
// report text, or an empty text with `error` set when the page could not be
// written. Picture failures are named in the report.
QString writeWebPage(const ContestDossier& contest, const ListDossier& list, const Sections& sections, int idioma,
                     const PagePath& page, const PictureMaker& map, const PictureMaker& chart, QString* error);

}  // namespace kx::dossier
