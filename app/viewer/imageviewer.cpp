#include "imageviewer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "cdisplayscaler.h"
#include "shell/cksappsetting.h"
#include "shell/startuptrace.h"
#include "velocitytracker.h"

namespace {
// Zoom stays between the minimum scale and 20, that is 2000%.
const double kMaxScale = 20.0;
const double kDefaultMinScale = 0.1;
// A timed message hides this many milliseconds after it starts.
const int kMessageMsec = 1000;
// How long a paint waits for a smooth copy before it draws the quick way.
const int kFrameMsec = 16;
} // namespace

ImageViewer::ImageViewer(QWidget *parent)
    : QWidget(parent)
    , m_bgColor(QStringLiteral("#1b1b1b"))
    , m_messageLabel(new QLabel(this))
    , m_messageTimer(new QTimer(this))
    , m_tracker(new VelocityTracker(this))
    , m_displayScaler(new CDisplayScaler(this))
{
    setMinimumSize(280, 200);

    CKSAppSetting *setting = CKSAppSetting::instance();
    m_messageLabel->setAlignment(Qt::AlignCenter);
    // Font size and family come from the application settings, so the label follows the user's
    // font ratio.
    m_messageLabel->setStyleSheet(
        QStringLiteral("QLabel{background-color:rgba(85,85,85,125);color:white;font-size:%1px;font: bold;"
                       "font-family:%2;border-radius: 6px;}")
            .arg(int(18 * setting->getFontSizeRatio()))
            .arg(setting->getFontFamily()));
    m_messageLabel->hide();

    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(kMessageMsec);
    connect(m_messageTimer, &QTimer::timeout, this, &ImageViewer::timerOut);

    m_tracker->setInterval(20);
    // Each delta the tracker reports, including the follow-through after a release, pans the
    // picture through scrollContent.
    connect(m_tracker, &VelocityTracker::changedDelta, this,
            static_cast<void (ImageViewer::*)(QPoint)>(&ImageViewer::scrollContent));
    // A display copy finished in the background repaints the widget, so paintDisplayCopy can use
    // it.
    connect(m_displayScaler, &CDisplayScaler::copyReady, this, QOverload<>::of(&QWidget::update));
}

ImageViewer::~ImageViewer() = default;

QString ImageViewer::getScaleText() const
{
    return QStringLiteral("%1%").arg(m_scale * 100, 0, 'f', 2);
}

QString ImageViewer::getMessageText() const
{
    return m_messageLabel->text();
}

bool ImageViewer::isMessageVisible() const
{
    return m_messageLabel->isVisible();
}

bool ImageViewer::hasOverflow() const
{
    // The height may exceed the view by up to one pixel without counting as overflow, matching the
    // spare pixel fitScale allows; the width may not exceed it at all.
    return m_image.width() * m_scale > width() + 0 || m_image.height() * m_scale > height() + 1;
}

QRectF ImageViewer::getImageRect() const
{
    return QRectF(m_topLeft + m_shift, QSizeF(m_image.width() * m_scale, m_image.height() * m_scale));
}

void ImageViewer::setMessageGeometry(const QSize &size)
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    const int w = int(168 * setting->getObjectWidthRatio());
    const int h = int(48 * setting->getObjectHeightRatio());
    // The label is a 168 x 48 box scaled by the setting ratios and centred in the given size.
    m_messageLabel->setGeometry((size.width() - w) / 2, (size.height() - h) / 2, w, h);
}

double ImageViewer::fitScale(int mode, const QSize &view, const QSize &picture)
{
    const int w = picture.width();
    const int h = picture.height();
    const int W = view.width();
    const int H = view.height();
    switch (mode) {
    case Config::ScaleLargeImageToFitWidget:
        // A picture within the view in both directions is shown unscaled; a larger one is reduced,
        // so 4000 x 3000 in an 800 x 600 view fits to 800 x 600 and the scale is 800 / 4000 = 0.2.
        if (W - w >= 0 && H - h >= 0)
            return 1.0;
        // The integer size fit, one pixel of height to spare.
        return double(QSize(w, h).scaled(W, H + 1, Qt::KeepAspectRatio).width()) / w;
    case Config::KeepImageSize:
        return 1.0;
    case Config::FitWidgetWidth:
        return double(W) / w;
    case Config::FitWidgetHeight:
        return double(H) / h;
    case Config::ScaleToFitWidget:
        // The smaller ratio keeps the whole picture inside the view; the expand mode below takes
        // the larger ratio, so the picture covers the view and overflows along one axis.
        return std::min(double(W) / w, double(H) / h);
    case Config::ScaleToExpandWidget:
        return std::max(double(W) / w, double(H) / h);
    default:
        return 1.0;
    }
}

void ImageViewer::computeScale()
{
    // A picture with no width or height resets to scale 1 before fitScale could divide by zero,
    // and no scale text is sent.
    if (m_image.width() == 0 || m_image.height() == 0) {
        m_scale = 1.0;
        m_minScale = kDefaultMinScale;
        return;
    }
    m_scale = fitScale(m_scaleMode, size(), m_image.size());
    // When the fit is below 0.1 the minimum drops to the fit, so a very large picture can still be
    // zoomed back out to it.
    m_minScale = m_scale <= kDefaultMinScale ? m_scale : kDefaultMinScale;
    emit setBrowseScaledInfo(getScaleText());
}

void ImageViewer::computeTopLeft()
{
    // The origin is negative along any axis where the scaled picture is larger than the view.
    m_topLeft = QPointF((width() - m_image.width() * m_scale) / 2, (height() - m_image.height() * m_scale) / 2);
}

void ImageViewer::relayout()
{
    if (isEmptyImage()) {
        updateCursor();
        return;
    }
    computeScale();
    computeTopLeft();
    m_shift = QPointF();
    if (hasOverflow()) {
        const double tx = m_topLeft.x();
        const double ty = m_topLeft.y();
        // The alignment mode is read as a 3 x 3 grid: column 0 moves the left edge to the view's
        // left, column 2 the right edge to the view's right, column 1 stays centred, and rows do
        // the same vertically. For a picture 1200 wide in an 800 view tx is -200; column 0 shifts
        // by 200 and column 2 by -200.
        const int column = m_alignMode % 3;
        const int row = m_alignMode / 3;
        if (tx < 0 && column != 1)
            m_shift.setX(column == 0 ? -tx : tx);
        if (ty < 0 && row != 1)
            m_shift.setY(row == 0 ? -ty : ty);
    }
    updateCursor();
}

void ImageViewer::clampShift()
{
    const QRectF r(m_topLeft + m_shift,
                   QSizeF(std::round(m_image.width() * m_scale), std::round(m_image.height() * m_scale)));
    const double W = width();
    const double H = height();
    // A picture that fits both ways is recentred. Otherwise each axis is handled alone: a fitting
    // axis is centred, and an overflowing one with a gap at its start moves that edge to 0, or
    // with a gap at its end moves the far edge to the view's edge. With view width 800, picture
    // width 1200 and left edge at 50, the shift drops by 50.
    if (r.width() <= W && r.height() <= H) {
        m_shift = QPointF();
    } else {
        if (r.width() <= W)
            m_shift.setX(0);
        else if (r.left() > 0 && r.left() + r.width() > W)
            m_shift.rx() -= r.left();
        else if (r.left() < 0 && r.left() + r.width() < W)
            m_shift.rx() += W - (r.left() + r.width());

        if (r.height() <= H)
            m_shift.setY(0);
        else if (r.top() > 0 && r.top() + r.height() > H)
            m_shift.ry() -= r.top();
        else if (r.top() < 0 && r.top() + r.height() < H)
            m_shift.ry() += H - (r.top() + r.height());
    }
    update();
}

void ImageViewer::updateCursor()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The hand shows only when there is something to drag, closed while the left button is held.
    if (!isEmptyImage() && hasOverflow())
        shape = m_leftPressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

void ImageViewer::changeScaleMode(int mode)
{
    // The unsigned cast turns negative modes into large values, so only 0 to 5 pass; repeating the
    // current mode does nothing.
    if (uint(mode) > 5 || mode == m_scaleMode)
        return;
    m_scaleMode = mode;
    relayout();
    update();
}

void ImageViewer::changeAlignMode(int mode)
{
    if (uint(mode) > 8 || mode == m_alignMode)
        return;
    m_alignMode = mode;
    relayout();
    update();
}

void ImageViewer::changeAntialiasMode(int mode)
{
    if (uint(mode) > 2 || mode == m_antialiasMode)
        return;
    m_antialiasMode = mode;
    // Only the picture's own rectangle is repainted.
    update(getImageRect().toAlignedRect());
}

void ImageViewer::changeBgColor(QColor color)
{
    if (color == m_bgColor)
        return;
    m_bgColor = color;
    update();
}

void ImageViewer::scrollContent(int deltaX, int deltaY)
{
    // Deltas are ignored when the picture fits, so the tracker cannot move a fitting picture off
    // centre.
    if (isEmptyImage() || !hasOverflow())
        return;
    m_shift += QPointF(deltaX, deltaY);
    clampShift();
}

void ImageViewer::scrollContent(QPoint delta)
{
    scrollContent(delta.x(), delta.y());
}

void ImageViewer::startMessage()
{
    m_messageActive = true;
    m_messageTimer->start();
}

void ImageViewer::zoomIn(double factor)
{
    if (isEmptyImage())
        return;
    const double old = m_scale;
    // Zoom is additive: a factor of 0.1 takes 0.5 to 0.6, and a negative factor zooms out. The
    // not-greater test also sends a NaN scale to the minimum.
    double scale = old + factor;
    if (scale > kMaxScale)
        scale = kMaxScale;
    if (!(scale > m_minScale))
        scale = m_minScale;
    if (scale == old)
        return;
    // While a message is active the timer is not restarted, so during a burst of zooms the label
    // hides one second after the first one while its text follows the scale.
    if (!m_messageActive) {
        startMessage();
        m_messageLabel->show();
    }
    m_scale = scale;
    computeTopLeft();
    // Scaling the shift by the same ratio keeps the picture point at the view's centre on the
    // centre.
    m_shift *= scale / old;
    clampShift();
    updateCursor();
    // A resize keeps this zoom instead of refitting.
    m_zoomedByUser = true;
    const QString text = getScaleText();
    m_messageLabel->setText(text);
    emit setBrowseScaledInfo(text);
}

void ImageViewer::zoomIn(double factor, QPoint pivot)
{
    if (isEmptyImage() || !rect().contains(pivot))
        return;
    const double old = m_scale;
    zoomIn(factor);
    // d runs from the pivot to the view's centre. The centre-based zoom moves the picture point
    // under the pivot from centre minus d to centre minus d times new over old, and adding d times
    // new over old minus d moves it back. With scale 1 to 2 and the pivot 100 pixels left of
    // centre, the shift grows by 100; an unchanged scale adds nothing.
    const QPointF d = QPointF(QRect(QPoint(0, 0), size()).center() - pivot);
    m_shift += d / old * m_scale - d;
    clampShift();
}

void ImageViewer::fitToView()
{
    if (isEmptyImage())
        return;
    m_zoomedByUser = false;
    relayout();
    update();
}

void ImageViewer::zoomToActualSize()
{
    // Because zoom is additive, adding 1 minus the scale lands on exactly 1, as 0.25 plus 0.75;
    // the clamp and message still apply.
    zoomIn(1.0 - m_scale);
}

void ImageViewer::timerOut()
{
    m_messageActive = false;
    m_messageLabel->hide();
}

void ImageViewer::showTimedMessage(const QString &text)
{
    // A message already showing, the zoom text included, is left in place.
    if (m_messageActive)
        return;
    startMessage();
    m_messageLabel->setText(text);
    // Shown for its second, so that a load error is seen without a zoom display.
    m_messageLabel->show();
}

void ImageViewer::rotate(int degrees)
{
    if (isEmptyImage())
        return;
    // The C++ remainder keeps the sign, so rotating left from 0 stores -90 rather than 270.
    m_rotation = (m_rotation + degrees) % 360;
    const QImageMill turned = m_image.rotated(degrees, 0);
    // relayout refits because width and height may have swapped.
    if (!turned.isNull())
        m_image = turned;
    relayout();
    update();
}

void ImageViewer::rotateLeft()
{
    rotate(-90);
}

void ImageViewer::rotateRight()
{
    rotate(90);
}

void ImageViewer::mirrorHorizontal()
{
    if (isEmptyImage())
        return;
    m_mirrorH = !m_mirrorH;
    const QImageMill mirrored = m_image.mirrored(true, false);
    if (!mirrored.isNull())
        m_image = mirrored;
    relayout();
    update();
}

void ImageViewer::mirrorVertical()
{
    if (isEmptyImage())
        return;
    m_mirrorV = !m_mirrorV;
    const QImageMill mirrored = m_image.mirrored(false, true);
    if (!mirrored.isNull())
        m_image = mirrored;
    relayout();
    update();
}

void ImageViewer::copyToClipboard()
{
    // Only a big picture needs the row-by-row copy below.
    if (!m_image.isBigImage()) {
        QApplication::clipboard()->setImage(m_image.toImage());
        return;
    }
    // A big picture has no pixels in its QImage part: copy its rows out.
    QImage plain(m_image.size(), m_image.format());
    if (plain.isNull())
        return;
    // The colour table matters for indexed formats; each row copies the shorter of the two row
    // lengths.
    plain.setColorTable(m_image.colorTable());
    const int rowBytes = int(qMin(plain.bytesPerLine(), m_image.bytesPerLine()));
    for (int y = 0; y < plain.height(); ++y)
        memcpy(plain.scanLine(y), m_image.scanLineEx(y), size_t(rowBytes));
    QApplication::clipboard()->setImage(plain);
}

QString ImageViewer::sizeText(qint64 byteSize)
{
    // The thresholds are strict, so exactly 1048576 bytes shows as "1024.00K".
    if (byteSize > 1048576)
        return QStringLiteral("%1M").arg(byteSize / 1048576.0, 0, 'f', 2);
    if (byteSize > 1024)
        return QStringLiteral("%1K").arg(byteSize / 1024.0, 0, 'f', 2);
    return QStringLiteral("%1B").arg(byteSize);
}

void ImageViewer::setImage(const QImageMill &image, const QString &statusText, const QString &displayName,
                           qint64 byteSize)
{
    // Stopping the kinetic scroll first keeps the old picture's momentum from panning the new one.
    if (m_tracker->isScrolling())
        m_tracker->stop();
    m_image = image;
    m_standIn = QImage();
    m_statusText = statusText;
    m_rotation = 0;
    m_mirrorH = false;
    m_mirrorV = false;
    m_zoomedByUser = false;
    relayout();
    // repaint paints at once rather than waiting for the event loop.
    repaint();

    emit setBrowseImageInfo(describe(displayName, m_image.size(), byteSize));
    emit pagePreviewCheck(displayName);
}

void ImageViewer::showStandIn(const QImage &reduced, const QSize &pictureSize, const QString &displayName,
                              qint64 byteSize)
{
    m_image = QImageMill();
    m_standIn = reduced;
    m_standInSize = pictureSize;
    m_statusText.clear();
    relayout();
    repaint();
    emit setBrowseImageInfo(describe(displayName, pictureSize, byteSize));
}

void ImageViewer::fillStandIn(const QImage &band, int top, const QSize &whole)
{
    if (m_standIn.isNull() || whole.isEmpty())
        return;
    QPainter painter(&m_standIn);
    // Source mode replaces the pixels, alpha included, instead of blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (whole == m_standIn.size()) {
        painter.drawImage(0, top, band);
    } else {
        const double scale = double(m_standIn.height()) / whole.height();
        const int y = int(std::floor(top * scale));
        const int bottom = int(std::ceil((top + band.height()) * scale));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, y, m_standIn.width(), bottom - y), band);
    }
    painter.end();
    update();
}

QString ImageViewer::describe(const QString &displayName, const QSize &pictureSize, qint64 byteSize)
{
    return QStringLiteral("%1  [w: %2px , h: %3px]  [size: %4]")
        .arg(displayName)
        .arg(pictureSize.width())
        .arg(pictureSize.height())
        .arg(sizeText(byteSize));
}

// The stand-in is the fitted picture's smooth copy in device pixels, centred
// as the fitted picture will be.
void ImageViewer::paintStandIn(QPainter &painter)
{
    const qreal ratio = devicePixelRatioF();
    const double scale = fitScale(m_scaleMode, size(), m_standInSize);
    const QSizeF fitted(m_standInSize.width() * scale, m_standInSize.height() * scale);
    const QPointF origin((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    const QPointF snapped(std::round(origin.x() * ratio) / ratio, std::round(origin.y() * ratio) / ratio);
    // It was made for the view's size at its decode; after a resize (a window
    // manager's, say) it is stretched to the new fit until the picture arrives.
    const QSize device = CDisplayScaler::deviceSize(m_standInSize, scale, ratio);
    // A difference of up to one pixel from rounding still counts as a match and is drawn unscaled.
    if (qAbs(device.width() - m_standIn.width()) <= 1 && qAbs(device.height() - m_standIn.height()) <= 1) {
        QImage shown = m_standIn;
        shown.setDevicePixelRatio(ratio);
        painter.drawImage(snapped, shown);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(snapped, fitted), m_standIn);
    }
    StartupTrace::mark("picture painted (reduced stand-in)");
}

DisplayRequest ImageViewer::displayRequest() const
{
    DisplayRequest request;
    request.scaleMode = m_scaleMode;
    request.view = size();
    request.devicePixelRatio = devicePixelRatioF();
    // smooth comes from the same test paintEvent uses.
    request.smooth = m_antialiasMode != Config::NoAntialias;
    return request;
}

void ImageViewer::adoptDisplayCopy(const QImageMill &image, const QImageMill &copy)
{
    m_displayScaler->adopt(image, copy);
}

void ImageViewer::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // An invalid colour leaves the background unfilled.
    if (m_bgColor.isValid())
        painter.fillRect(event->rect(), m_bgColor);
    m_paintedCopy = false;
    if (isEmptyImage()) {
        if (!m_statusText.isEmpty())
            m_messageLabel->setText(m_statusText);
        if (!m_standIn.isNull())
            paintStandIn(painter);
        return;
    }
    // Reductions are filtered too: unfiltered, a reduced photo shows aliasing and moiré.
    const bool smooth = m_antialiasMode != Config::NoAntialias;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);

    // The display copy is tried only with antialiasing on; otherwise, or when it does not apply, a
    // big picture takes the crop path and any other picture a plain draw under the origin, shift
    // and scale.
    if (smooth && paintDisplayCopy(painter)) {
        m_paintedCopy = true;
    } else if (m_image.isBigImage()) {
        paintBigImage(painter, event->rect());
    } else {
        painter.save();
        painter.translate(m_topLeft + m_shift);
        painter.scale(m_scale, m_scale);
        painter.drawImage(QPointF(0, 0), m_image);
        painter.restore();
    }
    StartupTrace::mark(m_paintedCopy ? "picture painted (smooth copy)" : "picture painted");
    // Scroll bars are drawn only while the tracker is scrolling.
    if (m_tracker->isScrolling())
        paintScrollIndicators(painter);
}

// A reduced picture from its box-filtered copy, one copy pixel per device pixel.
bool ImageViewer::paintDisplayCopy(QPainter &painter)
{
    const qreal ratio = devicePixelRatioF();
    // Only reductions use the copy: scale 0.4 at ratio 2 is 0.8 device pixels per picture pixel
    // and qualifies, while 0.6 at ratio 2 is 1.2 and does not.
    if (m_scale * ratio >= 1.0)
        return false;
    const QSize size = CDisplayScaler::deviceSize(m_image.size(), m_scale, ratio);
    if (!CDisplayScaler::isWorthACopy(m_image.size(), size, this->size() * ratio))
        return false;
    // copyFor waits at most one frame; a null result sends paintEvent to its other paths.
    const QImageMill copy = m_displayScaler->copyFor(m_image, size, ratio, kFrameMsec);
    if (copy.isNull())
        return false;
    const QPointF origin = m_topLeft + m_shift;
    // The origin is snapped to device pixels so copy pixels map one to one onto the screen.
    painter.drawImage(QPointF(std::round(origin.x() * ratio) / ratio, std::round(origin.y() * ratio) / ratio), copy);
    return true;
}

// Only the visible part of a big picture is scaled, straight from its row
// blocks, at the screen's own pixels.
void ImageViewer::paintBigImage(QPainter &painter, const QRect &exposed)
{
    const qreal ratio = devicePixelRatioF();
    const QPointF origin = m_topLeft + m_shift;
    const QSize scaledSize(int(m_image.width() * m_scale), int(m_image.height() * m_scale));
    // Only the exposed, on-screen part is scaled: the crop is taken in logical pixels relative to
    // the picture's origin, then it and the full scaled size are multiplied by the device ratio.
    const QRect target = QRect(origin.toPoint(), scaledSize) & exposed;
    if (target.isEmpty())
        return;
    const QRectF crop(target.x() - origin.x(), target.y() - origin.y(), target.width(), target.height());
    QSize deviceSize(int(m_image.width() * m_scale * ratio), int(m_image.height() * m_scale * ratio));
    QRect deviceCrop(int(crop.x() * ratio), int(crop.y() * ratio), int(crop.width() * ratio),
                     int(crop.height() * ratio));
    const Qt::TransformationMode mode =
        deviceSize.width() >= m_image.width() ? Qt::SmoothTransformation : Qt::FastTransformation;
    const QImageMill part = m_image.scaleCrop(deviceSize, deviceCrop, mode);
    // Unscaled and uncropped, the result can be the big picture itself.
    if (!part.isNull())
        painter_drawImageEx(&painter, QRectF(target), part, QRectF(part.rect()));
}

void ImageViewer::paintScrollIndicators(QPainter &painter)
{
    const double W = width();
    const double H = height();
    const double sw = m_image.width() * m_scale;
    const double sh = m_image.height() * m_scale;
    const QPointF origin = m_topLeft + m_shift;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 80));
    if (sw > W)
        painter.drawRoundedRect(QRectF(-origin.x() / sw * W, H - 13, W / sw * W, 10), 6, 6);
    if (sh > H)
        painter.drawRoundedRect(QRectF(W - 13, -origin.y() / sh * H, 10, H / sh * H), 6, 6);
}

void ImageViewer::resizeEvent(QResizeEvent *event)
{
    // With no picture the message label keeps its geometry.
    if (isEmptyImage()) {
        QWidget::resizeEvent(event);
        return;
    }
    // A user zoom survives a resize, with only the origin recentred and the shift clamped;
    // otherwise the picture is refitted and realigned.
    if (!m_zoomedByUser) {
        relayout();
    } else {
        computeTopLeft();
        clampShift();
        updateCursor();
    }
    setMessageGeometry(size());
    QWidget::resizeEvent(event);
}

void ImageViewer::mousePressEvent(QMouseEvent *event)
{
    // Every press, move and release goes to the tracker first, which turns drags into deltas for
    // scrollContent.
    m_tracker->handleMousePress(event);
    if (event->button() == Qt::LeftButton) {
        // The press state decides whether updateCursor shows an open or a closed hand.
        m_leftPressed = true;
        updateCursor();
    }
}

void ImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    m_tracker->handleMouseMove(event);
}

void ImageViewer::mouseReleaseEvent(QMouseEvent *event)
{
    m_tracker->handleMouseRelease(event);
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = false;
        updateCursor();
    }
}
