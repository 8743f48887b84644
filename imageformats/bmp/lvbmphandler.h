/*
 * Declares a bitmap handler for the toolkit's image I/O. The public overrides serve the toolkit,
 * and readHeader() and header() fill one cached Header that reads and option answers share.
 * Because readHeader() and header() are const, the state they fill is mutable.
 */
#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QVector>

// Only declared here, because header() returns it by value.
struct FormatHeader;

// Windows bitmaps: 1-, 4- and 8-bit palettes (plain and run-length), 16-, 24- and
// 32-bit colour with bit fields; rows go straight into the target (big images too).
class LvBmpHandler : public QImageIOHandler
{
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    // This is the byte check the plug-in hands to formatCapabilities(), which needs exactly the
    // shape bool(QIODevice *).
    static bool canRead(QIODevice *device);

    struct Header
    {
        qint64 dataOffset = 0;
        int headerSize = 0;
        int width = 0;
        int height = 0;
        bool topDown = false;
        int bits = 0;
        int compression = 0;
        int colours = 0;
        int dpmX = 0;
        int dpmY = 0;
        quint32 masks[4] = {0, 0, 0, 0};
        QImage::Format format = QImage::Format_Invalid;
    };

private:
    bool readImage(QImage *image);
    bool writeImage(const QImage &image);
    bool readHeader() const;
    FormatHeader header() const;

    // These stay mutable so the const readHeader() can record that it ran and whether it
    // succeeded.
    mutable bool m_headerRead = false;
    mutable bool m_headerOk = false;
    mutable Header m_header;
    mutable qint64 m_start = 0;
    bool m_consumed = false;
    float m_gamma = 0.0f;
};
