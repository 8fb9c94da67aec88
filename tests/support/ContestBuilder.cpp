/*
 * Builds a contest in a database for a test: one contest row, its modes and special stations,
 * lists with their periods, and contacts. Part, List and Qso are maps from column name to value
 * that start with usable defaults and are changed by chained setters; nothing is stored until
 * ContestBuilder inserts them. The builder's own setters write to the database at once. Its
 * constructor inserts the contest, and the id of that row ties the later rows to it. Periods have
 * to be given before list(), which copies those known at that moment, and qso() needs the id that
 * list() returned.
 */
#include "support/ContestBuilder.h"

#include "shell/Callsigns.h"

#include <QStringList>

namespace kx::test {

namespace {

// Inserts one row; field names come from the builders, values are bound.
qint64 insert(const Database& db, const QString& table, const QVariantMap& fields)
{
    QStringList names;
    QVariantList values;
    // One pass fills both lists, so each value stands at the same position as its column name; two
    // fields give the marks "?, ?". A column left out of `fields` is not named in the statement at
    // all.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        names << bracket(it.key());
        values << it.value();
    }
    const QStringList marks(names.size(), QStringLiteral("?"));
    db.exec("INSERT INTO " + bracket(table) + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")",
            values);
    // Has to follow the insert directly, before another row is added through the same database.
    return db.lastInsertId();
}

}  // namespace

Part::Part() : Part(1) {}

Part::Part(int n)
{
    // The defaults make a period of 24 hours that holds the default time of a Qso, 15:00 on the
    // first day. A test that moves one may have to move the other.
    number(n);
    from(QStringLiteral("2026-07-04"), QStringLiteral("14:00:00"));
    to(QStringLiteral("2026-07-05"), QStringLiteral("14:00:00"));
    locator(QStringLiteral("JN11CK"));
}

Part& Part::number(int n)
{
    return set(QStringLiteral("NUM PERIODE"), n);
}

Part& Part::from(const QString& date, const QString& time)
{
    set(QStringLiteral("DATA INICI"), date);
    return set(QStringLiteral("HORA INICI"), time);
}

Part& Part::to(const QString& date, const QString& time)
{
    set(QStringLiteral("DATA FINAL"), date);
    return set(QStringLiteral("HORA FINAL"), time);
}

Part& Part::locator(const QString& l)
{
    set(QStringLiteral("QTH LOCATOR"), l);
    // The grid is the first four characters of the locator: JN11CK gives JN11. A later set() of
    // either field does not update the other.
    return set(QStringLiteral("GRID"), l.left(4));
}

Part& Part::set(const QString& field, const QVariant& value)
{
    // Replaces an earlier value of the same field, which is how a test overrides a default; the
    // last call wins.
    fields.insert(field, value);
    return *this;
}

List::List()
{
    // The title is a fixed text and does not follow the band: List().band(432) still carries
    // "EA3TST 144" unless title() is called too.
    active(true);
    band(144);
    factor(1.0);
    title(QStringLiteral("EA3TST 144"));
}

List& List::mode(const QString& m)
{
    return set(QStringLiteral("MODE"), m);
}

List& List::band(int mhz)
{
    return set(QStringLiteral("BANDA"), mhz);
}

List& List::factor(const QVariant& f)
{
    return set(QStringLiteral("FactorMultiplicador"), f);
}

List& List::title(const QString& t)
{
    return set(QStringLiteral("TITOL DE LA LLISTA"), t);
}

List& List::active(bool a)
{
    return set(QStringLiteral("ACTIVA"), a ? 1 : 0);
}

List& List::set(const QString& field, const QVariant& value)
{
    fields.insert(field, value);
    return *this;
}

Qso::Qso()
{
    // Serial number, exchanges, distance, points and multiplier keys are not set here, so their
    // columns stay out of the insert unless a test gives them. The band is left out as well;
    // ContestBuilder::qso() fills in both the band and the serial number.
    call(QStringLiteral("EA3AAA"));
    locator(QStringLiteral("JN01AA"));
    mode(QStringLiteral("SSB"));
    part(1);
    at(QStringLiteral("2026-07-04"), QStringLiteral("15:00:00"));
    set(QStringLiteral("RST ENVIAT"), QStringLiteral("59"));
    set(QStringLiteral("RST REBUT"), QStringLiteral("59"));
    annulled(false);
    duplicate(false);
}

Qso& Qso::call(const QString& c)
{
    set(QStringLiteral("INDICATIU"), c);
    // The result of IndicatiuNet goes into two fields. A test that wants another value in either
    // must set() it after call(), since call() writes both again.
    const QString net = IndicatiuNet(c, true);
    set(QStringLiteral("ID REPETICIO"), net);
    return set(QStringLiteral("INDICATIU NET"), net);
}

Qso& Qso::locator(const QString& l)
{
    set(QStringLiteral("QTH LOCATOR"), l);
    return set(QStringLiteral("GRID"), l.left(4));
}

Qso& Qso::mode(const QString& m)
{
    return set(QStringLiteral("MODE"), m);
}

Qso& Qso::part(int p)
{
    // The number is stored as given; nothing here checks that the list has a period with it.
    return set(QStringLiteral("PERIODE"), p);
}

Qso& Qso::at(const QString& date, const QString& time)
{
    set(QStringLiteral("DATA"), date);
    return set(QStringLiteral("HORA"), time);
}

Qso& Qso::serial(int n)
{
    // Also moves the count that ContestBuilder::qso() keeps for the list, so the contacts after
    // this one go on from n.
    return set(QStringLiteral("NUM QSO"), n);
}

Qso& Qso::sent(const QVariant& e)
{
    // Taken as a QVariant, like the distance, points and keys below, so a test can store a null or
    // a text as well as a number.
    return set(QStringLiteral("CONTROL ENVIAT"), e);
}

Qso& Qso::received(const QVariant& e)
{
    return set(QStringLiteral("CONTROL REBUT"), e);
}

Qso& Qso::qrb(const QVariant& km)
{
    return set(QStringLiteral("QRB"), km);
}

Qso& Qso::points(const QVariant& p)
{
    return set(QStringLiteral("PUNTS"), p);
}

Qso& Qso::points2(const QVariant& p)
{
    return set(QStringLiteral("PUNTS2"), p);
}

Qso& Qso::annulled(bool nul)
{
    return set(QStringLiteral("NUL"), nul ? 1 : 0);
}

Qso& Qso::duplicate(bool repetit)
{
    return set(QStringLiteral("REPETIT"), repetit ? 1 : 0);
}

Qso& Qso::key(const QVariant& k)
{
    return set(QStringLiteral("ID MULTIPLICADOR"), k);
}

Qso& Qso::key2(const QVariant& k)
{
    return set(QStringLiteral("ID MULTIPLICADOR 2"), k);
}

Qso& Qso::key3(const QVariant& k)
{
    return set(QStringLiteral("ID MULTIPLICADOR 3"), k);
}

Qso& Qso::multipliers(const QVariant& m)
{
    return set(QStringLiteral("Multiplicadors"), m);
}

Qso& Qso::dxcc(const QVariant& c)
{
    return set(QStringLiteral("DXCC"), c);
}

Qso& Qso::set(const QString& field, const QVariant& value)
{
    fields.insert(field, value);
    return *this;
}

ContestBuilder::ContestBuilder() : ContestBuilder(Database::open(QStringLiteral("Contest.mdb"))) {}

ContestBuilder::ContestBuilder(Database db) : db_(std::move(db))
{
    // These values describe a contest with one period; the setters below change them one column at
    // a time. The id is kept because every later statement on the contest's settings, modes,
    // stations and lists needs it.
    contest_ = static_cast<int>(insert(db_, QStringLiteral("Dades generals"),
                                       {{QStringLiteral("DENOMINACIO"), QStringLiteral("Test contest 2026")},
                                        {QStringLiteral("CODI PREDEFINIT"), 0},
                                        {QStringLiteral("PERIODES"), 1},
                                        {QStringLiteral("CATEGORIA"), QStringLiteral("MONO")},
                                        {QStringLiteral("MATRICULA"), QStringLiteral("B")},
                                        {QStringLiteral("TIPUS DE CONTROLS"), 1},
                                        {QStringLiteral("REPETIR QSOS"), 0},
                                        {QStringLiteral("METODE PUNTUACIO"), 1},
                                        {QStringLiteral("PUNTS/KM"), 1.0},
                                        {QStringLiteral("PUNTS/QSO"), 1.0},
                                        {QStringLiteral("TIPUS PUNTUACIO TOTAL"), 1},
                                        {QStringLiteral("TIPUS MULTIPLICADORS"), 1},
                                        {QStringLiteral("REPETIR MULTIPLICADORS"), 2},
                                        {QStringLiteral("REPETIR MULTIPLICADORS PER MODE"), 2}}));
    // Added directly and not through part(), which would take it for a period chosen by the test.
    // It matches the 1 stored under PERIODES above.
    parts_ << Part(1);
}

ContestBuilder& ContestBuilder::code(int c)
{
    return set(QStringLiteral("CODI PREDEFINIT"), c);
}

ContestBuilder& ContestBuilder::category(const QString& c)
{
    return set(QStringLiteral("CATEGORIA"), c);
}

ContestBuilder& ContestBuilder::matricula(const QString& m)
{
    return set(QStringLiteral("MATRICULA"), m);
}

ContestBuilder& ContestBuilder::exchange(int t)
{
    return set(QStringLiteral("TIPUS DE CONTROLS"), t);
}

ContestBuilder& ContestBuilder::repeatQsos(bool r)
{
    return set(QStringLiteral("REPETIR QSOS"), r ? 1 : 0);
}

ContestBuilder& ContestBuilder::method(int m)
{
    return set(QStringLiteral("METODE PUNTUACIO"), m);
}

ContestBuilder& ContestBuilder::pointsPerKm(const QVariant& p)
{
    return set(QStringLiteral("PUNTS/KM"), p);
}

ContestBuilder& ContestBuilder::pointsPerQso(const QVariant& p)
{
    return set(QStringLiteral("PUNTS/QSO"), p);
}

ContestBuilder& ContestBuilder::totalScore(int t)
{
    return set(QStringLiteral("TIPUS PUNTUACIO TOTAL"), t);
}

ContestBuilder& ContestBuilder::multipliers(int t)
{
    return set(QStringLiteral("TIPUS MULTIPLICADORS"), t);
}

ContestBuilder& ContestBuilder::repeatMultipliers(int r)
{
    return set(QStringLiteral("REPETIR MULTIPLICADORS"), r);
}

ContestBuilder& ContestBuilder::repeatModeMultipliers(int r)
{
    return set(QStringLiteral("REPETIR MULTIPLICADORS PER MODE"), r);
}

ContestBuilder& ContestBuilder::set(const QString& field, const QVariant& value)
{
    // A column name cannot be bound as a parameter, so it is put into the text through bracket(),
    // while the value is bound. The condition keeps other contests in the same database unchanged.
    db_.exec("UPDATE [Dades generals] SET " + bracket(field) + " = ? WHERE [NUM CONTEST] = ?", {value, contest_});
    return *this;
}

ContestBuilder& ContestBuilder::mode(const QString& mode, const QString& letter, const QVariant& factor,
                                     int qsosPerMultiplier)
{
    // Inserts a row on each call and never updates one, so a mode is to be given once, with its
    // final letter and factor.
    insert(db_, QStringLiteral("Modes per concurs"),
           {{QStringLiteral("NUM CONTEST"), contest_},
            {QStringLiteral("MODE"), mode},
            {QStringLiteral("LLETRA"), letter},
            {QStringLiteral("FACTOR MULTIPLICADOR"), factor},
            {QStringLiteral("QSOS PER MULTIPLICADOR"), qsosPerMultiplier}});
    return *this;
}

ContestBuilder& ContestBuilder::special(const QString& call, bool multiplier, const QVariant& points,
                                        const QVariant& factor)
{
    insert(db_, QStringLiteral("Estacions especials"),
           {{QStringLiteral("NUM CONTEST"), contest_},
            {QStringLiteral("INDICATIU"), call},
            {QStringLiteral("ES MULTIPLICADOR"), multiplier ? 1 : 0},
            {QStringLiteral("PUNTS"), points},
            {QStringLiteral("FACTOR MULTIPLICADOR"), factor}});
    return *this;
}

ContestBuilder& ContestBuilder::part(const Part& p)
{
    // The first period a test gives replaces the default one; later ones are added to it. Two
    // calls, with Part(1) and Part(2), thus leave two periods and not three.
    if (defaultParts_) {
        parts_.clear();
        defaultParts_ = false;
    }
    parts_ << p;
    // Keeps the contest's count in step with parts_: after the two calls above it has gone from 1
    // to 2.
    return set(QStringLiteral("PERIODES"), static_cast<int>(parts_.size()));
}

int ContestBuilder::list(const List& l)
{
    // Works on a copy, so the same List can be used for several lists, each with an id of its own.
    QVariantMap fields = l.fields;
    fields.insert(QStringLiteral("NUM CONTEST"), contest_);
    const int id = static_cast<int>(insert(db_, QStringLiteral("Llistes"), fields));
    // The list gets its own rows for the periods known now. A part() call made later changes the
    // contest's count but adds nothing to this list; addPart() does that.
    for (const Part& p : parts_)
        addPart(id, p);
    return id;
}

void ContestBuilder::addPart(int idLlista, const Part& p)
{
    // Touches this list alone: parts_ and the contest's PERIODES stay as they were, which lets a
    // test give one list periods that others lack.
    QVariantMap fields = p.fields;
    fields.insert(QStringLiteral("NUM CONTEST"), contest_);
    fields.insert(QStringLiteral("NUM LLISTA"), idLlista);
    insert(db_, QStringLiteral("Periodes"), fields);
}

qint64 ContestBuilder::qso(int idLlista, const Qso& q)
{
    QVariantMap fields = q.fields;
    fields.insert(QStringLiteral("ID LLISTA"), idLlista);
    // A band set by the test is kept; otherwise it is read from the list's row, so a contact on a
    // 144 list gets 144. The list must therefore be stored already.
    if (!fields.contains(QStringLiteral("BANDA")))
        fields.insert(QStringLiteral("BANDA"),
                      db_.scalar(QStringLiteral("SELECT [BANDA] FROM [Llistes] WHERE [ID LLISTA] = ?"), {idLlista}));
    // Each list counts for itself, and a list not seen before starts from 0. Two contacts without
    // a serial get 1 and 2; one with serial(10) is stored as 10, and the next without gets 11. A
    // lower number given by hand sets the count back in the same way.
    int& last = lastSerial_[idLlista];
    if (fields.contains(QStringLiteral("NUM QSO")))
        last = fields.value(QStringLiteral("NUM QSO")).toInt();
    else
        fields.insert(QStringLiteral("NUM QSO"), ++last);
    return insert(db_, QStringLiteral("QSO"), fields);
}

QVariant ContestBuilder::qsoField(qint64 id, const QString& field) const
{
    // Read from the database on each call, so a test sees what the code it exercises has written
    // since, not the value the builder put in.
    return db_.scalar("SELECT " + bracket(field) + " FROM [QSO] WHERE [ID] = ?", {id});
}

QVariant ContestBuilder::listField(int idLlista, const QString& field) const
{
    return db_.scalar("SELECT " + bracket(field) + " FROM [Llistes] WHERE [ID LLISTA] = ?", {idLlista});
}

}  // namespace kx::test
