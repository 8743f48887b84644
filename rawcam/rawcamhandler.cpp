/*
 * Implements a Qt image reader for camera RAW files. A file is recognised by its file-name suffix
 * from rawSuffixes and decoded with libkdcraw. Setting the ScaledSize option arms a one-shot flag,
 * so the next read loads the embedded preview instead of the full decode.
 */
#include "rawcamhandler.h"

#include <KDCRAW/KDcraw>
#include <KDCRAW/RawDecodingSettings>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QVariant>

#include "rawsuffixes.h"

using KDcrawIface::KDcraw;
using KDcrawIface::RawDecodingSettings;

QStringList RawcamHandler::rawExtensions()
{
    return rawSuffixes();
}

bool RawcamHandler::isRawFile(QIODevice *device)
{
    // Only a QFile has a name to test, so any other device is refused.
    const QFile *file = qobject_cast<QFile *>(device);
    if (!file)
        return false;
    const QString suffix = QFileInfo(file->fileName()).suffix().toLower();
    // The suffix is lowered first, so a case-sensitive match against the lower-case list is
    // enough. A name without a suffix never matches.
    return !suffix.isEmpty() && rawExtensions().contains(suffix, Qt::CaseSensitive);
}

bool RawcamHandler::canRead() const
{
    return isRawFile(device());
}

bool RawcamHandler::read(QImage *image)
{
    const QFile *file = qobject_cast<QFile *>(device());
    if (!image || !file)
        return false;
    const QString fileName = file->fileName();

    // Decoded into a fresh picture, so a failure never passes off the
    // caller's earlier picture as this file.
    QImage decoded;
    if (m_previewRequested) {
        // The flag is cleared before loading, so each request gives the preview to one read only.
        m_previewRequested = false;
        KDcraw::loadRawPreview(decoded, fileName);
    } else {
        KDcraw::loadFullImage(decoded, fileName, RawDecodingSettings());
    }
    if (decoded.isNull())
        return false;
    *image = decoded;
    return true;
}

void RawcamHandler::setOption(ImageOption option, const QVariant &)
{
    if (option == ScaledSize)
        m_previewRequested = true;
}

bool RawcamHandler::supportsOption(ImageOption option) const
{
    return option == ScaledSize;
}
