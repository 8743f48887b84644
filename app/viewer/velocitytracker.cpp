/*
 * Drives a five-state machine from left-button press, move and release events and emits
 * changedDelta for each scroll step. Each handler clears the event's accepted flag first and sets
 * it again only on the transitions that consume the event; the timer runs only in AutoScroll,
 * replaying a decaying speed sampled during the drag.
 */
#include "velocitytracker.h"

#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

VelocityTracker::VelocityTracker(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &VelocityTracker::timerTick);
    m_stamp.start();
}

void VelocityTracker::setInterval(int msec)
{
    m_interval = msec;
    m_timer->setInterval(msec);
}

void VelocityTracker::stop()
{
    m_state = Steady;
    m_speed = QPoint();
    m_timer->stop();
}

void VelocityTracker::handleMousePress(QMouseEvent *event)
{
    event->setAccepted(false);
    if (event->button() != Qt::LeftButton)
        return;
    if (m_state == Steady) {
        event->accept();
        m_state = Pressed;
        m_lastPos = event->pos();
    } else if (m_state == AutoScroll) {
        m_state = Stop;
        m_speed = QPoint();
        m_lastPos = event->pos();
        m_timer->stop();
    }
}

void VelocityTracker::handleMouseMove(QMouseEvent *event)
{
    event->setAccepted(false);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Scrolling begins only once either axis moves more than m_threshold pixels: after a press at
    // (0,0), a move to (12,3) emits (12,3), while (8,8) emits nothing.
    if (m_state == Pressed || m_state == Stop) {
        const QPoint delta = event->pos() - m_lastPos;
        if (qAbs(delta.x()) > m_threshold || qAbs(delta.y()) > m_threshold) {
            m_stamp.restart();
            m_state = ManualScroll;
            m_lastDelta = QPoint();
            m_lastPos = event->pos();
            event->accept();
            emit changedDelta(delta);
        }
    } else if (m_state == ManualScroll) {
        event->accept();
        const QPoint delta = event->pos() - m_lastPos;
        emit changedDelta(delta);
        m_lastPos = event->pos();
        // Speed is sampled at most once per 100 ms, as the change between this move's delta and
        // the delta kept at the previous sample.
        if (stampExpired()) {
            m_stamp.restart();
            m_speed = delta - m_lastDelta;
            m_lastDelta = delta;
        }
    }
}

void VelocityTracker::handleMouseRelease(QMouseEvent *event)
{
    event->setAccepted(false);
    if (event->button() != Qt::LeftButton)
        return;
    if (m_state == Pressed || m_state == Stop) {
        event->accept();
        m_state = Steady;
    } else if (m_state == ManualScroll) {
        event->accept();
        if (stampExpired())
            m_stamp.restart();
        m_lastPos = event->pos();
        // A null sampled speed ends the drag in Steady without auto-scroll.
        if (m_speed.isNull()) {
            m_state = Steady;
        } else {
            m_state = AutoScroll;
            if (!m_timer->isActive())
                m_timer->start();
        }
    }
}

namespace {
// Clamps to ±64, then steps one nearer zero: 100 gives 63, -3 gives -2, 0 stays 0.
int towardsZero(int value)
{
    value = std::clamp(value, -64, 64);
    return value > 0 ? value - 1 : (value < 0 ? value + 1 : 0);
}
}

void VelocityTracker::timerTick()
{
    if (m_state != AutoScroll) {
        m_timer->stop();
        return;
    }
    // Each tick emits the decayed speed, so (5,0) emits (4,0), (3,0), (2,0), (1,0) and finally
    // (0,0) before returning to Steady.
    m_speed = QPoint(towardsZero(m_speed.x()), towardsZero(m_speed.y()));
    emit changedDelta(m_speed);
    if (m_speed.isNull()) {
        m_state = Steady;
        m_timer->stop();
    }
}
