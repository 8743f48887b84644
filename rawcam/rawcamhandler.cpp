#include "rawcamhandler.h"

#include <KDCRAW/KDcraw>
#include <KDCRAW/RawDecodingSettings>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QVariant>

using KDcrawIface::KDcraw;
using KDcrawIface::RawDecodingSettings;

QStringList RawcamHandler::rawExtensions()
{
    static const QStringList extensions {
        "bay", "bmq", "cr2", "crw", "cs1", "dc2", "dcr", "dng", "erf", "fff",
        "hdr", "k25", "kdc", "mdc", "mos", "mrw", "nef", "orf", "pef", "pxn",
        "raf", "raw", "rdc", "sr2", "srf", "x3f", "arw", "3fr", "cine", "ia",
        "kc2", "mef", "nrw", "qtk", "rw2", "sti", "rwl", "srw",
    };
    return extensions;
}

bool RawcamHandler::isRawFile(QIODevice *device)
{
    const QFile *file = qobject_cast<QFile *>(device);
    if (!file)
        return false;
    const QString suffix = QFileInfo(file->fileName()).suffix().toLower();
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
