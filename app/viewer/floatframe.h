#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QWidget>

// A side area of the viewer whose controls appear when the mouse rests on it
// and disappear a little after it leaves; a short click on it is a click.
class FloatFrame : public QWidget
{
    Q_OBJECT

public:
    explicit FloatFrame(QWidget *parent = nullptr);

    QList<QWidget *> getWidgets() const { return m_widgets; }
    int getHideInterval() const { return m_hideInterval; }
    int getExpireInterval() const { return m_expireInterval; }
    bool isFrameEnabled() const { return m_enabled; }
    bool getFillBackground() const { return m_fillBackground; }
    void setFillBackground(bool fill);
    bool isShowTimerActive() const { return m_showTimer.isActive(); }
    bool isHideTimerActive() const { return m_hideTimer.isActive(); }

signals:
    void mouseClicked();

public slots:
    void addWidget(QWidget *w);
    void cancelWidget(QWidget *w);
    void setHideInterval(int msec);
    void setExpireInterval(int msec);
    void set_enabled(bool enabled);
    void hideAll();
    void showAll();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QList<QWidget *> m_widgets;
    int m_hideInterval = 1000;
    int m_expireInterval = 300;
    QBasicTimer m_hideTimer;
    QBasicTimer m_showTimer;
    QElapsedTimer m_pressTime;
    QPoint m_pressPos{-1, -1};
    bool m_fillBackground = true;
    bool m_enabled = true;
};
