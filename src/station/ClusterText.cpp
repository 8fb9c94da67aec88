/*
 * Turns what a user types into the lines a node receives, and a node's raw bytes into text fit to
 * show. Incoming data passes through three layers: append() keeps the capped text, clean() cuts
 * bytes into characters, and take() runs each character through the escape-sequence states. The
 * screen object carries unfinished characters, sequences and line ends from one arrival to the
 * next, so bytes must reach it in order. The remaining functions are stateless, apart from the two
 * that read and write the last endpoint on disk.
 */
#include "station/ClusterText.h"

#include "schema/ProgramFolder.h"
#include "shell/Formats.h"
#include "shell/InputFiles.h"

#include <QSaveFile>

#include <utility>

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
    // Both limits matter: a list shorter than the band words is read only to its end, and items
    // past the last word are ignored.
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
    // toInt() also reports failure for text too large for an int, and the range test then keeps
    // the cast to quint16 from wrapping: " 7300 " gives 7300, while "70000" gives no port.
    const int port = text.trimmed().toInt(&number);
    if (!number || port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

std::optional<ClusterEndpoint> lastClusterEndpoint()
{
    // One short line; anything else (a link to a device, a file grown
    // without end) is no endpoint.
    QByteArray bytes;
    try {
        bytes = readInputFile(ProgramFolder::file(kTelnetDat), 4096);
    } catch (const InputFileError&) {
        return std::nullopt;
    }
    // Only the first line counts. Without an LF the whole content is that line, and removing the
    // CR keeps it out of the port piece.
    const qsizetype end = bytes.indexOf('\n');
    const QString line = QString::fromLatin1(end < 0 ? bytes : bytes.left(end)).remove(u'\r');
    if (line.isEmpty())
        return std::nullopt;
    // "host" leaves the port unset, while "host:" yields a port that is set but empty. Pieces
    // after a second colon are ignored.
    const QStringList pieces = line.split(u':');
    ClusterEndpoint e{pieces.at(0), std::nullopt};
    if (pieces.size() > 1)
        e.port = pieces.at(1);
    return e;
}

bool rememberClusterEndpoint(const QString& host, const QString& port)
{
    // QSaveFile writes to a temporary file and replaces the old one only in commit(), so a failed
    // write leaves the previous endpoint intact. commit() also reports earlier write errors, which
    // is why write() goes unchecked.
    QSaveFile f(ProgramFolder::file(kTelnetDat));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((host + u':' + port + kCrLf).toLatin1());
    return f.commit();
}

QByteArray nodeBytes(const QString& text, bool utf8)
{
    return utf8 ? text.toUtf8() : text.toLatin1();
}

namespace {

// The length of the UTF-8 character that `lead` begins, and the range its
// second byte must lie in (which rules out overlong forms, surrogates and
// code points past U+10FFFF); 0 when `lead` begins none.
struct Utf8Lead {
    int length = 0;
    uchar low = 0x80, high = 0xbf;
};

Utf8Lead utf8Lead(uchar lead)
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return {2};
    if (lead == 0xe0)
        return {3, 0xa0, 0xbf};
    if (lead == 0xed)
        return {3, 0x80, 0x9f};
    if (lead >= 0xe1 && lead <= 0xef)
        return {3};
    if (lead == 0xf0)
        return {4, 0x90, 0xbf};
    if (lead >= 0xf1 && lead <= 0xf3)
        return {4};
    if (lead == 0xf4)
        return {4, 0x80, 0x8f};
    // Length 0 covers ASCII as well as continuation bytes, 0xc0, 0xc1 and everything from 0xf5 up;
    // clean() tells ASCII apart by the value of the byte.
    return {};
}

bool isC1StringStart(char32_t c)
{
    return c == 0x90 || c == 0x98 || c == 0x9d || c == 0x9e || c == 0x9f;  // DCS SOS OSC PM APC
}

}  // namespace

QString ClusterScreen::clean(const QByteArray& received)
{
    const QByteArray bytes = pending_ + received;
    pending_.clear();
    QString out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar b = uchar(bytes.at(i));
        const Utf8Lead lead = utf8Lead(b);
        if (lead.length == 0) {
            // A lone high byte settles the encoding only while it is undecided, so it never
            // overturns an earlier UTF-8 finding. A valid UTF-8 character does overturn an earlier
            // false.
            if (b >= 0x80 && !nodeUtf8_.has_value())
                nodeUtf8_ = false;
            take(b, out);  // ASCII, or a byte read as Latin-1
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For 0xc3 0xa9 the length is 2, the
        // mask 0x1f and c starts as 3; the next byte adds 0x29, giving 0xe9.
        char32_t c = b & (0xff >> (lead.length + 1));
        int k = 1;
        for (; k < lead.length && i + k < n; ++k) {
            const uchar next = uchar(bytes.at(i + k));
            if (next < (k == 1 ? lead.low : 0x80) || next > (k == 1 ? lead.high : 0xbf))
                break;
            c = (c << 6) | (next & 0x3f);
        }
        if (k == lead.length) {
            nodeUtf8_ = true;
            take(c, out);
            i += k;
        } else if (i + k == n) {
            // Every byte so far fitted, but the data ran out. The bytes from the lead onwards wait
            // in pending_ and are decoded again from the start with the next arrival.
            pending_ = bytes.mid(i);  // the rest of the character comes next
            break;
        } else {
            if (!nodeUtf8_.has_value())
                nodeUtf8_ = false;
            // Only the lead is consumed as Latin-1, and the bytes after it are examined afresh. In
            // 0xe9 0x20 the space cannot continue the character, so 0xe9 is shown and the space
            // follows by itself.
            take(b, out);
            ++i;
        }
    }
    return out;
}

void ClusterScreen::take(char32_t c, QString& out)
{
    constexpr char32_t kEsc = 0x1b, kBel = 0x07, kCsi = 0x9b, kSt = 0x9c;
    // A return inside the switch swallows the character as part of a sequence. A break abandons
    // the sequence and lets the character be handled below as ordinary input.
    switch (escape_) {
    case Escape::None:
        break;
    case Escape::Esc:
        if (c == u'[') {
            escape_ = Escape::Csi;
        } else if (c == u']' || c == u'P' || c == u'X' || c == u'^' || c == u'_') {
            escape_ = Escape::String;
        } else if (c >= 0x20 && c <= 0x2f) {
            escape_ = Escape::EscIntermediate;
        } else if (c >= 0x30 && c <= 0x7e) {
            escape_ = Escape::None;
        } else if (c != kEsc) {
            break;  // no sequence after all: the character stands
        }
        return;
    case Escape::EscIntermediate:
        if (c >= 0x20 && c <= 0x2f)
            return;
        if (c >= 0x30 && c <= 0x7e) {
            escape_ = Escape::None;
            return;
        }
        break;
    case Escape::Csi:
        if (c >= 0x20 && c <= 0x3f)
            return;
        if (c >= 0x40 && c <= 0x7e) {
            escape_ = Escape::None;
            return;
        }
        break;
    case Escape::StringEsc:
        if (c == u'\\') {
            escape_ = Escape::None;
            return;
        }
        // An ESC inside a string that is not followed by a backslash starts a new sequence, so the
        // character is replayed as the one after that ESC.
        escape_ = Escape::Esc;
        take(c, out);
        return;
    case Escape::String:
        if (c == kBel || c == kSt) {
            escape_ = Escape::None;
            holdingString_ = false;
            heldString_.clear();
            return;
        }
        if (c == kEsc) {
            escape_ = Escape::StringEsc;
            return;
        }
        if (c != u'\r' && c != u'\n') {
            if (holdingString_ && heldString_.size() < kLongestHeldString) {
                heldString_.append(c);
            } else if (holdingString_) {
                holdingString_ = false;
                heldString_.clear();
            }
            return;
        }
        // A line end closes an unended string, so that it cannot swallow
        // the spots after it. One a lone C1 character began was a stray
        // byte: what it swallowed is the line's own text.
        while (holdingString_) {
            // State is cleared and the held text moved out before the replay, because take() may
            // meet another C1 starter in it and begin holding again. Each round drops at least
            // that starter, so the loop ends.
            holdingString_ = false;
            escape_ = Escape::None;
            const QList<char32_t> held = std::exchange(heldString_, {});
            for (char32_t h : held)
                take(h, out);
        }
        break;
    }
    escape_ = Escape::None;

    const bool cr = c == u'\r';
    if (c == kEsc) {
        escape_ = Escape::Esc;
    } else if (c == kCsi) {
        escape_ = Escape::Csi;
    } else if (isC1StringStart(c)) {
        escape_ = Escape::String;
        holdingString_ = true;
        heldString_.clear();
    } else if (c == u'\n') {
        // The LF of a CR LF: the CR already ended the line.
        if (!lastWasCr_)
            out += u'\n';
    } else if (cr) {
        out += u'\n';
    } else if (c == u'\t' || (c >= 0x20 && c != 0x7f && !(c >= 0x80 && c <= 0x9f))) {
        out += QString::fromUcs4(&c, 1);
    }
    // Kept as a member, this lets a CR at the end of one arrival absorb an LF at the start of the
    // next.
    lastWasCr_ = cr;
}

bool ClusterScreen::append(const QByteArray& received, QString* added)
{
    const QString more = clean(received);
    // The caller gets the whole cleaned addition even when the trim below returns true.
    if (added)
        *added = more;
    text_ += more;
    if (text_.size() <= cap_)
        return false;
    // Trimming to three quarters of the cap, at a line start, keeps the
    // whole-text redraws rare.
    qsizetype cut = text_.size() - cap_ * 3 / 4;
    // With the default cap, 200100 characters give a cut at 50100, moved on to just after the next
    // line end. If there is none, or it is the very last character, the plain cut stands, since
    // moving it would empty the text.
    const qsizetype lineStart = text_.indexOf(u'\n', cut);
    if (lineStart >= 0 && lineStart < text_.size() - 1)
        cut = lineStart + 1;
    text_.remove(0, cut);
    return true;
}

}  // namespace kx::station
