#pragma once

#include <QImageIOHandler>
#include <QSize>

#include "lvepssource.h"

// EPS and PostScript pages through Ghostscript. Without a scaled size the page's
// bounding box gives the picture size at the render resolution (72 dpi unless set).
// A scaled size of width 3, 4 or 5 is a setting, not a size, and its read renders
// nothing but the last: (3, dpi) sets the resolution, (4, n) the page, and (5, bits)
// renders with that anti-aliasing (1, 2 or 4). Any other scaled size renders the
// page at that size. A document of several pages is one image per page:
// imageCount() and jumpToImage() pick the page, as (4, n) does.
class LvEpsHandler : public QImageIOHandler
{
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;
    int imageCount() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;
    int currentImageNumber() const override;

    static bool canRead(QIODevice *device);

private:
    enum Command { SetResolution = 3, SetPage = 4, RenderWithAlphaBits = 5 };

    bool readSource() const;
    bool render(QImage *image);
    QSize pageSize() const;

    mutable LvEpsSource m_source;
    mutable bool m_sourceRead = false;
    mutable bool m_sourceOk = false;
    QSize m_scaledSize;
    double m_resolution = 72;
    int m_page = 1;
    int m_alphaBits = 4;
};
