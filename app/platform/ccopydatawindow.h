#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// A window of this user's desktop found by its title that takes a block of data
// (the way a picture is handed to a running editor). A program makes itself
// findable by creating one under its window title.
class CCopyDataWindow : public QObject
{
    Q_OBJECT

public:
    explicit CCopyDataWindow(const QString &title, QObject *parent = nullptr);
    ~CCopyDataWindow() override;

    bool isListening() const;

    // Whether a window with this exact title listens.
    static bool find(const QString &title);
    // Sends the data and waits (briefly) until the window has taken it.
    static bool send(const QString &title, quint64 dataKind, const QByteArray &data);

signals:
    void copyData(quint64 dataKind, const QByteArray &data);

private slots:
    void onNewConnection();

private:
    void takeBlocks(QLocalSocket *socket);
    static QString socketPath(const QString &title);

    QLocalServer *m_server = nullptr;
};
