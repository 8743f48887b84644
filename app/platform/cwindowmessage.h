#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// A registered broadcast message between this user's programs. Every process
// that registers a name hears each message posted under it, in posting order.
// Messages travel over local sockets in the user's private runtime folder;
// a listener hears only this user's processes and learns the sender's pid.
class CWindowMessage : public QObject
{
    Q_OBJECT

public:
    // Starts listening for messages posted under `name`.
    explicit CWindowMessage(const QString &name, QObject *parent = nullptr);
    ~CWindowMessage() override;

    bool isListening() const;

    // Delivers (wParam, lParam) to every listener of `name`. Returns how many
    // listeners took it; none listening is not an error. Never waits long.
    static int post(const QString &name, quint64 wParam, qint64 lParam);

signals:
    void received(quint64 wParam, qint64 lParam, qint64 senderPid);

private slots:
    void onNewConnection();

private:
    static QString busDir(const QString &name);

    QLocalServer *m_server = nullptr;
};
