/*
 * Decides from m_mode whether an offered file is taken at once, after kDelayMs, or not at all, and
 * emits accept with the offer's fields when it is taken.
 */
#include "cautoreceive.h"

#include <QDebug>
#include <QTimer>

CAutoReceive::CAutoReceive(QObject *parent)
    : QObject(parent)
{ }

bool CAutoReceive::setMode(int mode)
{
    if (!isMode(mode))
        return false;
    m_mode = mode;
    return true;
}

void CAutoReceive::offer(const QString &guid, const QString &from, const QString &fileName, const QString &url,
                         bool bP2P)
{
    const auto take = [=] { emit accept(guid, from, bP2P, fileName, url); };
    if (m_mode == 0) {
        take();
        return;
    }
    if (!bP2P && url.isEmpty())
        return;
    if (!bP2P && m_mode == 1) {
        take();
        return;
    }
    // The timer's context is this object, so a pending take is dropped if the object is destroyed
    // first.
    QTimer::singleShot(kDelayMs, this, [=] {
        qDebug().noquote() << (bP2P ? "accept file p2p strGUID=" : "accept file not p2p strGUID=") + guid;
        take();
    });
}
