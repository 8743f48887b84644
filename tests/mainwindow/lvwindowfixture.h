#pragma once

#include <QScopedPointer>
#include <QStringList>

#include "lvtestfixture.h"

class CKSMainWindow;
class QQuickItem;

// The real main window in a private test world: the settings of the built
// program, the window shown on request (so a test can set fonts, languages or
// a message handler first), and its QML items by object name.
class LvWindowFixture
{
public:
    LvWindowFixture();
    ~LvWindowFixture();

    LvTestEnvironment &env() { return m_env; }
    // Creates and shows the main window.
    CKSMainWindow *open();
    CKSMainWindow *window() const { return m_window.data(); }
    // The root item of an open page, or null.
    QQuickItem *pageRoot(const QString &qmlName) const;
    // An item of the root page or of any open page.
    QQuickItem *findItem(const QString &objectName) const;

    // Items by name through the item tree: delegates are no child objects of anything.
    static QQuickItem *findIn(QQuickItem *item, const QString &objectName);
    // The texts shown below an item, delegates included.
    static QStringList textsIn(QQuickItem *item);

private:
    LvTestEnvironment m_env;
    QScopedPointer<CKSMainWindow> m_window;
};
