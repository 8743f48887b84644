#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QQmlContext;
class QQuickWidget;
class QWidget;

// The QML pages the main window opens on top of itself, each in its own
// transparent container with its own quick-widget, by QML file name.
class CKSDialogHost : public QObject
{
    Q_OBJECT

public:
    using ContextSetup = std::function<void(QQmlContext *context, QQuickWidget *view, const QString &qmlName)>;

    CKSDialogHost(QWidget *window, ContextSetup setup, QObject *parent = nullptr);

    // Opens (or brings back) a page; returns its quick-widget.
    QQuickWidget *show(const QString &qmlName, const QString &pageData, bool modal, const QRect &geometry, bool top);
    // Closes a page (an empty name closes all). A cached page is only hidden.
    void close(const QString &qmlName, const QVariantMap &results = {});
    void closeAll();
    // Deletes every page at once (the window is going away).
    void deleteAll();
    void move(const QString &qmlName, int dx, int dy);
    void setCached(const QString &qmlName, bool cached);

    bool isOpen(const QString &qmlName) const { return m_containers.contains(qmlName); }
    bool isVisible(const QString &qmlName) const;
    QWidget *container(const QString &qmlName) const { return m_containers.value(qmlName); }
    QQuickWidget *view(const QString &qmlName) const { return m_views.value(qmlName); }
    QStringList openPages() const { return m_containers.keys(); }
    bool hasModalPage() const { return !m_modalPages.isEmpty(); }
    // The modal page opened last of those still open; empty when none is.
    QString topModalPage() const { return m_modalPages.isEmpty() ? QString() : m_modalPages.last(); }
    QVariantMap getResults() const { return m_results; }
    int loadCount(const QString &qmlName) const { return m_loads.value(qmlName); }

signals:
    void settingPageChanged(const QString &pageData);
    void dialogClosed();
    // Shortcuts are off while a modal page is open.
    void shortcutsEnabled(bool enabled);

private:
    QWidget *createContainer(const QString &qmlName, bool top);
    void place(const QString &qmlName, bool modal, const QRect &geometry);
    void destroy(const QString &qmlName);

    QWidget *m_window;
    ContextSetup m_setup;
    QHash<QString, QWidget *> m_containers;
    QHash<QString, QQuickWidget *> m_views;
    QSet<QString> m_cached;
    QStringList m_modalPages; // in the order they opened
    QHash<QString, int> m_loads;
    QVariantMap m_results;
};
