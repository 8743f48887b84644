/*
 * Hosts QML pages as children of the main window. Each page sits in a transparent QWidget
 * container that holds its own QQuickWidget and engine, and m_containers and m_views key them by
 * QML file name. show builds a page on first use: it registers the image providers and lets the
 * caller's ContextSetup fill the context before the source loads. It then places the page across
 * the whole window when modal, or at the given rectangle otherwise, and adds modal pages to
 * m_modalPages in the order they open. close hands results for modal pages out through
 * dialogClosed, hides cached pages, destroys the rest, and turns shortcuts back on once no modal
 * page is left.
 */
#include "cksdialoghost.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QUrl>
#include <QWidget>

#include "ccodeimageprovider.h"
#include "shell/cskiniconprovider.h"

namespace {
const char kColorSelection[] = "KsObjectPhotoColorSelection.qml";
const char kGradientSelection[] = "KsObjectPhotoGradientSelection.qml";
const char kProgressBar[] = "KsProgressBar.qml";
} // namespace

CKSDialogHost::CKSDialogHost(QWidget *window, ContextSetup setup, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_setup(std::move(setup))
{ }

QQuickWidget *CKSDialogHost::show(const QString &qmlName, const QString &pageData, bool modal, const QRect &geometry,
                                  bool top)
{
    // data is only emitted, never stored; for example, page "A.qml" with page data "x=1" sends
    // "pageName=A.qml&x=1".
    const QString data = "pageName=" + qmlName + "&" + pageData;
    // The colour and gradient pickers exclude each other: opening one closes the other first.
    if (qmlName == kColorSelection && isOpen(kGradientSelection))
        close(kGradientSelection);
    if (qmlName == kGradientSelection && isOpen(kColorSelection))
        close(kColorSelection);

    QWidget *container = m_containers.value(qmlName);
    if (container) {
        container->raise();
        // A reused modal page keeps its earlier placement, while a reused non-modal page moves to
        // the new rectangle.
        if (!modal)
            place(qmlName, modal, geometry);
    } else {
        container = createContainer(qmlName, top);
        place(qmlName, modal, geometry);
    }
    if (!pageData.isEmpty())
        emit settingPageChanged(data);
    if (modal) {
        // A page already listed keeps its place in the order, so showing it again does not make it
        // topModalPage.
        if (!m_modalPages.contains(qmlName))
            m_modalPages.append(qmlName);
        emit shortcutsEnabled(false);
    }
    container->show();
    return m_views.value(qmlName);
}

QWidget *CKSDialogHost::createContainer(const QString &qmlName, bool top)
{
    auto *container = new QWidget(m_window);
    // A fully transparent background, so only the QML content shows over the window.
    container->setStyleSheet("QWidget { background:#00000000;}");
    auto *view = new QQuickWidget(container);
    if (top)
        view->setAttribute(Qt::WA_AlwaysStackOnTop);
    view->setClearColor(Qt::transparent);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->setAttribute(Qt::WA_AcceptTouchEvents);
    view->setFocusPolicy(Qt::StrongFocus);
    // Each engine gets its own provider instances, and the engine takes ownership of them.
    view->engine()->addImageProvider(CCodeImageProvider::kName, new CCodeImageProvider);
    view->engine()->addImageProvider(CSkinIconProvider::kName, new CSkinIconProvider);
    // Context properties are set before setSource, so the page's bindings find them on first load.
    m_setup(view->rootContext(), view, qmlName);
    m_containers.insert(qmlName, container);
    m_views.insert(qmlName, view);
    view->setSource(QUrl("qrc:///qml/" + qmlName));
    // Counts loads per name; a cached page that is only hidden and shown again is not reloaded, so
    // only a page that was destroyed and created again adds one.
    ++m_loads[qmlName];
    return container;
}

void CKSDialogHost::place(const QString &qmlName, bool modal, const QRect &geometry)
{
    QWidget *container = m_containers.value(qmlName);
    QQuickWidget *view = m_views.value(qmlName);
    if (modal) {
        // Modal: the container covers the whole window and the view sits at the given rectangle
        // inside it. Non-modal: the container is the rectangle and the view fills it.
        container->setGeometry(0, 0, m_window->width(), m_window->height());
        view->setGeometry(geometry);
    } else {
        container->setGeometry(geometry);
        view->setGeometry(0, 0, geometry.width(), geometry.height());
    }
}

bool CKSDialogHost::isVisible(const QString &qmlName) const
{
    const QWidget *container = m_containers.value(qmlName);
    return container && container->isVisible();
}

void CKSDialogHost::close(const QString &qmlName, const QVariantMap &results)
{
    if (qmlName.isEmpty()) {
        closeAll();
        return;
    }
    // Results and dialogClosed apply only to a page that was modal; removeAll drops every entry
    // with that name.
    if (m_modalPages.removeAll(qmlName) > 0) {
        m_results = results;
        emit dialogClosed();
    }
    if (QWidget *container = m_containers.value(qmlName)) {
        if (m_cached.contains(qmlName))
            container->hide();
        else
            destroy(qmlName);
    }
    // Closing the progress bar never turns shortcuts back on by itself, even with no modal page
    // left.
    if (m_modalPages.isEmpty() && qmlName != kProgressBar)
        emit shortcutsEnabled(true);
}

void CKSDialogHost::closeAll()
{
    const QStringList pages = m_containers.keys();
    for (const QString &page : pages)
        destroy(page);
    // dialogClosed is sent once, however many modal pages were open, and m_results keeps its
    // previous value.
    if (!m_modalPages.isEmpty()) {
        m_modalPages.clear();
        emit dialogClosed();
    }
    emit shortcutsEnabled(true);
}

// Deletes at once instead of through deleteLater, emits nothing, and leaves m_cached and m_loads
// as they are.
void CKSDialogHost::deleteAll()
{
    qDeleteAll(m_containers);
    m_containers.clear();
    m_views.clear();
    m_modalPages.clear();
}

void CKSDialogHost::destroy(const QString &qmlName)
{
    QWidget *container = m_containers.take(qmlName);
    m_views.remove(qmlName);
    // Closed and detached from the window, so it stops drawing there and no longer counts as a
    // child while it waits for deletion.
    container->close();
    container->setParent(nullptr);
    // The page may be the one calling; it goes once its call returns.
    container->deleteLater();
}

void CKSDialogHost::move(const QString &qmlName, int dx, int dy)
{
    QWidget *container = m_containers.value(qmlName);
    if (!container)
        return;
    // dx and dy are relative to the container's current position.
    QPoint target = container->pos() + QPoint(dx, dy);
    static const QSet<QString> clamped{"KsObjectSettingEffectFocusBlur.qml", "KsObjectCircleTransform.qml",
                                       "KsObjectRadialBlur.qml"};
    // These three pages are held within fixed margins of the window's geometry on both axes.
    if (clamped.contains(qmlName)) {
        const QRect window = m_window->geometry();
        target.setX(qBound(window.x() + 286, target.x(), window.x() + window.width() - 400 - container->width()));
        target.setY(qBound(window.y() + 93, target.y(), window.y() + window.height() - 20 - container->height()));
    }
    container->move(target);
}

void CKSDialogHost::setCached(const QString &qmlName, bool cached)
{
    // Takes effect at the next close of that name and may be set before the page exists.
    if (cached)
        m_cached.insert(qmlName);
    else
        m_cached.remove(qmlName);
}
