#include "exchange/AdifWriter.h"

namespace kx {

namespace {

const QString kRule = QString(80, QLatin1Char('-'));
// Written as the header's fourth line.
const QString kWebAddress = QStringLiteral("https://kestrelog.example");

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

bool extended(const QString& version)
{
    return version != AdifPlainVersion;
}

QString labelled(const QString& label, const QString& value)
{
    return label + value;
}

}  // namespace

QString adifField(const QString& tag, const QString& value)
{
    // One byte per character in the file, so the length in characters is the length in bytes.
    return QStringLiteral("<%1:%2>%3 ").arg(tag).arg(value.size()).arg(value);
}

QString adifBand(double mhz)
{
    for (const BandEdge& b : kAdifBands) {
        if (mhz >= b.low && mhz <= b.high)
            return QString::fromLatin1(b.name);
    }
    // The bands the contests name by a round figure: 220, 2320 MHz...
    if (mhz >= 219.0 && mhz <= 225.0)
        return QStringLiteral("1.25M");
    return {};
}

QStringList adifHeader(const ExportSource& src, const QList<QSqlRecord>& lists, bool perList, const QString& version)
{
    const auto G = [&src](const char* f) { return src.generalText(QString::fromLatin1(f)); };
    QStringList out;
    // Text first: an ADIF reader takes a file that starts with "<" for one without a header.
    out << QStringLiteral("ADIF Export from Kestrelog by XQ9KZV");
    out << QStringLiteral("<ADIF_VER:3>") + version;
    out << QString();
    out << kWebAddress;
    out << kRule;
    out << labelled(QStringLiteral("Contest : "), G("DENOMINACIO"));
    bool same = true;
    for (const QSqlRecord& l : lists)
        same = same && fieldText(l, QStringLiteral("INDICATIU")) == fieldText(lists.first(), QStringLiteral("INDICATIU"));
    if (perList || same) {
        out << labelled(QStringLiteral("Callsign : "),
                        lists.isEmpty() ? QString() : fieldText(lists.first(), QStringLiteral("INDICATIU")));
    } else {
        int n = 0;
        for (const QSqlRecord& l : lists)
            out << QStringLiteral("Callsign %1 : ").arg(++n) + fieldText(l, QStringLiteral("INDICATIU"));
    }
    out << QString();
    out << labelled(QStringLiteral("Section : "), G("CATEGORIA"));
    out << QString();
    out << labelled(QStringLiteral("Name : "), G("NOM"));
    out << labelled(QStringLiteral("Address : "), G("DIRECCIO"));
    out << labelled(QStringLiteral("City : "), G("POBLACIO"));
    if (!G("PAIS").isEmpty())
        out << labelled(QStringLiteral("Country : "), G("PAIS"));
    if (!G("E-MAIL").isEmpty())
        out << labelled(QStringLiteral("E-mail : "), G("E-MAIL"));
    const QStringList operators = src.otherOperators();
    if (!operators.isEmpty())
        out << labelled(QStringLiteral("Operators : "), operators.join(QStringLiteral(", ")));
    out << QString();
    for (const QSqlRecord& l : lists) {
        const QString rig = fieldText(l, QStringLiteral("TX/RX"));
        if (rig.isEmpty())
            continue;
        QString line = QStringLiteral("Rig of ") + fieldText(l, QStringLiteral("TITOL DE LA LLISTA")) +
                       QStringLiteral(" : ") + rig;
        const QString antenna = fieldText(l, QStringLiteral("ANTENA"));
        if (!antenna.isEmpty())
            line += QStringLiteral(" - Antenna : ") + antenna;
        out << line;
    }
    out << kRule;
    out << QStringLiteral("<EOH>");
    return out;
}

QStringList adifRecords(const ExportSource& src, const QSqlRecord& list, const QString& version)
{
    const qint64 id = list.value(QStringLiteral("ID LLISTA")).toLongLong();
    const bool ext = extended(version);
    const bool serials = src.exchangeKind() == 1;
    const QList<QSqlRecord> parts = src.parts(id);
    const QString ownLocator = parts.isEmpty() ? QString() : fieldText(parts.first(), QStringLiteral("QTH LOCATOR"));
    const QString operatorCall = fieldText(list, QStringLiteral("INDICATIU NET"));
    QStringList out;
    for (const QSqlRecord& q : src.qsos(id)) {
        const auto Q = [&q](const char* f) { return fieldText(q, QString::fromLatin1(f)); };
        const QDate date = dateFromDb(q.value(QStringLiteral("DATA")));
        const QTime time = timeFromDb(q.value(QStringLiteral("HORA")));
        const QString hhmm = time.isValid() ? time.toString(QStringLiteral("HHmm")) : QString();
        out << adifField(QStringLiteral("CALL"), Q("INDICATIU")) +
                   adifField(QStringLiteral("QSO_DATE"), date.isValid() ? date.toString(QStringLiteral("yyyyMMdd"))
                                                                        : QString()) +
                   adifField(QStringLiteral("TIME_ON"), hhmm) + adifField(QStringLiteral("TIME_OFF"), hhmm) +
                   adifField(QStringLiteral("MODE"), Q("MODE"));
        QString line;
        const QVariant band = q.value(QStringLiteral("BANDA"));
        if (band.isNull()) {
            line += adifField(QStringLiteral("BAND"), {}) + adifField(QStringLiteral("FREQ"), {});
            if (ext)
                line += adifField(QStringLiteral("FREQ_RX"), {});
        } else {
            const QString name = adifBand(band.toDouble());
            if (!name.isEmpty())
                line += adifField(QStringLiteral("BAND"), name);
            const QString freq = plainNumber(band) + QStringLiteral(".000");
            line += adifField(QStringLiteral("FREQ"), freq);
            if (ext)
                line += adifField(QStringLiteral("FREQ_RX"), freq);
        }
        line += adifField(QStringLiteral("RST_SENT"), Q("RST ENVIAT")) +
                adifField(QStringLiteral("RST_RCVD"), Q("RST REBUT"));
        if (serials) {
            line += adifField(QStringLiteral("STX"), Q("CONTROL ENVIAT")) +
                    adifField(QStringLiteral("SRX"), Q("CONTROL REBUT"));
            out << line;
            line.clear();
        }
        out << line + adifField(QStringLiteral("GRIDSQUARE"), Q("QTH LOCATOR"));
        if (ext)
            out << QStringLiteral("<QSO_COMPL:3>YES ") << QStringLiteral("<RANDOM:1>Y ");
        out << adifField(QStringLiteral("OPERATOR"), operatorCall);
        if (ext)
            out << adifField(QStringLiteral("OWN_GRIDSQ"), ownLocator);
        out << QStringLiteral("<EOR>");
    }
    return out;
}

QString adifFileName(const QString& basePath, const QSqlRecord* list)
{
    if (!list)
        return basePath + QStringLiteral(".adi");
    return basePath + QLatin1Char('-') + fileNamePart(fieldText(*list, QStringLiteral("INDICATIU NET"))) +
           fieldText(*list, QStringLiteral("BANDA")) + fileNamePart(fieldText(*list, QStringLiteral("MODE"))) +
           QStringLiteral(".adi");
}

ExportOutcome exportAdif(const ExportSource& src, const QString& basePath, const QString& version, bool perList,
                         const OverwriteQuestion& ask)
{
    const QList<QSqlRecord> lists = src.activeLists();
    QList<PlannedFile> files;
    if (perList) {
        for (const QSqlRecord& list : lists) {
            files.append({adifFileName(basePath, &list), [&src, list, version] {
                              return adifHeader(src, {list}, true, version) + adifRecords(src, list, version);
                          }});
        }
    } else {
        files.append({adifFileName(basePath, nullptr), [&src, lists, version] {
                          QStringList out = adifHeader(src, lists, false, version);
                          for (const QSqlRecord& list : lists)
                              out += adifRecords(src, list, version);
                          return out;
                      }});
    }
    return writeFiles(files, ask);
}

}  // namespace kx
