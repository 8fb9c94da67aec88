#include "station/ClusterText.h"

#include "schema/ProgramFolder.h"
#include "shell/Formats.h"

#include <QFile>
#include <QSaveFile>

namespace kx::station {

namespace {

const QString kTelnetDat = QStringLiteral("Telnet.dat");
const char* const kBandWords[kFilterBands] = {"2m", "70cm", "23cm"};
const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

QString FormatarMida(double bytes)
{
    if (bytes > 1048576.0)
        return formatNumber(bytes / 1048576.0, u"#,##0.00") + QStringLiteral("MB");
    return formatNumber(bytes / 1024.0, u"#,##0.00") + QStringLiteral("KB");
}

QString byteCounters(double sent, double received)
{
    return QStringLiteral("(") + FormatarMida(sent) + QStringLiteral(" / ") + FormatarMida(received)
           + QStringLiteral(")");
}

QString spotFilter(const QList<bool>& ticked)
{
    QStringList words;
    for (int i = 0; i < ticked.size() && i < kFilterBands; ++i)
        if (ticked.at(i))
            words << QString::fromLatin1(kBandWords[i]);
    return words.join(u',');
}

QStringList filterLines(const QString& filter)
{
    QStringList lines{QStringLiteral("clear/spots") + kCrLf};
    if (!filter.isEmpty())
        lines << QStringLiteral("accept/spots freq ") + filter + kCrLf;
    return lines;
}

QString spotLine(const QString& dx, const QString& frequency, const QString& comment)
{
    return QStringLiteral("DX ") + dx + u' ' + frequency + u' ' + comment + kCrLf;
}

QString commandLine(const QString& text)
{
    return text + kCrLf;
}

std::optional<quint16> clusterPort(const QString& text)
{
    bool number = false;
    const int port = text.trimmed().toInt(&number);
    if (!number || port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

std::optional<ClusterEndpoint> lastClusterEndpoint()
{
    QFile f(ProgramFolder::file(kTelnetDat));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString line = QString::fromLatin1(f.readLine()).remove(u'\r').remove(u'\n');
    if (line.isEmpty())
        return std::nullopt;
    const QStringList pieces = line.split(u':');
    ClusterEndpoint e{pieces.at(0), std::nullopt};
    if (pieces.size() > 1)
        e.port = pieces.at(1);
    return e;
}

bool rememberClusterEndpoint(const QString& host, const QString& port)
{
    QSaveFile f(ProgramFolder::file(kTelnetDat));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((host + u':' + port + kCrLf).toLatin1());
    return f.commit();
}

QString ClusterScreen::clean(const QString& received)
{
    QString out;
    out.reserve(received.size());
    for (const QChar c : received) {
        const bool cr = c == u'\r';
        if (c == u'\n') {
            // The LF of a CR LF: the CR already ended the line.
            if (!lastWasCr_)
                out += u'\n';
        } else if (cr) {
            out += u'\n';
        } else if (c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7f)) {
            out += c;
        }
        lastWasCr_ = cr;
    }
    return out;
}

bool ClusterScreen::append(const QString& received, QString* added)
{
    const QString more = clean(received);
    if (added)
        *added = more;
    text_ += more;
    if (text_.size() <= cap_)
        return false;
    // Trimming to three quarters of the cap, at a line start, keeps the
    // whole-text redraws rare.
    qsizetype cut = text_.size() - cap_ * 3 / 4;
    const qsizetype lineStart = text_.indexOf(u'\n', cut);
    if (lineStart >= 0 && lineStart < text_.size() - 1)
        cut = lineStart + 1;
    text_.remove(0, cut);
    return true;
}

}  // namespace kx::station
