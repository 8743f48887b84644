#pragma once

#include <QObject>
#include <QPair>
#include <QQueue>

class QTimer;

// Posts messages under one name in order, as CWindowMessage::post does, but
// keeps the ones no listener took yet (a program started a moment ago may not
// be listening) and tries them again until one is taken or patience runs out.
// Lives on the thread that posts.
class CMessagePoster : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryMs = 50;

    CMessagePoster(const QString &name, int patienceMs, QObject *parent = nullptr);

    void post(quint64 wParam, qint64 lParam);
    bool hasPending() const { return !m_pending.isEmpty(); }

private:
    void deliver();

    QString m_name;
    QQueue<QPair<quint64, qint64>> m_pending;
    QTimer *m_retry;
    QTimer *m_patience;
};
