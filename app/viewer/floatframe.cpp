/*
 * Shows and hides a set of child widgets as the mouse enters and leaves this widget. Two timers,
 * each stopped once either fires, delay the showing and the hiding, and short left-button clicks
 * become mouseClicked().
 */
#include "floatframe.h"

#include <QMouseEvent>
#include <QTimerEvent>

namespace {
// A press held longer than this many milliseconds, or released this many pixels (Manhattan
// distance) away, is not a click.
const qint64 kClickMsec = 1500;
const int kClickDistance = 30;
}

FloatFrame::FloatFrame(QWidget *parent)
    : QWidget(parent)
{
    QPalette pal = palette();
    // Semi-transparent black; it is painted only while autoFillBackground is on, which showAll
    // sets and hideAll clears.
    pal.setColor(QPalette::All, QPalette::Window, QColor(0, 0, 0, 50));
    setPalette(pal);
    m_pressTime.start();
}

void FloatFrame::setFillBackground(bool fill)
{
    m_fillBackground = fill;
    // The change shows at once only while the mouse is over the frame; otherwise the next showAll
    // applies it.
    if (underMouse())
        setAutoFillBackground(fill);
}

void FloatFrame::addWidget(QWidget *w)
{
    if (!w || m_widgets.contains(w))
        return;
    m_widgets.append(w);
    // A widget added while the mouse is away starts hidden, matching the others.
    if (!underMouse())
        w->hide();
}

void FloatFrame::cancelWidget(QWidget *w)
{
    m_widgets.removeAll(w);
}

void FloatFrame::setHideInterval(int msec)
{
    m_hideInterval = msec;
}

void FloatFrame::setExpireInterval(int msec)
{
    m_expireInterval = msec;
}

void FloatFrame::set_enabled(bool enabled)
{
    m_enabled = enabled;
    // Disabling hides at once; enterEvent then starts no show timer, but leaveEvent still runs the
    // hide timer.
    if (!enabled)
        hideAll();
}

void FloatFrame::enterEvent(QEvent *event)
{
    if (m_enabled) {
        m_hideTimer.stop();
        // A running show timer is not restarted, so events inside the frame do not delay the
        // controls further.
        if (!m_showTimer.isActive())
            m_showTimer.start(m_expireInterval, this);
    }
    QWidget::enterEvent(event);
}

void FloatFrame::leaveEvent(QEvent *event)
{
    m_showTimer.stop();
    if (!m_hideTimer.isActive())
        m_hideTimer.start(m_hideInterval, this);
    QWidget::leaveEvent(event);
}

void FloatFrame::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_hideTimer.timerId())
        hideAll();
    else if (event->timerId() == m_showTimer.timerId())
        showAll();
    else
        return QWidget::timerEvent(event);
    // Stopping both timers after either fires makes each one single-shot and cancels the other.
    m_hideTimer.stop();
    m_showTimer.stop();
}

void FloatFrame::hideAll()
{
    setAutoFillBackground(false);
    for (QWidget *w : qAsConst(m_widgets))
        w->hide();
}

void FloatFrame::showAll()
{
    if (m_fillBackground)
        setAutoFillBackground(true);
    for (QWidget *w : qAsConst(m_widgets))
        w->show();
}

void FloatFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressTime.restart();
        m_pressPos = event->pos();
    }
    QWidget::mousePressEvent(event);
}

// A long hold or a drag away is not a click.
void FloatFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressTime.elapsed() < kClickMsec
        && (event->pos() - m_pressPos).manhattanLength() < kClickDistance)
        emit mouseClicked();
    QWidget::mouseReleaseEvent(event);
}
