#pragma once

#include "exchange/EdiImport.h"   // ImportError
#include "schema/Database.h"
#include "scoring/Recount.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kx {

// One TACLog band log file (".DAT" or ".SSI") as read: its key lines and, in
// a ".DAT" file, the records after the line "[QSORECORDS]". The files are
// Windows-1252 text; lines end at CR, with or without LF.
struct TacLogFile {
    bool exists = false;
    QList<QPair<QString, QString>> keys;   // the text before "=", the text after it (at most 500 characters)
    bool hasSection = false;
    QList<QStringList> records;            // each record split at ";"

    // The value of the first line whose key (the text before "=") equals
    // `key` without regard to case; "" when there is none.
    QString value(const QString& key) const;
};

// An absent file reads as `exists` false with nothing in it; a file that
// exists but cannot be read (not a regular file, too large) throws
// ImportError. Text with a byte-order mark, or UTF-16 without one, is read
// as such.
TacLogFile readTacLog(const QString& path);
// `LlegirPart`: the value of one key of one file, "" when absent.
QString LlegirPart(const QString& key, const QString& file);
// The leading number of a value ("12.5 km" is 12.5); 0 when there is none.
double tacNumber(const QString& value);

// One contest found in a TACLog folder: its band logs in scan order.
struct TacContest {
    QString id;            // six characters, YYMMDD
    QString denominacio;   // "Contest ???" when no band log names it
    QStringList bands;     // MHz as text ("" for the "@" letter)
    QStringList paths;     // the band logs' ".DAT" files
    QStringList calls;     // their OWNCALL values
};

// The band of a band folder name such as "TL_C_144" ("144"); a null text when
// the name is no band folder or its letter is outside "@" to "N".
QString tacBandOfFolder(const QString& folderName);
// The contests of a TACLog folder, by key; contests without any callsign are
// left out. A band log that cannot be read is left out too, its message in
// `unread` when given.
QList<TacContest> scanTacFolder(const QString& folder, QStringList* unread = nullptr);
// The work table `ImportTAC` of Extres.mdb: emptied and refilled, and read back by key.
void storeTacContests(const Database& extres, const QList<TacContest>& contests);
QList<TacContest> readTacContests(const Database& extres);
// The date a contest key names (two-digit years 00 to 29 are 20xx); invalid when it names none.
QDate tacKeyDate(const QString& id);
// The contest list's line: "2004 MAR 15    name - EA3XX en 144 Mhz., ...".
QString tacListEntry(const TacContest& contest, int idioma);

// Imports one contest into Contest.mdb in one transaction and recounts it.
// Returns its NUM CONTEST and leaves `lastList` on its last list. Throws
// ImportError, with nothing written, when one of its files is missing or damaged.
int importTacContest(const Database& contest, const Database& extres, const TacContest& tac, int* lastList,
                     const RecountProgress& progress = {});

}  // namespace kx
