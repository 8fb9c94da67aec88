#include "shell/Pictures.h"

#include "shell/Messages.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cstdlib>

namespace kx {

namespace {

void fail(const QString& text)
{
    sayAsIs(nullptr, MsgIcon::None, text, QStringLiteral("Error encountered!"));
}

// Whether an uncompressed bitmap holds all the pixel rows its header
// announces; Qt's reader would pass a cut file off as a picture.
bool holdsItsRows(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray h = f.read(34);
    if (h.size() < 34 || qFromLittleEndian<quint32>(h.constData() + 14) < 40)
        return true;  // an old OS/2 header: left to the reader
    const auto at32 = [&](int i) { return qFromLittleEndian<qint32>(h.constData() + i); };
    const quint32 compression = qFromLittleEndian<quint32>(h.constData() + 30);
    if (compression != 0 && compression != 3)
        return true;  // run-length data has no fixed size
    const qint64 bits = qFromLittleEndian<quint16>(h.constData() + 28);
    const qint64 rowBytes = (std::llabs(at32(18)) * bits + 31) / 32 * 4;
    return quint32(at32(10)) + rowBytes * std::llabs(at32(22)) <= f.size();
}

}  // namespace

bool BmpAJpg(const QString& FitxerBMP, const QString& FitxerJPG)
{
    QImageReader reader(FitxerBMP, "bmp");
    if (!reader.canRead() || !reader.size().isValid()) {
        fail(QStringLiteral("Cannot find file"));
        return false;
    }
    const QImage::Format header = reader.imageFormat();
    const bool mono = header == QImage::Format_Mono || header == QImage::Format_MonoLSB;
    const QImage::Format format = mono                                ? QImage::Format_Mono
                                  : header == QImage::Format_Indexed8 ? QImage::Format_Indexed8
                                                                      : QImage::Format_RGB888;
    QImage image(reader.size(), format);
    if (image.isNull()) {
        fail(QStringLiteral("Not enough memory"));
        return false;
    }
    if (!holdsItsRows(FitxerBMP) || !reader.read(&image)) {
        fail(QStringLiteral("Cannot load file"));
        return false;
    }
    if (mono) {
        // Widened to 8 bits when there is room; else written as it is.
        const QImage wide = image.convertToFormat(QImage::Format_Indexed8);
        if (!wide.isNull())
            image = wide;
    } else if (format == QImage::Format_RGB888 && image.format() != QImage::Format_RGB888) {
        image.convertTo(QImage::Format_RGB888);
    }
    QImageWriter writer(FitxerJPG, "jpeg");
    writer.setQuality(75);
    return writer.write(image);
}

}  // namespace kx
