/*
 * The decoder's own flag is set before cancel(), and checkToCancelWaitingData answers true while
 * either flag is set.
 */
#include "crawdecoder.h"

void CRawDecoder::requestCancel()
{
    m_cancelRequested = true;
    cancel();
}

void CRawDecoder::clearCancelRequest()
{
    m_cancelRequested = false;
}

bool CRawDecoder::checkToCancelWaitingData()
{
    return m_cancelRequested || KDcraw::checkToCancelWaitingData();
}
