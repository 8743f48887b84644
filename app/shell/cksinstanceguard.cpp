/*
 * Keeps one running copy of the program and passes a later start's file names to it. The first
 * copy creates the shared block in becomeSoleInstance and listens for the named message. A later
 * copy uses the static handOver to write into that block under its lock and post the message.
 * onMessage then reads the block through readHandOver and emits filesHandedOver. When the later
 * copy cannot attach or lock the block, the same 4096 bytes go through CCopyDataWindow and arrive
 * at onCopyData.
 */
#include "cksinstanceguard.h"

#include <QDateTime>
#include <cstring>

#include "ccopydatawindow.h"
#include "ckshandoverblock.h"
#include "csharedblock.h"
#include "cwindowmessage.h"

const char *const CKSInstanceGuard::kBlockName = "Lumivue_One";
const char *const CKSInstanceGuard::kHandOverMessage = "lumivue_UserInfo";

CKSInstanceGuard::CKSInstanceGuard(QObject *parent)
    : QObject(parent)
    , m_block(new CSharedBlock(kBlockName))
{
}

CKSInstanceGuard::~CKSInstanceGuard()
{
    // Only the block is deleted here; the listener and the copy-data window have this object as
    // parent and go with it.
    delete m_block;
}

bool CKSInstanceGuard::becomeSoleInstance()
{
    if (!m_block->createExclusive(CKSHandOverBlock::kSize))
        return false;
    m_listener = new CWindowMessage(kHandOverMessage, this);
    connect(m_listener, &CWindowMessage::received, this, &CKSInstanceGuard::onMessage);
    if (!m_block->isAttached()) {
        m_socket = new CCopyDataWindow(kBlockName, this);
        connect(m_socket, &CCopyDataWindow::copyData, this, &CKSInstanceGuard::onCopyData);
    }
    return true;
}

bool CKSInstanceGuard::handOver(const QStringList &arguments, const std::function<bool(const QString &)> &isSupported)
{
    // Every argument is tested, as the editor's own arguments may come first.
    bool anySupported = false;
    for (const QString &argument : arguments)
        anySupported = isSupported(argument) || anySupported;

    if (writeBlock(arguments, anySupported))
        // Handed over only when the running program heard of it.
        return anySupported && CWindowMessage::post(kHandOverMessage, kHandOverWParam, kHandOverLParam) > 0;
    if (!anySupported)
        return false;
    QByteArray bytes(CKSHandOverBlock::kSize, '\0');
    CKSHandOverBlock::write(bytes.data(), arguments);
    return CCopyDataWindow::send(kBlockName, kHandOverWParam, bytes);
}

bool CKSInstanceGuard::writeBlock(const QStringList &arguments, bool anySupported)
{
    CSharedBlock block(kBlockName);
    if (!block.attach() || block.size() < CKSHandOverBlock::kSize || !block.lock())
        return false;
    char *data = block.data();
    if (anySupported)
        CKSHandOverBlock::write(data, arguments);
    else
        std::memset(data, 0, CKSHandOverBlock::kSize);
    block.unlock();
    return true;
}

QStringList CKSInstanceGuard::readHandOver()
{
    if (!m_block->attach() || m_block->size() < CKSHandOverBlock::kSize || !m_block->lock())
        return {};
    const QStringList names = CKSHandOverBlock::consume(m_block->data(), QDateTime::currentSecsSinceEpoch());
    m_block->unlock();
    return names;
}

void CKSInstanceGuard::onMessage(quint64 wParam, qint64 lParam)
{
    if (wParam != kHandOverWParam || lParam != kHandOverLParam)
        return;
    emit filesHandedOver(readHandOver());
}

void CKSInstanceGuard::onCopyData(quint64 dataKind, const QByteArray &data)
{
    if (dataKind != kHandOverWParam || data.size() != CKSHandOverBlock::kSize)
        return;
    // consume writes into its buffer and data is const, so it works on a copy; the read stamp
    // stays in that copy.
    QByteArray block = data;
    emit filesHandedOver(CKSHandOverBlock::consume(block.data(), QDateTime::currentSecsSinceEpoch()));
}
