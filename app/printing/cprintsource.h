#pragma once

#include <QSize>
#include <QString>
#include <qimagemill.h>

// The picture a print or its preview is made from: a file to read, or a
// picture already in memory (the document page on screen).
class CPrintSource
{
public:
    static CPrintSource fromFile(const QString &path);
    static CPrintSource fromPicture(const QImageMill &picture);

    // The whole picture, big ones in row blocks; null when it cannot be read.
    QImageMill picture() const;
    // The picture fitted into limit as CPrintLayout::previewSize says, with
    // that scale. A JPEG is reduced in the decoder, so a preview of a large
    // photo never decodes it whole.
    QImageMill preview(const QSize &limit, double *scale) const;

private:
    QImageMill reducedDecode(const QSize &limit, double *scale) const;

    QString m_path;
    QImageMill m_picture;
};
