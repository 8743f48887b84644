#pragma once

#include <QFileSystemModel>

// The file-system model of the QML folder browser, with size, permission,
// date and URL texts as extra roles.
class DisplayFileSystemModel : public QFileSystemModel
{
    Q_OBJECT

public:
    enum Roles {
        SizeRole = Qt::UserRole + 4,
        DisplayableFilePermissionsRole = Qt::UserRole + 5,
        LastModifiedRole = Qt::UserRole + 6,
        UrlStringRole = Qt::UserRole + 7
    };
    Q_ENUM(Roles)

    explicit DisplayFileSystemModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Announces the re-ordering as a sort, not as an unknown layout change.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // 10240 -> "10240", 10241 -> "10K", 10 MiB -> "10240K", 10 MiB + 1 -> "10M".
    static QString sizeText(qint64 bytes);
    // "drwxr-x---" style text of a file's type and permissions.
    static QString permissionText(const QFileInfo &info);
};
