#pragma once

#include <KDCRAW/KDcraw>
#include <atomic>

// The RAW reader's decoder. libkdcraw clears its cancel flag when a decode
// begins, so a cancel that arrives between taking new settings and entering
// the decode would be lost; this decoder keeps the request until the next
// decode is prepared.
class CRawDecoder : public KDcrawIface::KDcraw
{
public:
    // Cancels the decode in progress, or the one about to begin.
    void requestCancel();
    // Called before each decode: earlier requests were meant for earlier decodes.
    void clearCancelRequest();

protected:
    bool checkToCancelWaitingData() override;

private:
    std::atomic<bool> m_cancelRequested { false };
};
