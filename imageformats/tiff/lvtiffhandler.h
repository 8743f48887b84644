#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <memory>

struct FormatHeader;
struct LvTiffReader;

// TIFF through libtiff, every page of a file: rows go into the target in
// bands (big images too); CMYK through the library's profile, ICC-tagged RGB to sRGB.
// As with the toolkit's handler, read() reads the current page; the jumps choose it.
class LvTiffHandler : public QImageIOHandler
{
public:
    LvTiffHandler();
    ~LvTiffHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;
    int imageCount() const override;
    int currentImageNumber() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;

    static bool canRead(QIODevice *device);

private:
    bool readImage(QImage *image);
    bool writeImage(const QImage &image);
    bool open() const;
    bool readHeader() const;
    FormatHeader header() const;

    mutable std::unique_ptr<LvTiffReader> m_reader;
    int m_compression = 1;
    float m_gamma = 0.0f;
};
