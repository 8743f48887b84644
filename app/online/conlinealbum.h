#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>

#include "chttpitem.h"
#include "conlinealbummodel.h"

// The online album: the pictures the signed-in user keeps on the service.
// Lists them (one page of up to kPageSize, newest first), fetches their
// thumbnails and, when one is opened, the picture itself into a cache folder
// the viewer opens it from; deletes one on the service. Every fetch is
// http(s) only, bounded in size and timed out by silence; thumbnails are
// decoded only when of sane size and kept as small PNGs of our own. The
// token stays on this side. Logging out clears the list and the cache, and
// so does the start (the cache may hold another user's pictures).
// Main thread only.
class COnlineAlbum : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    static constexpr int kPageSize = 200;
    static const qint64 kMaxThumbBytes = 1024 * 1024;
    static const qint64 kMaxPictureBytes = 64 * 1024 * 1024;
    static const int kTimeoutSeconds = 45;

    COnlineAlbum(const QString &backEndUrl, const QString &cacheFolder, QObject *parent = nullptr);

    QObject *model() { return &m_model; }
    const COnlineAlbumModel &photos() const { return m_model; }
    bool busy() const { return m_pending > 0; }

    // Lists the album again; without a signed-in user it is emptied.
    Q_INVOKABLE void refresh();
    // Fetches row's picture (once) and reports it with pictureReady.
    Q_INVOKABLE void open(int row);
    // The same for the address the main window's online stepping names.
    Q_INVOKABLE void openUrl(const QString &url, int row);
    // Deletes row's picture on the service, then here.
    Q_INVOKABLE void remove(int row);
    // The rows' addresses in order, for the main window's online stepping.
    Q_INVOKABLE QVariantList urls() const;
    Q_INVOKABLE QString cachedFile(int row) const;
    Q_INVOKABLE QByteArray cachedBytes(int row) const;
    // row's name, made free in folder ("a (2).jpg" when "a.jpg" is taken).
    Q_INVOKABLE QString freeName(int row, const QString &folder) const;
    // Empties the list and the cache (at logout).
    void clear();

signals:
    void busyChanged();
    // code: the service's reply code, -1 without a readable reply.
    void listed(int code);
    void pictureReady(QString file, int row);
    void pictureFailed(int row);
    void removed(int code, int row);

private:
    using Reply = std::function<void(bool ok, const QByteArray &body)>;

    void post(const QString &path, const QVariantMap &fields, const Reply &reply);
    void fetch(const QUrl &url, qint64 limit, const Reply &reply);
    CHttpItem::FinishedCallback finished(const Reply &reply);
    void onListed(const QByteArray &body, bool ok);
    void fetchThumbnails();
    QString thumbFile(const QString &id) const;
    QString pictureFile(const COnlineAlbumModel::Photo &photo) const;
    void setPending(int delta);

    const QString m_backEndUrl;
    const QString m_cacheFolder;
    COnlineAlbumModel m_model;
    int m_pending = 0;
    // Bumped by every listing and clear: replies of an older one are dropped.
    int m_generation = 0;
};
