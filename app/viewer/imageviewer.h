#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <qimagemill.h>

#include "config.h"

class CDisplayScaler;
class QLabel;
class QTimer;
class VelocityTracker;
struct DisplayRequest;

// Shows one picture: fitted by one of six scale modes, zoomed additively around
// a point, dragged with kinetic follow-through, aligned, turned and mirrored.
// Publishes the zoom text and a one-line description of the picture.
class ImageViewer : public QWidget
{
    Q_OBJECT

public:
    explicit ImageViewer(QWidget *parent = nullptr);
    ~ImageViewer() override;

    // Shows a new picture; turns, mirroring and the user's zoom start afresh.
    void setImage(const QImageMill &image, const QString &statusText, const QString &displayName, qint64 byteSize);
    // Until the next setImage: no picture yet, but reduced drawn fitted where
    // a picture of pictureSize will be, and that picture's description.
    void showStandIn(const QImage &reduced, const QSize &pictureSize, const QString &displayName, qint64 byteSize);
    bool isShowingStandIn() const { return !m_standIn.isNull(); }
    // The stand-in as shown now (rows not decoded yet transparent); null when none.
    QImage shownStandIn() const { return m_standIn; }
    // Draws rows of a stand-in of size whole from top on, as the decoder
    // finishes them; a decode begun for another view size is scaled to this one.
    void fillStandIn(const QImage &band, int top, const QSize &whole);
    void rotate(int degrees);
    void showTimedMessage(const QString &text);
    // Places the zoom and message label for a view of size.
    void setMessageGeometry(const QSize &size);

    const QImageMill &getImage() const { return m_image; }
    int getScaleMode() const { return m_scaleMode; }
    int getAlignMode() const { return m_alignMode; }
    int getAntialiasMode() const { return m_antialiasMode; }
    QColor getBgColor() const { return m_bgColor; }
    double getScale() const { return m_scale; }
    double getMinScale() const { return m_minScale; }
    int getRotation() const { return m_rotation; }
    bool getMirrorH() const { return m_mirrorH; }
    bool getMirrorV() const { return m_mirrorV; }
    QPointF getTopLeft() const { return m_topLeft; }
    QPointF getShift() const { return m_shift; }
    bool isZoomedByUser() const { return m_zoomedByUser; }
    bool isMessageActive() const { return m_messageActive; }
    QString getScaleText() const;
    QString getMessageText() const;
    bool isMessageVisible() const;
    VelocityTracker *getTracker() const { return m_tracker; }
    bool hasOverflow() const;
    // The picture's rectangle on the widget, as painted.
    QRectF getImageRect() const;
    // Whether the last paint drew the picture from its smooth display copy.
    bool paintedDisplayCopy() const { return m_paintedCopy; }
    // How this view would show a picture next: for making its copy ahead.
    DisplayRequest displayRequest() const;
    // The scale a mode gives a picture in a view.
    static double fitScale(int mode, const QSize &view, const QSize &picture);

public slots:
    void changeScaleMode(int mode);
    void changeAlignMode(int mode);
    void changeAntialiasMode(int mode);
    void changeBgColor(QColor color);
    void scrollContent(int deltaX, int deltaY);
    void scrollContent(QPoint delta);
    void zoomIn(double factor);
    void zoomIn(double factor, QPoint pivot);
    // Back to the scale mode's fit, and to one picture pixel per screen pixel.
    void fitToView();
    void zoomToActualSize();
    void rotateLeft();
    void rotateRight();
    void mirrorHorizontal();
    void mirrorVertical();
    void copyToClipboard();
    void timerOut();

    bool hasPicture() const { return !isEmptyImage(); }

signals:
    // To the main window: the zoom text ("23.35%") and the description line.
    void setBrowseScaledInfo(QString scaleInfo);
    void setBrowseImageInfo(QString imgInfo);
    // To the main window's page preview, after every new picture.
    void pagePreviewCheck(QString displayName);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Replaces the shown pixels without resetting the view (animation frames).
    void replaceImage(const QImageMill &image) { m_image = image; }
    // A display copy made ahead for image, to use once image is shown.
    void adoptDisplayCopy(const QImageMill &image, const QImageMill &copy);
    bool isEmptyImage() const { return m_image.width() == 0 || m_image.height() == 0; }

private:
    void computeScale();
    void computeTopLeft();
    void relayout();
    void clampShift();
    void updateCursor();
    void startMessage();
    bool paintDisplayCopy(QPainter &painter);
    void paintStandIn(QPainter &painter);
    void paintBigImage(QPainter &painter, const QRect &exposed);
    void paintScrollIndicators(QPainter &painter);
    static QString sizeText(qint64 byteSize);
    static QString describe(const QString &displayName, const QSize &pictureSize, qint64 byteSize);

    QImageMill m_image;
    QImage m_standIn;
    QSize m_standInSize;
    QString m_statusText;
    int m_scaleMode = Config::ScaleLargeImageToFitWidget;
    int m_alignMode = Config::AlignCenterCenter;
    int m_antialiasMode = Config::AntialiasWhenZoomIn;
    QColor m_bgColor;
    QPointF m_topLeft;
    double m_scale = 1.0;
    double m_minScale = 0.1;
    int m_rotation = 0;
    bool m_mirrorH = false;
    bool m_mirrorV = false;
    QPointF m_shift;
    bool m_zoomedByUser = false;
    bool m_leftPressed = false;
    bool m_messageActive = false;
    QLabel *m_messageLabel;
    QTimer *m_messageTimer;
    VelocityTracker *m_tracker;
    CDisplayScaler *m_displayScaler;
    bool m_paintedCopy = false;
};
