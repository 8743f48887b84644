/*
 * Follows the mouse with a frameless window: a left press on the handle records the cursor's
 * global position and the window's position, and each move places the window at that position plus
 * the cursor's displacement.
 */
#include "ckswindowdrag.h"

#include <QMouseEvent>
#include <QWidget>

void CKSWindowDrag::press(QMouseEvent *event, bool onHandle)
{
    if (event->button() != Qt::LeftButton || !onHandle)
        return;
    m_dragging = true;
    m_pressGlobal = event->globalPos();
    m_pressWindowPos = m_window->pos();
}

void CKSWindowDrag::move(QMouseEvent *event)
{
    if (m_dragging)
        m_window->move(m_pressWindowPos + event->globalPos() - m_pressGlobal);
}
