#pragma once

#include <QAbstractListModel>
#include <QJsonArray>
#include <QString>
#include <QUrl>
#include <QVector>

// The rows of the online album as the service listed them: only rows with a
// well-formed id and http(s) addresses are kept, names as plain text. The
// thumbnail role is a local file once it has been fetched. Main thread only.
class COnlineAlbumModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    struct Photo
    {
        QString id;
        QString name;
        qint64 size = 0;
        QString time;
        QUrl url;
        QUrl thumbUrl;
        QString thumbFile;
    };
    enum Role { IdRole = Qt::UserRole + 1, NameRole, SizeRole, TimeRole, UrlRole, ThumbRole };

    static const int kMaxRows = 1000;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows with the usable entries of a listing.
    void setListing(const QJsonArray &list);
    void clear();
    void removeRow(int row);
    void setThumbFile(const QString &id, const QString &file);
    // The row of id or of url, -1 when there is none.
    int rowOf(const QString &id) const;
    int rowOfUrl(const QString &url) const;
    const Photo *photo(int row) const;
    const QVector<Photo> &photos() const { return m_photos; }

signals:
    void countChanged();

private:
    QVector<Photo> m_photos;
};
