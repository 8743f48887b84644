#include "cfirstpicture.h"

#include "imagewrapper.h"
#include "runnable.h"

#include <QFileInfo>
#include <QThreadPool>

ImageWrapper *&CFirstPicture::pending()
{
    static ImageWrapper *wrapper = nullptr;
    return wrapper;
}

void CFirstPicture::start(const QString &path, const DisplayRequest &display, bool autoRotate)
{
    discard();
    pending() = new ImageWrapper;
    QThreadPool::globalInstance()->start(new Runnable(pending(), path, false, display, autoRotate));
}

bool CFirstPicture::take(const QString &path, QImageMill &image, QImageMill &displayCopy)
{
    ImageWrapper *wrapper = pending();
    if (!wrapper)
        return false;
    wrapper->waitUntilReady();
    if (wrapper->getPath() != QFileInfo(path).absoluteFilePath() || wrapper->loadedImage().isNull())
        return false;
    image = wrapper->loadedImage();
    displayCopy = wrapper->displayCopy();
    discard();
    return true;
}

void CFirstPicture::discard()
{
    if (ImageWrapper *wrapper = pending()) {
        wrapper->waitUntilReady();
        delete wrapper;
        pending() = nullptr;
    }
}
