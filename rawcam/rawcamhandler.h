#pragma once

#include <QImageIOHandler>
#include <QStringList>

// Reads one camera RAW file: the full decode with libkdcraw's default
// settings, or, when a scaled size was asked for, the camera's embedded
// preview at its own size (the fast path for thumbnails).
class RawcamHandler : public QImageIOHandler
{
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    // The RAW suffixes taken, lower case without dot.
    static QStringList rawExtensions();
    // Decided on the file name alone; the device is never read.
    static bool isRawFile(QIODevice *device);

private:
    bool m_previewRequested = false;
};
