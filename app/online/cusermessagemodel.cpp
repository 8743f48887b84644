/*
 * Keeps the messages sorted by id, highest first. Each new message is inserted at its place, and
 * ids already present or not positive are skipped. Rows are maps keyed by the roles in kRoles, and
 * after inserting, the list is cut back to kMaxMessages from the tail. Read state is the status
 * role, where 0 means unread.
 */
#include "cusermessagemodel.h"

#include <QJsonObject>

#include "creplyenvelope.h"

const char *const CUserMessageModel::kRoles = "id,messageid,status,createtime,viewtime,title,describtion,type,url,icon,"
                                              "ip,event";

namespace {

// Every role gets a value: strings pass through CReplyEnvelope::plainText, numbers become ints,
// and anything else (missing, null, objects) becomes an empty string, so every row has the same
// keys.
QVariantMap rowFor(const QJsonObject &message)
{
    QVariantMap row;
    for (const QString &role : QString::fromLatin1(CUserMessageModel::kRoles).split(QLatin1Char(','))) {
        const QJsonValue value = message.value(role);
        if (value.isString())
            row.insert(role, CReplyEnvelope::plainText(value.toString()));
        else if (value.isDouble())
            row.insert(role, value.toInt());
        else
            row.insert(role, QString());
    }
    return row;
}

} // namespace

CUserMessageModel::CUserMessageModel(QObject *parent)
    : CObjectListModel(QString::fromLatin1(kRoles), parent)
{ }

void CUserMessageModel::applyMessages(const QJsonArray &messages)
{
    if (messages.isEmpty()) {
        clear();
        return;
    }
    for (const QJsonValue &value : messages) {
        const QJsonObject message = value.toObject();
        const int id = message.value(QStringLiteral("id")).toInt();
        if (id <= 0 || rowOf(id) >= 0)
            continue;
        int position = 0;
        // Linear scan for the first row with a lower id; e.g. with ids 9,5,2 a new id 6 stops at
        // position 1 and lands between 9 and 5.
        while (position < length() && get(position, QStringLiteral("id")).toInt() > id)
            ++position;
        insert(position, rowFor(message));
    }
    // Trimming happens after all inserts, so the rows dropped are the lowest ids, those past row
    // 200.
    if (length() > kMaxMessages)
        remove(kMaxMessages, length() - kMaxMessages);
}

void CUserMessageModel::markReadUpTo(int id)
{
    for (int row = 0; row < length(); ++row)
        if (get(row, QStringLiteral("id")).toInt() <= id && get(row, QStringLiteral("status")).toInt() == 0)
            setProperty(row, QStringLiteral("status"), 1);
}

int CUserMessageModel::newestId() const
{
    return length() > 0 ? get(0, QStringLiteral("id")).toInt() : 0;
}

bool CUserMessageModel::hasUnread() const
{
    for (int row = 0; row < length(); ++row)
        if (get(row, QStringLiteral("status")).toInt() == 0)
            return true;
    return false;
}

int CUserMessageModel::rowOf(int id) const
{
    for (int row = 0; row < length(); ++row)
        if (get(row, QStringLiteral("id")).toInt() == id)
            return row;
    return -1;
}
