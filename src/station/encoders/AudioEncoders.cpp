#include "station/encoders/Mp3Writer.h"
#include "station/encoders/SndfileWriter.h"
#include "station/encoders/WmaWriter.h"

// The one entry point of the encoders' module (see makeAudioFileWriter): a
// writer of a compressed file format, null for a format it does not write.
extern "C" __attribute__((visibility("default"))) kx::station::AudioFileWriter* kx_makeEncodingWriter(int fileFormat)
{
    using kx::station::SndfileWriter;
    switch (fileFormat) {
    case 1:
        return new kx::station::Mp3Writer;
    case 2:
        return new kx::station::WmaWriter;
    case 3:
        return new SndfileWriter(SndfileWriter::Container::Ogg);
    case 4:
        return new SndfileWriter(SndfileWriter::Container::Vox);
    case 5:
        return new SndfileWriter(SndfileWriter::Container::Au);
    case 6:
        return new SndfileWriter(SndfileWriter::Container::Aiff);
    default:
        return nullptr;
    }
}
