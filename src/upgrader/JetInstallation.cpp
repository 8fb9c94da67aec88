#include "upgrader/JetInstallation.h"

#include "schema/Database.h"
#include "schema/ProgramFolder.h"
#include "schema/Schema.h"
#include "upgrader/Installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace kx::upgrade {

namespace {

const QString kContest = QStringLiteral("Contest.mdb");
const QString kExtres = QStringLiteral("Extres.mdb");
const QString kPredefinidos = QStringLiteral("Predefinidos.mdb");
const QString kPart = QStringLiteral("Contest.mdb.part");
// What a carry did so far, kept until its report is written: a run that
// stops after Contest.mdb is in place leaves the report to the next.
const QString kReportPart = CarryReportName + QStringLiteral(".part");
// The names a carry moves the Jet files aside under, one "name<TAB>kept" a
// line, on disk before the first move and kept until the report is written:
// a usual name taken by an earlier carry gives a numbered one, which the
// next run could not find otherwise.
const QString kAsideNames = CarryReportName + QStringLiteral(".aside");

// Mail settings of early releases with the password in the clear: nothing
// reads them any more, so they are not copied into a new file.
const QString kMailSettings = QStringLiteral("INTERNET");

// The user's own rows of the reference database.
const QStringList& extresUserTables()
{
    static const QStringList t = {QStringLiteral("Usuaris"), QStringLiteral("Fitxers so"), QStringLiteral("Quin Idioma")};
    return t;
}

// The scratch copies of the Jet files, kept in the installation: on its
// disk, and found again by the next run where a run was killed.
const QString kScratch = QStringLiteral("Traspaso Jet.tmp");

void clearScratch(const QString& installation)
{
    const QString dir = QDir(installation).filePath(kScratch);
    if (QFileInfo(dir).isDir())
        QDir(dir).removeRecursively();
}

// A scratch folder emptied of what a killed run left, removed at the end.
class Scratch {
public:
    explicit Scratch(const QString& installation) : installation_(installation)
    {
        clearScratch(installation_);
        if (!QDir(installation_).mkpath(kScratch))
            throw DbError(QStringLiteral("No se puede crear la carpeta %1")
                              .arg(QDir::toNativeSeparators(QDir(installation_).filePath(kScratch))));
    }
    ~Scratch() { clearScratch(installation_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    QString file(const QString& name) const { return QDir(installation_).filePath(kScratch + '/' + name); }

private:
    QString installation_;
};

// The program's tables in the order its schema makes them, parents first.
QStringList schemaTables(const QString& schemaFile)
{
    QStringList out;
    const Database db = Database::openFile(schemaFile);
    for (const QSqlRecord& r : db.select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")))
        out << r.value(0).toString();
    return out;
}

// The new file, built under a name nothing reads and thrown away where the
// carry fails: it is synced once when complete, not at each step. The
// journal stays (in memory) so a refused row still undoes only its own
// statement.
Database openUnsynced(const QString& path)
{
    const Database db = Database::openFile(path);
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    db.exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    return db;
}

// Has the disk start writing what of a file is written so far, without
// waiting: the sync once the file is complete then has less left to wait for.
void startWriting(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// Whether a file (or a folder, for the renames in it) has reached the disk.
bool syncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void moveAside(const QString& installation, const QString& name, CarryReport& report)
{
    const QString file = ProgramFolder::fileIn(installation, name);
    const QString kept = jetKeptFile(installation, name);
    if (kept.isEmpty() || !QFileInfo(file).isFile() || !jet::isJetFile(file))
        return;
    Database::closeFile(file);
    if (!QFile::rename(file, kept))
        throw DbError(QStringLiteral("No se puede apartar %1 como %2").arg(QDir::toNativeSeparators(file), kept));
    // A later rename must never reach the disk before this one.
    syncToDisk(installation);
    report.notes << QStringLiteral("%1 se guarda sin cambios como %2").arg(QFileInfo(file).fileName(), QFileInfo(kept).fileName());
}

// Written whole under its name or not at all, and on disk before the
// caller's next step.
void writeWhole(const QString& installation, const QString& name, const QString& text)
{
    const QString path = QDir(installation).filePath(name);
    const QString temp = path + QStringLiteral(".new");
    const QByteArray bytes = text.toUtf8();
    QFile file(temp);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
                   file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    written = written && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
    if (!written) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("No se puede escribir %1").arg(QDir::toNativeSeparators(path)));
    }
    syncToDisk(installation);
}

// A Jet database moved aside: its name as the folder spelled it, and where it is kept.
struct Aside {
    QString name;
    QString kept;
};

// By the usual name in lower case.
QHash<QString, Aside> asideNames(const QString& installation)
{
    QHash<QString, Aside> names;
    QFile file(ProgramFolder::fileIn(installation, kAsideNames));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const QStringList pair = line.split('\t');
        // Only the three databases and names in this folder: the list is the
        // program's own, but the folder may come from elsewhere.
        const bool known =
            pair.size() == 2 && QStringList{kContest, kExtres, kPredefinidos}.contains(pair[0], Qt::CaseInsensitive);
        if (known && !pair[1].isEmpty() && !pair[1].contains('/') && pair[1] != QLatin1String("..") &&
            pair[1] != QLatin1String("."))
            names.insert(pair[0].toLower(), Aside{pair[0], QDir(installation).filePath(pair[1])});
    }
    return names;
}

// The carried Contest.mdb is in place of the Jet one: a stopped carry goes on from there.
bool carriedContestInPlace(const QString& installation)
{
    const QString contest = ProgramFolder::fileIn(installation, kContest);
    return QFileInfo(contest).isFile() && !jet::isJetFile(contest);
}

// How a kept name reads: "Contest.jet.mdb", or "Contest.jet-2.mdb" where
// an earlier carry had taken that one.
QRegularExpression keptNames(const QString& name)
{
    const QFileInfo fi(name);
    return QRegularExpression(QStringLiteral("^%1\\.jet(?:-(\\d+))?\\.%2$")
                                  .arg(QRegularExpression::escape(fi.completeBaseName()),
                                       QRegularExpression::escape(fi.suffix())),
                              QRegularExpression::CaseInsensitiveOption);
}

// The Jet database of `name` a carry that wrote no names down kept aside
// last: under the usual kept name, or the numbered one of the highest number;
// "" when there is none.
QString lastKept(const QString& installation, const QString& name)
{
    const QRegularExpression kept = keptNames(name);
    QString last;
    int highest = 0;
    for (const QString& f : QDir(installation).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = kept.match(f);
        const int n = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
        if (m.hasMatch() && n > highest) {
            highest = n;
            last = QDir(installation).filePath(f);
        }
    }
    return last;
}

bool asideNamed(const QString& installation)
{
    return QFileInfo(ProgramFolder::fileIn(installation, kAsideNames)).isFile();
}

// Each Jet database of the folder gets the name it is kept under, free now,
// written down before any is moved.
void nameAside(const QString& installation)
{
    QStringList lines;
    for (const QString& name : {kContest, kExtres, kPredefinidos}) {
        const QString file = ProgramFolder::fileIn(installation, name);
        if (!QFileInfo(file).isFile() || !jet::isJetFile(file))
            continue;
        const QString kept = unusedName(installation, jetKeptName(QFileInfo(file).fileName()));
        lines << QFileInfo(file).fileName() + '\t' + QFileInfo(kept).fileName();
    }
    writeWhole(installation, kAsideNames, lines.join('\n') + '\n');
}

void saveReportSoFar(const QString& installation, const CarryReport& report)
{
    writeWhole(installation, kReportPart, (report.tableLines + QStringList{QString()} + report.notes).join('\n') + '\n');
}

CarryReport reportSoFar(const QString& installation)
{
    CarryReport report;
    QFile file(ProgramFolder::fileIn(installation, kReportPart));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return report;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    const qsizetype gap = lines.indexOf(QString());
    report.tableLines = lines.mid(0, gap);
    if (gap >= 0) {
        for (const QString& note : lines.mid(gap + 1)) {
            if (!note.isEmpty())
                report.notes << note;
        }
    }
    return report;
}

}  // namespace

QString CarryReport::text() const
{
    QStringList lines;
    lines << QStringLiteral("Traspaso de las bases de datos Jet a Kestrelog") << QString();
    lines << tableLines;
    if (!notes.isEmpty())
        lines << QString() << notes;
    return lines.join('\n') + '\n';
}

bool hasJetContest(const QString& installation)
{
    const QString file = ProgramFolder::fileIn(installation, kContest);
    return QFileInfo(file).isFile() && jet::isJetFile(file);
}

bool jetCarryPending(const QString& installation)
{
    if (asideNamed(installation))
        return true;
    // A carry stopped by a release that wrote no names down, before its new
    // Contest.mdb was in place: its Jet Contest.mdb is kept aside, and its
    // new file is still beside it (or no carry before it left a report).
    return !QFileInfo(ProgramFolder::fileIn(installation, kContest)).isFile() &&
           !lastKept(installation, kContest).isEmpty() &&
           (QFileInfo(ProgramFolder::fileIn(installation, kPart)).isFile() ||
            !QFileInfo(ProgramFolder::fileIn(installation, CarryReportName)).isFile());
}

QString jetKeptFile(const QString& installation, const QString& name)
{
    if (asideNamed(installation))
        return asideNames(installation).value(name.toLower()).kept;
    return lastKept(installation, name);
}

QString jetContestOfStoppedCarry(const QString& installation)
{
    if (!jetCarryPending(installation) || carriedContestInPlace(installation))
        return {};
    const QString kept = jetKeptFile(installation, kContest);
    return QFileInfo(kept).isFile() ? kept : QString();
}

void settleStoppedCarry(const QString& installation)
{
    clearScratch(installation);
    const bool pending = jetCarryPending(installation);
    if (!pending && QFileInfo(ProgramFolder::fileIn(installation, CarryReportName)).isFile()) {
        QFile::remove(ProgramFolder::fileIn(installation, kReportPart));
        return;
    }
    // Once the new Contest.mdb is in place the carry goes on from where it stopped.
    if (!pending || carriedContestInPlace(installation))
        return;
    // Until then no run has used the files kept aside: they go back, and
    // the carry starts over from them.
    const QHash<QString, Aside> named = asideNames(installation);
    for (const QString& name : {kContest, kExtres, kPredefinidos}) {
        const QString kept = jetKeptFile(installation, name);
        if (!QFileInfo(kept).isFile() || QFileInfo::exists(ProgramFolder::fileIn(installation, name)))
            continue;
        // Under the name the folder gave it ("CONTEST.MDB" from a Windows copy).
        static const QRegularExpression keptPart(QStringLiteral("\\.jet(-\\d+)?\\."),
                                                 QRegularExpression::CaseInsensitiveOption);
        const QString spelled = named.contains(name.toLower())
                                    ? named.value(name.toLower()).name
                                    : QFileInfo(kept).fileName().replace(keptPart, QStringLiteral("."));
        const QString back = QDir(installation).filePath(spelled);
        if (!QFile::rename(kept, back))
            throw DbError(QStringLiteral("No se puede devolver %1 a su nombre %2")
                              .arg(QDir::toNativeSeparators(kept), QFileInfo(back).fileName()));
        syncToDisk(installation);
    }
    for (const QString& name : {kPart, kReportPart, kAsideNames}) {
        Database::closeFile(ProgramFolder::fileIn(installation, name));
        QFile::remove(ProgramFolder::fileIn(installation, name));
    }
    syncToDisk(installation);
}

QString jetKeptName(const QString& name)
{
    const QFileInfo fi(name);
    return fi.completeBaseName() + QStringLiteral(".jet.") + fi.suffix();
}

QString jetRecordedVersion(const QString& contestFile)
{
    // Read when the upgrader's window opens, before the user has chosen to
    // change anything in the installation: one small table, in the system's
    // temporary folder.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        throw DbError(QStringLiteral("No se puede crear una carpeta temporal"));
    const QString raw = scratch.filePath(QStringLiteral("versio.sqlite"));
    jet::copyToSqlite(contestFile, raw, {QStringLiteral("Versio")});
    QVariant v;
    {
        const Database db = Database::openReadOnly(raw);
        for (const QString& t : db.tables()) {
            if (t.compare(QLatin1String("Versio"), Qt::CaseInsensitive) == 0)
                v = db.scalar("SELECT * FROM " + bracket(t) + " LIMIT 1");
        }
    }
    Database::closeFile(raw);
    if (v.isNull())
        throw DbError(QStringLiteral("La base de datos %1 no indica su versión").arg(contestFile));
    return v.toString();
}

void carryJetContest(const QString& installation, CarryReport& report, const std::function<void()>& waiting,
                     const CarryStepHook& stepDone)
{
    const auto done = [&](CarryStep step) {
        if (stepDone)
            stepDone(step);
    };
    const QString contestFile = ProgramFolder::fileIn(installation, kContest);
    const Scratch scratch(installation);
    const QString raw = scratch.file(QStringLiteral("contest.sqlite"));

    // Built beside the Jet file and renamed over it only when complete.
    const QString fresh = QDir(installation).filePath(kPart);
    Database::closeFile(fresh);
    QFile::remove(fresh);
    try {
        Schema::create(fresh, DatabaseKind::Contest);
        QStringList tables;
        for (const QString& t : schemaTables(fresh)) {
            if (t.compare(kMailSettings, Qt::CaseInsensitive) != 0)
                tables << t;
        }
        // Indexes are built once over the carried rows, not row by row.
        QList<QSqlRecord> indexes;
        {
            const Database target = openUnsynced(fresh);
            indexes = target.select(
                QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
            target.transaction([&] {
                for (const QSqlRecord& i : indexes)
                    target.exec("DROP INDEX " + bracket(i.value(0).toString()));
            });
        }
        // Only the tables the program has are read: another table of the
        // file, whatever it holds, is named in the report and left there.
        // Their rows go straight into the new file.
        jet::ReadLimits limits;
        limits.waiting = waiting;
        jet::copyIntoTarget(contestFile, raw, fresh, tables, limits);
        startWriting(fresh);
        const Database rawDb = Database::openReadOnly(raw);
        QList<jet::TableCarry> unknown;
        for (const QSqlRecord& r : rawDb.select(QStringLiteral("SELECT name, rows FROM [jet tables] ORDER BY rowid"))) {
            const QString t = r.value(0).toString();
            if (tables.contains(t, Qt::CaseInsensitive))
                continue;
            if (t.compare(kMailSettings, Qt::CaseInsensitive) == 0) {
                report.notes << QStringLiteral("%1: ajustes de correo de versiones antiguas, con la contraseña sin cifrar; "
                                               "Kestrelog no los usa y no se traspasan")
                                    .arg(t);
                continue;
            }
            unknown << jet::TableCarry{t, r.value(1).toInt(), 0, {QStringLiteral("Kestrelog no tiene esta tabla: no se traspasa")}};
        }
        // Tables the Jet file lacks keep the rows the program ships with.
        QStringList present;
        for (const QString& t : tables) {
            for (const QString& r : rawDb.tables()) {
                if (r.compare(t, Qt::CaseInsensitive) == 0)
                    present << t;
            }
        }
        // A logging database without its log is no installation to carry:
        // a file whose catalog lost it must never come out as an empty one.
        if (!present.contains(QStringLiteral("QSO")))
            throw DbError(QStringLiteral("La base de datos %1 no tiene la tabla QSO: no se traspasa")
                              .arg(QDir::toNativeSeparators(contestFile)));
        const Database target = openUnsynced(fresh);
        report.tableLines << jet::reportLines(jet::carryTables(rawDb, target, present, true) + unknown);
        done(CarryStep::PartBegun);
        // Sorting the keys is most of the carry's time. The engine sorts in
        // chunks of the page cache's size, fastest at its smallest (1 MB)
        // while indexes are built, and on this thread alone: its helper
        // threads merge through scratch files of their own and start a
        // thread for each chunk, a third more work for the same keys, and
        // on a busy machine this thread then waits for theirs.
        target.exec(QStringLiteral("PRAGMA cache_size=-1024"));
        target.exec(QStringLiteral("PRAGMA threads=0"));
        // Each index reads the whole table again: mapped, its pages are read
        // in place rather than copied through the small cache each time.
        target.exec(QStringLiteral("PRAGMA mmap_size=2147483648"));
        target.transaction([&] {
            for (const QSqlRecord& i : indexes) {
                target.exec(i.value(1).toString());
                startWriting(fresh);
            }
        });
        Database::closeFile(fresh);
        if (!syncToDisk(fresh))
            throw DbError(QStringLiteral("No se puede escribir en el disco %1").arg(QDir::toNativeSeparators(fresh)));
    } catch (...) {
        Database::closeFile(raw);
        Database::closeFile(fresh);
        QFile::remove(fresh);
        throw;
    }
    Database::closeFile(raw);
    done(CarryStep::PartWhole);
    nameAside(installation);
    done(CarryStep::AsideNamed);
    moveAside(installation, kContest, report);
    done(CarryStep::ContestKept);
    moveAside(installation, kExtres, report);
    done(CarryStep::ExtresKept);
    moveAside(installation, kPredefinidos, report);
    done(CarryStep::TemplatesKept);
    saveReportSoFar(installation, report);
    done(CarryStep::ReportBegun);
    if (!QFile::rename(fresh, QDir(installation).filePath(kContest)))
        throw DbError(QStringLiteral("No se puede poner en su sitio %1").arg(fresh));
    // The file is in place whether or not the folder can be synced.
    syncToDisk(installation);
    done(CarryStep::ContestInPlace);
}

void carryJetExtres(const QString& installation, CarryReport& report)
{
    const QString kept = jetKeptFile(installation, kExtres);
    // A release without its shipped databases leaves them to the program's own.
    Schema::layOut(installation);
    if (!QFileInfo(kept).isFile())
        return;
    const Scratch scratch(installation);
    const QString raw = scratch.file(QStringLiteral("extres.sqlite"));
    jet::copyToSqlite(kept, raw, extresUserTables());
    const QString extres = ProgramFolder::fileIn(installation, kExtres);
    {
        const Database rawDb = Database::openReadOnly(raw);
        QStringList present;
        for (const QString& t : extresUserTables()) {
            for (const QString& r : rawDb.tables()) {
                if (r.compare(t, Qt::CaseInsensitive) == 0)
                    present << t;
            }
        }
        report.tableLines << jet::reportLines(jet::carryTables(rawDb, Database::openFile(extres), present, true));
    }
    report.notes << QStringLiteral("Del resto de Extres.mdb queda la versión nueva: sus tablas son datos de referencia");
    Database::closeFile(raw);
    Database::closeFile(extres);
}

QString finishJetCarry(const QString& installation, const CarryStepHook& stepDone)
{
    CarryReport report = reportSoFar(installation);
    carryJetExtres(installation, report);
    if (stepDone)
        stepDone(CarryStep::ExtresCarried);
    const QString text = report.text();
    writeWhole(installation, CarryReportName, text);
    if (stepDone)
        stepDone(CarryStep::ReportWritten);
    // The report written, the carry is over; what it did so far goes last,
    // so a run stopped in between writes the same report again.
    QFile::remove(ProgramFolder::fileIn(installation, kAsideNames));
    syncToDisk(installation);
    QFile::remove(ProgramFolder::fileIn(installation, kReportPart));
    return text;
}

}  // namespace kx::upgrade
