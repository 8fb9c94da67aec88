/*
 * Carries out the steps of program start, each as a function the caller runs with its own
 * databases or state. Some claim and prepare the program folder, some bring older databases up to
 * what the program needs, and the rest fill the state or build captions, messages and clock texts.
 * The folder lock lasts as long as the process, while the database steps look at what is there
 * before adding to it. The clock offset read from the contest database is meant for the function
 * that formats the time.
 */
#include "shell/StartUp.h"

#include "schema/ProgramFolder.h"
#include "schema/Recordset.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kx::startup {

namespace {

// The three lists go together by position, so a band is added at the same place in each. Position
// 4, counting from 0, gives "432", "70CM" and "432 MHz".
const QString kBandsMHz = QStringLiteral("50,70,144,220,432,902,1296,2300,3400,5700,10000,24000,47000,76000");
const QString kBandsADIF = QStringLiteral("6M,4M,2M,90CM,70CM,30CM,23CM,13CM,9CM,6CM,3CM,15MM,12MM,4MM");
// "902 Mhz" is spelt so on purpose: the EDI writers have always sent it so.
const QString kBandsEDI = QStringLiteral(
    "50 MHz,70 MHz,144 MHz,220 MHz,432 MHz,902 Mhz,1.3 GHz,2.3 GHz,3.4 GHz,5.7 GHz,10 GHz,24 GHz,47 GHz,76 GHz");

// Same shape as in the shipped schema; older logging databases lack it.
const QString kCreateAddressBook = QStringLiteral(
    "CREATE TABLE [Indicatius] ("
    " [Indicatiu] TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,"
    " [Nom] TEXT COLLATE NOCASE, [Direccio] TEXT COLLATE NOCASE,"
    " [CodiPostal] TEXT COLLATE NOCASE, [Poblacio] TEXT COLLATE NOCASE,"
    " [Provincia] TEXT COLLATE NOCASE, [Pais] TEXT COLLATE NOCASE,"
    " [email] TEXT COLLATE NOCASE)");

// Same shape as in the shipped schema.
const QString kCreateSerialHolds = QStringLiteral(
    "CREATE TABLE [SerialHolds] ("
    " [ID LLISTA] INTEGER NOT NULL REFERENCES [Llistes]([ID LLISTA]) ON DELETE CASCADE,"
    " [Usuari] TEXT NOT NULL COLLATE NOCASE,"
    " [NUM QSO] INTEGER NOT NULL,"
    " PRIMARY KEY ([ID LLISTA], [Usuari]))");
// The primary key allows a user one held number per list; this index keeps two users of a list
// from holding the same number.
const QString kIndexSerialHolds =
    QStringLiteral("CREATE UNIQUE INDEX [SerialHolds.ix_number] ON [SerialHolds] ([ID LLISTA], [NUM QSO])");

// The mark a run of the program keeps locked in its program folder.
const QString kRunningMark = QStringLiteral(".kestrelog-running");

QList<QPair<QString, QString>> zipBands(const QString& names)
{
    const QStringList mhz = kBandsMHz.split(',');
    const QStringList name = names.split(',');
    QList<QPair<QString, QString>> table;
    // The MHz list sets the number of rows, so a name list must be at least as long or at() reads
    // past its end.
    for (qsizetype i = 0; i < mhz.size(); ++i)
        table.append({mhz.at(i), name.at(i)});
    return table;
}

}  // namespace

QString versionText(ProgramVersion v)
{
    return QStringLiteral("%1.%2").arg(v.major).arg(v.minor);
}

QString mainCaption(ProgramVersion v)
{
    // A major number of 0 marks a beta, whose caption shows no number.
    if (v.major > 0)
        return QStringLiteral("Kestrelog de XQ9KZV. Ver. ") + versionText(v);
    return QStringLiteral("Kestrelog de XQ9KZV. Versión BETA - PRUEBAS");
}

QString connectedCaption(const QString& folder, int idioma)
{
    return mainCaption(kProgramVersion)
           + (idioma == 0 ? QStringLiteral(" - Conectado a ") : QStringLiteral(" - Connectat a ")) + folder;
}

// Gives false only when the lock is already held. The lock belongs to the open file and not to the
// file's presence, so a mark left by a crash does not block the next start, while a second call in
// the same process is refused too.
bool takeProgramFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(kRunningMark));
    // Not handed to the programs this one starts, which may outlive it.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder where the mark cannot be opened or created does not stop the program; it runs
    // without the lock.
    if (fd < 0)
        return true;
    // LOCK_NB makes the call return at once instead of waiting for the other run to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close(), which may overwrite it.
        const bool inUse = errno == EWOULDBLOCK;
        ::close(fd);
        return !inUse;
    }
    // Held open, and so locked, until the process ends.
    return true;
}

QString secondRunText(const QString& folder, int idioma)
{
    const QString shown = QDir::toNativeSeparators(folder);
    return idioma == 1
        ? QString::fromUtf8("Kestrelog ja està en marxa des de la carpeta %1. Feu servir aquella finestra; per a "
                            "una segona estació, instal·leu el programa en una altra carpeta.")
              .arg(shown)
        : QString::fromUtf8("Kestrelog ya está en marcha desde la carpeta %1. Use esa ventana; para una segunda "
                            "estación, instale el programa en otra carpeta.")
              .arg(shown);
}

// Language, current contest, list and selection are not touched here.
void resetState(ProgramState& s)
{
    s.CridaActiva = false;
    s.GravarRetols = true;
    s.FactorLlista = 1.0f;
    s.Missatge[0].clear();
    s.Missatge[1].clear();
    s.TitolMissatge[0].clear();
    s.TitolMissatge[1].clear();
    s.DatesPresents = true;
}

void makeProgramFolderCurrent()
{
    // The current folder belongs to the whole process: relative file names resolve against the
    // program folder from here on.
    QDir::setCurrent(ProgramFolder::path());
}

void ensureDatesRow(const Database& contest)
{
    // An existing row is left alone, so a stored clock offset survives each start.
    if (contest.scalar(QStringLiteral("SELECT COUNT(*) FROM [Dates]")).toInt() == 0)
        contest.exec(QStringLiteral("INSERT INTO [Dates] DEFAULT VALUES"));
}

int readLanguage(const Database& extres)
{
    const QVariant v = extres.scalar(QStringLiteral("SELECT [quinidioma] FROM [Quin Idioma] LIMIT 1"));
    // Only 1 means Catalan; another number, or text that is no number, reads as 0, Spanish.
    return v.toInt() == 1 ? 1 : 0;
}

QString damagedDatabasesText(const QStringList& files, const QString& folder, int idioma)
{
    // Both values go into one arg() call below, which fills them in a single pass: a "%2" inside a
    // file name is not taken for a place to fill.
    const QString names = files.join(QStringLiteral(", "));
    return idioma == 1
        ? QString::fromUtf8("No es pot llegir %1 a la carpeta %2: el fitxer està malmès o no és de Kestrelog. "
                            "Tanqueu el programa i substituïu-lo per la vostra darrera còpia de seguretat; "
                            "si no en teniu cap, traieu-lo de la carpeta (guardeu-lo a part) i en engegar "
                            "el programa se'n crearà un de nou, buit.")
              .arg(names, folder)
        : QString::fromUtf8("No se puede leer %1 en la carpeta %2: el fichero está dañado o no es de Kestrelog. "
                            "Cierre el programa y sustitúyalo por su última copia de seguridad; si no tiene "
                            "ninguna, sáquelo de la carpeta (guárdelo aparte) y al iniciar el programa se "
                            "creará uno nuevo, vacío.")
              .arg(names, folder);
}

void stampVersion(const Database& contest, ProgramVersion v)
{
    Recordset versio = contest.table(QStringLiteral("Versio"));
    // A later start rewrites a record instead of adding one per run.
    if (versio.isEmpty())
        versio.addNew();
    else
        versio.edit();
    versio.setValue(QStringLiteral("VERSIO"), versionText(v));
    versio.update();
}

QString backgroundPicture()
{
    return ProgramFolder::exists(QStringLiteral("KXFondo.jpg")) ? ProgramFolder::file(QStringLiteral("KXFondo.jpg"))
                                                                : QString();
}

// Returns the folders made by this call, not all that exist; one that cannot be made is left out
// without a message.
QStringList makeSubFolders()
{
    QStringList made;
    const QDir folder(ProgramFolder::path());
    for (const QString& name : {QStringLiteral("Export"), QStringLiteral("Temp"), QStringLiteral("Web"),
                               QStringLiteral("MP3"), QStringLiteral("VoiceKeyer")}) {
        // A plain file with the folder's name does not pass here; mkdir() then fails and the name
        // stays out of the result.
        if (QFileInfo(ProgramFolder::file(name)).isDir())
            continue;
        if (folder.mkdir(name))
            made << name;
    }
    // The sounds are copied only on the run that makes the folder, so one the user deletes there
    // later does not come back.
    if (made.contains(QStringLiteral("VoiceKeyer"))) {
        const QDir keyer(folder.filePath(QStringLiteral("VoiceKeyer")));
        for (const QString& sound : {QStringLiteral("RogerBeep.wav"), QStringLiteral("RogerBeepK.wav")}) {
            if (ProgramFolder::exists(sound))
                QFile::copy(ProgramFolder::file(sound), keyer.filePath(sound));
        }
    }
    return made;
}

void ensureAddressBook(const Database& contest)
{
    // SQLite text always accepts "", so an existing table needs no change.
    if (!contest.hasTable(QStringLiteral("Indicatius")))
        contest.exec(kCreateAddressBook);
}

void ensureSerialHolds(const Database& contest)
{
    if (contest.hasTable(QStringLiteral("SerialHolds")))
        return;
    // Another station of the folder may be starting at the same moment.
    contest.transaction([&] {
        // The check before the transaction spares it on a usual start; this one decides, as the
        // table may have appeared in between.
        if (contest.hasTable(QStringLiteral("SerialHolds")))
            return;
        contest.exec(kCreateSerialHolds);
        contest.exec(kIndexSerialHolds);
    });
}

void completeDatabases(const Database& contest, const Database& extres)
{
    // Missing tables are made before the index step, so that it finds them in place.
    ensureDatesRow(contest);
    ensureAddressBook(contest);
    ensureSerialHolds(contest);
    Schema::dropRetiredIndexes(contest, DatabaseKind::Contest);
    Schema::addMissingIndexes(contest, DatabaseKind::Contest);
    Schema::addChangeLog(contest);
    Schema::addListFigures(contest);
    Schema::addMissingIndexes(extres, DatabaseKind::Extres);
}

void buildBandTables(ProgramState& s)
{
    // Both tables are assigned whole, so a second call does not double their rows.
    s.TaulaBandesADIF = zipBands(kBandsADIF);
    s.TaulaBandesEDI = zipBands(kBandsEDI);
}

QString bandName(const QList<QPair<QString, QString>>& table, const QString& mhz)
{
    for (const auto& row : table) {
        // Compared as text: "432" finds its row, "432.0" does not and gives an empty name.
        if (row.first == mhz)
            return row.second;
    }
    return {};
}

QVariant clockOffset(const Database& contest)
{
    return contest.scalar(QStringLiteral("SELECT [DIF] FROM [Dates] LIMIT 1"));
}

ClockTexts clockTexts(const QDateTime& now, const QVariant& offsetDays)
{
    QDateTime shown = now;
    // The offset is in days and is subtracted, so a positive one sets the shown clock back. With
    // 0.25, or 21,600,000 ms, 14:30 shows as 08:30; with -0.5 it shows as 02:30 of the next day. A
    // null offset leaves the time as it is.
    if (!offsetDays.isNull() && offsetDays.isValid())
        shown = now.addMSecs(-qRound64(offsetDays.toDouble() * 86400000.0));
    // Both texts come from the same moment, so the date changes together with 00:00.
    return {shown.toString(QStringLiteral("dd/MM/yy")), shown.toString(QStringLiteral("HH:mm"))};
}

}  // namespace kx::startup
