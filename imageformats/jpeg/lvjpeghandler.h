#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <memory>

struct FormatHeader;
struct LvJpegReader;

// JPEG through libjpeg-turbo: rows go straight into the target (big images
// too), CMYK and ICC-tagged pictures come out as sRGB, thumbnails use DCT scaling,
// and a clip rectangle decodes only its own rows and columns.
class LvJpegHandler : public QImageIOHandler
{
public:
    LvJpegHandler();
    ~LvJpegHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    static bool canRead(QIODevice *device);

private:
    bool readImage(QImage *image);
    bool writeImage(const QImage &image);
    bool readHeader() const;
    FormatHeader header() const;

    mutable std::unique_ptr<LvJpegReader> m_reader;
    int m_quality = -1;
    float m_gamma = 0.0f;
    bool m_optimize = false;
    bool m_progressive = false;
    QSize m_scaledSize;
    QRect m_clipRect;
};
