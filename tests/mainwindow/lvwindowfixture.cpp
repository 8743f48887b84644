/*
 * Runs the real CKSMainWindow for tests. The constructor loads the QML and data resources and
 * creates the settings for the built program's directory; open() builds and shows the window; the
 * destructor releases the window before closing the log. findItem() searches the root view and
 * then each open page, depth-first by object name, so open() must come before any lookup.
 */
#include "lvwindowfixture.h"

#include <QQuickItem>
#include <QQuickWidget>

#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"

LvWindowFixture::LvWindowFixture()
{
    Q_INIT_RESOURCE(qml);
    Q_INIT_RESOURCE(lvdata);
    CKSAppSetting::createInstance(LvTest::programDir());
}

LvWindowFixture::~LvWindowFixture()
{
    m_window.reset();
    KSLog::close();
}

CKSMainWindow *LvWindowFixture::open()
{
    m_window.reset(new CKSMainWindow);
    m_window->show();
    return m_window.data();
}

QQuickItem *LvWindowFixture::pageRoot(const QString &qmlName) const
{
    QQuickWidget *view = m_window->dialogHost()->view(qmlName);
    // Null when no view exists for that page.
    return view ? view->rootObject() : nullptr;
}

QQuickItem *LvWindowFixture::findItem(const QString &objectName) const
{
    if (QQuickItem *found = findIn(m_window->rootView()->rootObject(), objectName))
        return found;
    for (const QString &page : m_window->dialogHost()->openPages()) {
        if (QQuickItem *found = findIn(pageRoot(page), objectName))
            return found;
    }
    return nullptr;
}

QQuickItem *LvWindowFixture::findIn(QQuickItem *item, const QString &objectName)
{
    // A null item yields null, and the item itself counts as a match, so the search includes the
    // root.
    if (!item || item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findIn(child, objectName))
            return found;
    }
    return nullptr;
}

QStringList LvWindowFixture::textsIn(QQuickItem *item)
{
    QStringList texts;
    const QVariant text = item->property("text");
    // Only QQuickText items with non-empty text count; each parent comes before its children, so
    // texts follow tree order.
    if (item->inherits("QQuickText") && !text.toString().isEmpty())
        texts << text.toString();
    for (QQuickItem *child : item->childItems())
        texts << textsIn(child);
    return texts;
}
