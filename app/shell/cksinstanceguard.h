#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class CCopyDataWindow;
class CSharedBlock;
class CWindowMessage;

// One lumivue per user session. The first copy owns the hand-over block and
// listens for the hand-over message; a later copy writes its file names into
// the block, posts the message and ends. When the block could not be made
// (its keys taken by somebody else's segments), the same bytes go over the
// running copy's private socket instead.
class CKSInstanceGuard : public QObject
{
    Q_OBJECT

public:
    static const char *const kBlockName;
    static const char *const kHandOverMessage;
    static constexpr quint64 kHandOverWParam = 2000;
    static constexpr qint64 kHandOverLParam = 2001;

    explicit CKSInstanceGuard(QObject *parent = nullptr);
    ~CKSInstanceGuard() override;

    // Takes the owner lock and creates the block. True: this is
    // the only lumivue; it then listens for hand-overs.
    bool becomeSoleInstance();

    // A second start: writes the arguments into the running copy's block when
    // at least one is supported, and posts the hand-over message. Returns
    // whether the running copy has them: the block written and the message heard.
    static bool handOver(const QStringList &arguments, const std::function<bool(const QString &)> &isSupported);

    // Reads and stamps the block (the running copy, on the hand-over message).
    QStringList readHandOver();

signals:
    // The names a second start handed over; emitted on the hand-over message.
    void filesHandedOver(const QStringList &names);

private slots:
    void onMessage(quint64 wParam, qint64 lParam);
    void onCopyData(quint64 dataKind, const QByteArray &data);

private:
    static bool writeBlock(const QStringList &arguments, bool anySupported);

    CSharedBlock *m_block = nullptr;
    CWindowMessage *m_listener = nullptr;
    CCopyDataWindow *m_socket = nullptr;
};
