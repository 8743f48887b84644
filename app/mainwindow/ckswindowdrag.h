#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window with the mouse: a left press on its handle starts,
// each move follows the cursor's displacement, the release ends it.
class CKSWindowDrag
{
public:
    explicit CKSWindowDrag(QWidget *window)
        : m_window(window)
    { }

    void press(QMouseEvent *event, bool onHandle);
    void move(QMouseEvent *event);
    void release() { m_dragging = false; }
    bool isDragging() const { return m_dragging; }

private:
    QWidget *m_window;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_pressWindowPos;
};
