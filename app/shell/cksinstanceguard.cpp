#include "cksinstanceguard.h"

#include "ckshandoverblock.h"

#include "csharedblock.h"
#include "cwindowmessage.h"

#include <QDateTime>

#include <cstring>

const char *const CKSInstanceGuard::kBlockName = "Lumivue_One";
const char *const CKSInstanceGuard::kHandOverMessage = "lumivue_UserInfo";

CKSInstanceGuard::CKSInstanceGuard(QObject *parent)
    : QObject(parent)
    , m_block(new CSharedBlock(kBlockName))
{
}

CKSInstanceGuard::~CKSInstanceGuard()
{
    delete m_block;
}

bool CKSInstanceGuard::becomeSoleInstance()
{
    if (!m_block->createExclusive(CKSHandOverBlock::kSize))
        return false;
    m_listener = new CWindowMessage(kHandOverMessage, this);
    connect(m_listener, &CWindowMessage::received, this, &CKSInstanceGuard::onMessage);
    return true;
}

bool CKSInstanceGuard::handOver(const QStringList &arguments, const std::function<bool(const QString &)> &isSupported)
{
    // Every argument is tested, as the editor's own arguments may come first.
    bool anySupported = false;
    for (const QString &argument : arguments)
        anySupported = isSupported(argument) || anySupported;

    CSharedBlock block(kBlockName);
    bool written = false;
    if (block.attach() && block.size() >= CKSHandOverBlock::kSize && block.lock()) {
        char *data = block.data();
        if (anySupported)
            CKSHandOverBlock::write(data, arguments);
        else
            std::memset(data, 0, CKSHandOverBlock::kSize);
        block.unlock();
        written = true;
    }
    if (!anySupported || !written)
        return false;
    // Handed over only when the running program heard of it.
    return CWindowMessage::post(kHandOverMessage, kHandOverWParam, kHandOverLParam) > 0;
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
