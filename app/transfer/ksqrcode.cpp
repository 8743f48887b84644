/*
 * A Qt Quick item that shows text as a QR code. setQrcode renders the image once for each change,
 * and paint only scales that image into the item's bounds.
 */
#include "ksqrcode.h"

#include <QPainter>
#include <qrcodegen/qrcodegen.hpp>
#include <stdexcept>

namespace {
const int kMinVersion = 5;
const int kMaxVersion = 20;
const int kMask = 2;
} // namespace

KsQrcode::KsQrcode(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{ }

void KsQrcode::setQrcode(const QString &text)
{
    if (text == m_qrcode)
        return;
    m_qrcode = text;
    // Rendering here rather than in paint means a repaint costs only a scaled draw.
    m_image = render(text);
    emit qrcodeChanged();
    update();
}

QImage KsQrcode::render(const QString &text)
{
    if (text.isEmpty())
        return QImage();
    const QByteArray utf8 = text.toUtf8();
    try {
        // Level HIGH within versions 5 to 20 and fixed mask 2; boostEcl false keeps the level at
        // HIGH. Text too long for version 20 throws.
        const qrcodegen::QrCode code =
            qrcodegen::QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(utf8.constData()),
                                              qrcodegen::QrCode::Ecc::HIGH, kMinVersion, kMaxVersion, kMask, false);
        const int modules = code.getSize();
        // Each module becomes a kPixelsPerModule square, dark modules 0 and light ones 255, with
        // no quiet zone added around the symbol.
        QImage image(modules * kPixelsPerModule, modules * kPixelsPerModule, QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                row[x] = code.getModule(x / kPixelsPerModule, y / kPixelsPerModule) ? 0 : 255;
        }
        return image;
    } catch (const std::exception &) {
        // Longer than a version-20 symbol holds at level HIGH.
        return QImage();
    }
}

void KsQrcode::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    // Sharp module edges scan better than smoothed ones.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(boundingRect(), m_image);
}

void KsQrcode::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    update();
}

void KsQrcode::invalidate()
{
    update();
}
