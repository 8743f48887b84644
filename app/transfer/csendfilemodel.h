#pragma once

#include <QAbstractListModel>
#include <QList>

#include "csendfileitem.h"

// The transfer list as the user interface shows it: one row per transfer,
// newest first unless appended, each an independent copy. Main thread only.
class CSendFileModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        GuidRole = Qt::UserRole + 1,
        PeerNameRole,
        AsReceiverRole,
        FileNameRole,
        FileDescRole,
        FileSizeRole,
        FileUrlRole,
        StatusRole,
        ResultRole,
        SendTypeRole,
        CreateDateRole,
        ModifiedDateRole,
        TransferingRole,
        PercentRole
    };

    explicit CSendFileModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "%1%" of done against total, clamped to 0–100; "0%" without a total.
    static QString percent(qint64 done, qint64 total);

public slots:
    void addSendFile(CSendFileItem item, bool append);
    void addSendFiles(const QList<CSendFileItem> &items);
    void updateSendFile(const CSendFileItem &item);
    void removeSendFile(const QString &guid);
    void clearSendFiles();

private:
    int rowOf(const QString &guid) const;

    QList<CSendFileItem> m_items;
};
