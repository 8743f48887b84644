#pragma once

#include <QJsonArray>

#include "mainwindow/cobjectlistmodel.h"

// The inbox the message page shows (userMessageModel): newest message first,
// each message once however often the polling brings it. Texts from the
// service are kept as plain, bounded text. Main thread only.
class CUserMessageModel : public CObjectListModel
{
    Q_OBJECT
public:
    static const char *const kRoles;
    // The inbox keeps the newest messages only.
    static const int kMaxMessages = 200;

    explicit CUserMessageModel(QObject *parent = nullptr);

    // An empty list empties the inbox; otherwise the new messages join it.
    void applyMessages(const QJsonArray &messages);
    // The service marked this message and every older one read.
    void markReadUpTo(int id);
    Q_INVOKABLE int newestId() const;
    Q_INVOKABLE bool hasUnread() const;

private:
    int rowOf(int id) const;
};
