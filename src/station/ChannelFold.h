#pragma once

#include <QtGlobal>

#include <vector>

namespace kx::station {

// 16-bit interleaved sound of `from` channels as `to` channels: every
// channel kept, mixed into one, or the last one repeated.
inline void foldChannels(const qint16* in, qint64 frames, int from, int to, std::vector<qint16>& out)
{
    out.resize(size_t(frames * to));
    for (qint64 f = 0; f < frames; ++f) {
        if (to == from) {
            for (int c = 0; c < to; ++c)
                out[size_t(f * to + c)] = in[f * from + c];
        } else if (to == 1) {
            int sum = 0;
            for (int c = 0; c < from; ++c)
                sum += in[f * from + c];
            out[size_t(f)] = qint16(sum / from);
        } else {
            for (int c = 0; c < to; ++c)
                out[size_t(f * to + c)] = in[f * from + qMin(c, from - 1)];
        }
    }
}

}  // namespace kx::station
