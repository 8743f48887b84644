/*
 * Declares the drag-to-scroll state machine that takes mouse events and reports each scroll step
 * through changedDelta.
 */
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

class QMouseEvent;
class QTimer;

// Turns left-button drags into scroll deltas and keeps scrolling, slowing
// down step by step, after a fast drag is released.
class VelocityTracker : public QObject
{
    Q_OBJECT

public:
    // Stop is entered by a press during AutoScroll and acts like Pressed until the next drag or
    // release.
    enum State { Steady = 0, Pressed, ManualScroll, AutoScroll, Stop };

    explicit VelocityTracker(QObject *parent = nullptr);

    void setInterval(int msec);
    int getInterval() const { return m_interval; }
    State getState() const { return m_state; }
    QPoint getSpeed() const { return m_speed; }
    bool isScrolling() const { return m_state == ManualScroll || m_state == AutoScroll; }
    void stop();

    void handleMousePress(QMouseEvent *event);
    void handleMouseMove(QMouseEvent *event);
    void handleMouseRelease(QMouseEvent *event);

signals:
    void changedDelta(QPoint delta);

private:
    void timerTick();
    // Gates speed sampling to once per 100 ms.
    bool stampExpired() const { return m_stamp.elapsed() > 100; }

    QTimer *m_timer;
    State m_state = Steady;
    // Pixels either axis must exceed before a press becomes a drag; m_interval is the auto-scroll
    // tick in milliseconds.
    int m_threshold = 10;
    int m_interval = 20;
    QPoint m_lastPos;
    QPoint m_lastDelta;
    QPoint m_speed;
    QElapsedTimer m_stamp;
};
