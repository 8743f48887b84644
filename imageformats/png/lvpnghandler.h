#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <memory>

#include "lvpngidat.h"

struct FormatHeader;
struct LvPngReader;

// PNG through libpng: rows go straight into the target (big images too);
// the common kinds from a file or buffer are inflated whole by LvPngIdat, with
// libpng reading the chunks around the pixel data and anything LvPngIdat refuses;
// palettes stay indexed, 16-bit colour stays 16-bit, ICC-tagged pictures come out as sRGB;
// the orientation of an eXIf chunk is the reader's transformation.
class LvPngHandler : public QImageIOHandler
{
public:
    LvPngHandler();
    ~LvPngHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    static bool canRead(QIODevice *device);

private:
    bool readImage(QImage *image);
    LvPngIdat::Result readWhole(QImage *image);
    bool writeImage(const QImage &image);
    bool readHeader() const;
    FormatHeader header() const;

    mutable std::unique_ptr<LvPngReader> m_reader;
    mutable qint64 m_start = 0;
    int m_quality = -1;
    float m_gamma = 0.0f;
};
