#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qimagemill.h>

#include "cache.h"
#include "cdisplayscaler.h"
#include "exifreader.h"

class QMovie;
class QSvgRenderer;

// One decoded file and what animates it: a movie for multi-frame GIF and MNG,
// a renderer for animated SVG, the frame choice of ICO files.
class ImageWrapper : public QObject, public Cache
{
    Q_OBJECT

public:
    enum Kind { MovieKind = 1, SvgKind = 2 };

    explicit ImageWrapper(QObject *parent = nullptr);
    ~ImageWrapper() override;

    // Decodes path (runs on a pool thread); an empty path changes nothing.
    // With a display request, the smooth display copy is made too. autoRotate
    // is the viewer's setting, read on the user-interface thread.
    void load(const QString &path, bool preReading, const DisplayRequest &display = DisplayRequest(),
              bool autoRotate = true);
    // Stops the animation and forgets the movie and the renderer.
    void clear();
    // Told of the still picture's finished rows while load() decodes it (see
    // QImageMill::setCallback, on load's thread); returning false stops the decode.
    void setRowObserver(QImageMill::ProgressCallback observer, void *userData);

    // The picture to show: the movie's current frame or the decoded picture;
    // empty until the decode has finished.
    QImageMill currentImage() const;
    // The picture exactly as the picture manager's own load would give it, or
    // a null image when this decode took another road (movie, vector, icon
    // frame, or a turn of its own).
    QImageMill loadedImage() const;
    // The smooth copy of loadedImage() made for the display request, or null.
    QImageMill displayCopy() const;

    const QImageMill &getImage() const { return m_image; }
    QString getPath() const { return m_path; }
    QString getFormat() const { return m_format; }
    int getFrameCount() const { return m_frameCount; }
    int getIcoIndex() const { return m_icoIndex; }
    int getKinds() const { return m_kinds; }
    QMovie *getMovie() const { return m_movie; }
    QString infoText();

    void switchAnimationState();
    void nextAnimationFrame();
    void setAnimationPaused(bool paused);

public slots:
    void updateSvgImage();

signals:
    void animationUpdated();
    void frameUpdated();

private:
    void decodeAnimation(class QImageReader &reader);
    void dropUnusedAnimation();
    void decodeStill(class QImageReader &reader, bool autoRotate);
    void chooseIcoFrame(class QImageReader &reader);
    void applyOrientation(int orientation);
    void adoptAnimation(QObject *object);

    QImageMill m_image;
    QImageMill m_displayCopy;
    QString m_path;
    QString m_format;
    int m_frameCount = 0;
    int m_icoIndex = 0;
    QString m_infoText;
    int m_kinds = 0;
    bool m_sameAsLoad = false;
    QMovie *m_movie = nullptr;
    QSvgRenderer *m_svgRenderer = nullptr;
    ExifReader m_exifReader;
    QImageMill::ProgressCallback m_rowObserver = nullptr;
    void *m_rowObserverData = nullptr;
};
