/*
 * Builds the contents of an old installation's databases in memory and writes them out as Jet
 * files in a temporary folder. Table layouts come from the schema, and addRow fills them with
 * values the caller fixes, such as ids and links between tables, and seeded random ones for the
 * rest. The contest tables are first made with their full set of columns, then trimmed to what the
 * asked version had. JetOldInstallation keeps the tables beside the files, so a test can compare
 * what an upgrade made with what went in.
 */
#include "upgrader/JetInstallations.h"

#include "upgrader/OldDatabases.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace kx::test {

namespace {

// Filler picks from this list by remainder, so adding, removing or reordering a text changes the
// generated values throughout. The quotes and the bracket are there because they are special in
// SQL.
const QStringList& shortTexts()
{
    static const QStringList t = {QStringLiteral("EA3ÀÉÍ"), QStringLiteral("Montsià Ñ"), QString(""),
                                  QStringLiteral("ab'c\"d]"), QStringLiteral("JN01XX"), QStringLiteral("Çà ü")};
    return t;
}

// Draws values from one generator in call order. An extra or missing draw shifts what follows, so
// the same seed gives the same rows only while tables, columns and given values are asked for in
// the same order. Remainders are used rather than the standard distributions, whose results may
// differ between libraries.
class Filler {
public:
    explicit Filler(unsigned seed) : rng_(seed) {}

    // A value for a column that no relation fixes; Null one time in seven
    // where the field may be Null.
    QVariant any(const JetColumn& c, bool mayBeNull)
    {
        // Decided before the Null draw, as a Jet yes/no field cannot hold Null.
        if (c.type == JetType::Bool)
            return int(rng_() % 2) == 1;
        // The draw is made only where Null is allowed, so changing a field's notNull or key flag
        // in the schema also changes the values that come after it.
        if (mayBeNull && rng_() % 7 == 0)
            return {};
        switch (c.type) {
        case JetType::Int:
            // 0 to 32767, the non-negative range of a 16-bit field.
            return int(rng_() % 32768);
        case JetType::Long:
            return qint64(rng_() % 100000);
        case JetType::Single:
            // Tenths from 0 to 3.9. Most of these have no exact binary form, so the value is
            // narrowed to float here, as the field will hold it.
            return QVariant::fromValue(float(0.1 * double(rng_() % 40)));
        case JetType::Double:
            // Eighths are exact in binary: 99999 / 8 is 12499.875 with no rounding, so the value
            // can be compared for equality after a round trip.
            return double(rng_() % 100000) / 8.0;
        case JetType::DateTime:
            return moment(c.name);
        case JetType::Memo:
            // 300 to 599 characters, beyond the 255 a Jet text field can take.
            return QString(300 + int(rng_() % 300), QChar(0x00D1));  // Ñ...
        default:
            return shortTexts().at(qsizetype(rng_() % quint32(shortTexts().size())));
        }
    }

    // Chooses between a date, a time and both by the column's name, as the Jet type is the same
    // for all three. Day and time are both drawn before the name is looked at, so each call uses
    // two numbers whichever it returns.
    QVariant moment(const QString& name)
    {
        const QString n = name.toUpper();
        const QDate day = QDate(2019, 1, 1).addDays(qint64(rng_() % 2000));
        const QTime time = QTime(0, 0).addSecs(int(rng_() % 86400));
        if (n == QLatin1String("DIF"))
            return time;
        // An operator's log-in and last sign of life, one of them at midnight.
        if (n == QLatin1String("HORACONNEXIO"))
            return QDateTime(day, time);
        if (n == QLatin1String("CONTROL"))
            return QDateTime(day, QTime(0, 0));
        // Has to follow the HORACONNEXIO test: that name begins with HORA too and would lose its
        // date here.
        if (n.startsWith(QLatin1String("HORA")))
            return time;
        if (n.contains(QLatin1String("DATAHORA")))
            return QDateTime(day, time);
        return day;
    }

private:
    std::mt19937 rng_;
};

// An empty table with the columns in file order. Rows are matched to columns by position alone, so
// whatever is appended must keep that order.
JetTable tableOf(DatabaseKind kind, const QString& name)
{
    return JetTable{name, jetColumnsOf(kind, name), {}};
}

// Adds a row: the values given by name, every other field from the filler.
void addRow(JetTable& t, Filler& fill, const QHash<QString, QVariant>& given, DatabaseKind kind)
{
    // The Jet columns carry no Null rule here, so it is looked up in the schema by name.
    const QList<SchemaColumn> schema = schemaColumns(kind, t.name);
    QVariantList row;
    for (const JetColumn& c : t.columns) {
        bool given_ = false;
        // Scanned rather than looked up, as QHash keys are case-sensitive and callers write both
        // "INDICATIU" and "Indicatiu". A given name that matches no column is ignored without
        // notice. A given Null counts as given and is stored as it is, without asking the filler.
        for (auto it = given.cbegin(); it != given.cend(); ++it) {
            if (it.key().compare(c.name, Qt::CaseInsensitive) == 0) {
                row << it.value();
                given_ = true;
                break;
            }
        }
        if (given_)
            continue;
        // A column the schema does not list may be Null.
        bool mayBeNull = true;
        for (const SchemaColumn& s : schema) {
            if (s.name.compare(c.name, Qt::CaseInsensitive) == 0)
                mayBeNull = !s.notNull && !s.key;
        }
        row << fill.any(c, mayBeNull);
    }
    t.rows << row;
}

// Removes the field from the columns and from live and deleted rows alike, to keep positions in
// step. A table without the column is left as it is, so callers may try it on any table.
void dropColumn(JetTable& t, const QString& name)
{
    const int at = columnIndexOf(t, name);
    if (at < 0)
        return;
    t.columns.removeAt(at);
    for (QVariantList& r : t.rows)
        r.removeAt(at);
    // Empty entries only hold a place for rows with no deleted neighbour and have no field to
    // remove.
    for (QVariantList& r : t.deletedRows) {
        if (!r.isEmpty())
            r.removeAt(at);
    }
}

}  // namespace

QList<JetTable> jetContestTables(const QString& version, int contests, int lists, int qsos)
{
    const DatabaseKind k = DatabaseKind::Contest;
    Filler fill(50);
    JetTable general = tableOf(k, "Dades generals"), llistes = tableOf(k, "Llistes"), periodes = tableOf(k, "Periodes"),
             qso = tableOf(k, "QSO"), modes = tableOf(k, "Modes per concurs"),
             especials = tableOf(k, "Estacions especials"), operadors = tableOf(k, "Altres operadors");
    // These run on across contests, so ids are unique in the whole file: with 3 lists of 6 QSOs,
    // the second contest starts at list 4 and QSO 19.
    int list = 0, qsoId = 0;
    for (int c = 1; c <= contests; ++c) {
        addRow(general, fill, {{"NUM CONTEST", c}, {"DENOMINACIO", QStringLiteral("Concurs Comarques Catalanes %1").arg(c)}}, k);
        addRow(modes, fill, {{"NUM CONTEST", c}, {"MODE", "SSB"}, {"LLETRA", "S"}}, k);
        addRow(modes, fill, {{"NUM CONTEST", c}, {"MODE", "CW"}, {"LLETRA", "C"}}, k);
        addRow(especials, fill, {{"NUM CONTEST", c}, {"INDICATIU", QStringLiteral("EA3URE%1").arg(c)}}, k);
        addRow(operadors, fill, {{"NUM CONTEST", c}}, k);
        for (int l = 1; l <= lists; ++l) {
            ++list;
            // List 1 gets 432, list 2 1296, list 3 47088 and list 4 144, then round again.
            QHash<QString, QVariant> given{{"ID LLISTA", list}, {"NUM CONTEST", c}, {"BANDA", QList<int>{144, 432, 1296, 47088}[l % 4]}};
            if (l == 1) {
                // The largest totals a 32-bit field holds.
                for (const char* f : {"QSOS", "SUMAPUNTS", "MULTIPLICADORS", "PUNTUACIO FINAL", "SUMAPUNTS2", "PUNTUACIO FINAL2"})
                    given.insert(QString::fromLatin1(f), qint64(2147483647));
            }
            addRow(llistes, fill, given, k);
            for (int p = 1; p <= 2; ++p)
                addRow(periodes, fill, {{"NUM CONTEST", c}, {"NUM LLISTA", list}, {"NUM PERIODE", p}}, k);
            for (int q = 1; q <= qsos; ++q) {
                ++qsoId;
                QHash<QString, QVariant> g{{"ID", qsoId}, {"ID LLISTA", list}, {"NUM QSO", q}};
                const QString call = QStringLiteral("EA%1ABC").arg(q % 3);
                g.insert("INDICATIU", call);
                g.insert("INDICATIU NET", call);
                // insert replaces the NUM QSO set above. The figures are the largest that signed
                // 32-bit and 16-bit fields hold.
                if (q == 1) {
                    g.insert("NUM QSO", qint64(2147483647));
                    g.insert("QRB", qint64(2147483647));
                    g.insert("PUNTS", qint64(2147483647));
                    g.insert("PERIODE", 32767);
                }
                if (q == 2)
                    g.insert("NUL", true);
                if (q > 3) {
                    // The same callsigns again: duplicates of the first QSOs.
                    g.insert("REPETIT", true);
                    // The callsign repeats every three QSOs, so the earlier one is three ids back:
                    // QSO 4 has EA1ABC like QSO 1, and names its id.
                    g.insert("ID REPETICIO", QStringLiteral("%1").arg(qsoId - 3));
                }
                if (q == 3) {
                    g.insert("INDICATIU", QVariant());
                    g.insert("INDICATIU NET", QVariant());
                }
                addRow(qso, fill, g, k);
            }
        }
    }
    // What a file in use for a while holds: QSOs and a contest deleted and
    // not yet compacted away, QSOs an edit moved to another page.
    for (int i = 0; i < qso.rows.size(); i += 4) {
        QVariantList gone = qso.rows[i];
        gone[columnIndexOf(qso, "ID")] = 900000 + i;
        gone[columnIndexOf(qso, "INDICATIU")] = QStringLiteral("DELETED");
        while (qso.deletedRows.size() < i)
            qso.deletedRows << QVariantList();
        qso.deletedRows << gone;
    }
    // First, middle and last: rows 0, 27 and 53 of the default 54.
    if (!qso.rows.isEmpty())
        qso.movedRows = {0, int(qso.rows.size()) / 2, int(qso.rows.size()) - 1};
    if (!general.rows.isEmpty()) {
        QVariantList gone = general.rows.first();
        gone[columnIndexOf(general, "NUM CONTEST")] = 99;
        // Its remarks long enough for pages of their own, as Jet keeps them.
        if (const int remarks = columnIndexOf(general, "COMENTARIS"); remarks >= 0)
            gone[remarks] = QString(5000, QChar(0x00D1));
        general.deletedRows << gone;
    }
    QList<JetTable> tables = {general, llistes, periodes, qso, modes, especials, operadors};

    JetTable versio = tableOf(k, "Versio");
    // Given by position, not by name, so the values must follow the table's column order. The same
    // goes for the other rows written without addRow.
    versio.rows << QVariantList{version};
    JetTable dates = tableOf(k, "Dates");
    addRow(dates, fill, {{"DIF", QTime(1, 30)}}, k);
    JetTable indicatius = tableOf(k, "Indicatius");
    for (const char* call : {"EA3XYZ", "F6ÀBC", "G4ABC"})
        addRow(indicatius, fill, {{"Indicatiu", QString::fromUtf8(call)}}, k);
    tables << versio << dates << indicatius;
    for (const char* name : {"ConfigColumns", "CONFIGCONSULT"}) {
        JetTable t = tableOf(k, QString::fromLatin1(name));
        for (const char* field : {"INDICATIU", "HORA", "QTH LOCATOR"})
            addRow(t, fill, {{"DATAFIELD", QString::fromLatin1(field)}}, k);
        tables << t;
    }
    JetTable modesTable = tableOf(k, "Modes");
    for (const char* letter : {"S", "C", "F"})
        addRow(modesTable, fill, {{"LLETRA", QString::fromLatin1(letter)}}, k);
    JetTable comodin = tableOf(k, "COMODIN");
    addRow(comodin, fill, {{"C1", "X"}}, k);
    JetTable internet = tableOf(k, "INTERNET");
    internet.rows << QVariantList{"ea3xyz", "secret"};
    tables << modesTable << comodin << internet;
    for (const char* name : {"Etiqueta Usuari", "Etiquetes Predefinides"}) {
        JetTable t = tableOf(k, QString::fromLatin1(name));
        addRow(t, fill, {{"CODI", 1}, {"NumQSOs", 3}}, k);
        tables << t;
    }
    // Three lines with NumQSO 1 to 3, to agree with the design above that has CODI 1 and NumQSOs
    // 3.
    for (const char* name : {"Contingut Etiqueta Usuari", "Contingut Etiquetes Predefinides"}) {
        JetTable t = tableOf(k, QString::fromLatin1(name));
        for (int i = 1; i <= 3; ++i)
            addRow(t, fill, {{"CODI ETIQUETA", 1}, {"NumQSO", i}}, k);
        tables << t;
    }
    // A table of the user's own that the program never had.
    tables << JetTable{"Consultes", {{"Nom", JetType::Text, 50}}, {{QStringLiteral("la meva")}}};

    // Trimming comes after all rows are made, so the draws do not depend on the version and the
    // fields that remain have the same values in each release.
    const OldShape shape = shapeOf(version);
    for (JetTable& t : tables) {
        if (!shape.countries)
            dropColumn(t, t.name == QLatin1String("QSO") ? QStringLiteral("DXCC") : QString());
        if (!shape.listFactor && t.name == QLatin1String("Llistes"))
            dropColumn(t, QStringLiteral("FactorMultiplicador"));
        if (!shape.labelSlots) {
            // The contents tables number the slot in NumQSO, while the designs count slots in
            // NumQSOs.
            dropColumn(t, t.name.startsWith(QLatin1String("Contingut")) ? QStringLiteral("NumQSO") : QStringLiteral("NumQSOs"));
        }
    }
    if (!shape.addressBook)
        tables.removeIf([](const JetTable& t) { return t.name == QLatin1String("Indicatius"); });
    return tables;
}

QList<JetTable> jetExtresTables()
{
    const DatabaseKind k = DatabaseKind::Extres;
    // A generator of its own, so changes to the contest tables leave these values alone.
    Filler fill(51);
    JetTable usuaris = tableOf(k, "Usuaris");
    for (const char* op : {"Jordi", "Núria", "Local"})
        addRow(usuaris, fill, {{"Usuari", QString::fromUtf8(op)}}, k);
    JetTable so = tableOf(k, "Fitxers so");
    addRow(so, fill, {{"FITXER SO 1", QStringLiteral("C:\\Kestrelog\\VoiceKeyer\\CQ concurs.wav")}, {"COM", 2}}, k);
    JetTable idioma = tableOf(k, "Quin Idioma");
    idioma.rows << QVariantList{1};
    JetTable dxcc = tableOf(k, "DXCC");
    dxcc.rows << QVariantList{"Q9Q", "QQ", "Old country"};
    return {usuaris, so, idioma, dxcc};
}

JetOldInstallation::JetOldInstallation(const QString& version, JetVersion jet, int contests, int lists, int qsos)
    : contest_(jetContestTables(version, contests, lists, qsos)), extres_(jetExtresTables())
{
    QFile program(file("Kestrelog.exe"));
    program.open(QIODevice::WriteOnly);
    program.write("old Windows program");
    program.close();
    QDir(path()).mkdir("VoiceKeyer");
    // Checking a file with libmdb's tools takes most of an installation's
    // making: the files of one kind are written once a run, then copied.
    static std::map<QString, std::unique_ptr<QTemporaryDir>> written;
    // The key holds every argument that shapes the files. As the rows are the same for the same
    // arguments, copied files still match this object's own contest_ and extres_.
    std::unique_ptr<QTemporaryDir>& made =
        written[QStringLiteral("%1 %2 %3 %4 %5").arg(version).arg(int(jet)).arg(contests).arg(lists).arg(qsos)];
    if (!made) {
        auto dir = std::make_unique<QTemporaryDir>();
        writeCheckedJetFile(dir->filePath("Contest.mdb"), jet, contest_);
        writeCheckedJetFile(dir->filePath("Extres.mdb"), jet, extres_);
        writeCheckedJetFile(dir->filePath("Predefinidos.mdb"), jet,
                            {JetTable{"Grups concursos", {{"NOM", JetType::Text, 50}}, {{QStringLiteral("Antic")}}}});
        // Stored only once all three files are written, so an exception on the way leaves the
        // entry empty and the next installation writes them again.
        made = std::move(dir);
    }
    // Copies, so a test may change its own databases without touching the kept ones.
    for (const char* name : {"Contest.mdb", "Extres.mdb", "Predefinidos.mdb"})
        QFile::copy(made->filePath(QString::fromLatin1(name)), file(QString::fromLatin1(name)));
}

QString JetOldInstallation::file(const QString& name) const
{
    return QDir(path()).filePath(name);
}

}  // namespace kx::test
