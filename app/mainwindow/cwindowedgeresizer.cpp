/*
 * Resizes a frameless window by its edges and corners. An application-wide event filter finds a
 * left press near an edge and records the start geometry. During the drag it moves only the
 * outline frame. On release it sets the outline's rectangle as the window geometry once, and
 * Escape or a lost button cancels. An override cursor shows the edge under the mouse and is pushed
 * at most once. The resize state is m_edges: non-empty between press and finish.
 */
#include "cwindowedgeresizer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "viewer/cbackframe.h"

namespace {

// One edge of a span: the moving side follows the drag, the other stays, and the
// length stays within the window's limits.
void dragSpan(int &start, int &end, int delta, bool moveStart, bool moveEnd, int minLength, int maxLength)
{
    // The fixed side is the anchor, and the dragged length is clamped. For example, start 100, end
    // 499 and delta −50 on the start give length 450 and start 50. With a minimum of 300 and delta
    // +200, the length is held at 300 and start becomes 200.
    if (moveStart)
        start = end + 1 - qBound(minLength, end + 1 - (start + delta), maxLength);
    else if (moveEnd)
        end = start - 1 + qBound(minLength, end + 1 + delta - start, maxLength);
}

} // namespace

// The edge band is at least one pixel wide. A null resizable callback means the window is always
// resizable when its state allows it.
CWindowEdgeResizer::CWindowEdgeResizer(QWidget *window, CBackFrame *outline, int edgeWidth,
                                       std::function<bool()> resizable, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_outline(outline)
    , m_edgeWidth(qMax(1, edgeWidth))
    , m_resizable(std::move(resizable))
{
    // The window's children (the page view) take the mouse, so the edges are
    // seen at the application level.
    qApp->installEventFilter(this);
}

CWindowEdgeResizer::~CWindowEdgeResizer()
{
    // Pops the override cursor if this object still has one pushed, so it does not outlive the
    // resizer.
    setCursorFor({});
}

bool CWindowEdgeResizer::canResize() const
{
    // Only a visible, normal-state window is resized, and only while the optional callback agrees.
    return m_window->isVisible() && !m_window->isMaximized() && !m_window->isFullScreen() && !m_window->isMinimized()
        && (!m_resizable || m_resizable());
}

Qt::Edges CWindowEdgeResizer::edgesAt(const QPoint &globalPos) const
{
    const QRect frame = m_window->geometry();
    if (!frame.contains(globalPos))
        return {};
    Qt::Edges edges;
    // The checks use else-if, so a point gets at most one horizontal and one vertical edge. A
    // window narrower than two bands favours the left and top edges.
    if (globalPos.x() < frame.left() + m_edgeWidth)
        edges |= Qt::LeftEdge;
    else if (globalPos.x() > frame.right() - m_edgeWidth)
        edges |= Qt::RightEdge;
    if (globalPos.y() < frame.top() + m_edgeWidth)
        edges |= Qt::TopEdge;
    else if (globalPos.y() > frame.bottom() - m_edgeWidth)
        edges |= Qt::BottomEdge;
    return edges;
}

QRect CWindowEdgeResizer::draggedRect(const QPoint &globalPos) const
{
    const QPoint delta = globalPos - m_pressGlobal;
    // The minimum is raised to 1×1 so a dragged span never drops below one pixel.
    const QSize minSize = m_window->minimumSize().expandedTo(QSize(1, 1));
    const QSize maxSize = m_window->maximumSize();
    int left = m_startGeometry.left(), right = m_startGeometry.right();
    int top = m_startGeometry.top(), bottom = m_startGeometry.bottom();
    dragSpan(left, right, delta.x(), m_edges & Qt::LeftEdge, m_edges & Qt::RightEdge, minSize.width(), maxSize.width());
    dragSpan(top, bottom, delta.y(), m_edges & Qt::TopEdge, m_edges & Qt::BottomEdge, minSize.height(),
             maxSize.height());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool CWindowEdgeResizer::eventFilter(QObject *watched, QEvent *event)
{
    // Only the widgets' copies: the window-level ones keep the toolkit's own
    // press and release bookkeeping.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    const QEvent::Type type = event->type();
    // While dragging, events from any widget are consumed, not only those of this window, because
    // the mouse may leave it.
    if (isResizing()) {
        if (type == QEvent::MouseMove) {
            auto *move = static_cast<QMouseEvent *>(event);
            // A move without the button means the release went elsewhere.
            if (move->buttons() & Qt::LeftButton)
                m_outline->setRect(draggedRect(move->globalPos()));
            else
                finish(false);
            return true;
        }
        if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            finish(true);
            return true;
        }
        if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            finish(false);
            return true;
        }
        // Other presses and double-clicks are swallowed during a drag. All other events pass on.
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    }
    // Outside a drag, only widgets inside this window can start a resize or set the edge cursor.
    if (widget->window() != m_window)
        return false;
    if (type == QEvent::MouseButtonPress)
        return press(static_cast<QMouseEvent *>(event));
    // The cursor follows the edges only while no button is held, so dragging inside the content
    // keeps its own cursor.
    if (type == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
        hover(static_cast<QMouseEvent *>(event)->globalPos());
    else if (type == QEvent::Leave && widget == m_window)
        setCursorFor({});
    return false;
}

bool CWindowEdgeResizer::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !canResize())
        return false;
    // A press inside the window but away from every edge band is left to the widget.
    const Qt::Edges edges = edgesAt(event->globalPos());
    if (!edges)
        return false;
    m_edges = edges;
    m_pressGlobal = event->globalPos();
    m_startGeometry = m_window->geometry();
    // The cursor and outline appear at the press, and the outline starts on the current geometry.
    setCursorFor(edges);
    m_outline->showForResize();
    m_outline->setRect(m_startGeometry);
    return true;
}

void CWindowEdgeResizer::hover(const QPoint &globalPos)
{
    setCursorFor(canResize() ? edgesAt(globalPos) : Qt::Edges());
}

void CWindowEdgeResizer::finish(bool apply)
{
    // The target is taken before hiding, and m_edges is cleared so isResizing is false from here
    // on.
    const QRect target = m_outline->getRect();
    m_edges = {};
    m_outline->hide();
    setCursorFor({});
    // The window is set once and only when the size changed, which avoids a needless relayout.
    if (apply && target != m_window->geometry())
        m_window->setGeometry(target);
}

void CWindowEdgeResizer::setCursorFor(Qt::Edges edges)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Two opposite corners share one diagonal cursor. A single side or a side pair picks the
    // horizontal or vertical cursor.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges)
        shape = Qt::SizeVerCursor;
    // QApplication keeps override cursors as a stack. The flag makes this object push one entry,
    // change it in place, and pop it exactly once.
    if (!edges) {
        if (m_cursorOverridden)
            QApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    } else if (m_cursorOverridden) {
        QApplication::changeOverrideCursor(shape);
    } else {
        QApplication::setOverrideCursor(shape);
        m_cursorOverridden = true;
    }
}
