#include "exchange/EdiImportWindow.h"
#include "exchange/TransferFile.h"
#include "exchange/TransferWindows.h"
#include "shell/Messages.h"

#include "ExchangeFixture.h"
#include "support/JetDamage.h"
#include "support/JetSchema.h"
#include "support/JetWriter.h"

#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>

#include <functional>
#include <vector>

namespace kx {
namespace {

using test::FixtureContest;
using test::contestRows;
using test::JetTable;
using test::JetVersion;

// The tables of a transfer file of this program as the other platform's
// writer kept them in a Jet file.
QList<JetTable> asJetTables(const QString& transferFile)
{
    const Database file = Database::openReadOnly(transferFile);
    QList<JetTable> out;
    for (const QString& table : transferTables()) {
        JetTable t{table, {}, {}};
        const QList<test::JetColumn> all = test::jetColumnsOf(DatabaseKind::Contest, table);
        for (const QString& field : file.fields(table)) {
            for (const test::JetColumn& c : all) {
                if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                    t.columns << c;
            }
        }
        for (const QSqlRecord& r : file.select("SELECT * FROM " + bracket(table) + " ORDER BY rowid")) {
            QVariantList row;
            for (int i = 0; i < t.columns.size(); ++i)
                row << test::jetValueOf(t.columns[i], r.value(t.columns[i].name));
            t.rows << row;
        }
        out << t;
    }
    Database::closeFile(transferFile);
    return out;
}

// What each read of a transfer file (the listing of its contests, the joining
// of its logs) says as it refuses `file`; a read that takes the file fails.
QStringList refusalsOf(const QString& file)
{
    const struct {
        const char* what;
        std::function<void()> read;
    } reads[] = {{"the listing", [&] { readTransferContests(file); }},
                 {"the joining of logs", [&] { readTransferLogs(file); }}};
    QStringList out;
    for (const auto& r : reads) {
        try {
            r.read();
            ADD_FAILURE() << r.what << " took " << file.toStdString();
        } catch (const ImportError& e) {
            out << e.message();
        }
    }
    return out;
}

class JetTransferTest : public ::testing::Test {
protected:
    JetTransferTest()
    {
        // Accents, Null values and the largest figures a QSO holds.
        f.b.qso(f.l144, test::Qso().call(QStringLiteral("EA3ÀÑÇ")).locator("JN01AA").at("2026-07-05", "23:59:59")
                            .set("NUM QSO", qint64(2147483647)).set("QRB", qint64(2147483647))
                            .set("PUNTS", qint64(2147483647)).set("CONTROL REBUT", QVariant()).set("RST REBUT", ""));
        sqliteFile = writeTransferFile(f.b.db(), f.base("KXsqlite"), {f.b.contest()}, {}).written.first();
        tables = asJetTables(sqliteFile);
    }

    QString jetFile(JetVersion v, const QList<JetTable>& t) const
    {
        const QString path = f.base(v == JetVersion::Jet3 ? "KXJET3" : "KXJET4") + ".MDB";
        QFile::remove(path);
        test::writeCheckedJetFile(path, v, t);
        return path;
    }

    FixtureContest f;
    QString sqliteFile;
    QList<JetTable> tables;
};

// A Jet transfer file of either version comes in as the same contest as the
// SQLite file of the same rows, field by field; the listing and the joining
// window's reading see the same.
TEST_F(JetTransferTest, EachJetVersionImportsAsTheSqliteFileDoes)
{
    const Database db = f.b.db();
    // A summary long enough for a chain of memo pages in either version.
    db.exec("UPDATE [Dades generals] SET [COMENTARIS FULL RESUM] = ? WHERE [NUM CONTEST] = ?",
            {QStringLiteral("Propagació de l’estiu – tropo fins a 900 km, 5 € de QSL; ñ ç à.\r\n").repeated(90),
             f.b.contest()});
    sqliteFile = writeTransferFile(db, f.base("KXlong"), {f.b.contest()}, {}).written.first();
    tables = asJetTables(sqliteFile);
    const TransferListing fromSqlite = readTransferContests(sqliteFile);
    ASSERT_EQ(fromSqlite.contests.size(), 1);
    const QStringList expected = contestRows(db, importTransferContest(db, fromSqlite.contests.first()));
    ASSERT_EQ(expected, contestRows(db, f.b.contest()));
    const TransferLogs sqliteLogs = readTransferLogs(sqliteFile);
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        const QString path = jetFile(v, tables);
        const QByteArray bytes = test::readBytes(path);
        const TransferListing listing = readTransferContests(path);
        ASSERT_EQ(listing.status, TransferListing::Contests);
        ASSERT_EQ(listing.contests.size(), 1);
        EXPECT_EQ(listing.contests.first().path, path);
        EXPECT_EQ(listing.contests.first().denominacio, "Concurso de Prueba V-UHF");
        const int copy = importTransferContest(db, listing.contests.first());
        EXPECT_EQ(contestRows(db, copy), expected);
        const TransferLogs logs = readTransferLogs(path);
        EXPECT_EQ(logs.status, TransferListing::Contests);
        EXPECT_EQ(logs.lists, sqliteLogs.lists);
        // Read only.
        EXPECT_EQ(test::readBytes(path), bytes);
    }
}

// A file replaced under the same name, even by one of the same size, is read
// again.
TEST_F(JetTransferTest, AFileReplacedUnderItsNameIsReadAgain)
{
    const QString path = jetFile(JetVersion::Jet4, tables);
    EXPECT_EQ(readTransferContests(path).contests.first().denominacio, "Concurso de Prueba V-UHF");
    QList<JetTable> renamed = tables;
    for (JetTable& t : renamed) {
        if (t.name == "Dades generals")
            t.rows[0][test::columnIndexOf(t, "DENOMINACIO")] = QStringLiteral("Concurso de Prueba U-VHF");
    }
    const qint64 size = QFileInfo(path).size();
    const QDateTime written = QFileInfo(path).lastModified();
    jetFile(JetVersion::Jet4, renamed);
    ASSERT_EQ(QFileInfo(path).size(), size);
    // Even with the time it had.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(readTransferContests(path).contests.first().denominacio, "Concurso de Prueba U-VHF");
}

// The checks of a SQLite transfer file hold for a Jet one: QSOs of a list
// the file lacks are left out and told, naming the file, and a damaged file
// is refused, named, with nothing of it coming in.
TEST_F(JetTransferTest, AJetFileMeetsTheChecksOfASqliteOne)
{
    const Database db = f.b.db();
    const int before = db.scalar("SELECT count(*) FROM [Dades generals]").toInt();
    QList<JetTable> orphans = tables;
    for (JetTable& t : orphans) {
        if (t.name == "Llistes")
            t.rows.removeFirst();
    }
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(v == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        const QString withOrphans = jetFile(v, orphans);
        const TransferListing listing = readTransferContests(withOrphans);
        ASSERT_EQ(listing.contests.size(), 1);
        QStringList report;
        const int copy = importTransferContest(db, listing.contests.first(), {}, kTransferImportSeconds, &report);
        ASSERT_EQ(report.size(), 1);
        EXPECT_TRUE(report.first().startsWith(QFileInfo(withOrphans).fileName() + ": ")) << report.first().toStdString();
        EXPECT_TRUE(report.first().endsWith("QSO no se han importado: su lista no está en el fichero"))
            << report.first().toStdString();
        db.exec("DELETE FROM [Dades generals] WHERE [NUM CONTEST] = ?", {copy});
        const QString cut = jetFile(v, tables);
        QFile::resize(cut, QFileInfo(cut).size() - 700);
        for (const QString& refusal : refusalsOf(cut)) {
            EXPECT_TRUE(refusal.startsWith(QFileInfo(cut).fileName() + ": ")) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains("fichero cortado: la tabla Versio tiene filas en la página 27, y el fichero solo tiene 26 páginas"))
                << refusal.toStdString();
        }
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), before);
}

// Damage from outside refuses a Jet transfer file at once, the file and the
// damage named, as the carry of an installation refuses it: the listing and
// the joining of logs both, nothing of it coming in.
TEST_F(JetTransferTest, ADamagedFileIsRefusedNamedAndNothingComesIn)
{
    const Database db = f.b.db();
    const int before = db.scalar("SELECT count(*) FROM [Dades generals]").toInt();
    for (const JetVersion v : {JetVersion::Jet3, JetVersion::Jet4}) {
        QList<JetTable> withTexts = tables;
        for (JetTable& t : withTexts) {
            if (t.name == "Dades generals")
                test::withLongTexts(t, 0, QStringLiteral("COMENTARIS"), QStringLiteral("COMENTARIS FULL RESUM"), v);
        }
        for (const test::JetDamage& d : test::jetDamages()) {
            SCOPED_TRACE(std::string(d.name) + (v == JetVersion::Jet3 ? " Jet 3" : " Jet 4"));
            const QString file = jetFile(v, withTexts);
            test::damageJetFile(file, v, d);
            for (const QString& refusal : refusalsOf(file)) {
                EXPECT_TRUE(refusal.startsWith(QFileInfo(file).fileName() + ": ")) << refusal.toStdString();
                EXPECT_TRUE(refusal.contains(QString::fromUtf8(d.reason))) << refusal.toStdString();
            }
        }
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [Dades generals]").toInt(), before);
}

// Why a Jet file is refused is told in the interface language, whether the
// checks ahead of libmdb or the child that reads with it refuse the file:
// in the import window's box and when logs are joined.
TEST_F(JetTransferTest, WhyADamagedFileIsRefusedIsToldInTheInterfaceLanguage)
{
    struct Case {
        const char* damage;
        std::function<void(const QString&)> cut;
        const char* spanish;
        const char* catalan;
    };
    const qint64 page = 4096;
    const std::vector<Case> cases = {
        // The part page left is not read: the table whose page it was is cut away.
        {"cut mid-page", [&](const QString& p) { QFile::resize(p, QFileInfo(p).size() - 700); },
         "fichero cortado: la tabla Versio tiene filas en la página 27, y el fichero solo tiene 26 páginas",
         "fitxer tallat: la taula Versio té files a la pàgina 27, i el fitxer només té 26 pàgines"},
        {"only its header", [&](const QString& p) { QFile::resize(p, page); },
         "fichero cortado: le faltan las páginas del catálogo", "fitxer tallat: li falten les pàgines del catàleg"},
        {"cut at a page", [&](const QString& p) { QFile::resize(p, QFileInfo(p).size() - page); },
         "fichero cortado: la tabla Versio tiene filas en la página 27, y el fichero solo tiene 26 páginas",
         "fitxer tallat: la taula Versio té files a la pàgina 27, i el fitxer només té 26 pàgines"},
        {"a column moved",
         [&](const QString& p) {
             test::damageJetFile(p, JetVersion::Jet4, test::jetDamage("a column of Llistes moved two bytes"));
         },
         "tabla Llistes: definición dañada en la columna NUM CONTEST",
         "taula Llistes: definició malmesa a la columna NUM CONTEST"},
    };
    struct KeepLanguage {
        int idioma = state().Idioma;
        ~KeepLanguage() { state().Idioma = idioma; }
    } keep;
    for (const Case& c : cases) {
        const QString file = jetFile(JetVersion::Jet4, tables);
        c.cut(file);
        for (const int language : {0, 1}) {
            SCOPED_TRACE(std::string(c.damage) + (language ? " in Catalan" : " in Spanish"));
            state().Idioma = language;
            const QString reason = QString::fromUtf8(language ? c.catalan : c.spanish);
            const QString told = QFileInfo(file).fileName() +
                                 (language ? QStringLiteral(": el fitxer està malmès (") : QStringLiteral(": el fichero está dañado (")) +
                                 reason + QLatin1Char(')');

            RecordingMessageSink sink;
            const ImportFileChooser previous = setImportFileChooser(
                [&](QWidget*, const QString&, const QString&, bool) { return QStringList{file}; });
            TransferImportWindow w;
            w.findChild<QPushButton*>(QStringLiteral("Command5"))->click();
            setImportFileChooser(previous);
            ASSERT_EQ(sink.shown.size(), 1);
            const QString shown = sink.shown.first().box.text;
            EXPECT_EQ(shown, told);
            EXPECT_EQ(w.list()->count(), 0);
            try {
                readTransferLogs(file);
                ADD_FAILURE() << "read";
            } catch (const ImportError& e) {
                EXPECT_EQ(e.message(), shown);
            }
            // The words of the other language are nowhere in it.
            EXPECT_FALSE(shown.contains(QString::fromUtf8(language ? c.spanish : c.catalan))) << shown.toStdString();
        }
    }
}

}  // namespace
}  // namespace kx
