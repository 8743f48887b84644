/*
 * Shows CSendFileItem copies as a Qt list model for the user interface. data maps each role to one
 * field and roleNames gives the names views bind to. The slots insert, replace, remove or reset
 * rows, each inside the begin/end calls or a dataChanged signal so views stay in step. Rows are
 * found by guid with a linear search.
 */
#include "csendfilemodel.h"

#include <QDateTime>

namespace {

QString localTime(qint64 seconds)
{
    // Stored epoch seconds are formatted in the machine's local time zone.
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

CSendFileModel::CSendFileModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int CSendFileModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so valid parent indexes have no children.
    return parent.isValid() ? 0 : m_items.size();
}

QString CSendFileModel::percent(qint64 done, qint64 total)
{
    if (total == 0)
        return QStringLiteral("0%");
    // Integer division rounds down, so 999 of 1000 gives "99%"; the clamp covers done above total
    // or negative values.
    return QStringLiteral("%1%").arg(qBound<qint64>(0, done * 100 / total, 100));
}

QVariant CSendFileModel::data(const QModelIndex &index, int role) const
{
    // Invalid or out-of-range indexes return an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return QVariant();
    const CSendFileItem &item = m_items.at(index.row());
    switch (role) {
    case GuidRole:
        return item.guid;
    case PeerNameRole:
        return item.peer;
    case AsReceiverRole:
        return item.isReceive;
    case FileNameRole:
        return item.fileName;
    case FileDescRole:
        return item.fileDesc;
    case FileSizeRole:
        return item.fileSize;
    case FileUrlRole:
        return item.url;
    case StatusRole:
        return item.status;
    case ResultRole:
        return item.result;
    case SendTypeRole:
        return item.sendType;
    case CreateDateRole:
        return localTime(item.created);
    case ModifiedDateRole:
        return localTime(item.modified);
    case TransferingRole:
        return item.transfering;
    case PercentRole:
        // The percentage is computed on each call from the byte counts, not stored.
        return percent(item.bytesDone, item.bytesTotal);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CSendFileModel::roleNames() const
{
    return {{GuidRole, "guid"},
            {PeerNameRole, "peername"},
            {AsReceiverRole, "asreceiver"},
            {FileNameRole, "filename"},
            {FileDescRole, "filedesc"},
            {FileSizeRole, "filesize"},
            {FileUrlRole, "fileurl"},
            {StatusRole, "status"},
            {ResultRole, "result"},
            {SendTypeRole, "sendtype"},
            {CreateDateRole, "createdate"},
            {ModifiedDateRole, "modifieddate"},
            {TransferingRole, "transfering"},
            {PercentRole, "percent"}};
}

int CSendFileModel::rowOf(const QString &guid) const
{
    for (int row = 0; row < m_items.size(); ++row)
        if (m_items.at(row).guid == guid)
            return row;
    return -1;
}

void CSendFileModel::addSendFile(CSendFileItem item, bool append)
{
    // Both timestamps are reset to now on every add, even when the item replaces an existing row.
    item.created = item.modified = QDateTime::currentSecsSinceEpoch();
    const int row = rowOf(item.guid);
    // An existing guid is replaced where it is and keeps its row; append is then ignored.
    if (row >= 0) {
        m_items[row] = item;
        emit dataChanged(index(row), index(row));
        return;
    }
    // A new row goes to the top unless append is set.
    const int at = append ? m_items.size() : 0;
    beginInsertRows(QModelIndex(), at, at);
    m_items.insert(at, item);
    endInsertRows();
}

void CSendFileModel::addSendFiles(const QList<CSendFileItem> &items)
{
    // One reset replaces all rows, instead of a signal for each row.
    beginResetModel();
    m_items = items;
    endResetModel();
}

void CSendFileModel::updateSendFile(const CSendFileItem &item)
{
    const int row = rowOf(item.guid);
    // An unknown guid is ignored, so update never inserts; the item's timestamps are kept as
    // given.
    if (row < 0)
        return;
    m_items[row] = item;
    emit dataChanged(index(row), index(row));
}

void CSendFileModel::removeSendFile(const QString &guid)
{
    const int row = rowOf(guid);
    if (row < 0)
        return;
    // beginRemoveRows has to come before the removal so views can still reach the row.
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    endRemoveRows();
}

void CSendFileModel::clearSendFiles()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}
