/*
 * Queues messages for one name and retries them every kRetryMs until posted or patience runs out.
 */
#include "cmessageposter.h"

#include <QTimer>

#include "cwindowmessage.h"

CMessagePoster::CMessagePoster(const QString &name, int patienceMs, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_retry(new QTimer(this))
    , m_patience(new QTimer(this))
{
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &CMessagePoster::deliver);
    m_patience->setSingleShot(true);
    m_patience->setInterval(patienceMs);
    // On timeout every queued message is dropped, not only the oldest.
    connect(m_patience, &QTimer::timeout, this, [this] {
        m_pending.clear();
        m_retry->stop();
    });
}

void CMessagePoster::post(quint64 wParam, qint64 lParam)
{
    // Patience runs from the first message of a backlog, not from each new one.
    if (m_pending.isEmpty())
        m_patience->start();
    m_pending.enqueue({wParam, lParam});
    deliver();
}

// Stops at the first message nobody took, so that none overtakes another.
void CMessagePoster::deliver()
{
    // A result above zero counts as taken.
    while (!m_pending.isEmpty() && CWindowMessage::post(m_name, m_pending.head().first, m_pending.head().second) > 0)
        m_pending.dequeue();
    if (m_pending.isEmpty()) {
        m_retry->stop();
        m_patience->stop();
    } else if (!m_retry->isActive()) {
        m_retry->start();
    }
}
