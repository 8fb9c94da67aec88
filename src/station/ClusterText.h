#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kx::station {

// The text rules of the DX-cluster tab: what is sent to a node, how its text
// is shown and how the byte counters read.

// `FormatarMida`: a byte count as "#,##0.00" followed by "KB", or by "MB"
// above 1048576 bytes, with no blank before the unit ("1.50KB", "2.00MB",
// "1,024.00KB").
QString FormatarMida(double bytes);
// "(" sent " / " received ")", each through FormatarMida.
QString byteCounters(double sent, double received);

// The band words of the spot filter, by item of the check list.
inline constexpr int kFilterBands = 3;
// The filter of the ticked items ("2m,23cm"); empty when none is ticked.
QString spotFilter(const QList<bool>& ticked);
// The lines a change of the filter sends: "clear/spots", then, when the
// filter is not empty, "accept/spots freq " and the filter; each ends CR LF.
QStringList filterLines(const QString& filter);
// A spot: "DX " station " " frequency " " comment, CR LF, as typed.
QString spotLine(const QString& dx, const QString& frequency, const QString& comment);
// A line as typed, ended with CR LF.
QString commandLine(const QString& text);

// A port typed by the user: a whole number from 1 to 65535.
std::optional<quint16> clusterPort(const QString& text);

// "Telnet.dat" of the program folder: host ":" port of the last node that
// accepted a connection.
struct ClusterEndpoint {
    QString host;
    std::optional<QString> port;
};
std::optional<ClusterEndpoint> lastClusterEndpoint();
// Replaces the file with host ":" port and CR LF; false when it cannot be written.
bool rememberClusterEndpoint(const QString& host, const QString& port);

// Text for a node in the encoding its own text comes in: UTF-8, else
// Latin-1 (a character Latin-1 lacks goes as "?").
QByteArray nodeBytes(const QString& text, bool utf8);

// What the node sent, as it is shown. Bytes are read as UTF-8, and a byte
// that does not begin a valid UTF-8 character as Latin-1, so both kinds of
// node read right. Escape sequences (ESC or 8-bit CSI and what they carry)
// go whole, and so do the other control characters, C1 included; tab stays,
// and CR LF or a lone CR is one line end. A control string begun by a lone
// C1 character (OSC and the like) and left unended at the line end was
// none: only that character goes. A character or a sequence cut between two arrivals is taken
// whole with the next. Only the latest text is kept once it grows past a cap.
class ClusterScreen {
public:
    static constexpr int kDefaultCap = 200000;
    explicit ClusterScreen(int cap = kDefaultCap) : cap_(cap) {}

    // The text to add at the end of what is shown, line ends as "\n".
    QString clean(const QByteArray& received);
    // Adds received bytes; true when older text was dropped from the start
    // (the whole text is to be shown again), false when `clean` of them was
    // simply added at the end.
    bool append(const QByteArray& received, QString* added = nullptr);
    const QString& text() const { return text_; }

    // Whether the node writes UTF-8: true once a UTF-8 character beyond
    // ASCII came (a Latin-1 byte then is a relayed comment's), false while
    // only bytes read as Latin-1 did, nothing before either since
    // `forgetEncoding`.
    std::optional<bool> nodeWritesUtf8() const { return nodeUtf8_; }
    void forgetEncoding() { nodeUtf8_.reset(); }

private:
    enum class Escape { None, Esc, EscIntermediate, Csi, String, StringEsc };
    // A string held this long is taken for a real one.
    static constexpr int kLongestHeldString = 4096;
    void take(char32_t c, QString& out);

    int cap_;
    QString text_;
    QByteArray pending_;  // the start of a UTF-8 character still to come
    Escape escape_ = Escape::None;
    bool lastWasCr_ = false;
    // What an open control string has swallowed so far, given back when
    // the line ends before the string does.
    QList<char32_t> heldString_;
    bool holdingString_ = false;
    std::optional<bool> nodeUtf8_;
};

}  // namespace kx::station
