/*
 * Keeps a QML list model as a flat list of QVariant rows, each read as a string-keyed map, with
 * role numbers mapped to map keys. Views read and write cells through data and setData. Scripts
 * use the invokable helpers, which bracket every change with the matching begin/end or dataChanged
 * notifications. A separate property map and an extra list ride along with the rows but never
 * raise model signals.
 */
#include "cobjectlistmodel.h"

#include <QDebug>
#include <algorithm>

CObjectListModel::CObjectListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Every insert, removal or reset goes through these three signals, so the count property is
    // renotified by any row change, including the ones made inside move.
    connect(this, &QAbstractItemModel::rowsInserted, this, &CObjectListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &CObjectListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &CObjectListModel::countChanged);
}

CObjectListModel::CObjectListModel(const QString &roleNames, QObject *parent)
    : CObjectListModel(parent)
{
    setRoleNames(roleNames);
}

void CObjectListModel::setRoleNames(const QString &commaSeparated)
{
    m_roleNames.clear();
    // Roles are numbered in text order from Qt::UserRole + 1. For example, "name,path" gives 257 →
    // name and 258 → path. Earlier roles are dropped first.
    int role = Qt::UserRole + 1;
    for (const QString &name : commaSeparated.split(','))
        m_roleNames.insert(role++, name.toUtf8());
}

int CObjectListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant CObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index.row()) || !m_roleNames.contains(role))
        return {};
    // The role's name is the key looked up in the row's map. An unknown role, a bad row or a
    // missing key gives an invalid QVariant.
    return m_rows.at(index.row()).toMap().value(QString::fromUtf8(m_roleNames.value(role)));
}

bool CObjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isRow(index.row()) || !m_roleNames.contains(role))
        return false;
    return setItemValue(index.row(), QString::fromUtf8(m_roleNames.value(role)), value);
}

QHash<int, QByteArray> CObjectListModel::roleNames() const
{
    return m_roleNames;
}

void CObjectListModel::notifyRowChanged(int row)
{
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

bool CObjectListModel::setItemValue(int index, const QString &key, const QVariant &value)
{
    if (key.isEmpty() || !isRow(index))
        return false;
    // The row is stored inside a QVariant, so it is copied out, changed and written back as a
    // whole map before the view is told.
    QVariantMap row = m_rows.at(index).toMap();
    row.insert(key, value);
    m_rows[index] = row;
    notifyRowChanged(index);
    return true;
}

int CObjectListModel::length() const
{
    return m_rows.size();
}

void CObjectListModel::append(const QVariantList &items)
{
    if (items.isEmpty())
        return;
    // The new rows follow the current ones. For example, with 3 rows and 2 items, rows 3 to 4 are
    // announced.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + items.size() - 1);
    m_rows.append(items);
    endInsertRows();
}

void CObjectListModel::append(const QVariantMap &item)
{
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(item);
    endInsertRows();
}

void CObjectListModel::prepend(const QVariantMap &item)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(item);
    endInsertRows();
}

void CObjectListModel::insert(int pos, const QVariantMap &item)
{
    // A position at or past the end appends. A negative one is clamped to 0, so the item is
    // prepended.
    if (pos >= m_rows.size()) {
        append(item);
        return;
    }
    pos = qMax(pos, 0);
    beginInsertRows(QModelIndex(), pos, pos);
    m_rows.insert(pos, item);
    endInsertRows();
}

void CObjectListModel::remove(int index, int count)
{
    if (!isRow(index) || count <= 0)
        return;
    // The count is cut at the end of the list. For example, index 2 and count 10 in 5 rows remove
    // rows 2 to 4, erased from the back so the lower positions stay put.
    const int last = qMin(index + count, m_rows.size()) - 1;
    beginRemoveRows(QModelIndex(), index, last);
    for (int row = last; row >= index; --row)
        m_rows.removeAt(row);
    endRemoveRows();
}

void CObjectListModel::remove(QList<int> &indexs)
{
    if (indexs.isEmpty())
        return;
    // Sorts the caller's list in place, which is why it is taken by non-const reference. Only the
    // smallest and largest positions are checked against the row range.
    std::sort(indexs.begin(), indexs.end());
    const int first = indexs.first();
    const int last = indexs.last();
    if (!isRow(first) || !isRow(last))
        return;
    qDebug().nospace() << "CObjectListModel::remove" << ",first=" << first << ",last=" << last;
    beginRemoveRows(QModelIndex(), first, last);
    for (auto it = indexs.crbegin(); it != indexs.crend(); ++it)
        m_rows.removeAt(*it);
    endRemoveRows();
}

void CObjectListModel::setProperty(int index, const QString &key, const QVariant &value)
{
    // An equal value is skipped, so the view gets no dataChanged for a write that changes nothing.
    if (key.isEmpty() || !isRow(index) || m_rows.at(index).toMap().value(key) == value)
        return;
    setItemValue(index, key, value);
}

void CObjectListModel::modifyItem(int index, const QVariantMap &item)
{
    if (!isRow(index))
        return;
    // Replaces the whole row: keys absent from item are gone afterwards.
    m_rows[index] = item;
    notifyRowChanged(index);
}

QVariant CObjectListModel::get(int index, const QString &key) const
{
    return isRow(index) ? m_rows.at(index).toMap().value(key) : QVariant();
}

QVariantMap CObjectListModel::get(int index) const
{
    return isRow(index) ? m_rows.at(index).toMap() : QVariantMap();
}

void CObjectListModel::clear()
{
    if (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
        m_rows.clear();
        endRemoveRows();
    }
    // The extra list is emptied as well, even when there were no rows. The property map is kept.
    m_extra.clear();
}

void CObjectListModel::move(int from, int to, int count)
{
    if (from == to || !isRow(from) || count <= 0)
        return;
    // A negative target counts as 0. A target at or past the end leaves the list unchanged. The
    // rows are removed first, then reinserted at the target clamped to the shortened list. For
    // example, from 1 to 3 with 1 row out of 5 removes row 1 and inserts it at 3 of the remaining
    // 4.
    to = qMax(to, 0);
    if (to >= m_rows.size())
        return;
    // All moved rows travel together; none is dropped on the way.
    const QVariantList moved = m_rows.mid(from, count);
    remove(from, moved.size());
    const int at = qMin(to, m_rows.size());
    beginInsertRows(QModelIndex(), at, at + moved.size() - 1);
    for (int i = 0; i < moved.size(); ++i)
        m_rows.insert(at + i, moved.at(i));
    endInsertRows();
}

void CObjectListModel::setProperty(const QString &key, const QVariant &value)
{
    // Model-level values, apart from the rows. They raise no signal and are read back all at once
    // through getProperty.
    m_properties.insert(key, value);
}
