#pragma once

#include "schema/Database.h"
#include "shell/ProgramState.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kx {

// The version this program stamps into the logging database and shows in
// the main window's caption.
struct ProgramVersion {
    int major = 2;
    int minor = 17;
};
inline constexpr ProgramVersion kProgramVersion{2, 17};

// What the main window's start-up does to the program folder and the
// databases, one routine per step, in the order the window calls them.
namespace startup {

// "2.17"; the minor number is written without leading zeros ("2.5").
QString versionText(ProgramVersion v);
// The main window's caption for a version.
QString mainCaption(ProgramVersion v);
// The caption of a station logging into another station's `folder`, in the
// interface language `idioma`.
QString connectedCaption(const QString& folder, int idioma);

// Takes the program folder `folder` for this run: false while another run
// of the program started from it holds it. The system lets go as the
// process ends, however it ends, so a run killed is no obstacle to the next.
// A folder where the mark cannot be made is taken.
bool takeProgramFolder(const QString& folder);
// What a second run started from a program folder in use is told, in the
// language `idioma`.
QString secondRunText(const QString& folder, int idioma);

// Program-wide values set before anything is read.
void resetState(ProgramState& s);

// Makes the program folder the process's current folder, so relative
// file names ("Default.txt", "Ultim.txt") resolve there.
void makeProgramFolderCurrent();

// Gives table Dates its one row (all fields empty) when it has none.
void ensureDatesRow(const Database& contest);

// The stored interface language (0 Spanish, 1 Catalan); Spanish when the
// table holds no row or a value other than 1.
int readLanguage(const Database& extres);
// What the user is told when databases of the program folder cannot be
// read, in the language `idioma`: which ones, and what to do.
QString damagedDatabasesText(const QStringList& files, const QString& folder, int idioma);

// Writes the running version into the one row of Versio, adding the row
// when the table is empty. The stored value is not compared.
void stampVersion(const Database& contest, ProgramVersion v);

// The background picture "KXFondo.jpg" of the program folder, or "".
QString backgroundPicture();

// Creates the missing sub-folders Export, Temp, Web, MP3 and VoiceKeyer of
// the program folder and returns the names it created. A VoiceKeyer folder
// made just now receives copies of the roger-beep sounds found beside the
// program; an existing one is left alone.
QStringList makeSubFolders();

// Creates the station address book Indicatius when the database lacks it.
void ensureAddressBook(const Database& contest);
// Creates SerialHolds, the numbers the stations of a shared folder hold for
// their next QSOs, when a folder made before it lacks it.
void ensureSerialHolds(const Database& contest);

// Gives the databases of a folder an earlier build made the tables and
// indexes this one added since, and the row of Dates, and drops the indexes
// this one no longer makes. A station joining the folder does as one
// starting there does, whichever comes first.
void completeDatabases(const Database& contest, const Database& extres);

// Fills the band tables: band in MHz as text, and its ADIF band or EDI label.
void buildBandTables(ProgramState& s);
// The name the table gives a band written in MHz, or "" when it has none.
QString bandName(const QList<QPair<QString, QString>>& table, const QString& mhz);

// The program clock's offset (DIF of table Dates, in days), or a null value.
QVariant clockOffset(const Database& contest);

struct ClockTexts {
    QString date;  // "DD/MM/YY"
    QString time;  // "HH:MM"
};
// The status bar's date and time: `now` shifted back by the offset in days.
ClockTexts clockTexts(const QDateTime& now, const QVariant& offsetDays);

}  // namespace startup
}  // namespace kx
