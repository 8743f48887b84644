/*
 * Paints one picture into a QML item. The picture is looked up once per change of source, scaled
 * down to fit and cached at that size, and drawn either centred in proportion or stretched to the
 * bounds.
 */
#include "zpimage.h"

#include <QPainter>

#include "ccodeimageprovider.h"

ZpImage::ZpImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void ZpImage::setSource(const QString &source)
{
    // An unchanged source neither reloads nor repaints.
    if (source == m_source)
        return;
    m_image = CCodeImageProvider::imageForSource(source);
    m_source = source;
    emit sourceChanged();
    update();
}

void ZpImage::setFillMode(int mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    emit fillModeChanged();
    update();
}

// For example, a 400×200 picture in 100×100 bounds with fillMode 1 gives a 100×50 rectangle at (0,
// 25).
QRectF ZpImage::drawingRect(const QSizeF &bounds) const
{
    if (m_fillMode != 1 || m_image.isNull())
        return QRectF(QPointF(0, 0), bounds);
    QSizeF fitted = QSizeF(m_image.size()).scaled(bounds, Qt::KeepAspectRatio);
    fitted = fitted.expandedTo(QSizeF(1, 1));
    return QRectF(QPointF((bounds.width() - fitted.width()) / 2, (bounds.height() - fitted.height()) / 2), fitted);
}

void ZpImage::paint(QPainter *painter)
{
    const QRectF bounds(QPointF(0, 0), size());
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Source mode makes the transparent fill replace what was there, clearing the item before the
    // picture is drawn over it.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(bounds, Qt::transparent);
    if (m_image.isNull() || bounds.isEmpty())
        return;
    const QSize fitted = m_image.size().scaled(bounds.size().toSize(), Qt::KeepAspectRatio);
    // Keep the scaled copy so repaints at the same size do not scale again.
    if (m_image.size() != fitted && !fitted.isEmpty())
        m_image = m_image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Back to normal blending so the picture's transparent parts show the cleared background.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(drawingRect(bounds.size()), m_image);
}
