/*
 * Checks the conversion of bitmap files to JPEG by BmpAJpg(): the colour format, the size and the
 * quality of the result, and the message for each kind of failure. Bitmaps come from Qt where it
 * can write the depth, and otherwise from a small writer that lays out the bytes itself. The JPEG
 * is judged both by decoding it and by reading a value of its quantisation table.
 */
#include "shell/Pictures.h"

#include "shell/Messages.h"
#include "support/TempFolder.h"

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;

namespace {

using kx::test::writeFile;

// A bitmap file written byte by byte, for the depths Qt does not write.
QByteArray rawBitmap(int width, int height, int bits, QRgb colour)
{
    // Bitmap rows are padded to a multiple of four bytes. A row of 24 pixels at 16 bits is 384
    // bits, or 48 bytes; 3 such pixels are 48 bits, which round up to 8 bytes.
    const int rowBytes = ((width * bits + 31) / 32) * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataSize = rowBytes * height;
    out.writeRawData("BM", 2);
    // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40. The
    // height is positive, which means rows from the bottom up; with a single colour the order
    // makes no difference.
    out << quint32(54 + dataSize) << quint32(0) << quint32(54);
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(bits) << quint32(0)
        << dataSize << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    for (int y = 0; y < height; ++y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            if (bits == 32) {
                row[x * 4] = char(qBlue(colour));
                row[x * 4 + 1] = char(qGreen(colour));
                row[x * 4 + 2] = char(qRed(colour));
            } else {  // 16 bits, 5-5-5
                // Five bits for each colour: (248, 128, 16) becomes 31, 16 and 2, packed as 0x7E02
                // and stored low byte first.
                const quint16 v = quint16((qRed(colour) >> 3) << 10 | (qGreen(colour) >> 3) << 5 | qBlue(colour) >> 3);
                row[x * 2] = char(v & 0xff);
                row[x * 2 + 1] = char(v >> 8);
            }
        }
        out.writeRawData(row.constData(), rowBytes);
    }
    return bytes;
}

// The first value of the JPEG's first quantisation table: 8 at quality 75.
int firstQuantiser(const QByteArray& jpeg)
{
    // The table's values start five bytes after the start of the marker: two for the marker, two
    // for the length and one for precision and table number. Gives -1 when there is no table.
    const qsizetype dqt = jpeg.indexOf(QByteArray("\xff\xdb", 2));
    return dqt < 0 ? -1 : quint8(jpeg.at(dqt + 5));
}

class PicturesTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    RecordingMessageSink sink;
};

TEST_F(PicturesTest, AOneBitBitmapBecomesAnEightBitJpeg)
{
    QImage mono(32, 16, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            mono.setPixel(x, y, x < 16 ? 0 : 1);
    ASSERT_TRUE(mono.save(path("KXMapa.BMP"), "BMP"));
    ASSERT_EQ(quint8(test::readBytes(path("KXMapa.BMP")).at(28)), 1);  // the file holds 1 bit per pixel

    EXPECT_TRUE(BmpAJpg(path("KXMapa.BMP"), path("KXMapa.JPG")));
    EXPECT_TRUE(sink.shown.isEmpty());
    QImageReader reader(path("KXMapa.JPG"));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(back.size(), QSize(32, 16));
    // JPEG is lossy, so black and white are checked with a margin, at columns 4 and 28, well away
    // from the edge at column 16.
    EXPECT_LT(qGray(back.pixel(4, 8)), 40);
    EXPECT_GT(qGray(back.pixel(28, 8)), 215);
    EXPECT_EQ(firstQuantiser(test::readBytes(path("KXMapa.JPG"))), 8);
}

TEST_F(PicturesTest, DeepBitmapsAreWrittenInColour)
{
    struct Case {
        int bits;
        QByteArray bytes;
    };
    // Each component is a multiple of 8, so cutting it to five bits in the 16-bit bitmap loses
    // nothing.
    const QRgb orange = qRgb(248, 128, 16);
    QImage rgb(24, 12, QImage::Format_RGB32);
    rgb.fill(orange);
    QByteArray bmp24;
    {
        QFile f(path("rgb.bmp"));
        ASSERT_TRUE(rgb.save(path("rgb.bmp"), "BMP"));
        bmp24 = test::readBytes(path("rgb.bmp"));
    }
    const QList<Case> cases{{16, rawBitmap(24, 12, 16, orange)}, {24, bmp24}, {32, rawBitmap(24, 12, 32, orange)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        writeFile(path("KXGraf.BMP"), c.bytes);
        // The cases share one pair of file names. Without this, a conversion that wrote nothing
        // could pass on the picture of the case before.
        QFile::remove(path("KXGraf.JPG"));
        EXPECT_TRUE(BmpAJpg(path("KXGraf.BMP"), path("KXGraf.JPG")));
        const QImage back(path("KXGraf.JPG"));
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.size(), QSize(24, 12));
        EXPECT_NEAR(qRed(back.pixel(12, 6)), 248, 12);
        EXPECT_NEAR(qGreen(back.pixel(12, 6)), 128, 12);
        EXPECT_NEAR(qBlue(back.pixel(12, 6)), 16, 12);
        EXPECT_EQ(firstQuantiser(test::readBytes(path("KXGraf.JPG"))), 8);
    }
    EXPECT_TRUE(sink.shown.isEmpty());
}

TEST_F(PicturesTest, FailuresAreReportedAndWriteNothing)
{
    writeFile(path("text.bmp"), "no es un mapa de bits");
    QByteArray cut = rawBitmap(64, 64, 32, qRgb(1, 2, 3));
    // Leaves the full 54 bytes of headers and six bytes of pixels. The file is still recognised as
    // a bitmap but cannot be read, hence "Cannot load file" where the text file gets "Cannot find
    // file".
    cut.truncate(60);
    writeFile(path("cut.bmp"), cut);
    struct Case {
        QString bitmap;
        QString message;
    };
    const QList<Case> cases{
        {"missing.bmp", "Cannot find file"},
        {"text.bmp", "Cannot find file"},
        {"cut.bmp", "Cannot load file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitmap.toStdString());
        sink.shown.clear();
        EXPECT_FALSE(BmpAJpg(path(c.bitmap), path("out.jpg")));
        ASSERT_EQ(sink.shown.size(), 1);
        EXPECT_EQ(sink.shown.at(0).box.text, c.message);
        EXPECT_EQ(sink.shown.at(0).box.title, "Error encountered!");
        EXPECT_EQ(sink.shown.at(0).box.buttons, MsgButtons::Ok);
        EXPECT_FALSE(QFile::exists(path("out.jpg")));
    }
}

}  // namespace
