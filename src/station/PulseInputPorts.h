#pragma once

#include <QByteArray>
#include <QStringList>

namespace kx::station {

// The input ports of a PulseAudio (or PipeWire) source: microphone, line
// in and the like, the mixer lines of a card. Each call is one short
// conversation with the sound server; no server answers as no ports.
class PulseInputPorts {
public:
    struct Ports {
        QStringList names;         // the server's names, to choose by
        QStringList descriptions;  // what the user reads
        int active = -1;
    };
    // The ports of source `source` (a QAudioDevice id under PulseAudio).
    static Ports of(const QByteArray& source);
    // Makes port `name` the one source `source` records from; false when the
    // server refuses or cannot be reached.
    static bool activate(const QByteArray& source, const QString& name);
};

}  // namespace kx::station
