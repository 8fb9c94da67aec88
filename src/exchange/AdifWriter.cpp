/*
 * Turns contest lists into ADIF text, either one file per list or a single file for them all.
 * exportAdif plans the files as names paired with functions that write the content, and writeFiles
 * receives the plan with the overwrite question. Each file gets one header from writeHeader and
 * then the QSOs of its lists from writeRecords. adifHeader and adifRecords run the same two
 * writers but return the lines, so both routes give the same text.
 */
#include "exchange/AdifWriter.h"

namespace kx {

using namespace Qt::StringLiterals;

namespace {

const QString kRule = QString(80, QLatin1Char('-'));
// Written as the header's fourth line.
const QString kWebAddress = QStringLiteral("https://kestrelog.example");

// Both edges belong to the band: 144.0 and 148.0 are both 2M.
struct BandEdge {
    double low, high;
    const char* name;
};
// ADIF's band enumeration, in MHz.
constexpr BandEdge kAdifBands[] = {
    {1.8, 2.0, "160M"},          {3.5, 4.0, "80M"},         {5.06, 5.45, "60M"},     {7.0, 7.3, "40M"},
    {10.1, 10.15, "30M"},        {14.0, 14.35, "20M"},      {18.068, 18.168, "17M"}, {21.0, 21.45, "15M"},
    {24.89, 24.99, "12M"},       {28.0, 29.7, "10M"},       {40.0, 45.0, "8M"},      {50.0, 54.0, "6M"},
    {54.000001, 69.9, "5M"},     {70.0, 71.0, "4M"},        {144.0, 148.0, "2M"},    {222.0, 225.0, "1.25M"},
    {420.0, 450.0, "70CM"},      {902.0, 928.0, "33CM"},    {1240.0, 1300.0, "23CM"}, {2300.0, 2450.0, "13CM"},
    {3300.0, 3500.0, "9CM"},     {5650.0, 5925.0, "6CM"},   {10000.0, 10500.0, "3CM"}, {24000.0, 24250.0, "1.25CM"},
    {47000.0, 47200.0, "6MM"},   {75500.0, 81000.0, "4MM"}, {119980.0, 123000.0, "2.5MM"},
    {134000.0, 149000.0, "2MM"}, {241000.0, 250000.0, "1MM"}};

// Versions other than the plain one add FREQ_RX, QSO_COMPL, RANDOM and OWN_GRIDSQ to the records.
bool extended(const QString& version)
{
    return version != AdifPlainVersion;
}

// A header line's stored value: a "<" in it would open a field for a reader.
QString headerValue(const QString& value)
{
    return withinField(value, u"<");
}

QString labelled(const QString& label, const QString& value)
{
    return label + headerValue(value);
}

}  // namespace

// The value is put in last, so a percent sign followed by a digit inside it is not taken for a
// placeholder. MODE with SSB gets the length 3, and a space ends the field.
QString adifField(const QString& tag, const QString& value)
{
    // One byte per character in the file, so the length in characters is the length in bytes.
    return QStringLiteral("<%1:%2>%3 ").arg(tag).arg(value.size()).arg(value);
}

QString adifBand(double mhz)
{
    // The first range that holds the value wins. 145 gives 2M; 220 lies below the 222 edge, so it
    // falls through to the wider test and gives 1.25M; 200 fits nothing and gives an empty name.
    for (const BandEdge& b : kAdifBands) {
        if (mhz >= b.low && mhz <= b.high)
            return QString::fromLatin1(b.name);
    }
    // The bands the contests name by a round figure: 220, 2320 MHz...
    if (mhz >= 219.0 && mhz <= 225.0)
        return QStringLiteral("1.25M");
    return {};
}

namespace {

// Gives the same text as adifField, but writes it straight into the output without building a
// string for each field.
void field(ExportText& out, QLatin1StringView tag, QStringView value)
{
    // One byte per character in the file, so the length in characters is the length in bytes.
    (out << '<' << tag << ':').number(value.size()) << '>' << value << ' ';
}

void writeHeader(ExportText& out, const ExportSource& src, const QList<QSqlRecord>& lists, bool perList,
                 const QString& version)
{
    const auto G = [&src](const char* f) { return src.generalText(QString::fromLatin1(f)); };
    const auto line = [&out](const QString& text) { (out << text).endLine(); };
    // Text first: an ADIF reader takes a file that starts with "<" for one without a header.
    line(QStringLiteral("ADIF Export from Kestrelog by XQ9KZV"));
    // The length 3 is fixed in the tag, so the version has to be exactly three characters long.
    line(QStringLiteral("<ADIF_VER:3>") + version);
    line(QString());
    line(kWebAddress);
    line(kRule);
    line(labelled(QStringLiteral("Contest : "), G("DENOMINACIO")));
    // Stays true for an empty list, where the loop never runs and first() is not reached.
    bool same = true;
    for (const QSqlRecord& l : lists)
        same = same && fieldText(l, QStringLiteral("INDICATIU")) == fieldText(lists.first(), QStringLiteral("INDICATIU"));
    // A file for one list, or lists that share a callsign, need a single line. Otherwise the
    // callsigns are numbered from 1 in list order.
    if (perList || same) {
        line(labelled(QStringLiteral("Callsign : "),
                      lists.isEmpty() ? QString() : fieldText(lists.first(), QStringLiteral("INDICATIU"))));
    } else {
        int n = 0;
        for (const QSqlRecord& l : lists)
            line(QStringLiteral("Callsign %1 : ").arg(++n) + headerValue(fieldText(l, QStringLiteral("INDICATIU"))));
    }
    line(QString());
    line(labelled(QStringLiteral("Section : "), G("CATEGORIA")));
    line(QString());
    line(labelled(QStringLiteral("Name : "), G("NOM")));
    line(labelled(QStringLiteral("Address : "), G("DIRECCIO")));
    line(labelled(QStringLiteral("City : "), G("POBLACIO")));
    // Country, e-mail and operators are left out when empty, whereas name, address and city keep
    // their line even without a value.
    if (!G("PAIS").isEmpty())
        line(labelled(QStringLiteral("Country : "), G("PAIS")));
    if (!G("E-MAIL").isEmpty())
        line(labelled(QStringLiteral("E-mail : "), G("E-MAIL")));
    const QStringList operators = src.otherOperators();
    if (!operators.isEmpty())
        line(labelled(QStringLiteral("Operators : "), operators.join(QStringLiteral(", "))));
    line(QString());
    for (const QSqlRecord& l : lists) {
        // A list without a rig gets no line at all, even when its antenna is filled in.
        const QString rig = fieldText(l, QStringLiteral("TX/RX"));
        if (rig.isEmpty())
            continue;
        QString text = QStringLiteral("Rig of ") + headerValue(fieldText(l, QStringLiteral("TITOL DE LA LLISTA"))) +
                       QStringLiteral(" : ") + headerValue(rig);
        const QString antenna = fieldText(l, QStringLiteral("ANTENA"));
        if (!antenna.isEmpty())
            text += QStringLiteral(" - Antenna : ") + headerValue(antenna);
        line(text);
    }
    line(kRule);
    // Ends the header: what a reader finds after this tag it takes as records.
    line(QStringLiteral("<EOH>"));
}

void writeRecords(ExportText& out, const ExportSource& src, const QSqlRecord& list, const QString& version)
{
    const qint64 id = list.value(QStringLiteral("ID LLISTA")).toLongLong();
    const bool ext = extended(version);
    // Exchange kind 1 is the one whose sent and received exchanges go out as the serial numbers
    // STX and SRX.
    const bool serials = src.exchangeKind() == 1;
    const QList<QSqlRecord> parts = src.parts(id);
    // The first part stands for the whole list; without parts the locator is empty and its field
    // has length 0.
    const QString ownLocator = parts.isEmpty() ? QString() : fieldText(parts.first(), QStringLiteral("QTH LOCATOR"));
    const QString operatorCall = fieldText(list, QStringLiteral("INDICATIU NET"));
    // The date and time go in through small buffers: ADIF writes their length first.
    QString date, time;
    for (Cursor q = src.qsoRows(id); q.next();) {
        // Emptied for each QSO because the text is appended below; resizing rather than assigning
        // a new string lets the buffers be used again.
        date.resize(0);
        time.resize(0);
        appendStoredDate(date, q.text(QsoDate), u"yyyyMMdd");
        appendStoredTime(time, q.text(QsoTime), u"HHmm");
        field(out, "CALL"_L1, q.text(QsoCall));
        field(out, "QSO_DATE"_L1, date);
        field(out, "TIME_ON"_L1, time);
        // A QSO has one stored time, so start and end are the same.
        field(out, "TIME_OFF"_L1, time);
        field(out, "MODE"_L1, q.text(QsoMode));
        out.endLine();
        const QVariant band = q.value(QsoBand);
        // A QSO without a band still gets the fields, with length 0, so its record keeps the same
        // layout.
        if (band.isNull()) {
            field(out, "BAND"_L1, {});
            field(out, "FREQ"_L1, {});
            if (ext)
                field(out, "FREQ_RX"_L1, {});
        } else {
            const QString name = adifBand(band.toDouble());
            // A frequency outside the known bands goes out without BAND, but FREQ still carries
            // it.
            if (!name.isEmpty())
                field(out, "BAND"_L1, name);
            const QString freq = plainNumber(band) + QStringLiteral(".000");
            field(out, "FREQ"_L1, freq);
            if (ext)
                field(out, "FREQ_RX"_L1, freq);
        }
        field(out, "RST_SENT"_L1, q.text(QsoRstSent));
        field(out, "RST_RCVD"_L1, q.text(QsoRstReceived));
        if (serials) {
            field(out, "STX"_L1, q.text(QsoSent));
            field(out, "SRX"_L1, q.text(QsoReceived));
            out.endLine();
        }
        field(out, "GRIDSQUARE"_L1, q.text(QsoLocator));
        out.endLine();
        if (ext) {
            (out << "<QSO_COMPL:3>YES "_L1).endLine();
            (out << "<RANDOM:1>Y "_L1).endLine();
        }
        field(out, "OPERATOR"_L1, operatorCall);
        out.endLine();
        if (ext) {
            field(out, "OWN_GRIDSQ"_L1, ownLocator);
            out.endLine();
        }
        (out << "<EOR>"_L1).endLine();
    }
}

// Lets the writers made for file output serve callers that want the lines in memory.
QStringList keptLines(const std::function<void(ExportText&)>& write)
{
    ExportText out;
    write(out);
    return out.takeLines();
}

}  // namespace

QStringList adifHeader(const ExportSource& src, const QList<QSqlRecord>& lists, bool perList, const QString& version)
{
    return keptLines([&](ExportText& out) { writeHeader(out, src, lists, perList, version); });
}

QStringList adifRecords(const ExportSource& src, const QSqlRecord& list, const QString& version)
{
    return keptLines([&](ExportText& out) { writeRecords(out, src, list, version); });
}

QString adifFileName(const QString& basePath, const QSqlRecord* list)
{
    // A null list stands for the single file that holds all lists; otherwise the name is made from
    // the list too.
    if (!list)
        return besideBase(basePath, QStringLiteral(".adi"));
    return listFileName(basePath, *list, QStringLiteral(".adi"));
}

ExportOutcome exportAdif(const ExportSource& src, const QString& basePath, const QString& version, bool perList,
                         const OverwriteQuestion& ask)
{
    const QList<QSqlRecord> lists = src.activeLists();
    QList<PlannedFile> files;
    if (perList) {
        for (const QSqlRecord& list : lists) {
            // The list is captured by value because the loop variable is gone when the function
            // runs. src is held by reference and must last until writeFiles returns.
            files.append({adifFileName(basePath, &list), [&src, list, version](ExportText& out) {
                              writeHeader(out, src, {list}, true, version);
                              writeRecords(out, src, list, version);
                          }});
        }
    } else {
        // Planned even when there are no active lists, which gives a file with the header alone;
        // the per-list way then plans nothing.
        files.append({adifFileName(basePath, nullptr), [&src, lists, version](ExportText& out) {
                          writeHeader(out, src, lists, false, version);
                          for (const QSqlRecord& list : lists)
                              writeRecords(out, src, list, version);
                      }});
    }
    return writeFiles(files, ask);
}

}  // namespace kx
