/*
 * Declares the row model that the QML pages drive through invokable calls. Rows are QVariant maps
 * held in one list, and the count property follows the row signals. Beside the rows it keeps a
 * property map and an extra list, which only their accessors and clear touch.
 */
#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>

// The generic list model of the QML pages: every row is a string-keyed map and
// the roles, numbered from 257, are named by one comma-separated text.
class CObjectListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ length NOTIFY countChanged)

public:
    explicit CObjectListModel(QObject *parent = nullptr);
    CObjectListModel(const QString &roleNames, QObject *parent = nullptr);

    void setRoleNames(const QString &commaSeparated);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // Returns false for an empty key or a position outside the rows. Otherwise it sets one key of
    // that row and emits dataChanged.
    Q_INVOKABLE bool setItemValue(int index, const QString &key, const QVariant &value);
    Q_INVOKABLE int length() const;
    Q_INVOKABLE void append(const QVariantList &items);
    Q_INVOKABLE void append(const QVariantMap &item);
    Q_INVOKABLE void prepend(const QVariantMap &item);
    Q_INVOKABLE void insert(int pos, const QVariantMap &item);
    Q_INVOKABLE void remove(int index, int count);
    // Not invokable; takes a list of row positions that it sorts in place.
    void remove(QList<int> &indexs);
    Q_INVOKABLE void setProperty(int index, const QString &key, const QVariant &value);
    Q_INVOKABLE void modifyItem(int index, const QVariantMap &item);
    Q_INVOKABLE QVariant get(int index, const QString &key) const;
    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE void clear();
    // A copy of all rows, in order.
    Q_INVOKABLE QVariantList getList() const { return m_rows; }
    Q_INVOKABLE void move(int from, int to, int count);
    Q_INVOKABLE void setProperty(const QString &key, const QVariant &value);
    Q_INVOKABLE QVariantMap getProperty() const { return m_properties; }

    // A mutable side list for callers. The model only empties it, in clear.
    QVariantList &extraList() { return m_extra; }

signals:
    void countChanged();

private:
    // True only for 0 ≤ index < number of rows. Every accessor checks it before touching m_rows.
    bool isRow(int index) const { return index >= 0 && index < m_rows.size(); }
    void notifyRowChanged(int row);

    // Role number to name, filled by setRoleNames starting at 257.
    QHash<int, QByteArray> m_roleNames;
    QVariantList m_rows;
    QVariantList m_extra;
    // Key-value pairs set through setProperty(key, value), independent of the rows.
    QVariantMap m_properties;
};
