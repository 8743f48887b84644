#pragma once

#include <QObject>
#include <QString>

// When an offered file is taken without asking the user, by the auto-receive
// mode: 0 takes every offer at once (one through the service even without an
// address); 1 takes offers through the service at once and direct ones 100 ms
// later; 2 takes both 100 ms later. In modes 1 and 2 an offer through the
// service without an address gets no answer. Main thread only; the delays are
// single-shot timers owned by this object.
class CAutoReceive : public QObject
{
    Q_OBJECT

public:
    static const int kDelayMs = 100;
    static const int kDefaultMode = 2;

    explicit CAutoReceive(QObject *parent = nullptr);

    int mode() const { return m_mode; }
    // Values other than 0, 1 and 2 are ignored.
    bool setMode(int mode);
    static bool isMode(int mode) { return mode >= 0 && mode <= 2; }

public slots:
    void offer(const QString &guid, const QString &from, const QString &fileName, const QString &url, bool bP2P);

signals:
    // Take the file: answer the offer and, when it came through the service, fetch url.
    void accept(QString strGUID, QString strFrom, bool bP2P, QString strFilename, QString strUrl);

private:
    int m_mode = kDefaultMode;
};
