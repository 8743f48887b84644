/*
 * Turns a prompt into a repeatable picture, and picks a random prompt and style to start from.
 * fromText hashes the prompt once and reads every colour, centre and radius from fixed offsets in
 * that 32-byte digest, so only the prompt and the size shape the result. randomTemplate draws one
 * of the canned prompts and one entry of the colour-transfer style list.
 */
#include "cimagegenerator.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include "ccolortransfer.h"

namespace {

const char *const kPrompts[] = {
    "a quiet lake at sunrise", "city lights in the rain", "a field of sunflowers",
    "snow on a mountain hut",  "a lighthouse in a storm", "autumn leaves on a path",
};

// Three consecutive digest bytes become red, green and blue, so at + 2 must stay inside the 32
// bytes.
QColor colourFrom(const QByteArray &hash, int at)
{
    return QColor(uchar(hash[at]), uchar(hash[at + 1]), uchar(hash[at + 2]));
}

} // namespace

QImage CImageGenerator::fromText(const QString &prompt, const QSize &size)
{
    const QByteArray hash = QCryptographicHash::hash(prompt.toUtf8(), QCryptographicHash::Sha256);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, size.height());
    background.setColorAt(0, colourFrom(hash, 0));
    background.setColorAt(1, colourFrom(hash, 3));
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        // Disc i reads bytes 6+6i to 11+6i: three for its colour, two for its centre and one for
        // its radius, so the last disc ends at byte 29.
        const int at = 6 + i * 6;
        const QPointF centre(uchar(hash[at + 3]) / 255.0 * size.width(), uchar(hash[at + 4]) / 255.0 * size.height());
        // The radius runs from 0.1 to 0.4 of the shorter side; e.g. byte 255 on a 512×300 picture
        // gives 0.4 × 300 = 120.
        const qreal radius = (0.1 + uchar(hash[at + 5]) / 255.0 * 0.3) * std::min(size.width(), size.height());
        QRadialGradient disc(centre, radius);
        QColor colour = colourFrom(hash, at);
        disc.setColorAt(0, colour);
        // The same colour fades to fully transparent at the rim, which softens each disc's edge.
        colour.setAlpha(0);
        disc.setColorAt(1, colour);
        painter.setBrush(disc);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.end();
    return image;
}

QJsonObject CImageGenerator::randomTemplate()
{
    const int count = int(sizeof kPrompts / sizeof kPrompts[0]);
    const QJsonArray styles = CColorTransfer::styleList();
    QRandomGenerator *random = QRandomGenerator::global();
    return QJsonObject{{"prompt", kPrompts[random->bounded(count)]},
                       {"styleId", styles.at(random->bounded(styles.size())).toObject().value("id")},
                       {"width", 512},
                       {"height", 512}};
}
