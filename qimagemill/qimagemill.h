#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>

#include "psdgroupdata.h"
#include "qimagemill_global.h"

class QColor;
class QImageReader;
class QPainter;
struct PsdLayerData;
class IKsColorSpaceFactory;
struct QImageMillBlocks;

// An image that behaves like QImage for ordinary pictures and can also hold a
// big picture whose rows live in separately allocated blocks of about 4 MiB.
// The QImage part of a big image is only a header: never read or write its
// pixels through QImage (bits(), QImage::scanLine, QPainter, QImage::scaled …);
// use scanLineEx and the operations of this class, and test isBigImage().
class QIMAGEMILL_EXPORT QImageMill : public QImage
{
public:
    // Receives progress in percent; returning false asks the producer to stop.
    typedef bool (*ProgressCallback)(void *userData, int percent, void *image);

    QImageMill();
    // Shares the pixel data; never big, even for the header of a big image.
    QImageMill(const QImage &image);
    // An ordinary allocation; use create() for pictures that may be big.
    QImageMill(int width, int height, QImage::Format format);
    QImageMill(uchar *data, int width, int height, QImage::Format format,
               void (*cleanupFunction)(void *), void *cleanupInfo);
    // Shares pixel data, row blocks, layer data, transforms, links and settings.
    QImageMill(const QImageMill &other);
    virtual ~QImageMill();

    // Shares other's pixels and row blocks; drops this image's layer data and
    // transforms; keeps callback, links, offsets, options and layer groups.
    QImageMill &operator=(const QImageMill &other);
    // Shares the plain image; the result is never big.
    QImageMill &operator=(const QImage &image);

    // Replaces image with a new one; big when the pixel count needs it.
    // Returns whether the image holds pixels.
    static bool create(QImageMill &image, int width, int height, QImage::Format format);
    // (Re)allocates the row blocks: at least 8 blocks of about 4 MiB each.
    // On failure the image becomes null.
    bool alloc_buffer(qint64 bytesPerLine, int height);
    bool isBigImage() const { return m_blocks != nullptr; }
    // An image of the same size and format (big when needed), filled with fillValue.
    QImageMill createImage(uint fillValue);

    void fill(uint pixel);
    void fill(const QColor &color);
    // Without it a colour name would silently pass as a pixel value.
    void fill(Qt::GlobalColor color);
    // For a big image only the header; do not use its pixels.
    QImage toImage() const;
    // Relabels the pixels without converting them (same depth, same row size).
    void setFormat(QImage::Format format);

    // Row addresses for ordinary and big images; null outside 0..height-1.
    uchar *scanLine(int y);
    const uchar *scanLine(int y) const;
    uchar *scanLineEx(int y);
    const uchar *scanLineEx(int y) const;
    // Bracket multi-threaded writing of an unshared ordinary image, so that
    // no worker runs the toolkit's copy-on-write.
    void beginDetach();
    void endDetach();

    static QImageMill *getQimageMill(QImage *image);

    void setCallback(ProgressCallback callback, void *userData, int base = 0, double scale = 1.0);
    void copyCallback(const QImageMill &other);
    // value counts rows done; reports base + value * scale * 100 / height percent.
    bool set_progress(int value) const;

    void setNextImage(QImageMill *next);
    void setPrevImage(QImageMill *prev);
    QImageMill *getNextImage() const { return m_nextImage; }
    QImageMill *getPrevImage() const { return m_prevImage; }
    void setOffset(int x, int y);
    int getOffsetX() const { return m_offsetX; }
    int getOffsetY() const { return m_offsetY; }
    // Takes ownership of data.
    void setPsdLayerData(PsdLayerData *data);
    PsdLayerData *getPsdLayerData() const { return m_layerData; }
    void setLayerGroup(QList<PsdGroupData> &groups);
    QList<PsdGroupData> &getLayerGroup() { return m_layerGroups; }
    void setColorSpaceFactory(IKsColorSpaceFactory *factory) { m_colorSpaceFactory = factory; }
    IKsColorSpaceFactory *getColorSpaceFactory() const { return m_colorSpaceFactory; }
    void setReadOptions(int options) { m_readOptions = uint(options); }
    uint getReadOptions() const { return m_readOptions; }
    void setSaveAsCmyk(bool cmyk) { m_saveAsCmyk = cmyk; }
    bool getSaveAsCmyk() const { return m_saveAsCmyk; }
    void setOrgFileCmyk(bool cmyk) { m_orgFileCmyk = cmyk; }
    bool isOrgFileCmyk() const { return m_orgFileCmyk; }

    // Cropping: a null rectangle copies everything; parts outside the image
    // get getFillColorForRotate() (transparent for 32-bit, white otherwise).
    QImageMill copyEx(const QRect &rect = QRect()) const;
    QImageMill copyEx(int x, int y, int w, int h) const;
    QImageMill copy(const QRect &rect = QRect()) const;
    QImageMill copy(int x, int y, int w, int h) const;

    QImageMill scaledEx(const QSize &size, Qt::AspectRatioMode aspect = Qt::IgnoreAspectRatio,
                        Qt::TransformationMode mode = Qt::FastTransformation) const;
    QImageMill scaled(const QSize &size, Qt::AspectRatioMode aspect = Qt::IgnoreAspectRatio,
                      Qt::TransformationMode mode = Qt::FastTransformation) const;
    QImageMill scaled(int w, int h, Qt::AspectRatioMode aspect = Qt::IgnoreAspectRatio,
                      Qt::TransformationMode mode = Qt::FastTransformation) const;
    // Scales to size and keeps rect of the scaled picture; null on failure.
    QImageMill scaleCrop(QSize &size, QRect &rect, Qt::TransformationMode mode) const;

    // Clockwise by angle degrees; uncovered areas get fillValue.
    QImageMill rotated(double angle, uint fillValue) const;
    QImageMill mirrored(bool horizontal = false, bool vertical = true) const;

    // Pastes tile so that its top-left pixel lands on rect's top-left; rect
    // must have the tile's size and the tile this image's bytes per pixel.
    void mergerImage(const QImage &tile, const QRect &rect);

    // Reads a picture; "*.zrle" through the library's own run-length reader,
    // everything else through the image-format plug-ins. format is ignored.
    bool load(const QString &fileName, const char *format = nullptr);
    // Writes through the image-format plug-ins; quality -1 is the plug-in's default.
    bool save(const QString &fileName, const char *format = nullptr, int quality = -1,
              bool saveAsCmyk = false);

    // Ordinary images go to the toolkit; big ones to the library's own converters,
    // which know a fixed set of format pairs (null result / no change otherwise).
    QImageMill convertToFormat(QImage::Format format, Qt::ImageConversionFlags flags = Qt::AutoColor) const;
    void convertTo(QImage::Format format, Qt::ImageConversionFlags flags = Qt::AutoColor);

    // Colour services for image-format plug-ins; all transforms are perceptual.
    // The destination comes first. Nothing happens without the CMYK profile.
    static void CmykToBgr(uchar *dst, uchar *src, uint pixelCount);
    static void BgrToCmyk(uchar *dst, uchar *src, uint pixelCount);
    // Profile bytes; out is empty when the profile file cannot be read.
    static bool getCmykIccProfile(QByteArray &out);
    static bool getXyzIccProfile(QByteArray &out);
    static bool getLabIccProfile(QByteArray &out);
    // Embedded profile (or Lab) to sRGB, for pixels being read; types are lcms2 pixel types.
    void prepareIccReadTransform(uint inputType, uint outputType, QByteArray &profile);
    void doIccTransformRead(const void *in, void *out, uint pixelsPerLine, uint lineCount,
                            uint bytesPerLineIn, uint bytesPerLineOut);
    void releaseIccReadTransform();
    // Converts this image in place from the embedded profile to sRGB.
    void doNormalIccTransform(QByteArray &profile);
    // sRGB in format to CMYK, shared along the next-image chain.
    void rePrepareSaveCmyk(QImage::Format format);
    void doCmykTransform(const void *in, void *out, uint pixelsPerLine, uint lineCount,
                         uint bytesPerLineIn, uint bytesPerLineOut);

protected:
    QImageMill mirrored_helper(bool horizontal, bool vertical) const;

private:
    friend class QImageMillPrivate;

    void clear();
    void releaseBlocks();
    void dropAttachments();
    static void prepareCmykToRgbTransform();
    void prepareSaveCmyk(QImage::Format format);
    void prepareSaveCmyk();
    void releaseSaveCmyk();
    bool loadPrepared(QImageReader &reader, const QString &fileName);
    void normaliseLoadedFormat();

    static void *m_cmykToRgbTransform;
    static void *m_rgbToCmykTransform;
    static QByteArray m_cmykProfile;
    static QByteArray m_labProfile;
    static QByteArray m_xyzProfile;

    ProgressCallback m_callback = nullptr;
    void *m_userData = nullptr;
    QImageMillBlocks *m_blocks = nullptr;
    QImageMill *m_prevImage = nullptr;
    QImageMill *m_nextImage = nullptr;
    int m_offsetX = 0;
    int m_offsetY = 0;
    PsdLayerData *m_layerData = nullptr;
    IKsColorSpaceFactory *m_colorSpaceFactory = nullptr;
    QList<PsdGroupData> m_layerGroups;
    uchar *m_detachedBits = nullptr;
    qint64 m_detachedBytesPerLine = 0;
    uint m_readOptions = 0;
    bool m_saveAsCmyk = false;
    void *m_saveTransform = nullptr;
    void *m_readTransform = nullptr;
    bool m_orgFileCmyk = false;
    int m_progressBase = 0;
    double m_progressScale = 1.0;
};

// Image-format handlers that fill big images through image_scanLine say so by
// answering the sub-type option with this name; other handlers (the toolkit's
// own) never get a big image to fill, since they would write into its header.
#define QIMAGEMILL_ROW_HANDLER "QImageMill"

// Row access for image-format plug-ins. ex may be null; then image is used
// directly. A null result means "stop": the row is out of range or the user
// cancelled through the progress callback.
QIMAGEMILL_EXPORT uchar *image_scanLine(QImageMill *ex, QImage *image, int y);
QIMAGEMILL_EXPORT uchar *image_scanLine_reverse(QImageMill *ex, QImage *image, int y);
QIMAGEMILL_EXPORT const uchar *image_constScanLine(const QImageMill *ex, const QImage *image, int y);
QIMAGEMILL_EXPORT const uchar *image_constScanLine_reverse(const QImageMill *ex, const QImage *image, int y);
QIMAGEMILL_EXPORT bool image_progress(const QImageMill *ex, int value);

// A copy of image converted by the toolkit; not for big images.
QIMAGEMILL_EXPORT QImage converImageFormat(QImage &image, QImage::Format format);

// The pixel value standing for an empty area in image's format.
QIMAGEMILL_EXPORT uint getFillColorForRotate(const QImageMill &image, bool &transparent);
// Scales src to size and keeps rect (in scaled coordinates) in dst. An empty
// rect means the whole scaled picture. Smooth mode interpolates (enlarging)
// or averages (reducing) on the global thread pool.
QIMAGEMILL_EXPORT bool image_scale_crop(QImageMill &dst, const QImageMill &src, QSize &size, QRect &rect,
                                        Qt::TransformationMode mode, bool copy);
QIMAGEMILL_EXPORT bool fast_scale_image(QImageMill &dst, const QImageMill &src, QSize &size, QRect &rect,
                                        bool copy);
// Draws the source part of any image, big ones included.
QIMAGEMILL_EXPORT void painter_drawImageEx(QPainter *painter, const QRectF &target, const QImageMill &image,
                                           const QRectF &source,
                                           Qt::ImageConversionFlags flags = Qt::AutoColor);
