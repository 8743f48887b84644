#include "cprintsource.h"

#include <QImageReader>

#include "cprintlayout.h"

CPrintSource CPrintSource::fromFile(const QString &path)
{
    CPrintSource source;
    source.m_path = path;
    return source;
}

CPrintSource CPrintSource::fromPicture(const QImageMill &picture)
{
    CPrintSource source;
    source.m_picture = picture;
    return source;
}

QImageMill CPrintSource::picture() const
{
    if (m_path.isEmpty())
        return m_picture;
    QImageMill picture;
    if (!picture.load(m_path))
        return QImageMill();
    return picture;
}

QImageMill CPrintSource::preview(const QSize &limit, double *scale) const
{
    const QImageMill reduced = reducedDecode(limit, scale);
    if (!reduced.isNull())
        return reduced;
    const QImageMill whole = picture();
    const QSize size = CPrintLayout::previewSize(whole.size(), limit, scale);
    if (whole.isNull() || size == whole.size())
        return whole;
    return whole.scaledEx(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The reader is asked for the size before its own turn of the picture; the
// scale is that of the turned picture, as the whole decode would give it.
QImageMill CPrintSource::reducedDecode(const QSize &limit, double *scale) const
{
    if (m_path.isEmpty())
        return QImageMill();
    QImageReader reader(m_path);
    if (reader.format() != "jpeg")
        return QImageMill();
    reader.setAutoTransform(true);
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize picture = turned ? reader.size().transposed() : reader.size();
    const QSize size = CPrintLayout::previewSize(picture, limit, scale);
    if (size.isEmpty() || size == picture)
        return QImageMill();
    reader.setScaledSize(turned ? size.transposed() : size);
    const QImage reduced = reader.read();
    if (reduced.size() != size)
        return QImageMill();
    // A JPEG has no transparency; without the channel the preview is written as plain RGB.
    return QImageMill(reduced.hasAlphaChannel() ? reduced.convertToFormat(QImage::Format_RGB32) : reduced);
}
