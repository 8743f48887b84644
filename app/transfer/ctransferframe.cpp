/*
 * Builds one frame, begin marker, payload, end marker, in a single allocation.
 */
#include "ctransferframe.h"

QByteArray CTransferFrame::wrap(const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(kBeginSize + payload.size() + kEndSize);
    frame.append(kBegin, kBeginSize).append(payload).append(kEnd, kEndSize);
    return frame;
}
