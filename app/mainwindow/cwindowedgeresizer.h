#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>

class CBackFrame;
class QMouseEvent;
class QWidget;

// Lets the user resize a frameless window by its edges and corners. A left press
// near an edge shows the outline frame, moves only move the outline, and the
// release applies the new geometry once, so the window relays out once.
// Escape during the drag cancels. Watches the application's events (GUI thread).
class CWindowEdgeResizer : public QObject
{
public:
    CWindowEdgeResizer(QWidget *window, CBackFrame *outline, int edgeWidth, std::function<bool()> resizable,
                       QObject *parent = nullptr);
    ~CWindowEdgeResizer() override;

    bool isResizing() const { return m_edges != 0; }
    CBackFrame *outline() const { return m_outline; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool canResize() const;
    Qt::Edges edgesAt(const QPoint &globalPos) const;
    QRect draggedRect(const QPoint &globalPos) const;
    bool press(QMouseEvent *event);
    void hover(const QPoint &globalPos);
    void finish(bool apply);
    void setCursorFor(Qt::Edges edges);

    QWidget *m_window;
    CBackFrame *m_outline;
    int m_edgeWidth;
    std::function<bool()> m_resizable;
    Qt::Edges m_edges;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
    bool m_cursorOverridden = false;
};
