#include "cbackframe.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

CBackFrame::CBackFrame(QWidget *parent)
    : QFrame(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowTransparentForInput)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // It covers the desktop during a drag: the mouse and keys stay with the window being resized.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void CBackFrame::setRect(const QRect &rect)
{
    m_rect = rect;
    update();
}

void CBackFrame::showForResize()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    setRect(desktop);
    setGeometry(desktop);
    show();
}

void CBackFrame::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_rect.translated(-pos()));
}
