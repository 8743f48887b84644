/*
 * Keeps a small list of decoded images, most recently requested first, keyed by a fingerprint of
 * each file. getImage() and preRead() look a key up and move a hit to the first or second place.
 * On a miss they reuse or create an ImageWrapper and start its decode on the global thread pool.
 * findDecoded() and holdsDecoded() only look. The list is a function-level static shared by these
 * static methods with no locking of its own, while decodes run elsewhere and are awaited through
 * waitUntilReady().
 */
#include "imagecache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>

#include "config.h"
#include "imagewrapper.h"
#include "runnable.h"

namespace {
QList<ImageWrapper *> &cacheList()
{
    static QList<ImageWrapper *> list;
    return list;
}
} // namespace

const QList<ImageWrapper *> &ImageCache::entries()
{
    return cacheList();
}

int ImageCache::fileFingerprint(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return 0;
    // Wrapping 32-bit arithmetic on purpose.
    const qint64 size = info.size();
    // Sum of the modification time, the birth time (0 where the file system keeps none), the size
    // with its high bits folded in, and a path hash; 0 stands for an empty path or a missing file.
    quint32 sum = quint32(info.lastModified().toSecsSinceEpoch());
    const QDateTime created = info.birthTime();
    sum += quint32(created.isValid() ? created.toSecsSinceEpoch() : 0);
    sum += quint32((size >> 31) ^ size);
    sum += quint32(qHash(path, 0));
    return int(sum);
}

bool ImageCache::preReadingOn()
{
    return Config::instance()->getPreReading();
}

int ImageCache::indexOfKey(int key)
{
    const QList<ImageWrapper *> &list = cacheList();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->key == key)
            return i;
    }
    return -1;
}

ImageWrapper *ImageCache::obtainWrapper()
{
    QList<ImageWrapper *> &list = cacheList();
    // With pre-reading on, the front entry is the image shown and the second the pre-read one, so
    // the entry at n is the one given up; creation happens only below n + 1 entries.
    const int n = preReadingOn() ? 1 : 0;
    if (list.size() < n + 1)
        return new ImageWrapper;
    ImageWrapper *wrapper = list.at(n);
    // A decode may still be writing into it; waiting before clearing ready and key keeps that
    // decode from finishing into a reused wrapper.
    wrapper->waitUntilReady();
    list.removeAt(n);
    wrapper->ready.store(false);
    wrapper->key = 0;
    return wrapper;
}

void ImageCache::startDecode(ImageWrapper *wrapper, const QString &path, bool preReading, const DisplayRequest &display)
{
    // Key 0 has nothing to decode, so the wrapper is marked ready at once and holds no image.
    if (wrapper->key == 0)
        wrapper->markReady();
    else
        QThreadPool::globalInstance()->start(
            new Runnable(wrapper, path, preReading, display, Config::instance()->getAutoRotate()));
}

ImageWrapper *ImageCache::getImage(const QString &path)
{
    QList<ImageWrapper *> &list = cacheList();
    const int key = path.isEmpty() ? 0 : fileFingerprint(path);
    const int index = indexOfKey(key);
    if (index >= 0) {
        ImageWrapper *wrapper = list.takeAt(index);
        list.prepend(wrapper);
        return wrapper;
    }
    ImageWrapper *wrapper = obtainWrapper();
    wrapper->key = key;
    list.prepend(wrapper);
    startDecode(wrapper, path, false);
    return wrapper;
}

void ImageCache::preRead(const QString &path, const DisplayRequest &display)
{
    if (!preReadingOn())
        return;
    QList<ImageWrapper *> &list = cacheList();
    const int key = fileFingerprint(path);
    const int index = indexOfKey(key);
    if (index >= 0) {
        // A hit becomes the second entry, or the only one, so the image shown stays in front.
        list.move(index, qMin(1, list.size() - 1));
        return;
    }
    ImageWrapper *wrapper = obtainWrapper();
    wrapper->key = key;
    list.insert(qMin(1, list.size()), wrapper);
    startDecode(wrapper, path, true, display);
}

ImageWrapper *ImageCache::findDecoded(const QString &path)
{
    const int key = fileFingerprint(path);
    if (key == 0)
        return nullptr;
    const int index = indexOfKey(key);
    if (index < 0)
        return nullptr;
    ImageWrapper *wrapper = cacheList().at(index);
    wrapper->waitUntilReady();
    // Different files can share a fingerprint, so the stored path must also match, either absolute
    // or as given.
    if (wrapper->getPath() != QFileInfo(path).absoluteFilePath() && wrapper->getPath() != path)
        return nullptr;
    return wrapper->loadedImage().isNull() ? nullptr : wrapper;
}

bool ImageCache::holdsDecoded(const QString &path)
{
    const int key = fileFingerprint(path);
    const int index = key == 0 ? -1 : indexOfKey(key);
    return index >= 0 && cacheList().at(index)->ready.load();
}

void ImageCache::clearCache()
{
    // Waits for every queued decode first, so no runnable touches a wrapper being deleted.
    QThreadPool::globalInstance()->waitForDone();
    QList<ImageWrapper *> &list = cacheList();
    for (ImageWrapper *wrapper : qAsConst(list)) {
        wrapper->waitUntilReady();
        delete wrapper;
    }
    list.clear();
}
