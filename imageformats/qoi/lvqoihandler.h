#pragma once

#include <QImage>
#include <QImageIOHandler>

struct FormatHeader;

// The "Quite OK Image" format: 8-bit RGB or RGBA pixels in small chunks that
// refer to the previous pixel, a 64-entry table of recent colours or a run.
// Rows go straight into the target (big images too); a stream that ends early
// or claims more pixels than its bytes can hold is refused.
class LvQoiHandler : public QImageIOHandler
{
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    static bool canRead(QIODevice *device);

    struct Header
    {
        quint32 width = 0;
        quint32 height = 0;
        int channels = 0;
        int colourSpace = 0;
    };
    static constexpr int HeaderSize = 14;
    static constexpr int EndSize = 8;
    // Parses and checks the 14 header bytes; false for anything else.
    static bool parseHeader(const QByteArray &bytes, Header &header);

private:
    bool readImage(QImage *image);
    bool writeImage(const QImage &image);
    bool readHeader() const;
    FormatHeader header() const;

    mutable bool m_headerRead = false;
    mutable bool m_headerOk = false;
    mutable Header m_header;
    bool m_consumed = false;
    float m_gamma = 0.0f;
};
